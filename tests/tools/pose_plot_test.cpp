// kelmarind-pose --plot: the preview of a script and the room per axis as
// files, drawn without a display, and clear refusals.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "childprocess.h"
#include "tempdir.h"

namespace {

const std::string kDemo = KELMARIND_EXAMPLES_DIR "/Kelmarind.ini";

struct toolRun {
    int status;
    std::string output;
    std::string error;
};

toolRun RunTool(const std::vector<std::string>& args, int timeoutMs = 60000)
{
    std::vector<std::string> argv{KELMARIND_POSE_TOOL, "--config", kDemo};
    argv.insert(argv.end(), args.begin(), args.end());
    CChildProcess tool(argv);
    EXPECT_TRUE(tool.Started());
    tool.CloseInput();
    const int status = tool.Wait(timeoutMs);
    return {status, tool.Output(), tool.Error()};
}

// Runs the tests' tools as on a machine without any display.
class NoDisplay {
public:
    NoDisplay()
    {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            m_saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    ~NoDisplay()
    {
        for (std::size_t i = 0; i < m_saved.size(); ++i) {
            if (m_saved[i])
                setenv(kNames[i], m_saved[i]->c_str(), 1);
        }
    }

private:
    static constexpr const char* kNames[3] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    std::vector<std::optional<std::string>> m_saved;
};

// A PNG's size from its header chunk; false when the file is no PNG.
bool PngSize(const std::string& bytes, unsigned& width, unsigned& height)
{
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return false;
    auto be32 = [&](std::size_t at) {
        unsigned v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    width = be32(16);
    height = be32(20);
    return true;
}

void ExpectPlot(const std::string& path)
{
    const std::string bytes = ReadTextFile(path);
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".svg") == 0) {
        EXPECT_EQ(bytes.rfind("<?xml", 0), 0u) << path;
        EXPECT_NE(bytes.find("<svg"), std::string::npos) << path;
        EXPECT_NE(bytes.find("</svg>"), std::string::npos) << path;
    } else {
        unsigned width = 0;
        unsigned height = 0;
        ASSERT_TRUE(PngSize(bytes, width, height)) << path;
        EXPECT_EQ(width, 1600u);
        EXPECT_EQ(height, 1000u);
    }
}

std::string Script()
{
    std::string text;
    for (int n = 1; n <= 40; ++n) {
        text += "[" + std::to_string(n) + "]\r\nx=" + std::to_string(n % 5) + "\r\ny="
                + (n == 20 ? std::string("60") : std::string("21")) + "\r\nstarttime=" + std::to_string(n * 100)
                + "\r\n\r\n";
    }
    return text;
}

}  // namespace

TEST(PoseToolPlot, DrawsTheScriptPreviewWithoutADisplay)
{
    NoDisplay noDisplay;
    CTempDir dir;
    const std::string script = dir.File("recordfile.txt");
    WriteTextFile(script, Script());
    for (const char* name : {"preview.svg", "preview.png"}) {
        SCOPED_TRACE(name);
        const toolRun run = RunTool({"--script", script, "--plot", dir.File(name)});
        EXPECT_EQ(run.status, 0) << run.error;
        // The script's 20th part lies beyond the demo's bound y <= 26. Every jump of a
        // centimetre or more starts from rest, and the demo's acceleration limit makes the
        // link ramp each over more than one batch; a ramp still on its way when the next
        // part comes joins that part's.
        EXPECT_EQ(run.output, "run time 4.0 s, 40 parts, 0 unreachable, 1 out of bounds, 24 stretches ramped\n");
        EXPECT_EQ(run.error, "");
        ExpectPlot(dir.File(name));
    }
}

TEST(PoseToolPlot, DrawsTheWorkspaceAfterTheSameLines)
{
    NoDisplay noDisplay;
    CTempDir dir;
    const toolRun plain = RunTool({"--workspace", "--step", "1"});
    ASSERT_EQ(plain.status, 0) << plain.error;
    for (const char* name : {"room.svg", "room.png"}) {
        SCOPED_TRACE(name);
        const toolRun run = RunTool({"--workspace", "--step", "1", "--plot", dir.File(name)});
        EXPECT_EQ(run.status, 0) << run.error;
        EXPECT_EQ(run.output, plain.output);
        ExpectPlot(dir.File(name));
    }
}

TEST(PoseToolPlot, RefusesWhatItCannotDrawAndWritesNothing)
{
    CTempDir dir;
    const std::string script = dir.File("recordfile.txt");
    WriteTextFile(script, Script());
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string error;
        std::string file;
    } cases[] = {
        {"missing script", {"--script", dir.File("none.txt"), "--plot", dir.File("a.svg")}, 1,
         "Die Aufnahme \"" + dir.File("none.txt") + "\" kann nicht gelesen werden.", dir.File("a.svg")},
        {"other ending", {"--script", script, "--plot", dir.File("a.pdf")}, 2, "must end in .svg or .png",
         dir.File("a.pdf")},
        {"no ending", {"--workspace", "--plot", dir.File("plot")}, 2, "must end in .svg or .png", dir.File("plot")},
        {"nothing to draw", {"--plot", dir.File("b.svg")}, 2, "usage:", dir.File("b.svg")},
        {"folder missing", {"--script", script, "--plot", dir.File("no/c.png")}, 1, "cannot write",
         dir.File("no/c.png")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const toolRun run = RunTool(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.error.find(c.error), std::string::npos) << run.error;
        EXPECT_FALSE(std::ifstream(c.file).good());
    }
}

TEST(PoseToolPlot, AMillionPartsComeToAnEnd)
{
    NoDisplay noDisplay;
    CTempDir dir;
    const std::string script = dir.File("recordfile.txt");
    {
        std::ofstream out(script, std::ios::binary);
        std::string text;
        for (int n = 1; n <= 1000000; ++n) {
            text += "[" + std::to_string(n) + "]\nx=" + std::to_string(n % 7 - 3) + "\ny=21\nstarttime="
                    + std::to_string(n * 10) + "\n";
            if (text.size() > (1 << 20)) {
                out << text;
                text.clear();
            }
        }
        out << text;
    }
    // Generous: only a hang fails here; docs/performance.md has the time.
    const toolRun run = RunTool({"--script", script, "--plot", dir.File("million.png")}, 600000);
    EXPECT_EQ(run.status, 0) << run.error;
    EXPECT_EQ(run.output.rfind("run time 10000.0 s, 1000000 parts, ", 0), 0u) << run.output;
    ExpectPlot(dir.File("million.png"));
}
