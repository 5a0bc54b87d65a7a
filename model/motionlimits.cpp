#include "model/motionlimits.h"

#include <charconv>
#include <cmath>

#include "config/inifile.h"
#include "config/numbertext.h"
#include "model/posemath.h"

namespace {

constexpr const char* kSection = "limits";
constexpr const char* kAxisKeys[6] = {"x", "y", "z", "a", "b", "c"};

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The key's number when the whole text is one finite number.
bool ReadNumber(const CIniFile& ini, const std::string& key, float& value, std::vector<std::string>& problems)
{
    if (!ini.KeyExists(kSection, key))
        return false;
    const std::string text = Trimmed(ini.GetString(kSection, key));
    float parsed = 0.0f;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(parsed)) {
        problems.push_back("\"" + key + "\" = \"" + text + "\" ist keine Zahl.");
        return false;
    }
    value = parsed;
    return true;
}

// A speed or acceleration: a positive number.
float ReadRate(const CIniFile& ini, const std::string& key, float fallback, std::vector<std::string>& problems)
{
    float value = 0.0f;
    if (!ReadNumber(ini, key, value, problems))
        return fallback;
    if (value <= 0.0f) {
        problems.push_back("\"" + key + "\" muss größer als 0 sein.");
        return fallback;
    }
    return value;
}

// A bound of axis 0 to 5; a position bound lies within the desk's reach.
bool ReadBound(const CIniFile& ini, int axis, const std::string& key, float& value, std::vector<std::string>& problems)
{
    if (!ReadNumber(ini, key, value, problems))
        return false;
    if (axis < 3 && std::fabs(value) > kDeskHexapodReach) {
        problems.push_back("\"" + key + "\" = \"" + Trimmed(ini.GetString(kSection, key)) + "\" liegt außerhalb von -"
                           + FormatFloat(kDeskHexapodReach, 6) + " bis " + FormatFloat(kDeskHexapodReach, 6) + ".");
        return false;
    }
    return true;
}

}  // namespace

bool motionLimits::HasRates() const
{
    for (int i = 0; i < 6; ++i) {
        if (speed[i] > 0.0f || accel[i] > 0.0f)
            return true;
    }
    return false;
}

bool motionLimits::HasBounds() const
{
    for (const axisBounds& b : bounds) {
        if (b.bMin || b.bMax)
            return true;
    }
    return false;
}

motionLimits ReadMotionLimits(const CIniFile& ini, std::vector<std::string>& problems)
{
    motionLimits limits;
    if (!ini.SectionExists(kSection))
        return limits;

    const float speed = ReadRate(ini, "speed", 0.0f, problems);
    const float accel = ReadRate(ini, "accel", 0.0f, problems);
    for (int i = 0; i < 6; ++i) {
        const std::string n = std::to_string(i + 1);
        limits.speed[i] = ReadRate(ini, "speed" + n, speed, problems);
        limits.accel[i] = ReadRate(ini, "accel" + n, accel, problems);
    }

    for (int axis = 0; axis < 6; ++axis) {
        axisBounds& b = limits.bounds[axis];
        const std::string minKey = std::string(kAxisKeys[axis]) + "_min";
        const std::string maxKey = std::string(kAxisKeys[axis]) + "_max";
        b.bMin = ReadBound(ini, axis, minKey, b.fMin, problems);
        b.bMax = ReadBound(ini, axis, maxKey, b.fMax, problems);
        if (b.bMin && b.bMax && b.fMin > b.fMax) {
            problems.push_back("\"" + minKey + "\" ist größer als \"" + maxKey + "\".");
            b = axisBounds{};
        }
    }
    return limits;
}

int AxisOutOfBounds(const motionLimits& limits, const Pose& pose)
{
    const float values[6] = {pose.position.x, pose.position.y, pose.position.z,
                             pose.orientation.x, pose.orientation.y, pose.orientation.z};
    for (int axis = 0; axis < 6; ++axis) {
        if (!WithinAxisBounds(limits, axis, values[axis]))
            return axis;
    }
    return -1;
}

bool WithinAxisBounds(const motionLimits& limits, int axis, float value)
{
    const axisBounds& b = limits.bounds[axis];
    if (!b.bMin && !b.bMax)
        return true;
    const float v = axis < 3 ? value : SignedAngle(value);
    // Written so that a value that is not a number is outside.
    return !((b.bMin && !(v >= b.fMin)) || (b.bMax && !(v <= b.fMax)));
}

const char* AxisName(int axis)
{
    static const char* const names[6] = {"X", "Y", "Z", "A", "B", "C"};
    return axis >= 0 && axis < 6 ? names[axis] : "?";
}
