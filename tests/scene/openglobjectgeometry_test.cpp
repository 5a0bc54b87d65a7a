#include "scene/openglobjectgeometry.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include <GL/gl.h>

#include "sceneobjects/openglobject.h"
#include "scenefixture.h"
#include "support/messagetexts.h"

namespace {

using ObjectGeometryTest = CSceneFixture;

const std::string kCamera = "[SCENE_VP_A]\nviewposition=0,0,30\n";

const std::string kMissingText = MissingGeometryText("fehlt.stl");

std::string Passive(const std::string& file, const std::string& more = std::string())
{
    return "[OBJECTS_PASSIV]\nobject1=teil\n[teil]\ncolor=0,1,0\ncolor_alpha=1\nshow_geometrie=1\ngeometrie_file=" +
           file + "\n" + more;
}

using Polygon = std::vector<std::array<float, 3>>;

// The polygons a list sends down the pipeline, in clip coordinates (read
// from a viewport of 2000 pixels that maps them 1:1000) with depth from 0 to
// 1, through the given modelview.
std::vector<Polygon> Feedback(unsigned list, const GLfloat* modelview)
{
    std::vector<GLfloat> buffer(4096);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    glDisable(GL_CULL_FACE);
    glViewport(-1000, -1000, 2000, 2000);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(modelview);
    glCallList(list);
    const GLint count = glRenderMode(GL_RENDER);
    glEnable(GL_CULL_FACE);

    std::vector<Polygon> polygons;
    for (GLint i = 0; i < count;) {
        if (static_cast<GLint>(buffer[i]) != GL_POLYGON_TOKEN)
            return {};
        const int n = static_cast<int>(buffer[i + 1]);
        Polygon p;
        for (int k = 0; k < n; ++k)
            p.push_back({buffer[i + 2 + 3 * k] / 1000.0f, buffer[i + 3 + 3 * k] / 1000.0f, buffer[i + 4 + 3 * k]});
        polygons.push_back(p);
        i += 2 + 3 * n;
    }
    return polygons;
}

// Where Feedback finds a point: x and y as transformed, depth from 0 to 1.
std::array<float, 3> Window(const GLfloat* m, float x, float y, float z)
{
    const float cx = m[0] * x + m[4] * y + m[8] * z + m[12];
    const float cy = m[1] * x + m[5] * y + m[9] * z + m[13];
    const float cz = m[2] * x + m[6] * y + m[10] * z + m[14];
    return {cx, cy, (cz + 1.0f) / 2.0f};
}

TEST_F(ObjectGeometryTest, FacetsBecomePolygonsInTenthsOfTheirUnits)
{
    StlFacet first;
    first.normal = {0, 0, 1};
    first.vertex[0] = {0, 0, 0};
    first.vertex[1] = {10, 0, 0};
    first.vertex[2] = {0, 10, 0};
    StlFacet second;
    second.normal = {1, 0, 0};
    second.vertex[0] = {0, 0, 0};
    second.vertex[1] = {0, 10, 0};
    second.vertex[2] = {0, 0, 10};
    WriteStl("Geometrie/zwei.stl", {first, second});
    Config(Passive("zwei.stl"));
    Start();
    const COpenGLObject* object = FindObject("teil");
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->GetList(), 0u);
    EXPECT_TRUE(glIsList(object->GetList()));

    // Turned and shrunk, so both triangles are seen from the side and stay
    // inside the clip volume.
    GLfloat m[16];
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScalef(0.5f, 0.5f, 0.5f);
    glRotatef(30.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(40.0f, 0.0f, 1.0f, 0.0f);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);

    const std::vector<Polygon> polygons = Feedback(object->GetList(), m);
    const std::vector<Polygon> expected = {
        {Window(m, 0, 0, 0), Window(m, 1, 0, 0), Window(m, 0, 1, 0)},
        {Window(m, 0, 0, 0), Window(m, 0, 1, 0), Window(m, 0, 0, 1)},
    };
    // The pipeline may start a polygon at another vertex; the order around
    // it (and so the side it faces) stays.
    auto same = [](const Polygon& a, const Polygon& b, std::size_t shift) {
        for (std::size_t k = 0; k < 3; ++k)
            for (std::size_t c = 0; c < 3; ++c)
                if (std::abs(a[(k + shift) % 3][c] - b[k][c]) > 1e-5f)
                    return false;
        return true;
    };
    ASSERT_EQ(polygons.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(polygons[i].size(), 3u);
        EXPECT_TRUE(same(polygons[i], expected[i], 0) || same(polygons[i], expected[i], 1) ||
                    same(polygons[i], expected[i], 2))
            << "polygon " << i;
    }
    EXPECT_EQ(m_box.Count(), 0u);
}

TEST_F(ObjectGeometryTest, FileWithoutFacetsGivesAnEmptyList)
{
    WriteStl("Geometrie/leer.stl", {});
    Config(kCamera + Passive("leer.stl"));
    Start();
    const COpenGLObject* object = FindObject("teil");
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->GetList(), 0u);
    // Nothing at all is drawn, not even the origin marker.
    EXPECT_EQ(CountPixels(Draw(), {0, 0, 0}), 800 * 600);
    EXPECT_EQ(m_box.Count(), 0u);
}

TEST_F(ObjectGeometryTest, MissingFileIsReportedAndTheOriginMarkerStandsIn)
{
    Config(kCamera + Passive("fehlt.stl", "show_origin=0\n"));
    Start();
    const auto messages = m_box.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, kMissingText);
    EXPECT_EQ(messages[0].icon, MessageIcon::Error);

    const COpenGLObject* object = FindObject("teil");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetList(), 0u);
    EXPECT_EQ(object->GetGeometryFile(), "fehlt.stl");
    // The marker's blue triangle in the x-y plane, up and right of the origin.
    const QImage frame = Draw();
    EXPECT_PRED3(Near, PixelAt(frame, 405, 295), (Rgb{0, 0, 255}), 0);
    EXPECT_PRED3(Near, PixelAt(frame, 395, 305), (Rgb{0, 0, 0}), 0);
    // The red x axis.
    EXPECT_PRED3(Near, PixelAt(frame, 415, 300), (Rgb{255, 0, 0}), 0);
}

// Notes which display list is being compiled when a message is shown.
class CListNotingBox : public IMessageBox {
public:
    MessageAnswer Show(const std::string& text, MessageIcon, MessageButtons) override
    {
        GLint list = -1;
        glGetIntegerv(GL_LIST_INDEX, &list);
        shown.push_back({text, list});
        return MessageAnswer::Ok;
    }
    struct Shown {
        std::string text;
        GLint openList;
    };
    std::vector<Shown> shown;
};

// A box's event loop may draw a frame: the warning about a short file, which
// is known only once its facets are in the list, comes after the list is
// closed, and the facets read are kept.
TEST_F(ObjectGeometryTest, ShortFileIsToldWithNoListOpen)
{
    WriteStl("Geometrie/box.stl", BoxFacets({-1, -1, -1}, {1, 1, 1}));
    WriteStl("Geometrie/kurz.stl", BoxFacets({-1, -1, -1}, {1, 1, 1}), 20);
    Config(Passive("box.stl"));
    Start();
    CListNotingBox box;
    SetMessageBox(&box);
    COpenGLObject* object = FindObject("teil");
    ASSERT_NE(object, nullptr);
    object->SetGeometryFile("kurz.stl");
    SetMessageBox(&m_box);

    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_NE(box.shown[0].text.find("\"kurz.stl\""), std::string::npos);
    EXPECT_NE(box.shown[0].text.find("12 von 20 Facetten gelesen"), std::string::npos);
    EXPECT_EQ(box.shown[0].openList, 0);
    ASSERT_NE(object->GetList(), 0u);
    EXPECT_TRUE(glIsList(object->GetList()));
}

TEST_F(ObjectGeometryTest, FailedRecompileFreesTheOldList)
{
    WriteStl("Geometrie/box.stl", BoxFacets({-1, -1, -1}, {1, 1, 1}));
    Config(Passive("box.stl"));
    Start();
    COpenGLObject* object = FindObject("teil");
    ASSERT_NE(object, nullptr);
    const unsigned list = object->GetList();
    ASSERT_NE(list, 0u);

    object->SetGeometryFile("fehlt.stl");
    EXPECT_EQ(object->GetList(), 0u);
    EXPECT_EQ(object->GetGeometryFile(), "fehlt.stl");
    EXPECT_FALSE(glIsList(list));
    EXPECT_EQ(m_box.Count(), 1u);

    object->SetGeometryFile("box.stl");
    EXPECT_NE(object->GetList(), 0u);
    EXPECT_TRUE(glIsList(object->GetList()));
}

TEST_F(ObjectGeometryTest, ObjectsOutlivingTheContextFreeNothing)
{
    WriteStl("Geometrie/box.stl", BoxFacets({-1, -1, -1}, {1, 1, 1}));
    Config("");
    Start();
    auto* object = new COpenGLObject("frei", "active");
    object->SetGeometryFile("box.stl");
    EXPECT_NE(object->GetList(), 0u);
    Stop();
    // The scene left this object alone; its list went with the context.
    ASSERT_EQ(theObjects.size(), 1u);
    delete object;
    EXPECT_TRUE(theObjects.empty());
}

TEST_F(ObjectGeometryTest, WithoutContextNoListIsMadeOrFreed)
{
    WriteStl("Geometrie/box.stl", BoxFacets({-1, -1, -1}, {1, 1, 1}));
    Config(Passive("box.stl"));
    Start();
    const unsigned list = FindObject("teil")->GetList();
    ASSERT_TRUE(glIsList(list));

    // Functions without a context of their own, while the scene's context is
    // current: they must neither compile into it nor free its lists.
    COpenGLFunctions functions;
    COpenGLObjectGeometry geometry(functions);
    EXPECT_EQ(geometry.Compile("box.stl"), 0u);
    geometry.Release(list);
    EXPECT_TRUE(glIsList(list));
    EXPECT_EQ(m_box.Count(), 0u);
}

}  // namespace
