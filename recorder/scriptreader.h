#pragma once

#include <deque>
#include <string>
#include <vector>

#include "recorder/scriptpart.h"

// Reads a script file straight into its parts, in one pass over the text:
// the very parts that reading the file into a CIniFile and then
// ReadScriptParts give (the same lines, comments, section and key names,
// last value of a key winning, numbers read the same way, a value that is not
// finite counting as 0), but without building the store: a script of a
// million parts needs neither the store's memory nor its time.
//
// It leaves every store alone (theIniFile too) and shows no message; the
// caller tells the user what the report says.
//
// Threads: pure, on its own data; any thread.

// A value that was not a finite number and was read as 0.
struct scriptNotFinite {
    int nPart = 0;
    std::string strKey;
    std::string strText;
};

struct scriptReadReport {
    int nError = 0;  // errno when the file could not be read
    // Values that were not finite, in the order of the parts; at most
    // kMaxNotFiniteNamed named, all counted.
    std::vector<scriptNotFinite> notFinite;
    long nNotFinite = 0;
    // What CIniFile::ReadFile warns about: a zero byte, or more than half of
    // the lines outside any section or without "=".
    bool bBinary = false;
    long nLines = 0;
    long nStray = 0;
    bool Unreadable() const { return bBinary || nStray * 2 > nLines; }
};

inline constexpr std::size_t kMaxNotFiniteNamed = 5;

// False (nError set, parts untouched) when the file is missing, a folder or
// cannot be read; otherwise appends the parts of sections "1", "2", ... up to
// the first missing number.
bool ReadScriptFile(const std::string& path, std::deque<scriptPartForHexapod>& parts, scriptReadReport& report);
