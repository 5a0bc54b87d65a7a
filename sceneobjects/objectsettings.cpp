#include "sceneobjects/objectsettings.h"

#include "config/inifile.h"
#include "sceneobjects/openglobject.h"

namespace {

Vector3 ReadVector(const std::string& section, const char* key)
{
    Vector3 v;
    if (theIniFile)
        theIniFile->GetVector(section, key, v);
    return v;
}

}  // namespace

void ReadObjectSettings(COpenGLObject& object, const std::string& section, ObjectKeys keys)
{
    const CIniFile* ini = theIniFile;

    if (keys == ObjectKeys::Passive) {
        object.SetPosition(ReadVector(section, "position"));
        object.SetOrientation(ReadVector(section, "orientation"));
    }
    object.SetPositionOffset(ReadVector(section, "position_offset"));
    object.SetOrientationOffset(ReadVector(section, "orientation_offset"));

    const bool hasColor = ini && ini->KeyExists(section, "color");
    if (keys == ObjectKeys::Active && !hasColor) {
        object.SetColor(0.1f, 0.1f, 0.1f, 1.0f);
    } else {
        const Vector3 color = ReadVector(section, "color");
        const float alpha = ini ? ini->GetFloat(section, "color_alpha") : 0.0f;
        object.SetColor(color.x, color.y, color.z, alpha);
    }

    const std::string file = ini ? ini->GetString(section, "geometrie_file") : std::string();
    if (!file.empty())
        object.SetGeometryFile(file);

    object.SetShowOrigin(ini && ini->GetInt(section, "show_origin") > 0);
    object.SetShowGeometry(ini && ini->GetInt(section, "show_geometrie") > 0);
}

void WriteObjectSettings(const COpenGLObject& object, const std::string& section, ObjectKeys keys)
{
    CIniFile* ini = theIniFile;
    if (!ini)
        return;

    if (keys == ObjectKeys::Passive) {
        ini->SetVector(object.GetPosition(), section, "position", true);
        ini->SetVector(object.GetOrientation(), section, "orientation", true);
    }
    ini->SetVector(object.GetPositionOffset(), section, "position_offset", true);
    ini->SetVector(object.GetOrientationOffset(), section, "orientation_offset", true);
    const auto color = object.GetColor();
    ini->SetVector(Vector3{color[0], color[1], color[2]}, section, "color", true);
    ini->SetFloat(section, "color_alpha", color[3], true);
    ini->SetString(section, "geometrie_file", object.GetGeometryFile(), true);
    ini->SetInt(section, "show_origin", object.GetShowOrigin() ? 1 : 0, true);
    ini->SetInt(section, "show_geometrie", object.GetShowGeometry() ? 1 : 0, true);
}
