/*
 * Moves script parts between a queue and numbered sections of the configuration store, where the
 * section number alone carries the playing order.
 */
#include "recorder/scriptfile.h"

#include "config/inifile.h"
#include "config/numbertext.h"

void ReadScriptParts(const CIniFile& ini, std::deque<scriptPartForHexapod>& parts)
{
    for (int n = 1;; ++n) {
        const std::string section = FormatInt(n);
        // The first gap ends the reading: with sections 1, 2 and 4, two parts are appended and
        // section 4 is not looked at.
        if (!ini.SectionExists(section))
            return;
        scriptPartForHexapod part;
        part.x = ini.GetFloat(section, "x");
        part.y = ini.GetFloat(section, "y");
        part.z = ini.GetFloat(section, "z");
        part.rx = ini.GetFloat(section, "rx");
        part.ry = ini.GetFloat(section, "ry");
        part.rz = ini.GetFloat(section, "rz");
        part.starttime = ini.GetInt(section, "starttime");
        part.endtime = ini.GetInt(section, "endtime");
        part.movement_type = ini.GetInt(section, "movement_type");
        part.fuction = ini.GetString(section, "fuction");
        parts.push_back(part);
    }
}

void WriteScriptParts(CIniFile& ini, std::deque<scriptPartForHexapod>& parts)
{
    // Sections with higher numbers are not removed here. Three parts written over sections 1 to 5
    // would leave 4 and 5 to be read back as parts, so the store has to be cleared beforehand.
    for (int n = 1; !parts.empty(); ++n) {
        const scriptPartForHexapod part = parts.front();
        parts.pop_front();
        const std::string section = FormatInt(n);
        ini.SetFloat(section, "x", part.x, true);
        ini.SetFloat(section, "y", part.y, true);
        ini.SetFloat(section, "z", part.z, true);
        ini.SetFloat(section, "rx", part.rx, true);
        ini.SetFloat(section, "ry", part.ry, true);
        ini.SetFloat(section, "rz", part.rz, true);
        ini.SetInt(section, "starttime", part.starttime, true);
        ini.SetInt(section, "endtime", part.endtime, true);
        ini.SetInt(section, "movement_type", part.movement_type, true);
    }
}
