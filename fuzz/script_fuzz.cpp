// Reads arbitrary bytes as a script file, writes the parts into an empty
// store, saves it, reads that file back, and does the same once more.
//
// Round 1 (the input) and round 2 (its first write) need not agree exactly:
// the writer stores the coordinates with six significant digits, which a
// float does not survive, and it never writes "fuction". So between them
// only the number of parts and the whole numbers must be the same, and each
// coordinate may move by no more than its sixth digit. From round 2 on the
// numbers are ones the writer's format holds, so round 3 must give round 2
// back bit for bit. Non-finite numbers in a file read as 0 (missing), so no
// NaN can reach a part; the bitwise comparison would still catch one.
// Nothing may crash, hang or leak.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <unistd.h>

#include "config/inifile.h"
#include "config/messagebox.h"
#include "fuzzsupport.h"
#include "recorder/scriptfile.h"

namespace {

using Parts = std::deque<scriptPartForHexapod>;

Parts ReadParts(const std::string& path)
{
    CIniFile ini;
    ini.SetFileName(path);
    if (!ini.ReadFile())
        abort();
    Parts parts;
    ReadScriptParts(ini, parts);
    ini.SetFileName("");  // nothing to write at destruction
    return parts;
}

void WriteParts(Parts parts, const std::string& path)
{
    CIniFile ini;
    WriteScriptParts(ini, parts);
    if (!parts.empty())
        abort();  // the writer empties the list
    ini.SetFileName(path);
    ini.WriteFile();
    ini.SetFileName("");
}

float Coordinate(const scriptPartForHexapod& p, int i)
{
    const float values[] = {p.x, p.y, p.z, p.rx, p.ry, p.rz};
    return values[i];
}

bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Six significant digits: half a unit in the sixth digit, with room for the
// float nearest to the text, plus the float's own step for numbers too small
// to have six digits (subnormals).
bool WithinSixDigits(float was, float now)
{
    const double error = std::fabs(static_cast<double>(now) - static_cast<double>(was));
    return error <= 6e-6 * std::fabs(static_cast<double>(was)) + std::numeric_limits<float>::denorm_min();
}

bool SameWholeNumbers(const scriptPartForHexapod& a, const scriptPartForHexapod& b)
{
    return a.starttime == b.starttime && a.endtime == b.endtime && a.movement_type == b.movement_type;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CSilentMessageBox silent;
    SetMessageBox(&silent);

    const std::string input = FuzzWorkDir() + "/recordfile.txt";
    const std::string second = FuzzWorkDir() + "/second.txt";
    const std::string third = FuzzWorkDir() + "/third.txt";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    const Parts round1 = ReadParts(input);
    WriteParts(round1, second);
    const Parts round2 = ReadParts(second);
    WriteParts(round2, third);
    const Parts round3 = ReadParts(third);

    if (round2.size() != round1.size() || round3.size() != round2.size())
        __builtin_trap();
    for (std::size_t n = 0; n < round1.size(); ++n) {
        const scriptPartForHexapod& p1 = round1[n];
        const scriptPartForHexapod& p2 = round2[n];
        const scriptPartForHexapod& p3 = round3[n];
        if (!SameWholeNumbers(p1, p2) || !SameWholeNumbers(p2, p3))
            __builtin_trap();
        if (!p2.fuction.empty() || !p3.fuction.empty())
            __builtin_trap();
        for (int i = 0; i < 6; ++i) {
            if (!std::isfinite(Coordinate(p1, i)) || !WithinSixDigits(Coordinate(p1, i), Coordinate(p2, i)))
                __builtin_trap();
            if (!SameBits(Coordinate(p2, i), Coordinate(p3, i)))
                __builtin_trap();
        }
    }
    return 0;
}
