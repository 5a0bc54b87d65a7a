#include "scene/opengllight.h"

#include <algorithm>

#include <GL/gl.h>

#include "config/inifile.h"

std::vector<COpenGLLight*> theLights;

COpenGLLight::COpenGLLight(int number)
    : m_nIndex(number - kFirstLight), m_strName("GL_LIGHT" + std::to_string(number - kFirstLight))
{
    theLights.push_back(this);
}

COpenGLLight::~COpenGLLight()
{
    auto it = std::find(theLights.begin(), theLights.end(), this);
    if (it != theLights.end())
        theLights.erase(it);
}

void COpenGLLight::SetActive(bool bActive)
{
    m_bActive = bActive;
    if (bActive)
        glEnable(static_cast<GLenum>(GetNumber()));
    else
        glDisable(static_cast<GLenum>(GetNumber()));
}

void COpenGLLight::SetParameter(float a, float b, float c, float d, int parameter)
{
    std::array<float, 4>* target = nullptr;
    switch (parameter) {
    case GL_AMBIENT:  target = &m_ambient; break;
    case GL_DIFFUSE:  target = &m_diffuse; break;
    case GL_SPECULAR: target = &m_specular; break;
    case GL_POSITION: target = &m_position; break;
    default: return;
    }
    *target = {a, b, c, d};
}

void COpenGLLight::SetPosition(float x, float y, float z)
{
    m_position[0] = x;
    m_position[1] = y;
    m_position[2] = z;
}

void COpenGLLight::ReadSettings(const Vector3& viewPosition)
{
    CIniFile* ini = theIniFile;
    Vector3 ambient;
    Vector3 diffuse;
    Vector3 specular;
    Vector3 position;
    if (ini) {
        // A light is written back complete by the dialog, so its section
        // gets every key now.
        for (const char* key : {"active", "fixed"}) {
            if (!ini->KeyExists(m_strName, key))
                ini->SetInt(m_strName, key, 0, true);
        }
        for (const char* key : {"ambient", "diffuse", "specular", "position"}) {
            if (!ini->KeyExists(m_strName, key))
                ini->SetVector(Vector3{}, m_strName, key, true);
        }
        ini->GetVector(m_strName, "ambient", ambient);
        ini->GetVector(m_strName, "diffuse", diffuse);
        ini->GetVector(m_strName, "specular", specular);
        ini->GetVector(m_strName, "position", position);
    }
    m_ambient = {ambient.x, ambient.y, ambient.z, 1.0f};
    m_diffuse = {diffuse.x, diffuse.y, diffuse.z, 1.0f};
    m_specular = {specular.x, specular.y, specular.z, 1.0f};

    // The first light is the headlight: it stands where the eye is.
    if (GetNumber() == kFirstLight)
        position = viewPosition;
    m_position = {position.x, position.y, position.z, 1.0f};

    m_bActive = ini && ini->GetInt(m_strName, "active") > 0;
    m_bFixed = ini && ini->GetInt(m_strName, "fixed") > 0;
    m_bDrawPoint = ini && ini->GetInt(m_strName, "drawpoint") > 0;
    Apply();
}

void COpenGLLight::Apply() const
{
    const GLenum light = static_cast<GLenum>(GetNumber());
    glLightfv(light, GL_AMBIENT, m_ambient.data());
    glLightfv(light, GL_DIFFUSE, m_diffuse.data());
    glLightfv(light, GL_SPECULAR, m_specular.data());
    glLightfv(light, GL_POSITION, m_position.data());
    // Switching off is left to SetActive and to the frame's light placement.
    if (m_bActive)
        glEnable(light);
}

COpenGLLight* FindLight(int number)
{
    for (COpenGLLight* light : theLights) {
        if (light->GetNumber() == number)
            return light;
    }
    return nullptr;
}
