// The thread primitives that the statically linked C++ runtime asks for.
//
// libgcc's unwinder and emulated thread-local storage and libstdc++'s
// exception pool call exactly these eight pthread functions. winpthread's
// versions give the calling thread a record of its own on the first
// pthread_once (an event, a duplicate of the thread's handle, a TLS index and
// some heap) that only the thread's end releases: a host thread that loads and
// frees the plug-in again and again keeps one set per load, until the process
// runs out of TLS indices. These versions rest on Win32 primitives that hold no
// resources (one-time initialisation, slim reader/writer locks); the keys are
// TLS indices that the module frees when it is unloaded. winpthread is not
// linked into the module at all (-no-pthread): code that needs more (a
// function-local static with a dynamic initialiser wants condition variables,
// a recursive mutex its attributes, frame/thread_shim_limits.h) fails to link
// with undefined references.
#include "frame/cxx_runtime.h"

#include <windows.h>

#include <cerrno>
#include <cstdint>

namespace {

// Emulated TLS creates one key; a few spare slots cost nothing.
constexpr LONG kMaxKeys = 4;

struct Key {
    DWORD Index;
    void (*Destructor)(void*);
};

SRWLOCK g_keysLock = SRWLOCK_INIT;
Key g_keys[kMaxKeys];
LONG g_keyCount;

BOOL CALLBACK RunOnce(PINIT_ONCE, PVOID init, PVOID*)
{
    (*static_cast<void (**)(void)>(init))();
    return TRUE;
}

// The runtime's statically initialised mutexes hold winpthread's initialiser
// (-1); an unlocked slim lock is 0.
PSRWLOCK Lock(std::intptr_t* mutex)
{
    InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(mutex), 0, -1);
    return reinterpret_cast<PSRWLOCK>(mutex);
}

void RunDestructors()
{
    AcquireSRWLockShared(&g_keysLock);
    for (LONG i = 0; i < g_keyCount; ++i) {
        void* value = TlsGetValue(g_keys[i].Index);
        if (value && g_keys[i].Destructor) {
            TlsSetValue(g_keys[i].Index, nullptr);
            g_keys[i].Destructor(value);
        }
    }
    ReleaseSRWLockShared(&g_keysLock);
}

// A thread that ends while the module is loaded releases its values here, as
// winpthread would.
void NTAPI ThreadNotification(PVOID, DWORD reason, PVOID)
{
    if (reason == DLL_THREAD_DETACH)
        RunDestructors();
}

} // namespace

extern "C" {

// Listed in the module's TLS directory, beside the C runtime's own callbacks.
// NOLINTNEXTLINE(misc-misplaced-const): the table entry itself is what stays constant
__attribute__((used, section(".CRT$XLF"))) extern const PIMAGE_TLS_CALLBACK orvane_thread_notification
    = ThreadNotification;

int pthread_once(long* once, void (*init)(void))
{
    InitOnceExecuteOnce(reinterpret_cast<PINIT_ONCE>(once), RunOnce, &init, nullptr);
    return 0;
}

int pthread_mutex_init(std::intptr_t* mutex, const unsigned*)
{
    *mutex = 0;
    return 0;
}

int pthread_mutex_destroy(std::intptr_t*)
{
    return 0;
}

int pthread_mutex_lock(std::intptr_t* mutex)
{
    AcquireSRWLockExclusive(Lock(mutex));
    return 0;
}

int pthread_mutex_unlock(std::intptr_t* mutex)
{
    ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(mutex));
    return 0;
}

int pthread_key_create(unsigned* key, void (*destructor)(void*))
{
    AcquireSRWLockExclusive(&g_keysLock);
    DWORD index = g_keyCount < kMaxKeys ? TlsAlloc() : TLS_OUT_OF_INDEXES;
    if (index != TLS_OUT_OF_INDEXES)
        g_keys[g_keyCount++] = { index, destructor };
    ReleaseSRWLockExclusive(&g_keysLock);
    if (index == TLS_OUT_OF_INDEXES)
        return EAGAIN;
    *key = index;
    return 0;
}

void* pthread_getspecific(unsigned key)
{
    return TlsGetValue(key);
}

int pthread_setspecific(unsigned key, const void* value)
{
    return TlsSetValue(key, const_cast<void*>(value)) ? 0 : EINVAL;
}

} // extern "C"

// libstdc++'s hook for freeing its emergency exception pool, which it
// otherwise keeps for the life of the process: on the shared heap, it would
// outlive every unload.
namespace __gnu_cxx {
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the runtime's own name
void __freeres() noexcept;
} // namespace __gnu_cxx

void runtime::Release()
{
    __gnu_cxx::__freeres();
    RunDestructors();
    for (LONG i = 0; i < g_keyCount; ++i)
        TlsFree(g_keys[i].Index);
    g_keyCount = 0;
}
