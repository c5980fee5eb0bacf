#include "tests/common/call_recorder.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr int kMaxFunctions = 512;
constexpr int kMaxCalls = 4096;
constexpr int kThunkSize = 32;

struct Function {
    std::string Name; // "dll!function"
    void* Target;     // where the thunk jumps on to
};

struct Call {
    int Function;
    const void* Caller;
    const void* Second; // the call's second argument, or whatever lies there
};

// Kept for the process's life: a module bound to a thunk may outlive the recorder.
Function g_functions[kMaxFunctions];
int g_functionCount;
unsigned char* g_thunks;

DWORD g_thread;
Call g_calls[kMaxCalls];
volatile LONG g_callCount;

// Called by every thunk with all registers saved; calls nothing that could
// change the last error or come back through a thunk.
void __stdcall Note(int function, const void* caller, const void* second)
{
    if (GetCurrentThreadId() != g_thread)
        return;
    LONG n = g_callCount;
    if (n < kMaxCalls) {
        g_calls[n] = { function, caller, second };
        g_callCount = n + 1;
    }
}

// pushad; push [esp+40] (the call's second argument); push [esp+36] (the
// caller's return address, 32 bytes of registers and the value just pushed
// above esp); push function; call Note; popad; jmp [target]. The second
// argument's slot is read for every function, as a value: it lies in the
// caller's stack, which is there whatever the function takes.
void WriteThunk(unsigned char* code, int function, void** target)
{
    auto put32 = [&code](const void* value) {
        std::memcpy(code, value, 4);
        code += 4;
    };
    *code++ = 0x60;
    for (unsigned char offset : { 0x28, 0x24 }) {
        *code++ = 0xFF;
        *code++ = 0x74;
        *code++ = 0x24;
        *code++ = offset;
    }
    *code++ = 0x68;
    put32(&function);
    *code++ = 0xE8;
    const auto note = reinterpret_cast<std::uintptr_t>(&Note);
    const std::uintptr_t relative = note - (reinterpret_cast<std::uintptr_t>(code) + 4);
    put32(&relative);
    *code++ = 0x61;
    *code++ = 0xFF;
    *code++ = 0x25;
    put32(&target);
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The module file's imports by name, as (DLL, function) pairs, read from its
// bytes: the file itself, before any loader has seen it.
bool ReadImports(const std::string& path, std::vector<std::pair<std::string, std::string>>& imports)
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() < sizeof(IMAGE_DOS_HEADER))
        return false;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(bytes.data() + dos->e_lfanew);
    const auto* sections = IMAGE_FIRST_SECTION(nt);
    auto at = [&](DWORD rva) -> const char* {
        for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
            const IMAGE_SECTION_HEADER& s = sections[i];
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData)
                return bytes.data() + s.PointerToRawData + (rva - s.VirtualAddress);
        }
        return nullptr;
    };
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    const auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(at(directory.VirtualAddress));
    for (; descriptor && descriptor->Name; ++descriptor) {
        const std::string dll = at(descriptor->Name);
        const auto* thunk = reinterpret_cast<const IMAGE_THUNK_DATA32*>(
            at(descriptor->OriginalFirstThunk ? descriptor->OriginalFirstThunk : descriptor->FirstThunk));
        for (; thunk && thunk->u1.AddressOfData; ++thunk) {
            if (IMAGE_SNAP_BY_ORDINAL32(thunk->u1.Ordinal))
                return false;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(at(thunk->u1.AddressOfData));
            imports.emplace_back(dll, reinterpret_cast<const char*>(byName->Name));
        }
    }
    return !imports.empty();
}

// The export table's entry for `name` in a loaded DLL.
DWORD* ExportEntry(HMODULE dll, const char* name)
{
    auto* base = reinterpret_cast<unsigned char*>(dll);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    const auto* ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
    auto* functions = reinterpret_cast<DWORD*>(base + exports->AddressOfFunctions);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        if (std::strcmp(reinterpret_cast<const char*>(base + names[i]), name) == 0)
            return &functions[ordinals[i]];
    return nullptr;
}

// Writes an export table's entry, which the loader maps read-only.
bool WriteEntry(DWORD* entry, DWORD value)
{
    DWORD protection;
    if (!VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &protection))
        return false;
    *entry = value;
    VirtualProtect(entry, sizeof *entry, protection, &protection);
    return true;
}

// An export table's entry for `target`: an offset from the DLL's base, which
// on 32 bits wraps to any address.
DWORD EntryFor(HMODULE dll, const void* target)
{
    return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(target) - reinterpret_cast<std::uintptr_t>(dll));
}

bool IsCode(const void* address)
{
    MEMORY_BASIC_INFORMATION region;
    return VirtualQuery(address, &region, sizeof region) == sizeof region
        && (region.Protect & (PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY));
}

} // namespace

CallRecorder::CallRecorder(const std::string& path)
{
    g_thread = GetCurrentThreadId();
    g_callCount = 0;
    if (!g_thunks)
        g_thunks = static_cast<unsigned char*>(
            VirtualAlloc(nullptr, kMaxFunctions * kThunkSize, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));

    std::vector<std::pair<std::string, std::string>> imports;
    if (!ReadImports(path, imports)) {
        Trouble = "no imports by name read from " + path;
        return;
    }
    for (const auto& [dllName, name] : imports) {
        HMODULE dll = GetModuleHandleA(dllName.c_str());
        if (!dll)
            dll = LoadLibraryA(dllName.c_str()); // stays loaded, as its thunks do
        FARPROC target = dll ? GetProcAddress(dll, name.c_str()) : nullptr;
        DWORD* entry = dll ? ExportEntry(dll, name.c_str()) : nullptr;
        if (!target || !entry || g_functionCount == kMaxFunctions) {
            Trouble += dllName + "!" + name + " not found; ";
            continue;
        }
        if (!IsCode(reinterpret_cast<const void*>(target)))
            continue; // a data export, such as msvcrt's _iob
        // A thunk made by an earlier recorder is used again.
        const std::string noted = Lower(dllName) + "!" + name;
        int index = 0;
        while (index < g_functionCount && g_functions[index].Name != noted)
            ++index;
        if (index == g_functionCount) {
            g_functions[g_functionCount++] = { noted, reinterpret_cast<void*>(target) };
            WriteThunk(g_thunks + index * kThunkSize, index, &g_functions[index].Target);
        }
        unsigned char* thunk = g_thunks + index * kThunkSize;

        const DWORD original = *entry;
        if (!WriteEntry(entry, EntryFor(dll, thunk))) {
            Trouble += dllName + "!" + name + " not writable; ";
            continue;
        }
        Patches.push_back({ entry, original });
    }
    FlushInstructionCache(GetCurrentProcess(), g_thunks, kMaxFunctions * kThunkSize);
}

CallRecorder::~CallRecorder()
{
    for (const Patch& patch : Patches)
        WriteEntry(patch.Entry, patch.Original);
    g_thread = 0;
}

CallRecorder::Image CallRecorder::ImageOf(HMODULE module)
{
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    return { base, base + nt->OptionalHeader.SizeOfImage };
}

std::vector<std::string> CallRecorder::CallsFrom(Image image) const
{
    const auto* begin = static_cast<const unsigned char*>(image.Begin);
    const auto* end = static_cast<const unsigned char*>(image.End);
    std::vector<std::string> calls;
    for (LONG i = 0; i < g_callCount; ++i) {
        const auto* caller = static_cast<const unsigned char*>(g_calls[i].Caller);
        if (caller >= begin && caller < end)
            calls.push_back(g_functions[g_calls[i].Function].Name);
    }
    return calls;
}

std::vector<const void*> CallRecorder::SecondArguments(Image image, const std::string& call) const
{
    const auto* begin = static_cast<const unsigned char*>(image.Begin);
    const auto* end = static_cast<const unsigned char*>(image.End);
    std::vector<const void*> arguments;
    for (LONG i = 0; i < g_callCount; ++i) {
        const auto* caller = static_cast<const unsigned char*>(g_calls[i].Caller);
        if (caller >= begin && caller < end && g_functions[g_calls[i].Function].Name == call)
            arguments.push_back(g_calls[i].Second);
    }
    return arguments;
}

void CallRecorder::Clear()
{
    g_callCount = 0;
}

ExportRedirect::ExportRedirect(const char* dll, const char* name, const void* replacement)
    : Entry(nullptr)
    , Saved(0)
    , Target(nullptr)
{
    HMODULE module = GetModuleHandleA(dll);
    DWORD* entry = module ? ExportEntry(module, name) : nullptr;
    if (!entry)
        return;
    Target = GetProcAddress(module, name);
    Saved = *entry;
    if (WriteEntry(entry, EntryFor(module, replacement)))
        Entry = entry;
}

ExportRedirect::~ExportRedirect()
{
    if (Entry)
        WriteEntry(Entry, Saved);
}
