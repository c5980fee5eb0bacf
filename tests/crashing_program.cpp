// Writes through a null pointer: the crash that crash_test expects to end it.
// Both volatile, so that the compiler neither knows the address nor drops the store.
int main()
{
    volatile int* volatile target = nullptr;
    // cppcheck-suppress nullPointer ; the fault is the program's purpose
    *target = 1; // NOLINT(clang-analyzer-core.NullDereference): the fault is the program's purpose
    return 0;
}
