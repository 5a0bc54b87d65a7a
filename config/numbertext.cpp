#include "config/numbertext.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <locale.h>

namespace {

// One "C" locale object for the whole process, made on first use.
locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

std::string FormatInt(int value)
{
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

std::string FormatFloat(double value, int significantDigits)
{
    // to_chars in general format with a precision is defined as printf's "%.*g"
    // in the "C" locale.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, significantDigits);
    return std::string(buf, res.ptr);
}

std::string FormatVector(const Vector3& v)
{
    return FormatFloat(v.x, 4) + "," + FormatFloat(v.y, 4) + "," + FormatFloat(v.z, 4);
}

int ParseInt(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;  // saturate; atoi would be undefined
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<int>(value);
}

double ParseDouble(std::string_view text)
{
    // strtod needs a terminated string; values are short.
    std::string copy(text);
    return strtod_l(copy.c_str(), nullptr, CLocale());
}
