#pragma once

#include <string>
#include <string_view>

#include "values/vector3.h"

// Number <-> text conversions for files and the wire. They behave like the C
// library's printf/atoi/atof in the "C" locale, never in the user's locale
// (a German locale would write and expect decimal commas).

std::string FormatInt(int value);                           // "%d"
std::string FormatFloat(double value, int significantDigits);  // "%.<n>g"
std::string FormatVector(const Vector3& v);                 // "%.4g,%.4g,%.4g"

int ParseInt(std::string_view text);       // like atoi, but saturating instead of undefined on overflow
double ParseDouble(std::string_view text); // like atof
