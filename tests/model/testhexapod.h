#pragma once

#include <cmath>
#include <string>

#include "config/inifile.h"
#include "model/posemath.h"

// A plausible rotary hexapod written into a store: six housings in pairs on a
// circle of radius 10 cm, their shafts pointing outward, levers of 3 cm lying
// horizontal and struts of about 12 cm up to a platform at y = 12 cm.
inline void WriteHexapod(CIniFile& ini)
{
    const float platformHeight = 12.0f;
    const float arm = 3.0f;
    const float pairAngles[3] = {90.0f, 210.0f, 330.0f};

    ini.SetVector({0.0f, platformHeight, 0.0f}, "plattform", "position", true);
    ini.SetVector({0.0f, 0.0f, 0.0f}, "plattform", "orientation", true);
    ini.SetFloat("plattform", "incr_translation", 0.5f, true);
    ini.SetFloat("plattform", "incr_rotation", 1.0f, true);

    for (int i = 0; i < 6; ++i) {
        const float side = i % 2 == 0 ? -1.0f : 1.0f;
        const float theta = pairAngles[i / 2] + side * 20.0f;
        const float rad = theta * DegToRad;
        const Vector3 housing{10.0f * std::sin(rad), 0.0f, 10.0f * std::cos(rad)};
        // A = theta turns the housing's z axis outward; its x axis is the tangent.
        const Vector3 orientation{theta, 0.0f, 0.0f};
        // The link point seen from the housing: above the lever's end, a little
        // further along and a little inward.
        const Vector3 local{-side * (arm + 1.0f), platformHeight, -1.0f};
        const Vector3 world = TransformPoint(orientation, local, housing);

        const std::string name = "servo" + std::to_string(i + 1);
        ini.SetVector(housing, name, "position", true);
        ini.SetVector(orientation, name, "orientation", true);
        ini.SetFloat(name, "armlength", arm, true);
        ini.SetFloat(name, "linklength", std::sqrt(1.0f + platformHeight * platformHeight + 1.0f), true);
        ini.SetFloat(name, "anglefactor", 90.0f, true);
        ini.SetInt(name, "usedangle", i % 2 == 0 ? 1 : 2, true);
        ini.SetVector({world.x, world.y - platformHeight, world.z}, "plattform",
                      "linkpoint" + std::to_string(i + 1), true);
    }
}
