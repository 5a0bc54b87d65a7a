// The workspace surface under real OpenGL: drawn around the platform in its
// own colour while the scene's workspace flag is set, and not at all
// otherwise; the flag comes from "SCENE" "workspace_show".

#include "scene/workspacedrawing.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "model/workspace.h"
#include "model/workspacesurface.h"
#include "scenefixture.h"

namespace {

class WorkspaceDrawingTest : public CSceneFixture {
protected:
    // The demo hexapod without its geometry files (the folder has none).
    static std::string DemoHexapod()
    {
        std::istringstream in(ReadTextFile(KELMARIND_EXAMPLES_DIR "/Kelmarind.ini"));
        std::string text;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("geometrie_file", 0) != 0)
                text += line + "\n";
        }
        return text;
    }

    // The camera 60 cm in front of the platform's centre pose, unlit.
    void FrontView()
    {
        COpenGLScene& scene = Scene();
        scene.m_bLighting = false;
        scene.m_viewPosition = {0.0f, 0.0f, 60.0f};
        scene.m_scenePosition = {0.0f, 21.0f, 0.0f};
        scene.m_sceneAngle = {};
        scene.m_viewAngle = {};
        scene.m_showFlags &= ~SHOW_WORKSPACE;
    }

    static bool Tinted(const Rgb& before, const Rgb& after)
    {
        return (before.r != after.r || before.g != after.g || before.b != after.b) && after.g > after.r + 20
            && after.g > after.b;
    }
};

TEST_F(WorkspaceDrawingTest, SurfaceShowsAroundThePlatformOnlyWhenSwitchedOn)
{
    Config(DemoHexapod());
    Start();
    FrontView();

    CWorkspaceDrawing drawing;
    auto result = std::make_shared<workspaceResult>();
    const Pose centre{{0.0f, 21.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    ASSERT_EQ(ComputeWorkspace(CaptureHexapodGeometry(), centre, 0.5f, result->grid), WorkspaceResult::Done);
    result->surface = BuildWorkspaceSurface(result->grid);
    drawing.SetResult(result);

    const QImage off = Draw();
    Scene().m_showFlags |= SHOW_WORKSPACE;
    const QImage on = Draw();
    Scene().m_showFlags &= ~SHOW_WORKSPACE;
    const QImage offAgain = Draw();

    int tinted = 0;
    for (int y = 0; y < on.height(); ++y)
        for (int x = 0; x < on.width(); ++x)
            tinted += Tinted(PixelAt(off, x, y), PixelAt(on, x, y)) ? 1 : 0;
    EXPECT_GT(tinted, 20000);
    // The platform stands in the middle of the picture, inside the volume
    // (beside the white cross that marks it).
    EXPECT_TRUE(Tinted(PixelAt(off, 420, 280), PixelAt(on, 420, 280)));
    EXPECT_PRED3(Near, PixelAt(on, 400, 300), (Rgb{255, 255, 255}), 0);
    EXPECT_EQ(offAgain, off);
}

TEST_F(WorkspaceDrawingTest, NothingIsDrawnWithoutAResultOrADrawing)
{
    Config(DemoHexapod());
    Start();
    FrontView();
    const QImage off = Draw();
    Scene().m_showFlags |= SHOW_WORKSPACE;
    // No drawing registered: the flag alone draws nothing.
    EXPECT_EQ(Draw(), off);
    CWorkspaceDrawing drawing;
    const QImage withoutResult = Draw();
    // Only the cross at the platform.
    int changed = 0;
    for (int y = 0; y < off.height(); ++y)
        for (int x = 0; x < off.width(); ++x)
            changed += off.pixel(x, y) != withoutResult.pixel(x, y) ? 1 : 0;
    EXPECT_GT(changed, 0);
    EXPECT_LT(changed, 400);
}

TEST_F(WorkspaceDrawingTest, FlagIsReadFromTheSceneSection)
{
    for (int show : {0, 1}) {
        Config("[SCENE]\nworkspace_show=" + std::to_string(show) + "\n");
        Start();
        EXPECT_EQ((Scene().m_showFlags & SHOW_WORKSPACE) != 0, show == 1);
    }
}

}  // namespace
