// The one-pass script reader against the configuration store it stands in
// for: every text below, read through CIniFile and ReadScriptParts, must give
// the very same parts, and the same complaints.

#include <gtest/gtest.h>

#include <algorithm>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <string>
#include <thread>

#include <sys/stat.h>

#include "config/inifile.h"
#include "fakemessagebox.h"
#include "recorder/scriptfile.h"
#include "recorder/scriptreader.h"
#include "tempdir.h"

namespace {

struct readerCase {
    const char* name;
    std::string text;
};

bool SameBits(float a, float b)
{
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

std::size_t CountContaining(const std::vector<CFakeMessageBox::Shown>& shown, const std::string& piece)
{
    std::size_t n = 0;
    for (const auto& s : shown)
        n += s.text.find(piece) != std::string::npos ? 1 : 0;
    return n;
}

// Two thousand parts, the second with a text of three megabytes: lines
// cross every boundary a reader may read in pieces.
std::string LongScript()
{
    std::string text;
    for (int n = 1; n <= 2000; ++n) {
        text += "[" + std::to_string(n) + "]\r\nx=" + std::to_string(n) + ".25\r\nstarttime=" + std::to_string(n * 7)
                + "\r\n";
        if (n == 2)
            text += "fuction=" + std::string(3 << 20, 'f') + "\r\n";
    }
    return text;
}

}  // namespace

TEST(ScriptReader, GivesThePartsAndComplaintsOfTheStore)
{
    const std::string nul(1, '\0');
    const readerCase cases[] = {
        {"recorded", "[1]\r\nx=1.5\r\ny=21\r\nz=0\r\nrx=10\r\nry=355\r\nrz=0\r\nstarttime=1830\r\nendtime=0\r\n"
                     "movement_type=0\r\n\r\n[2]\r\nx=0.1\r\ny=-2.5\r\nz=12.3457\r\nrx=0\r\nry=1e-07\r\nrz=359.5\r\n"
                     "starttime=2000\r\nendtime=0\r\nmovement_type=0\r\n\r\n"},
        {"line feeds only", "[1]\nx=1\ny=2\n[2]\nz=3\n"},
        {"no line end at the end", "[1]\nx=1\n[2]\nstarttime=7"},
        {"comments and blanks", "; head\n[1]   ; part one\n  \t\nx = 4.25 ;cm\n\ty=1\nrz=\t-3 \n"},
        {"key names keep leading blanks", "[1]\n x=5\nX=6\nrx =7\n"},
        {"last value wins", "[1]\nx=1\nx=2\n[2]\ny=3\n[1]\nx=9\nfuction=a b ; c\n"},
        {"header alone does not make a part", "[1]\nx=1\n[2]\n[3]\nx=3\n"},
        {"unrelated key makes a part", "[1]\nx=1\n[2]\nnote=yes\n[3]\nx=3\n"},
        {"stray line makes a part", "[1]\nx=1\n[2]\njunk\n[3]\nx=3\n"},
        {"names as the store cuts them", "[[1]]\nx=1\n[2]]]\nx=2\n[ 3]\nx=3\n[03]\nx=4\n[]\nx=5\n"},
        {"numbers the C library's way", "[1]\nx=+5\ny=0x10\nz=1.5abc\nrx=-.5e1\nry=  7e-3\nrz=1e-50\n"
                                        "starttime=99999999999\nendtime=-99999999999\nmovement_type= 12abc\n"},
        {"not finite, then overwritten", "[1]\nx=nan\nx=2\ny=inf\n[2]\nz=-infinity\nrx=1e39\nrz=1e39\n[1]\ny=nan\n"},
        {"keys before any section", "x=1\ny=2\n[1]\nz=3\n"},
        {"mostly not configuration", "[1]\nx=1\nsome prose\nmore prose\nand more\n"},
        {"a zero byte", "[1]\nx=1\ny=2" + nul + "\n"},
        {"empty", ""},
        {"gap in the numbers", "[1]\nx=1\n[3]\nx=3\n"},
        {"big section number", "[1]\nx=1\n[2147483648]\nx=2\n[99999999999999999999]\nx=3\n"},
        {"last part first", "[3]\nx=3\n[1]\nx=1\n[2]\nx=2\n"},
        {"longer than any buffer", LongScript()},
    };
    for (const readerCase& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const std::string path = dir.File("recordfile.txt");
        WriteTextFile(path, c.text);

        CFakeMessageBox storeMessages;
        std::deque<scriptPartForHexapod> expected;
        {
            CIniFile ini;
            ini.SetFileName(path);
            ASSERT_TRUE(ini.ReadFile());
            ReadScriptParts(ini, expected);
            ini.SetFileName("");
        }
        const auto shown = storeMessages.Messages();

        std::deque<scriptPartForHexapod> parts;
        scriptReadReport report;
        ASSERT_TRUE(ReadScriptFile(path, parts, report));
        ASSERT_EQ(parts.size(), expected.size());
        for (std::size_t i = 0; i < parts.size(); ++i) {
            SCOPED_TRACE("part " + std::to_string(i + 1));
            const scriptPartForHexapod& a = parts[i];
            const scriptPartForHexapod& b = expected[i];
            EXPECT_TRUE(SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z)) << a.x << " " << b.x;
            EXPECT_TRUE(SameBits(a.rx, b.rx) && SameBits(a.ry, b.ry) && SameBits(a.rz, b.rz));
            EXPECT_EQ(a.starttime, b.starttime);
            EXPECT_EQ(a.endtime, b.endtime);
            EXPECT_EQ(a.movement_type, b.movement_type);
            EXPECT_EQ(a.fuction, b.fuction);
        }
        // The store tells the first few in boxes, in the order the parts are
        // read.
        const long nTold = std::min<long>(report.nNotFinite, CIniFile::kMaxNotFiniteReports);
        EXPECT_EQ(static_cast<std::size_t>(nTold), CountContaining(shown, "keine endliche Zahl"));
        for (std::size_t i = 0; i < report.notFinite.size(); ++i) {
            const scriptNotFinite& n = report.notFinite[i];
            const std::string named = "Abschnitt \"" + std::to_string(n.nPart) + "\", Schlüssel \"" + n.strKey
                                      + "\": \"" + n.strText + "\"";
            EXPECT_EQ(CountContaining(shown, named), static_cast<long>(i) < nTold ? 1u : 0u) << named;
        }
        EXPECT_EQ(report.Unreadable(), CountContaining(shown, "keine lesbare Konfigurationsdatei") == 1);
    }
}

TEST(ScriptReader, NamesAtMostAFewValuesButCountsThemAll)
{
    CTempDir dir;
    std::string text;
    for (int n = 1; n <= 20; ++n)
        text += "[" + std::to_string(n) + "]\nx=nan\ny=1\n";
    WriteTextFile(dir.File("s.txt"), text);
    std::deque<scriptPartForHexapod> parts;
    scriptReadReport report;
    ASSERT_TRUE(ReadScriptFile(dir.File("s.txt"), parts, report));
    EXPECT_EQ(parts.size(), 20u);
    EXPECT_EQ(report.nNotFinite, 20);
    ASSERT_EQ(report.notFinite.size(), kMaxNotFiniteNamed);
    EXPECT_EQ(report.notFinite[0].nPart, 1);
    EXPECT_EQ(report.notFinite[0].strKey, "x");
    EXPECT_EQ(report.notFinite[0].strText, "nan");
}

TEST(ScriptReader, ReadsFromAPipeAsFromAFile)
{
    CTempDir dir;
    const std::string text = "[1]\nx=1\n[2]\ny=2\nfuction=piped\n";
    WriteTextFile(dir.File("s.txt"), text);
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] { WriteTextFile(fifo, text); });

    std::deque<scriptPartForHexapod> piped;
    scriptReadReport report;
    EXPECT_TRUE(ReadScriptFile(fifo, piped, report));
    writer.join();
    std::deque<scriptPartForHexapod> parts;
    ASSERT_TRUE(ReadScriptFile(dir.File("s.txt"), parts, report));
    ASSERT_EQ(piped.size(), 2u);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(piped[0].x, parts[0].x);
    EXPECT_EQ(piped[1].y, parts[1].y);
    EXPECT_EQ(piped[1].fuction, "piped");
}

TEST(ScriptReader, AFileThatCannotBeReadLeavesThePartsAndSaysWhy)
{
    CTempDir dir;
    const struct {
        std::string path;
        int error;
    } cases[] = {{dir.File("missing.txt"), ENOENT}, {dir.Path().string(), EISDIR}};
    for (const auto& c : cases) {
        std::deque<scriptPartForHexapod> parts(1);
        scriptReadReport report;
        EXPECT_FALSE(ReadScriptFile(c.path, parts, report)) << c.path;
        EXPECT_EQ(report.nError, c.error) << c.path;
        EXPECT_EQ(parts.size(), 1u);
    }
}
