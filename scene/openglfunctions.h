#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QSurfaceFormat>
#include <QWindow>

#include "scene/openglobjectgeometry.h"

class COpenGLScene;
class QOpenGLContext;
class QThread;
struct StlFacet;

// One window prepared for drawing. Each frame is drawn into the record's own
// off-screen frame (colour and a 24-bit depth buffer) and then copied to the
// window: on the software renderer this is markedly faster than drawing into
// the window's own buffers, whose depth buffer has 32 bits.
struct tagOpenGLWndStruct {
    QPointer<QWindow> hWnd;       // the window; the record's key
    QPointer<QWindow> pSurface;   // where GL draws: hWnd, or a GL child of it
    bool bOwnSurface = false;     // pSurface is a child made for a non-GL window
    unsigned nFrameBuffer = 0;    // off-screen frame; 0 = straight into the window
    unsigned nColorBuffer = 0;
    unsigned nDepthBuffer = 0;
    QSize frameSize;
};

// The render context: the one OpenGL context, made current on every window
// that is drawn into; the scene it owns; projection and the stereo drawing
// of 3D mode. RedrawViews is the one entry for drawing anew.
//
// Threads: everything here runs on the user-interface thread, which created
// the context. RedrawViews and DrawWindow do nothing on any other thread; a
// thread that moves the platform leaves its redraw to the key-release
// hand-off of the main view.
class COpenGLFunctions {
public:
    // Reads "3D"/"eyeangle" and "eyeoffset" and creates the scene (not yet
    // loaded).
    COpenGLFunctions();
    // Releases the context, then deletes the scene, which stores itself.
    virtual ~COpenGLFunctions();

    COpenGLFunctions(const COpenGLFunctions&) = delete;
    COpenGLFunctions& operator=(const COpenGLFunctions&) = delete;

    // Once, from the main view's creation: becomes theOpenGLFunctions,
    // prepares the window, creates the context and makes it current, sets the
    // GL state and loads the scene. The scene is loaded even when the window
    // or the context failed; nothing is drawn then.
    void CreateContext(QWindow* window);
    // Prepares the window (its surface format, a record) and makes it the
    // current window. False after the failure messages.
    bool Init(QWindow* window);
    // Gives the current window an OpenGL surface of SurfaceFormat(). A window
    // that already has a surface of another kind (a widget's window) gets an
    // input-transparent GL child window covering it. False after a message.
    bool SetupPixelFormat();
    // Makes the context current on the window, preparing it first if it has
    // no record yet. False when it cannot be drawn into.
    bool SelectWindow(QWindow* window);
    // Viewport and perspective for the current window; a window without
    // height keeps the previous ones.
    void SetProjection();
    // ApplyGLState into this context, when it is current.
    void InitGLState();
    // The fixed GL state every frame is drawn with, into the current context.
    static void ApplyGLState();
    // One complete frame into the window.
    void DrawWindow(QWindow* window);
    // The main view, or in 3D mode (stereo view B visible) the two stereo
    // views with the eye shifted by -/+ m_eyeOffset and turned toward the
    // scene point; the camera is left as it was.
    void RedrawViews();

    // Reads "Geometrie/" + fileName and emits its facets as GL polygons,
    // coordinates divided by 10. False (after the message) when the file is
    // missing or cannot be opened. Call it while compiling a list or drawing.
    static bool IncludeSTLGeometry(const std::string& fileName);
    // One facet as a GL polygon: the normal, then the three vertices.
    static void EmitStlFacet(const StlFacet& facet);
    static constexpr float kStlUnitsPerSceneUnit = 10.0f;

    // RGB 8-8-8, double buffer, depth 24, a 2.1 compatibility context.
    static QSurfaceFormat SurfaceFormat();
    // Gives a window that has no native window yet the OpenGL surface type
    // and format, so it can be drawn into directly.
    static void PrepareWindow(QWindow* window);

    // Makes the context current (on the current window, else the main view)
    // unless it is current already. False without a usable context.
    bool MakeCurrent();
    QOpenGLContext* Context() const { return m_hGLRC.get(); }
    QWindow* MainWindow() const { return m_pMainWindow; }
    std::size_t WindowCount() const { return m_windows.size(); }
    // The last frame drawn into the window, top row first; null without one.
    QImage GrabFrame(QWindow* window);
    // Called after every frame is drawn, with the context current (tests
    // and screenshots look at the frame there).
    void SetFrameObserver(std::function<void(QWindow*)> observer);

    // What the scene shows (its SHOW_ bits) and how the mouse moves it (a
    // MOUSE_ mode), for the windows around it. Without a scene nothing is
    // shown, the mode is MOUSE_NONE and the setters change nothing (false).
    bool IsShown(std::uint32_t nFlag) const;
    bool SetShown(std::uint32_t nFlag, bool bOn);
    int MouseMode() const;
    bool SetMouseMode(int nMode);

    std::unique_ptr<COpenGLScene> m_pScene;
    float m_eyeAngle = 0.0f;   // "eyeangle": kept, used by no drawing
    float m_eyeOffset = 0.0f;  // "eyeoffset": sideways shift of each stereo eye

private:
    int FindRecord(const QWindow* window) const;
    bool OnContextThread() const;
    bool BindFrameBuffer(tagOpenGLWndStruct& record);
    void ReleaseFrameBuffer(tagOpenGLWndStruct& record);
    void RemoveClosedWindows();
    void Present(tagOpenGLWndStruct& record);

    std::vector<tagOpenGLWndStruct> m_windows;
    int m_nCurrent = -1;                // record of the window being drawn
    QPointer<QWindow> m_hCurrentWnd;    // window being drawn
    QPointer<QWindow> m_pMainWindow;    // the main view's window
    std::unique_ptr<QOpenGLContext> m_hGLRC;
    QThread* m_pContextThread = nullptr;
    bool m_bFrameBuffers = false;       // the context can draw off-screen
    QPointer<QWindow> m_pPendingSurface;  // chosen by SetupPixelFormat for Init
    bool m_bPendingOwnSurface = false;
    COpenGLObjectGeometry m_geometry;
    std::function<void(QWindow*)> m_frameObserver;
};

// The render context of the main view; null until CreateContext runs.
extern COpenGLFunctions* theOpenGLFunctions;
