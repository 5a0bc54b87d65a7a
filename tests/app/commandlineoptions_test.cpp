// The program's command line is answered before anything needs a display:
// over ssh --help, --version and a wrong argument get their text and status,
// and the toolkit's own options still reach the toolkit.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/commandlineoptions.h"
#include "support/programrun.h"
#include "tempdir.h"

using namespace std::chrono_literals;

TEST(CommandLineOptions, TheToolkitsOptionsAndTheirValuesAreLeftOut)
{
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> left;
    } cases[] = {
        {{"-platform", "offscreen", "/tmp/x"}, {"/tmp/x"}},
        {{"--platform", "xcb", "--desktop"}, {"--desktop"}},
        {{"-style=Fusion", "-reverse", "--widgetcount", "a"}, {"a"}},
        {{"-qwindowtitle", "--help", "--version"}, {"--version"}},  // the title happens to look like an option
        {{"-display", ":1", "-geometry", "800x600", "-stylesheet", "s.qss"}, {}},
        {{"--bogus", "-platformx", "-style"}, {"--bogus", "-platformx"}},  // a value missing at the end
        {{"-", "--"}, {"-", "--"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{"kelmarind"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::vector<char*> pointers;
        for (std::string& arg : argv)
            pointers.push_back(arg.data());
        pointers.push_back(nullptr);
        EXPECT_EQ(ArgumentsWithoutToolkitOptions(static_cast<int>(argv.size()), pointers.data()), c.left)
            << testing::PrintToString(c.args);
    }
}

TEST(CommandLineOptions, AreAnsweredWithoutADisplay)
{
    const std::string usage = kWorkingFolderUsage;
    const struct {
        std::vector<std::string> args;
        int status;
        std::string output;
        std::string error;
    } cases[] = {
        {{"--help"}, 0, usage, ""},
        {{"-h"}, 0, usage, ""},
        {{"-platform", "xcb", "--help"}, 0, usage, ""},
        {{"--version"}, 0, "kelmarind " KELMARIND_VERSION "\n", ""},
        {{"--bogus"}, 2, "", "kelmarind: unbekannte Option --bogus\n\n" + usage},
        {{"a", "b"}, 2, "", "kelmarind: nur ein Ordner ist möglich\n\n" + usage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        CTempDir folder;
        std::vector<std::string> argv{KELMARIND_BINARY};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // As over ssh: no display, and no platform chosen for Qt.
        const programOutput run = RunProgramForOutput(
            argv, folder.Path().string(), {{"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}, {"QT_QPA_PLATFORM", nullptr}},
            60s);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.error, c.error);
        // Nothing of the working folder was touched, not even its lock.
        EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    }
}
