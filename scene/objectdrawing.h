#pragma once

#include "values/vector3.h"

class COpenGLObject;

// Drawing of scene objects. COpenGLObject itself knows no GL; the scene draws
// its objects through these two calls, on the user-interface thread with the
// render context current.

// Draws the object with the current modelview matrix, which the caller
// pushes and pops: the object frame (position, then orientation A, B, C),
// its origin marker when shown, then the geometry frame (orientation offset,
// minus the position offset) with the compiled geometry in the object's
// colour. Alpha from 0 up to (not including) 1 is drawn translucent without
// polygon smoothing; any other alpha is opaque. Without a compiled geometry
// the origin marker stands in for it. bLighting is the scene's lighting
// switch, which the marker restores after drawing its lines unlit.
void DrawObject(const COpenGLObject& object, bool bLighting);
// The same at a placement taken from a snapshot of the moving hexapod.
void DrawObject(const COpenGLObject& object, const Vector3& position, const Vector3& orientation, bool bLighting);

// The origin marker in the current frame: red, green and blue unit axes, a
// white point at the origin, and a small blue triangle in each of the three
// planes. Leaves the back faces drawn as lines; every geometry list sets
// fill again at its start.
void DrawObjectOrigin(bool bLighting);
