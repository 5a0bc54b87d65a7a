#pragma once

#include <array>
#include <string>
#include <vector>

#include "values/vector3.h"

// Turns an STL file into a compiled geometry (a GL display list) and frees
// one again. The render context installs the real one; without it objects
// keep only their file name, so the model runs without a GL context.
class IObjectGeometry {
public:
    virtual ~IObjectGeometry() = default;
    // The new list, or 0 when the file could not be read (the implementation
    // has told the user why).
    virtual unsigned Compile(const std::string& fileName) = 0;
    virtual void Release(unsigned list) = 0;
};

// Installs the process-wide geometry compiler (null: none, the default).
void SetObjectGeometry(IObjectGeometry* geometry);
IObjectGeometry* GetObjectGeometry();

// One object of the scene: a named body with a pose, a geometry offset, a
// colour with opacity, optional STL geometry and two display switches.
// Type "passiv" for the scene's free-standing objects, "active" for those the
// platform and the servos own and move.
//
// Every object is in theObjects from construction to destruction.
//
// Threads: created, renamed, compiled and deleted on the user-interface
// thread. Whoever moves the platform sets the pose of its active objects;
// the pose fields are plain values without a lock.
class COpenGLObject {
public:
    COpenGLObject(const std::string& name, const std::string& type);
    virtual ~COpenGLObject();

    COpenGLObject(const COpenGLObject&) = delete;
    COpenGLObject& operator=(const COpenGLObject&) = delete;

    const std::string& GetName() const { return m_strName; }
    void SetName(const std::string& name);
    const std::string& GetType() const { return m_strType; }

    const std::string& GetGeometryFile() const { return m_strGeometryFile; }
    // Keeps the name even when the file cannot be read, so it is saved again.
    void SetGeometryFile(const std::string& fileName);
    unsigned GetList() const { return m_nList; }

    Vector3 GetPosition() const { return m_position; }
    void GetPosition(Vector3& out) const { out = m_position; }
    void SetPosition(const Vector3& position) { m_position = position; }

    Vector3 GetOrientation() const { return m_orientation; }
    void GetOrientation(Vector3& out) const { out = m_orientation; }
    void SetOrientation(const Vector3& orientation) { m_orientation = orientation; }
    void SetOrientation(float a, float b, float c) { m_orientation = {a, b, c}; }

    Vector3 GetPositionOffset() const { return m_positionOffset; }
    void GetPositionOffset(Vector3& out) const { out = m_positionOffset; }
    void SetPositionOffset(const Vector3& offset) { m_positionOffset = offset; }

    Vector3 GetOrientationOffset() const { return m_orientationOffset; }
    void GetOrientationOffset(Vector3& out) const { out = m_orientationOffset; }
    void SetOrientationOffset(const Vector3& offset) { m_orientationOffset = offset; }

    // Red, green, blue (0 to 1) and alpha.
    std::array<float, 4> GetColor() const { return m_color; }
    void GetColor(float& r, float& g, float& b, float& alpha) const;
    void SetColor(const std::array<float, 4>& color) { m_color = color; }
    void SetColor(float r, float g, float b, float alpha) { m_color = {r, g, b, alpha}; }

    bool GetShowGeometry() const { return m_bShowGeometry; }
    void SetShowGeometry(bool show) { m_bShowGeometry = show; }
    bool GetShowOrigin() const { return m_bShowOrigin; }
    void SetShowOrigin(bool show) { m_bShowOrigin = show; }

private:
    std::string m_strType;
    std::string m_strGeometryFile;
    bool m_bShowGeometry = true;
    bool m_bShowOrigin = true;
    std::array<float, 4> m_color{0.0f, 0.0f, 0.0f, 0.0f};
    Vector3 m_position;
    Vector3 m_positionOffset;
    Vector3 m_orientation;
    Vector3 m_orientationOffset;
    std::string m_strName;
    unsigned m_nList = 0;
};

// All objects in creation order. The list does not own them: an object adds
// itself in its constructor and removes itself in its destructor.
extern std::vector<COpenGLObject*> theObjects;

// The first object in theObjects whose name equals name byte for byte, or null.
COpenGLObject* FindObject(const std::string& name);

// Changes whenever an object is created, deleted or renamed, so an owner may
// keep the result of FindObject until it changes.
unsigned ObjectsVersion();
