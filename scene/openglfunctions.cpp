#include "scene/openglfunctions.h"

#include <cmath>

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QThread>

#include <GL/gl.h>
#include <GL/glu.h>

#include "scene/mainframeinterface.h"
#include "config/inifile.h"
#include "config/messagebox.h"
#include "model/posemath.h"
#include "scene/openglscene.h"
#include "sceneobjects/stlreader.h"

COpenGLFunctions* theOpenGLFunctions = nullptr;

namespace {

// GL drawn over a window that has a surface of its own kind (the window of a
// widget): a child covering it, which passes all input through to the
// window below and asks for a redraw whenever it is uncovered.
class CGLSurface : public QWindow {
public:
    explicit CGLSurface(QWindow* parent)
        : QWindow(parent)
    {
        setFlags(Qt::Window | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
        COpenGLFunctions::PrepareWindow(this);
        setGeometry(0, 0, parent->width(), parent->height());
        QObject::connect(parent, &QWindow::widthChanged, this, [this](int w) { resize(w, height()); });
        QObject::connect(parent, &QWindow::heightChanged, this, [this](int h) { resize(width(), h); });
    }

protected:
    void exposeEvent(QExposeEvent*) override
    {
        if (isExposed() && theOpenGLFunctions)
            theOpenGLFunctions->RedrawViews();
    }
};

// The plain message box of a pixel-format failure (no icon in the original;
// the nearest we have is the information box).
void ShowFormatFailure(const char* text)
{
    ShowMessage(text, MessageIcon::None, MessageButtons::Ok);
}

bool IsUsableFormat(const QOpenGLContext& context)
{
    const QSurfaceFormat format = context.format();
    if (context.isOpenGLES() || format.profile() == QSurfaceFormat::CoreProfile)
        return false;
    return format.majorVersion() > 2 || (format.majorVersion() == 2 && format.minorVersion() >= 1);
}

QSize PixelSize(const QWindow* window)
{
    const qreal ratio = window->devicePixelRatio();
    return QSize(static_cast<int>(std::lround(window->width() * ratio)),
                 static_cast<int>(std::lround(window->height() * ratio)));
}

}  // namespace

COpenGLFunctions::COpenGLFunctions()
    : m_geometry(*this)
{
    if (theIniFile) {
        m_eyeAngle = theIniFile->GetFloat("3D", "eyeangle");
        m_eyeOffset = theIniFile->GetFloat("3D", "eyeoffset");
    }
    m_pScene = std::make_unique<COpenGLScene>();
}

COpenGLFunctions::~COpenGLFunctions()
{
    // Nothing draws while the context and the scene go away.
    if (theOpenGLFunctions == this)
        theOpenGLFunctions = nullptr;

    if (m_hGLRC) {
        if (QOpenGLContext::currentContext() == m_hGLRC.get())
            m_hGLRC->doneCurrent();
        // The frame buffers and display lists end with the context.
        m_hGLRC.reset();
    }
    for (tagOpenGLWndStruct& record : m_windows) {
        if (record.bOwnSurface && record.pSurface)
            delete record.pSurface.data();
    }
    m_windows.clear();

    // The scene stores itself now; its objects find no context to free
    // their lists in, which is right: the lists are gone already.
    m_pScene.reset();
    if (GetObjectGeometry() == &m_geometry)
        SetObjectGeometry(nullptr);
}

QSurfaceFormat COpenGLFunctions::SurfaceFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    // Immediate mode, display lists and fixed-function lighting.
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(0);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(0);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    return format;
}

void COpenGLFunctions::PrepareWindow(QWindow* window)
{
    if (!window || window->handle())
        return;
    window->setSurfaceType(QSurface::OpenGLSurface);
    window->setFormat(SurfaceFormat());
}

void COpenGLFunctions::CreateContext(QWindow* window)
{
    // A second call would load the whole scene a second time.
    if (m_pContextThread)
        return;
    theOpenGLFunctions = this;
    m_pContextThread = QThread::currentThread();
    m_pMainWindow = window;
    SetObjectGeometry(&m_geometry);

    const bool bWindow = Init(window);

    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(SurfaceFormat());
    if (context->create() && IsUsableFormat(*context))
        m_hGLRC = std::move(context);
    else
        ShowFormatFailure("ChoosePixelFormat failed");

    bool bCurrent = false;
    if (m_hGLRC && bWindow && m_nCurrent >= 0 && m_windows[m_nCurrent].pSurface)
        bCurrent = m_hGLRC->makeCurrent(m_windows[m_nCurrent].pSurface);
    if (bCurrent) {
        m_bFrameBuffers = m_hGLRC->format().majorVersion() >= 3 ||
                          m_hGLRC->hasExtension(QByteArrayLiteral("GL_ARB_framebuffer_object"));
        InitGLState();
    } else if (QOpenGLContext* other = QOpenGLContext::currentContext()) {
        // Without a context of our own the scene's GL calls must go nowhere,
        // not into somebody else's context.
        other->doneCurrent();
    }

    m_pScene->InitScene();
}

bool COpenGLFunctions::Init(QWindow* window)
{
    m_hCurrentWnd = window;
    m_nCurrent = -1;
    m_pPendingSurface = nullptr;
    m_bPendingOwnSurface = false;
    if (!SetupPixelFormat()) {
        ShowMessage("COpenGLFunctions::Init()\n\nFehler bei SetupPixelFormat().", MessageIcon::Error,
                    MessageButtons::Ok);
        return false;
    }
    tagOpenGLWndStruct record;
    record.hWnd = window;
    record.pSurface = m_pPendingSurface;
    record.bOwnSurface = m_bPendingOwnSurface;
    m_windows.push_back(record);
    m_nCurrent = static_cast<int>(m_windows.size()) - 1;
    return true;
}

bool COpenGLFunctions::SetupPixelFormat()
{
    QWindow* window = m_hCurrentWnd;
    if (!window) {
        ShowFormatFailure("ChoosePixelFormat failed");
        return false;
    }
    if (!window->handle()) {
        PrepareWindow(window);
        window->create();
        if (!window->handle()) {
            ShowFormatFailure("ChoosePixelFormat failed");
            return false;
        }
    }
    if (window->surfaceType() == QSurface::OpenGLSurface) {
        m_pPendingSurface = window;
        m_bPendingOwnSurface = false;
        return true;
    }

    // The window's surface cannot change its kind once it exists.
    auto* surface = new CGLSurface(window);
    surface->create();
    if (!surface->handle()) {
        delete surface;
        ShowFormatFailure("SetPixelFormat failed");
        return false;
    }
    surface->show();
    m_pPendingSurface = surface;
    m_bPendingOwnSurface = true;
    return true;
}

int COpenGLFunctions::FindRecord(const QWindow* window) const
{
    if (!window)
        return -1;
    for (std::size_t i = 0; i < m_windows.size(); ++i) {
        if (m_windows[i].hWnd == window)
            return static_cast<int>(i);
    }
    return -1;
}

bool COpenGLFunctions::SelectWindow(QWindow* window)
{
    const int found = FindRecord(window);
    if (found >= 0) {
        m_nCurrent = found;
        m_hCurrentWnd = window;
    } else if (!Init(window)) {
        return false;
    }
    QWindow* surface = m_windows[m_nCurrent].pSurface;
    if (!m_hGLRC || !surface || !m_hGLRC->makeCurrent(surface))
        return false;
    RemoveClosedWindows();
    return true;
}

void COpenGLFunctions::RemoveClosedWindows()
{
    QOpenGLExtraFunctions* gl = m_bFrameBuffers ? m_hGLRC->extraFunctions() : nullptr;
    for (std::size_t i = m_windows.size(); i-- > 0;) {
        tagOpenGLWndStruct& record = m_windows[i];
        if (record.hWnd)
            continue;
        if (gl) {
            gl->glDeleteFramebuffers(1, &record.nFrameBuffer);
            gl->glDeleteRenderbuffers(1, &record.nColorBuffer);
            gl->glDeleteRenderbuffers(1, &record.nDepthBuffer);
        }
        m_windows.erase(m_windows.begin() + static_cast<std::ptrdiff_t>(i));
    }
    m_nCurrent = FindRecord(m_hCurrentWnd);
}

bool COpenGLFunctions::MakeCurrent()
{
    if (!m_hGLRC || !OnContextThread())
        return false;
    if (QOpenGLContext::currentContext() == m_hGLRC.get())
        return true;
    for (QWindow* window : {m_hCurrentWnd.data(), m_pMainWindow.data()}) {
        const int i = FindRecord(window);
        if (i >= 0 && m_windows[i].pSurface && m_hGLRC->makeCurrent(m_windows[i].pSurface)) {
            m_nCurrent = i;
            m_hCurrentWnd = window;
            return true;
        }
    }
    return false;
}

bool COpenGLFunctions::OnContextThread() const
{
    return m_pContextThread && QThread::currentThread() == m_pContextThread;
}

void COpenGLFunctions::SetProjection()
{
    if (m_nCurrent < 0 || !m_windows[m_nCurrent].pSurface)
        return;
    const QSize size = PixelSize(m_windows[m_nCurrent].pSurface);
    const int w = size.width();
    const int h = size.height();
    // A minimised window keeps the previous viewport and projection.
    if (h <= 0)
        return;
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<GLdouble>(w) / static_cast<GLdouble>(h), 0.2f, 400.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void COpenGLFunctions::InitGLState()
{
    if (!m_hGLRC || QOpenGLContext::currentContext() != m_hGLRC.get())
        return;
    ApplyGLState();
}

void COpenGLFunctions::ApplyGLState()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glClearDepth(1.0);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_COLOR_MATERIAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_POLYGON_SMOOTH);
    glEnable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT, GL_FILL);
    glPolygonMode(GL_BACK, GL_FILL);
}

bool COpenGLFunctions::BindFrameBuffer(tagOpenGLWndStruct& record)
{
    QOpenGLExtraFunctions* gl = m_hGLRC->extraFunctions();
    if (!m_bFrameBuffers) {
        gl->glBindFramebuffer(GL_FRAMEBUFFER, m_hGLRC->defaultFramebufferObject());
        return false;
    }

    QSize size = PixelSize(record.pSurface);
    if (size.isEmpty()) {
        // A window without area keeps the frame it had.
        size = record.nFrameBuffer != 0 ? record.frameSize : size.expandedTo(QSize(1, 1));
    }
    if (record.nFrameBuffer == 0) {
        gl->glGenFramebuffers(1, &record.nFrameBuffer);
        gl->glGenRenderbuffers(1, &record.nColorBuffer);
        gl->glGenRenderbuffers(1, &record.nDepthBuffer);
        record.frameSize = QSize();
    }
    gl->glBindFramebuffer(GL_FRAMEBUFFER, record.nFrameBuffer);
    if (size != record.frameSize) {
        gl->glBindRenderbuffer(GL_RENDERBUFFER, record.nColorBuffer);
        gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.width(), size.height());
        gl->glBindRenderbuffer(GL_RENDERBUFFER, record.nDepthBuffer);
        gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.width(), size.height());
        gl->glBindRenderbuffer(GL_RENDERBUFFER, 0);
        gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, record.nColorBuffer);
        gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, record.nDepthBuffer);
        record.frameSize = size;
        if (gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            // Then the window's own buffers do.
            ReleaseFrameBuffer(record);
            gl->glBindFramebuffer(GL_FRAMEBUFFER, m_hGLRC->defaultFramebufferObject());
            return false;
        }
    }
    return true;
}

void COpenGLFunctions::ReleaseFrameBuffer(tagOpenGLWndStruct& record)
{
    QOpenGLExtraFunctions* gl = m_hGLRC->extraFunctions();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, m_hGLRC->defaultFramebufferObject());
    gl->glDeleteFramebuffers(1, &record.nFrameBuffer);
    gl->glDeleteRenderbuffers(1, &record.nColorBuffer);
    gl->glDeleteRenderbuffers(1, &record.nDepthBuffer);
    record.nFrameBuffer = 0;
    record.nColorBuffer = 0;
    record.nDepthBuffer = 0;
    record.frameSize = QSize();
}

void COpenGLFunctions::Present(tagOpenGLWndStruct& record)
{
    QWindow* surface = record.pSurface;
    QOpenGLExtraFunctions* gl = m_hGLRC->extraFunctions();
    const GLuint windowBuffer = m_hGLRC->defaultFramebufferObject();
    // A hidden window shows nothing; its frame waits in the frame buffer.
    if (!surface || !surface->isExposed()) {
        gl->glBindFramebuffer(GL_FRAMEBUFFER, windowBuffer);
        return;
    }
    if (record.nFrameBuffer != 0) {
        const int w = record.frameSize.width();
        const int h = record.frameSize.height();
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, record.nFrameBuffer);
        gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, windowBuffer);
        gl->glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, windowBuffer);
    }
    m_hGLRC->swapBuffers(surface);
}

void COpenGLFunctions::DrawWindow(QWindow* window)
{
    if (!window || !OnContextThread() || !SelectWindow(window))
        return;
    const int current = m_nCurrent;
    BindFrameBuffer(m_windows[current]);
    SetProjection();
    m_pScene->DrawScene();
    if (m_frameObserver)
        m_frameObserver(window);
    glFinish();
    // The observer may have prepared another window.
    const int record = FindRecord(window);
    if (record >= 0 && QOpenGLContext::currentContext() == m_hGLRC.get())
        Present(m_windows[record]);
}

void COpenGLFunctions::RedrawViews()
{
    if (!OnContextThread())
        return;
    const IMainFrame* frame = TheMainFrame();
    QWindow* viewB = frame ? frame->StereoView(1) : nullptr;
    if (!viewB || !viewB->isVisible()) {
        DrawWindow(m_pMainWindow);
        return;
    }

    // 3D mode: each eye shifted sideways and turned toward the scene point.
    COpenGLScene& scene = *m_pScene;
    const float x0 = scene.m_viewPosition.x;
    const float a0 = scene.m_viewAngle.x;
    // With the eye on the scene point there is no direction to turn toward.
    const float d = Distance(scene.m_viewPosition, scene.m_scenePosition) > 0.0f
                        ? ViewAngle(scene.m_viewPosition, scene.m_scenePosition, m_eyeOffset)
                        : 0.0f;

    scene.m_viewPosition.x = x0 + m_eyeOffset;
    scene.m_viewAngle.x = a0 + d;
    Wrap(scene.m_viewAngle.x, 0.0f, 360.0f);
    DrawWindow(frame->StereoView(0));

    scene.m_viewPosition.x = x0 - m_eyeOffset;
    scene.m_viewAngle.x = a0 - d;
    Wrap(scene.m_viewAngle.x, 0.0f, 360.0f);
    DrawWindow(viewB);

    scene.m_viewPosition.x = x0;
    scene.m_viewAngle.x = a0;
    Wrap(scene.m_viewAngle.x, 0.0f, 360.0f);
}

void COpenGLFunctions::EmitStlFacet(const StlFacet& facet)
{
    glBegin(GL_POLYGON);
    glNormal3f(facet.normal.x, facet.normal.y, facet.normal.z);
    for (const Vector3& v : facet.vertex)
        glVertex3f(v.x, v.y, v.z);
    glEnd();
}

bool COpenGLFunctions::IncludeSTLGeometry(const std::string& fileName)
{
    return ReadGeometryFile(fileName, EmitStlFacet, kStlUnitsPerSceneUnit);
}

QImage COpenGLFunctions::GrabFrame(QWindow* window)
{
    if (FindRecord(window) < 0 || !SelectWindow(window))
        return QImage();
    const tagOpenGLWndStruct& record = m_windows[m_nCurrent];
    QOpenGLExtraFunctions* gl = m_hGLRC->extraFunctions();
    QSize size = record.frameSize;
    if (record.nFrameBuffer != 0) {
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, record.nFrameBuffer);
    } else {
        size = PixelSize(record.pSurface);
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, m_hGLRC->defaultFramebufferObject());
        glReadBuffer(GL_FRONT);
    }
    if (size.isEmpty())
        return QImage();
    QImage image(size, QImage::Format_RGBA8888);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, m_hGLRC->defaultFramebufferObject());
    if (record.nFrameBuffer == 0)
        glReadBuffer(GL_BACK);
    // GL counts rows from the bottom.
    return image.mirrored();
}

void COpenGLFunctions::SetFrameObserver(std::function<void(QWindow*)> observer)
{
    m_frameObserver = std::move(observer);
}

bool COpenGLFunctions::IsShown(std::uint32_t nFlag) const
{
    return m_pScene && (m_pScene->m_showFlags & nFlag) != 0;
}

bool COpenGLFunctions::SetShown(std::uint32_t nFlag, bool bOn)
{
    if (!m_pScene)
        return false;
    std::uint32_t& flags = m_pScene->m_showFlags;
    flags = bOn ? (flags | nFlag) : (flags & ~nFlag);
    return true;
}

int COpenGLFunctions::MouseMode() const
{
    return m_pScene ? m_pScene->m_mouseMode : MOUSE_NONE;
}

bool COpenGLFunctions::SetMouseMode(int nMode)
{
    if (!m_pScene)
        return false;
    m_pScene->m_mouseMode = nMode;
    return true;
}
