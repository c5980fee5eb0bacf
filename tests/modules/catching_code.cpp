// Code that catches what it throws, compiled by a test (tests/CMakeLists.txt)
// with the module's compile options, which must refuse it.
int Catching(int value)
{
    try {
        if (value < 0)
            throw value;
    } catch (int) {
        return 0;
    }
    return value;
}
