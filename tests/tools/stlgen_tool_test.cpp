// kelmarind-stlgen writes the demo's four parts into a folder that exists,
// and makes no folder: a mistyped or missing one is told.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/programrun.h"
#include "tempdir.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

programOutput RunStlGen(const std::vector<std::string>& args, const fs::path& folder)
{
    std::vector<std::string> argv{KELMARIND_STLGEN};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgramForOutput(argv, folder.string(), {}, 60s);
}

}  // namespace

TEST(StlGenTool, WritesTheFourPartsIntoAnExistingFolder)
{
    CTempDir dir;
    fs::create_directory(dir.Path() / "Geometrie");
    const programOutput run = RunStlGen({"Geometrie"}, dir.Path());
    ASSERT_EQ(run.status, 0) << run.error;
    EXPECT_EQ(run.error, "");
    // One line per part, "PATH: N facets"; a binary STL file holds 84 bytes
    // and 50 per facet.
    std::istringstream lines(run.output);
    std::string path;
    std::size_t facets = 0;
    std::string word;
    std::vector<std::string> written;
    while (lines >> path >> facets >> word) {
        path.pop_back();  // the colon
        EXPECT_EQ(word, "facets");
        EXPECT_GT(facets, 0u);
        EXPECT_EQ(fs::file_size(dir.Path() / path), 84 + 50 * facets) << path;
        written.push_back(path);
    }
    EXPECT_EQ(written, (std::vector<std::string>{"Geometrie/grundplatte.stl", "Geometrie/plattform.stl",
                                                  "Geometrie/servo.stl", "Geometrie/hebel.stl"}));
}

TEST(StlGenTool, MakesNoFolderAndTellsWhyItWritesNothing)
{
    CTempDir dir;
    WriteTextFile(dir.File("notes.txt"), "a file, no folder\n");
    const struct {
        std::vector<std::string> args;
        int status;
        std::string error;
    } cases[] = {
        {{"--help"}, 0, ""},
        {{"missing"}, 1, "kelmarind-stlgen: missing: No such file or directory\n"},
        {{"missing/Geometrie"}, 1, "kelmarind-stlgen: missing/Geometrie: No such file or directory\n"},
        {{"notes.txt"}, 1, "kelmarind-stlgen: notes.txt is not a folder\n"},
        {{""}, 1, "kelmarind-stlgen: : No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const programOutput run = RunStlGen(c.args, dir.Path());
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.error, c.error);
        std::vector<fs::path> left;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir.Path()))
            left.push_back(entry.path().filename());
        EXPECT_EQ(left, std::vector<fs::path>{"notes.txt"});
    }
}
