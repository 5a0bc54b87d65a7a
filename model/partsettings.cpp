#include "model/partsettings.h"

#include "config/inifile.h"
#include "model/motionlimits.h"

Vector3 ReadPartVector(const std::string& section, const std::string& key)
{
    Vector3 v;
    if (theIniFile)
        theIniFile->GetVector(section, key, v);
    return v;
}

Vector3 ReadPartPosition(const std::string& section, const std::string& key)
{
    Vector3 v;
    if (theIniFile)
        theIniFile->GetVectorWithin(section, key, kDeskHexapodReach, v);
    return v;
}

float ReadPartFloat(const std::string& section, const std::string& key)
{
    return theIniFile ? theIniFile->GetFloat(section, key) : 0.0f;
}

float ReadPartLength(const std::string& section, const std::string& key)
{
    return theIniFile ? theIniFile->GetFloatWithin(section, key, kDeskHexapodReach) : 0.0f;
}

int ReadPartInt(const std::string& section, const std::string& key)
{
    return theIniFile ? theIniFile->GetInt(section, key) : 0;
}
