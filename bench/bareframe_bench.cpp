// The floor for kelmarind_bench_scene: the same facets drawn the same way
// (one display list per object, the program's own GL state from
// COpenGLFunctions::ApplyGLState, the same lights, material and camera,
// every object twice, glFinish, the same off-screen frame with a 24-bit
// depth buffer copied to the window, swap) by a program that does
// nothing else: no scene objects, no grids, markers or debug drawings, no
// look-ups per frame. The configuration and the hexapod model are used only
// to find where the objects stand.
//
// Needs a display with OpenGL; under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/kelmarind_bench_bareframe

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QWindow>

#include <GL/gl.h>
#include <GL/glu.h>

#include "benchscenes.h"
#include "config/inifile.h"
#include "model/hexapod.h"
#include "scene/openglfunctions.h"
#include "sceneobjects/objectsettings.h"
#include "sceneobjects/openglobject.h"

namespace {

struct Item {
    GLuint list = 0;
    Vector3 position, orientation, positionOffset, orientationOffset;
    std::array<float, 4> color{};
};

struct Light {
    GLenum number = 0;
    bool bFixed = false;
    bool bActive = false;
    std::array<float, 4> ambient{}, diffuse{}, specular{}, position{};
};

std::array<float, 4> Four(const Vector3& v, float w)
{
    return {v.x, v.y, v.z, w};
}

Vector3 Vec(const CIniFile& ini, const std::string& section, const std::string& key)
{
    Vector3 v;
    ini.GetVector(section, key, v);
    return v;
}

GLuint CompileStl(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return 0;
    unsigned char header[84];
    std::int32_t count = 0;
    if (std::fread(header, 1, sizeof header, file) == sizeof header)
        std::memcpy(&count, header + 80, 4);
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glPushMatrix();
    glPolygonMode(GL_FRONT, GL_FILL);
    glPolygonMode(GL_BACK, GL_FILL);
    unsigned char facet[50];
    for (std::int32_t i = 0; i < count && std::fread(facet, 1, sizeof facet, file) == sizeof facet; ++i) {
        float v[12];
        std::memcpy(v, facet, sizeof v);
        glBegin(GL_POLYGON);
        glNormal3f(v[0], v[1], v[2]);
        for (int k = 3; k < 12; k += 3)
            glVertex3f(v[k] / 10.0f, v[k + 1] / 10.0f, v[k + 2] / 10.0f);
        glEnd();
    }
    glPopMatrix();
    glEndList();
    std::fclose(file);
    return list;
}

void Rotate(const Vector3& a)
{
    glRotatef(a.x, 0.0f, 1.0f, 0.0f);
    glRotatef(a.y, -1.0f, 0.0f, 0.0f);
    glRotatef(a.z, 0.0f, 0.0f, 1.0f);
}

class CBareFrame {
public:
    bool Load(const CIniFile& ini)
    {
        m_background = Vec(ini, "SCENE", "background_color");
        m_bLighting = ini.GetInt("SCENE", "lighting") > 0;
        m_viewPosition = Vec(ini, "SCENE_VP_A", "viewposition");
        m_sceneAngle = Vec(ini, "SCENE_VP_A", "sceneangle");
        m_scenePosition = Vec(ini, "SCENE_VP_A", "sceneposition");
        m_viewAngle = Vec(ini, "SCENE_VP_A", "viewangle");
        for (int n = 0; n < 8; ++n) {
            const std::string section = "GL_LIGHT" + std::to_string(n);
            if (!ini.SectionExists(section))
                continue;
            Light light;
            light.number = GL_LIGHT0 + static_cast<GLenum>(n);
            light.bFixed = ini.GetInt(section, "fixed") > 0;
            light.bActive = ini.GetInt(section, "active") > 0;
            light.ambient = Four(Vec(ini, section, "ambient"), 1);
            light.diffuse = Four(Vec(ini, section, "diffuse"), 1);
            light.specular = Four(Vec(ini, section, "specular"), 1);
            light.position = Four(n == 0 ? m_viewPosition : Vec(ini, section, "position"), 1);
            m_lights.push_back(light);
        }

        // Where the objects stand: the passive ones from their sections, the
        // hexapod's from the model.
        std::vector<std::unique_ptr<COpenGLObject>> passive;
        for (int i = 1;; ++i) {
            const std::string name = ini.GetString("OBJECTS_PASSIV", "object" + std::to_string(i));
            if (name.empty())
                break;
            passive.push_back(std::make_unique<COpenGLObject>(name, "passiv"));
            ReadObjectSettings(*passive.back(), name, ObjectKeys::Passive);
        }
        CreateHexapod();
        for (const COpenGLObject* object : theObjects) {
            if (!object->GetShowGeometry() || object->GetGeometryFile().empty())
                continue;
            Item item;
            item.list = CompileStl("Geometrie/" + object->GetGeometryFile());
            item.position = object->GetPosition();
            item.orientation = object->GetOrientation();
            item.positionOffset = object->GetPositionOffset();
            item.orientationOffset = object->GetOrientationOffset();
            item.color = object->GetColor();
            if (item.list != 0)
                m_items.push_back(item);
        }
        DestroyHexapod();
        return !m_items.empty();
    }

    void Draw() const
    {
        glViewport(0, 0, kFrameWidth, kFrameHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45.0, static_cast<double>(kFrameWidth) / kFrameHeight, 0.2f, 400.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();

        glClearColor(m_background.x, m_background.y, m_background.z, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        PlaceLights(false);
        glTranslatef(-m_viewPosition.x, -m_viewPosition.y, -m_viewPosition.z);
        glRotated(m_viewAngle.z, 0, 0, 1);
        glRotated(m_viewAngle.y, 1, 0, 0);
        glRotated(m_viewAngle.x, 0, 1, 0);
        glRotatef(m_sceneAngle.z, 0, 0, 1);
        glRotatef(m_sceneAngle.y, 1, 0, 0);
        glRotatef(m_sceneAngle.x, 0, 1, 0);
        glTranslatef(-m_scenePosition.x, -m_scenePosition.y, -m_scenePosition.z);
        PlaceLights(true);
        glDisable(GL_LIGHTING);
        if (m_bLighting) {
            const GLfloat specular[4] = {1, 1, 1, 1};
            const GLfloat ambient[4] = {0.1f, 0.1f, 0.1f, 1};
            const GLfloat diffuse[4] = {0.5f, 0.5f, 0.5f, 1};
            glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
            glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
            glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
            glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
            glMaterialf(GL_FRONT, GL_SHININESS, 50.0f);
            glEnable(GL_LIGHTING);
        }
        glDepthMask(GL_FALSE);
        DrawItems();
        glDepthMask(GL_TRUE);
        DrawItems();
    }

private:
    void PlaceLights(bool bFixed) const
    {
        for (const Light& light : m_lights) {
            if (light.bFixed != bFixed)
                continue;
            glLightfv(light.number, GL_AMBIENT, light.ambient.data());
            glLightfv(light.number, GL_DIFFUSE, light.diffuse.data());
            glLightfv(light.number, GL_SPECULAR, light.specular.data());
            glLightfv(light.number, GL_POSITION, light.position.data());
            if (light.bActive)
                glEnable(light.number);
        }
    }

    void DrawItems() const
    {
        for (const Item& item : m_items) {
            glPushMatrix();
            glTranslatef(item.position.x, item.position.y, item.position.z);
            Rotate(item.orientation);
            Rotate(item.orientationOffset);
            glTranslatef(-item.positionOffset.x, -item.positionOffset.y, -item.positionOffset.z);
            if (item.color[3] >= 0.0f && item.color[3] < 1.0f)
                glColor4f(item.color[0], item.color[1], item.color[2], item.color[3]);
            else
                glColor3f(item.color[0], item.color[1], item.color[2]);
            glCallList(item.list);
            glPopMatrix();
        }
    }

    Vector3 m_background, m_viewPosition, m_sceneAngle, m_scenePosition, m_viewAngle;
    bool m_bLighting = false;
    std::vector<Light> m_lights;
    std::vector<Item> m_items;
};

QSurfaceFormat Format()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(0);
    format.setDepthBufferSize(24);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    return format;
}

void BM_BareFrame(benchmark::State& state, const char* scene)
{
    const std::string folder = MakeTempFolder();
    const std::filesystem::path oldDir = std::filesystem::current_path();
    if (folder.empty() || !PrepareScene(scene, folder)) {
        RemoveFolder(folder);
        state.SkipWithError("cannot set up the scene");
        return;
    }
    std::filesystem::current_path(folder);
    {
        CIniFile ini;
        ini.SetFileName(folder + "/Kelmarind.ini");
        ini.ReadFile();
        ini.SetFileName(std::string());

        QWindow window;
        window.setSurfaceType(QSurface::OpenGLSurface);
        window.setFormat(Format());
        QOpenGLContext context;
        context.setFormat(Format());
        CBareFrame frame;
        if (!ShowFrameWindow(window) || !context.create() || !context.makeCurrent(&window)) {
            state.SkipWithError("no GL window");
        } else if (COpenGLFunctions::ApplyGLState(), !frame.Load(ini)) {
            state.SkipWithError("no geometry");
        } else {
            QOpenGLExtraFunctions* gl = context.extraFunctions();
            GLuint fbo = 0;
            GLuint buffers[2] = {};
            gl->glGenFramebuffers(1, &fbo);
            gl->glGenRenderbuffers(2, buffers);
            gl->glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
            gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kFrameWidth, kFrameHeight);
            gl->glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
            gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kFrameWidth, kFrameHeight);
            gl->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
            gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);

            auto drawFrame = [&] {
                context.makeCurrent(&window);
                gl->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
                frame.Draw();
                glFinish();
                gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
                gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, context.defaultFramebufferObject());
                gl->glBlitFramebuffer(0, 0, kFrameWidth, kFrameHeight, 0, 0, kFrameWidth, kFrameHeight,
                                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
                gl->glBindFramebuffer(GL_FRAMEBUFFER, context.defaultFramebufferObject());
                context.swapBuffers(&window);
            };
            drawFrame();
            std::vector<double> frames;
            for (auto _ : state) {
                const auto start = std::chrono::steady_clock::now();
                drawFrame();
                frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                                     .count());
            }
            std::nth_element(frames.begin(), frames.begin() + frames.size() / 2, frames.end());
            state.counters["frame_median_ms"] = frames[frames.size() / 2];
        }
        while (!theObjects.empty())
            delete theObjects.back();
    }
    std::filesystem::current_path(oldDir);
    RemoveFolder(folder);
}

}  // namespace

BENCHMARK_CAPTURE(BM_BareFrame, demo, "demo")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK_CAPTURE(BM_BareFrame, mesh200k, "mesh")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
