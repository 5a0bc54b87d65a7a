#include "scene/openglscene.h"

#include <string>
#include <vector>

#include "config/inifile.h"
#include "model/hexapod.h"
#include "model/plattform.h"
#include "model/servo.h"
#include "sceneobjects/objectsettings.h"
#include "sceneobjects/openglobject.h"
#include "scene/opengllight.h"
#include "scene/statusdialog.h"

namespace {

const char* const kSceneSection = "SCENE";
const char* const kObjectsSection = "OBJECTS_PASSIV";
const char* const kViewpointSections[4] = {"SCENE_VP_A", "SCENE_VP_B", "SCENE_VP_C", "SCENE_VP_D"};
const char* const kPassive = "passiv";

// The loading steps report through the status dialog when there is one.
void ShowStatus()
{
    if (theStatusDialog)
        theStatusDialog->ShowStatus();
}

void HideStatus()
{
    if (theStatusDialog)
        theStatusDialog->HideStatus();
}

void SetTextA(const std::string& text)
{
    if (theStatusDialog)
        theStatusDialog->SetTextA(text);
}

void SetTextB(const std::string& text)
{
    if (theStatusDialog)
        theStatusDialog->SetTextB(text);
}

bool SectionExists(const std::string& section)
{
    return theIniFile && theIniFile->SectionExists(section);
}

std::string GetString(const std::string& section, const std::string& key)
{
    return theIniFile ? theIniFile->GetString(section, key) : std::string();
}

int GetInt(const std::string& section, const std::string& key)
{
    return theIniFile ? theIniFile->GetInt(section, key) : 0;
}

Vector3 GetVector(const std::string& section, const std::string& key)
{
    Vector3 v;
    if (theIniFile)
        theIniFile->GetVector(section, key, v);
    return v;
}

std::string ObjectKey(int n)
{
    return "object" + std::to_string(n);
}

// The seven keys of an object owned by the hexapod, in the section of its name.
void StoreActiveObject(const std::string& name)
{
    if (const COpenGLObject* object = FindObject(name))
        WriteObjectSettings(*object, object->GetName(), ObjectKeys::Active);
}

}  // namespace

COpenGLScene::COpenGLScene() = default;

COpenGLScene::~COpenGLScene()
{
    SaveScene();
}

void COpenGLScene::InitScene()
{
    ShowStatus();
    SetTextA("Initialisiere Szene ...");
    SetTextB("");
    SetTextB("lese INI-File");
    LoadSceneSettings();

    SetTextB("lese Viewpoints");
    LoadViewpoints();

    SetTextB("setze Viewpoint");
    ApplyStartViewpoint();

    SetTextB("lade Grid's");
    BuildGridLists();

    SetTextB("lade Maus-Marker");
    BuildMarkerLists();

    SetTextB("lade Beleuchtung");
    for (int n = 0; n < COpenGLLight::kLightCount; ++n) {
        if (SectionExists("GL_LIGHT" + std::to_string(n)))
            LoadLight(COpenGLLight::kFirstLight + n);
    }

    // Passive objects first, then the platform's object, then the servos':
    // theObjects, and so the drawing, keep this order.
    SetTextA("InitObjects()...");
    InitObjects();
    SetTextA("InitPlattform()...");
    InitPlattform();
    SetTextA("InitServos()...");
    InitServos();

    HideStatus();
}

void COpenGLScene::LoadSceneSettings()
{
    m_showFlags = 0;
    auto flag = [this](const char* key, std::uint32_t bit) {
        if (GetInt(kSceneSection, key) > 0)
            m_showFlags |= bit;
    };
    flag("grid_xz_show", SHOW_GRID_XZ);
    flag("grid_xy_show", SHOW_GRID_XY);
    flag("grid_yz_show", SHOW_GRID_YZ);
    m_gridXzColor = GetVector(kSceneSection, "grid_xz_color");
    m_gridXyColor = GetVector(kSceneSection, "grid_xy_color");
    m_gridYzColor = GetVector(kSceneSection, "grid_yz_color");
    flag("servo_debug", SHOW_SERVO_DEBUG);
    flag("plattform_debug", SHOW_PLATTFORM_DEBUG);
    flag("link_debug", SHOW_LINK_DEBUG);
    flag("markers_show", SHOW_MARKERS);
    flag("workspace_show", SHOW_WORKSPACE);
    m_markersColor = GetVector(kSceneSection, "markers_color");
    m_backgroundColor = GetVector(kSceneSection, "background_color");
    m_bLighting = GetInt(kSceneSection, "lighting") > 0;
}

void COpenGLScene::LoadViewpoints()
{
    for (std::size_t i = 0; i < m_viewpoints.size(); ++i) {
        Viewpoint& vp = m_viewpoints[i];
        vp.viewposition = GetVector(kViewpointSections[i], "viewposition");
        vp.sceneangle = GetVector(kViewpointSections[i], "sceneangle");
        vp.sceneposition = GetVector(kViewpointSections[i], "sceneposition");
        if (i == 0)
            m_startViewAngle = GetVector(kViewpointSections[i], "viewangle");
    }
}

void COpenGLScene::ApplyStartViewpoint()
{
    m_viewPosition = m_viewpoints[0].viewposition;
    m_sceneAngle = m_viewpoints[0].sceneangle;
    m_scenePosition = m_viewpoints[0].sceneposition;
    m_viewAngle = m_startViewAngle;
}

void COpenGLScene::LoadLight(int number)
{
    if (FindLight(number))
        return;
    auto* light = new COpenGLLight(number);
    light->ReadSettings(m_viewPosition);
}

void COpenGLScene::InitObjects()
{
    SetTextB("searching Objects...");
    for (int i = 1;; ++i) {
        const std::string name = GetString(kObjectsSection, ObjectKey(i));
        if (name.empty())
            break;
        SetTextB("lade: \"" + name + "\"");
        auto* object = new COpenGLObject(name, kPassive);
        ReadObjectSettings(*object, name, ObjectKeys::Passive);
    }
}

void COpenGLScene::InitPlattform()
{
    ShowStatus();
    SetTextA("InitPlattform() ...");
    SetTextB("");
    TheHexapod().BuildPlattform();
}

void COpenGLScene::InitServos()
{
    SetTextB("searching Servos...");
    TheHexapod().BuildServos([this](int n) { SetTextB("lade Servos" + std::to_string(n)); });
}

void COpenGLScene::SaveScene()
{
    CIniFile* ini = theIniFile;

    // 1. Passive objects, renumbered in list order.
    int k = 0;
    const std::vector<COpenGLObject*> objects = theObjects;
    for (COpenGLObject* object : objects) {
        if (object->GetType() != kPassive)
            continue;
        ++k;
        if (ini)
            ini->SetString(kObjectsSection, ObjectKey(k), object->GetName(), true);
        WriteObjectSettings(*object, object->GetName(), ObjectKeys::Passive);
        delete object;
    }

    // 2. Entries of objects removed during the run.
    if (ini) {
        for (int j = k + 1; ini->KeyExists(kObjectsSection, ObjectKey(j)); ++j)
            ini->DeleteKey(kObjectsSection, ObjectKey(j));
    }

    // 3. Lights: the dialog has stored them at each change.
    while (!theLights.empty())
        delete theLights.back();

    // 4. Servos.
    const std::vector<CServo*> servos = theServos;
    for (CServo* servo : servos) {
        if (ini) {
            const std::string& section = servo->m_strName;
            ini->SetVector(servo->m_position, section, "position", true);
            ini->SetVector(servo->m_orientation, section, "orientation", true);
            ini->SetFloat(section, "angle", servo->m_fAngle, true);
            ini->SetFloat(section, "startangle", servo->m_fStartAngle, true);
            ini->SetFloat(section, "armlength", servo->m_fArmLength, true);
            ini->SetFloat(section, "linklength", servo->m_fLinkLength, true);
            ini->SetFloat(section, "anglefactor", servo->m_fAngleFactor, true);
            ini->SetInt(section, "usedangle", servo->m_nUsedAngle, true);
        }
        const std::string prefix = "servo" + std::to_string(servo->m_nNumber);
        StoreActiveObject(prefix + "_housing");
        StoreActiveObject(prefix + "_angle");
    }

    // 5. Platform.
    if (CPlattform* plattform = thePlattform) {
        if (ini) {
            ini->SetVector(plattform->GetPosition(), "plattform", "position", true);
            ini->SetVector(plattform->GetOrientation(), "plattform", "orientation", true);
            for (int i = 1; i <= 6; ++i) {
                Vector3 point;
                plattform->GetLocalLinkPoint(i, point);
                ini->SetVector(point, "plattform", "linkpoint" + std::to_string(i), true);
            }
            ini->SetFloat("plattform", "incr_translation", plattform->m_fIncrTranslation, true);
            ini->SetFloat("plattform", "incr_rotation", plattform->m_fIncrRotation, true);
        }
        StoreActiveObject("plattform_object");
    }
    // The servos and the platform go with their scene objects.
    TheHexapod().Destroy();

    // 6. The camera at exit is the next start's viewpoint A.
    if (ini) {
        ini->SetVector(m_viewPosition, kViewpointSections[0], "viewposition", true);
        ini->SetVector(m_sceneAngle, kViewpointSections[0], "sceneangle", true);
        ini->SetVector(m_scenePosition, kViewpointSections[0], "sceneposition", true);
    }
}
