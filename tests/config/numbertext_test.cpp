#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "config/numbertext.h"

TEST(NumberText, FormatsLikePrintfInTheCLocale)
{
    struct Case {
        double value;
        int digits;
        const char* text;
    } cases[] = {
        {0.1f, 6, "0.1"},   {21.0, 6, "21"},          {-7.0, 4, "-7"},   {1.23456f, 4, "1.235"},
        {12.345f, 4, "12.35"}, {1e-7, 6, "1e-07"},   {123456789.0, 6, "1.23457e+08"},
        {0.0, 6, "0"},      {-0.5, 6, "-0.5"},        {1e30, 4, "1e+30"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(c.value, c.digits), c.text) << c.value;
    EXPECT_EQ(FormatVector({1.23456f, 0.0f, -7.0f}), "1.235,0,-7");
    EXPECT_EQ(FormatInt(-42), "-42");
    EXPECT_EQ(FormatInt(INT_MIN), "-2147483648");
}

TEST(NumberText, ParsesLikeAtoiAndAtof)
{
    struct IntCase {
        const char* text;
        int value;
    } ints[] = {
        {"", 0}, {"12", 12}, {"  -3x", -3}, {"+7", 7}, {"x5", 0}, {"1.9", 1},
        {"99999999999999", INT_MAX}, {"-99999999999999", INT_MIN},
    };
    for (const IntCase& c : ints)
        EXPECT_EQ(ParseInt(c.text), c.value) << c.text;

    struct DoubleCase {
        const char* text;
        double value;
    } doubles[] = {
        {"", 0.0}, {"0.5", 0.5}, {" -2.25cm", -2.25}, {"1e3", 1000.0}, {"abc", 0.0}, {"3,5", 3.0},
    };
    for (const DoubleCase& c : doubles)
        EXPECT_EQ(ParseDouble(c.text), c.value) << c.text;
    EXPECT_TRUE(std::isinf(ParseDouble("inf")));
}
