// Test programs' main. Under Windows it refuses to run on any ANSI code page
// but 932: the double-byte cases would otherwise pass by luck.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#endif

int main(int argc, char** argv)
{
#ifdef _WIN32
    if (GetACP() != 932) {
        std::fprintf(stderr, "the ANSI code page is %u, not 932: run the tests through scripts/wine-run\n", GetACP());
        return 1;
    }
#endif
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
