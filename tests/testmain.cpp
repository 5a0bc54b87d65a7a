#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

int main(int argc, char** argv)
{
    // A locale with decimal commas: conversions that depend on it break here.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        std::fprintf(stderr, "warning: locale de_DE.UTF-8 not available\n");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
