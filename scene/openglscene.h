#pragma once

#include <array>
#include <cstdint>

#include "values/vector3.h"

struct motionSnapshot;
struct servoSnapshot;

// Bits of COpenGLScene::m_showFlags (keys of section "SCENE").
constexpr std::uint32_t SHOW_GRID_XY = 1;           // "grid_xy_show"
constexpr std::uint32_t SHOW_GRID_XZ = 2;           // "grid_xz_show"
constexpr std::uint32_t SHOW_GRID_YZ = 4;           // "grid_yz_show"
constexpr std::uint32_t SHOW_MARKERS = 8;           // "markers_show"
constexpr std::uint32_t SHOW_SERVO_DEBUG = 16;      // "servo_debug"
constexpr std::uint32_t SHOW_PLATTFORM_DEBUG = 32;  // "plattform_debug"
constexpr std::uint32_t SHOW_LINK_DEBUG = 64;       // "link_debug"
constexpr std::uint32_t SHOW_WORKSPACE = 128;       // "workspace_show"

// Values of COpenGLScene::m_mouseMode.
constexpr int MOUSE_NONE = 35000;
constexpr int MOUSE_TRANSLATE_PLANE = 35001;  // "Translation (Ebene)"
constexpr int MOUSE_TRANSLATE_DEPTH = 35002;  // "Translation (Tiefe)"
constexpr int MOUSE_ROTATE = 35003;           // "Rotation"

// A stored camera (sections "SCENE_VP_A" to "SCENE_VP_D").
struct Viewpoint {
    Vector3 viewposition;
    Vector3 sceneangle;
    Vector3 sceneposition;
};

// What the 3D views show around the hexapod: viewpoints and the current
// camera, colours, what is shown, the lighting switch, the mouse mode and the
// display lists of grids and markers. There is one scene; the render context
// creates it, loads it once its GL context is current (InitScene) and deletes
// it, which stores the objects, the hexapod and the camera into theIniFile.
//
// The camera: the scene point m_scenePosition is brought to the centre of
// rotation and turned by m_sceneAngle; the view turns about the same point by
// m_viewAngle, and the eye stands at m_viewPosition from it (in eye
// coordinates: (0, 0, 30) looks at the centre from 30 units in front).
//
// The settings dialogs, the mouse navigation and the stereo drawing change
// the public fields directly.
//
// Threads: user-interface thread only. Loading, building the lists and
// drawing need the render context to be current.
class COpenGLScene {
public:
    COpenGLScene();
    // SaveScene: stores the passive objects, the servos, the platform and the
    // current camera (as viewpoint A) and deletes objects, lights, servos and
    // the platform.
    virtual ~COpenGLScene();

    COpenGLScene(const COpenGLScene&) = delete;
    COpenGLScene& operator=(const COpenGLScene&) = delete;

    // The whole load, with its progress in the status dialog: settings,
    // viewpoints, grid and marker lists, lights, passive objects, platform,
    // servos.
    void InitScene();
    void LoadSceneSettings();
    void LoadViewpoints();
    void ApplyStartViewpoint();
    // Creates and loads the light with that GL light number unless it exists.
    void LoadLight(int number);
    void InitObjects();
    void InitPlattform();
    void InitServos();

    // (Re)compile the grid lists with the grid colours and the marker lists
    // with m_markersColor; list names stay the same.
    void BuildGridLists();
    void BuildMarkerLists();
    // One frame into the current buffer: background, camera, lights, markers,
    // grids, debug drawings, then every object twice (without and with depth
    // writes, so translucent objects show what lies behind them), and over
    // it all the red band while the emergency stop holds. Leaves the
    // modelview matrix at the camera transform. The hexapod and the objects
    // are drawn from one snapshot of the motion core (of the live model when
    // the program has no core), never from fields a mover may be changing.
    void DrawScene();

    std::array<Viewpoint, 4> m_viewpoints{};
    Vector3 m_backgroundColor;
    Vector3 m_markersColor;
    Vector3 m_gridXzColor;
    Vector3 m_gridXyColor;
    Vector3 m_gridYzColor;
    bool m_bLighting = false;
    // Preview in the scene settings dialog: all four markers at once.
    bool m_bShowAllMarkers = false;
    std::uint32_t m_showFlags = 0;
    int m_mouseMode = MOUSE_NONE;
    std::array<unsigned, 3> m_gridLists{};    // XZ, XY, YZ
    std::array<unsigned, 4> m_markerLists{};  // plane, depth, rotation arrow, rotation
    Vector3 m_sceneAngle;
    Vector3 m_scenePosition;
    Vector3 m_viewAngle;
    Vector3 m_viewPosition;

private:
    void SaveScene();

    void PlaceLights(bool bFixed);
    void SetMaterial();
    void DrawMarkers();
    void DrawGrids();
    void DrawServoDebug(const motionSnapshot& snapshot);
    void DrawPlattformDebug(const motionSnapshot& snapshot);
    void DrawLinkDebug(const motionSnapshot& snapshot);
    void DrawObjects(const motionSnapshot& snapshot);

    // "viewangle" of viewpoint A: the view angle at start.
    Vector3 m_startViewAngle;
};
