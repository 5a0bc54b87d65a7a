#pragma once

#include <array>
#include <string>
#include <vector>

#include "values/vector3.h"

// One of the eight OpenGL light sources GL_LIGHT0 to GL_LIGHT7, configured
// in the section of its own name ("GL_LIGHT0" to "GL_LIGHT7"). A light is
// either fixed to the viewer (it moves with the camera) or fixed in the
// scene, and may mark its position with a point while it is on.
//
// The scene creates a light for each section present at start-up and places
// every light anew in each frame; the light dialog switches lights and
// changes their colours and positions.
//
// Threads: user-interface thread only. Apply and SetActive need the render
// context to be current.
class COpenGLLight {
public:
    // number is the GL light number, GL_LIGHT0 (16384) to GL_LIGHT7 (16391).
    // Appends the light to theLights; ReadSettings loads the rest.
    explicit COpenGLLight(int number);
    // Removes the light from theLights; the GL light is left as it is.
    virtual ~COpenGLLight();

    COpenGLLight(const COpenGLLight&) = delete;
    COpenGLLight& operator=(const COpenGLLight&) = delete;

    int GetNumber() const { return m_nIndex + kFirstLight; }
    const std::string& GetName() const { return m_strName; }
    bool IsActive() const { return m_bActive; }
    bool IsFixed() const { return m_bFixed; }
    bool GetDrawPoint() const { return m_bDrawPoint; }

    // Switches the GL light on or off at once.
    void SetActive(bool bActive);
    // parameter: GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR or GL_POSITION; any other
    // is ignored. GL sees the values at the next Apply.
    void SetParameter(float a, float b, float c, float d, int parameter);
    void SetPosition(float x, float y, float z);

    std::array<float, 4> GetAmbient() const { return m_ambient; }
    std::array<float, 4> GetDiffuse() const { return m_diffuse; }
    std::array<float, 4> GetSpecular() const { return m_specular; }
    std::array<float, 4> GetPosition() const { return m_position; }

    // Loads the light from its section, adding the missing keys with their
    // defaults, then applies it. GL_LIGHT0 ignores its "position" and stands
    // at viewPosition, the scene's current eye position.
    void ReadSettings(const Vector3& viewPosition);
    // Colours and position to GL (the position goes through the modelview
    // matrix current now); enables the GL light when it is on.
    void Apply() const;

    static constexpr int kFirstLight = 16384;  // GL_LIGHT0
    static constexpr int kLightCount = 8;

private:
    bool m_bDrawPoint = false;
    std::array<float, 4> m_position{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_bFixed = false;
    bool m_bActive = false;
    int m_nIndex = 0;
    std::string m_strName;
    std::array<float, 4> m_ambient{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 4> m_diffuse{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 4> m_specular{0.0f, 0.0f, 0.0f, 1.0f};
};

// All lights in creation order; the list does not own them.
extern std::vector<COpenGLLight*> theLights;

// The first light in theLights with that GL light number, or null.
COpenGLLight* FindLight(int number);
