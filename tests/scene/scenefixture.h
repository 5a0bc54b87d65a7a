#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <ostream>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>
#include <QWindow>

#include "config/inifile.h"
#include "fakemessagebox.h"
#include "qtapp.h"
#include "scene/openglfunctions.h"
#include "scene/openglscene.h"
#include "scene/statusdialog.h"
#include "sceneobjects/stlreader.h"
#include "tempdir.h"

// Records every status call: "show", "hide", "A:<text>", "B:<text>".
class CFakeStatusDialog : public IStatusDialog {
public:
    CFakeStatusDialog() { theStatusDialog = this; }
    ~CFakeStatusDialog() override
    {
        if (theStatusDialog == this)
            theStatusDialog = nullptr;
    }
    void ShowStatus() override { calls.push_back("show"); }
    void HideStatus() override { calls.push_back("hide"); }
    void SetTextA(const std::string& text) override { calls.push_back("A:" + text); }
    void SetTextB(const std::string& text) override { calls.push_back("B:" + text); }

    std::vector<std::string> calls;
};

// A binary STL file: header, the count field (the number of facets unless
// given), the facets. Vertices are written as given (tenths of scene units).
inline void WriteStl(const std::string& path, const std::vector<StlFacet>& facets, std::int32_t count = -1)
{
    std::string bytes(80, ' ');
    auto put = [&bytes](const void* p, std::size_t n) { bytes.append(static_cast<const char*>(p), n); };
    const std::int32_t n = count >= 0 ? count : static_cast<std::int32_t>(facets.size());
    put(&n, 4);
    for (const StlFacet& f : facets) {
        put(&f, sizeof f);
        bytes.append(2, '\0');
    }
    WriteTextFile(path, bytes);
}

// The twelve triangles of a box between lo and hi (scene units), each facing
// outward, with coordinates in the file's tenths.
inline std::vector<StlFacet> BoxFacets(const Vector3& lo, const Vector3& hi)
{
    auto sub = [](const Vector3& a, const Vector3& b) { return Vector3{a.x - b.x, a.y - b.y, a.z - b.z}; };
    auto cross = [](const Vector3& a, const Vector3& b) {
        return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    auto dot = [](const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    auto corner = [&](int i) {
        return Vector3{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    };
    // Each face: its outward normal and four corners in order around it.
    const struct {
        Vector3 n;
        int c[4];
    } faces[6] = {
        {{0, 0, 1}, {4, 5, 7, 6}}, {{0, 0, -1}, {0, 2, 3, 1}}, {{1, 0, 0}, {1, 3, 7, 5}},
        {{-1, 0, 0}, {0, 4, 6, 2}}, {{0, 1, 0}, {2, 6, 7, 3}}, {{0, -1, 0}, {0, 1, 5, 4}},
    };
    std::vector<StlFacet> facets;
    for (const auto& face : faces) {
        for (const auto& tri : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
            Vector3 a = corner(face.c[tri[0]]);
            Vector3 b = corner(face.c[tri[1]]);
            Vector3 c = corner(face.c[tri[2]]);
            if (dot(cross(sub(b, a), sub(c, a)), face.n) < 0)
                std::swap(b, c);
            StlFacet f;
            f.normal = face.n;
            f.vertex[0] = {a.x * 10, a.y * 10, a.z * 10};
            f.vertex[1] = {b.x * 10, b.y * 10, b.z * 10};
            f.vertex[2] = {c.x * 10, c.y * 10, c.z * 10};
            facets.push_back(f);
        }
    }
    return facets;
}

// Lines joined with CR LF, as the configuration file is written.
inline std::string CrLf(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

struct Rgb {
    int r;
    int g;
    int b;
};

// The colour at (x, y), counted from the top left.
inline Rgb PixelAt(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return {qRed(p), qGreen(p), qBlue(p)};
}

inline bool Near(const Rgb& p, const Rgb& expected, int tolerance = 2)
{
    return std::abs(p.r - expected.r) <= tolerance && std::abs(p.g - expected.g) <= tolerance &&
           std::abs(p.b - expected.b) <= tolerance;
}

inline int CountPixels(const QImage& image, const Rgb& color, int tolerance = 0)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (Near(PixelAt(image, x, y), color, tolerance))
                ++count;
        }
    }
    return count;
}

inline void PrintTo(const Rgb& p, std::ostream* os)
{
    *os << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}

// A scene in a fresh working folder with its own configuration store, fake
// message box and status dialog, drawn by a real render context into a
// window of 800 x 600 that is never shown (the frames are read back from the
// render context).
class CSceneFixture : public ::testing::Test {
protected:
    CSceneFixture()
        : m_oldDir(std::filesystem::current_path())
    {
        TheQtApp();
        std::filesystem::current_path(m_dir.Path());
        std::filesystem::create_directory("Geometrie");
        m_ini.SetFileName(m_dir.File("Kelmarind.ini"));
    }

    ~CSceneFixture() override
    {
        Stop();
        std::filesystem::current_path(m_oldDir);
    }

    // The configuration the scene will load. A scene still running is stored
    // first, so it cannot write into the new configuration.
    void Config(const std::string& text)
    {
        Stop();
        WriteTextFile(m_dir.File("Kelmarind.ini"), text);
        m_ini.Clear();
        ASSERT_TRUE(m_ini.ReadFile());
    }

    // Creates the render context on the window and loads the scene.
    COpenGLScene& Start(int width = 800, int height = 600)
    {
        Stop();
        m_window = std::make_unique<QWindow>();
        m_window->resize(width, height);
        m_gl = std::make_unique<COpenGLFunctions>();
        m_gl->CreateContext(m_window.get());
        return *m_gl->m_pScene;
    }

    // Deletes the render context, which stores the scene.
    void Stop()
    {
        m_gl.reset();
        m_window.reset();
    }

    // The configuration file as the program would write it after Stop.
    std::string SavedFile()
    {
        Stop();
        m_ini.WriteFile();
        return ReadTextFile(m_dir.File("Kelmarind.ini"));
    }

    // One frame of the main view, read back.
    QImage Draw()
    {
        m_gl->DrawWindow(m_window.get());
        return m_gl->GrabFrame(m_window.get());
    }

    COpenGLScene& Scene() { return *m_gl->m_pScene; }

    CTempDir m_dir;
    std::filesystem::path m_oldDir;
    CIniFile m_ini;
    CFakeMessageBox m_box;
    CFakeStatusDialog m_status;
    std::unique_ptr<QWindow> m_window;
    std::unique_ptr<COpenGLFunctions> m_gl;
};
