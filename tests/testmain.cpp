#include <gtest/gtest.h>

#include <clocale>

namespace {

bool theGermanLocale = false;

}  // namespace

// Without the German locale every decimal-comma check would pass without
// testing anything, so its absence is a failure of its own in every binary.
TEST(TestLocale, GermanLocaleIsInstalled)
{
    EXPECT_TRUE(theGermanLocale) << "locale de_DE.UTF-8 is not installed (scripts/setup.sh installs it): "
                                    "the checks against decimal commas test nothing";
}

int main(int argc, char** argv)
{
    // A locale with decimal commas: conversions that depend on it break here.
    theGermanLocale = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
