#pragma once

#include <string>

class COpenGLObject;

// Which keys an object's section holds and what a missing key means.
//  Passive: the scene's own objects. "position" and "orientation" are kept
//           in the section; a missing colour is black with alpha 0.
//  Active:  objects of the platform and the servos, whose owners compute the
//           pose; a missing "color" is dark grey (0.1, 0.1, 0.1) with alpha 1.
enum class ObjectKeys { Passive, Active };

// Reads the object's settings from the section, in this order: ("position",
// "orientation" for passive objects), "position_offset", "orientation_offset",
// "color" and "color_alpha", "geometrie_file" (compiled only when not empty),
// "show_origin", "show_geometrie". Reads theIniFile; with no store every key
// counts as missing.
void ReadObjectSettings(COpenGLObject& object, const std::string& section, ObjectKeys keys);

// Writes the same keys in the same order, creating section and keys.
void WriteObjectSettings(const COpenGLObject& object, const std::string& section, ObjectKeys keys);
