#include "sceneobjects/stlreader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fakemessagebox.h"
#include "support/messagetexts.h"
#include "tempdir.h"

// The largest single allocation while tracking is on: a reader that sizes a
// buffer by the facet count a file claims shows up here.
namespace {
std::atomic<bool> theTrackAllocations{false};
std::atomic<std::size_t> theLargestAllocation{0};

void* Allocate(std::size_t size)
{
    if (theTrackAllocations.load(std::memory_order_relaxed)) {
        std::size_t seen = theLargestAllocation.load(std::memory_order_relaxed);
        while (size > seen && !theLargestAllocation.compare_exchange_weak(seen, size)) {
        }
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
}  // namespace

// Failures show the facets' numbers.
void PrintTo(const StlFacet& f, std::ostream* os)
{
    *os << "n(" << f.normal.x << "," << f.normal.y << "," << f.normal.z << ")";
    for (const Vector3& v : f.vertex)
        *os << " (" << v.x << "," << v.y << "," << v.z << ")";
}

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

const std::string kMissingText = MissingGeometryText("teil.stl");
const std::string kOpenText =
    "COpenGLFunctions::IncludeSTLGeometry()\n\nProblem mit Datei:teil.stl\nim VerzeichnisGeometrie.\n\nFür "
    "dieses Objekt werden keine Geometriedaten verwendet.";

void PutU32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
}

void PutFloat(std::string& out, float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    PutU32(out, bits);
}

// A binary STL: header, the given count field, then the facets.
std::string Stl(std::int32_t count, const std::vector<StlFacet>& facets)
{
    std::string out(80, ' ');
    out.replace(0, 14, "binary test 42");
    PutU32(out, static_cast<std::uint32_t>(count));
    for (const StlFacet& f : facets) {
        for (const Vector3& v : {f.normal, f.vertex[0], f.vertex[1], f.vertex[2]}) {
            PutFloat(out, v.x);
            PutFloat(out, v.y);
            PutFloat(out, v.z);
        }
        out.push_back('\x07');  // the attribute, ignored
        out.push_back('\0');
    }
    return out;
}

// Facet number i of a long file: every value tells where it came from.
StlFacet Numbered(int i)
{
    const float b = static_cast<float>(i) * 16.0f;
    return {{b, b + 1, b + 2}, {{b + 3, b + 4, b + 5}, {b + 6, b + 7, b + 8}, {b + 9, b + 10, b + 11}}};
}

std::vector<StlFacet> NumberedFacets(int n)
{
    std::vector<StlFacet> out;
    for (int i = 0; i < n; ++i)
        out.push_back(Numbered(i));
    return out;
}

const StlFacet kFirst{{0, 0, 1}, {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}};
const StlFacet kSecond{{-1, 0, 0}, {{0, 0, 0}, {0, 10, 0}, {0, 0, 10}}};

// Each test runs in a fresh working directory, as the program does, with
// its "Geometrie" folder.
class StlReaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_oldDir = std::filesystem::current_path();
        std::filesystem::current_path(m_dir.Path());
        std::filesystem::create_directory("Geometrie");
    }
    void TearDown() override { std::filesystem::current_path(m_oldDir); }

    static void Write(const std::string& name, const std::string& bytes) { WriteTextFile("Geometrie/" + name, bytes); }

    std::vector<StlFacet> ReadFile(const std::string& name, bool expectOk = true, float divisor = 1.0f)
    {
        std::vector<StlFacet> got;
        EXPECT_EQ(ReadGeometryFile(name, [&](const StlFacet& f) { got.push_back(f); }, divisor), expectOk);
        return got;
    }

    CFakeMessageBox messages;

private:
    CTempDir m_dir;
    std::filesystem::path m_oldDir;
};

struct FileCase {
    const char* name;
    std::string bytes;
    std::vector<StlFacet> expected;
    // The line of the warning that says what is wrong; empty: no warning.
    std::string what;
};

class StlFileCases : public StlReaderTest, public testing::WithParamInterface<FileCase> {};

std::string Cut(std::string bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

// The warning that names the file and what is wrong with it.
std::string BrokenText(const std::string& file, const std::string& what, bool anyRead)
{
    return "COpenGLFunctions::IncludeSTLGeometry()\n\nDatei: \"" + file + "\"\nim Verzeichnis: \"Geometrie\"\n" + what +
           (anyRead ? "\n\nFür dieses Objekt werden nur die gelesenen Facetten verwendet."
                    : "\n\nFür dieses Objekt werden keine Geometriedaten verwendet.");
}

const std::string kShortOfTwo = "ist kürzer als angegeben: 1 von 2 Facetten gelesen.";

}  // namespace

// Files that exist are read to their end or their last promised facet:
// complete facets are kept, the count never reads past the end nor beyond
// itself. A file that ends before its promise, or promises none but holds
// some, is told about in a warning.
TEST_P(StlFileCases, ReadsTheCompleteFacetsAndWarnsOfABrokenFile)
{
    Write("teil.stl", GetParam().bytes);
    EXPECT_EQ(ReadFile("teil.stl"), GetParam().expected);
    const auto shown = messages.Messages();
    if (GetParam().what.empty()) {
        EXPECT_EQ(shown.size(), 0u);
        return;
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, BrokenText("teil.stl", GetParam().what, !GetParam().expected.empty()));
    EXPECT_EQ(shown[0].icon, MessageIcon::Warning);
    EXPECT_EQ(shown[0].buttons, MessageButtons::Ok);
}

INSTANTIATE_TEST_SUITE_P(
    Files, StlFileCases,
    testing::Values(
        FileCase{"TwoFacetsReadExactly", Stl(2, {kFirst, kSecond}), {kFirst, kSecond}, ""},
        FileCase{"CountZeroAndNothingBehind", Stl(0, {}), {}, ""},
        FileCase{"CountZeroIgnoresTheFacetsBehind", Stl(0, {kFirst}), {},
                 "gibt 0 Facetten an, enthält aber Daten für 1: 0 Facetten gelesen."},
        FileCase{"NegativeCountReadsNothing", Stl(-1, {kFirst, kSecond}), {},
                 "gibt -1 Facetten an, enthält aber Daten für 2: 0 Facetten gelesen."},
        FileCase{"MostNegativeCountReadsNothing", Stl(std::numeric_limits<std::int32_t>::min(), {kFirst}), {},
                 "gibt -2147483648 Facetten an, enthält aber Daten für 1: 0 Facetten gelesen."},
        FileCase{"NegativeCountAndLessThanAFacetBehind", Stl(-1, {}) + std::string(49, 'x'), {}, ""},
        FileCase{"EndsInsideTheThirdFacet", Cut(Stl(3, {kFirst, kSecond, kFirst}), 84 + 2 * 50 + 30),
                 {kFirst, kSecond}, "ist kürzer als angegeben: 2 von 3 Facetten gelesen."},
        FileCase{"EndsOneByteShortOfTheLastFacet", Cut(Stl(2, {kFirst, kSecond}), 84 + 99), {kFirst}, kShortOfTwo},
        FileCase{"FacetsBeyondTheCountAreIgnored", Stl(1, {kFirst, kSecond}), {kFirst}, ""},
        FileCase{"HugeCountWithOneFacet", Stl(std::numeric_limits<std::int32_t>::max(), {kFirst}), {kFirst},
                 "ist kürzer als angegeben: 1 von 2147483647 Facetten gelesen."},
        FileCase{"HeaderOnly", Stl(5, {}), {}, "ist kürzer als angegeben: 0 von 5 Facetten gelesen."},
        FileCase{"ShorterThanTheHeader", std::string(60, 'x'), {},
                 "ist kürzer als der Kopf einer STL-Datei (84 Bytes): 0 Facetten gelesen."},
        FileCase{"Empty", std::string(), {},
                 "ist kürzer als der Kopf einer STL-Datei (84 Bytes): 0 Facetten gelesen."}),
    [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

// The six servos share one file: a broken one is told about once, not six
// times; each broken file gets its own warning, and so does a file that was
// changed and is still broken.
TEST_F(StlReaderTest, BrokenFileIsToldOncePerFileAndState)
{
    const std::string shortOfTwo = Cut(Stl(2, {kFirst, kSecond}), 84 + 99);
    Write("servo.stl", shortOfTwo);
    Write("hebel.stl", shortOfTwo);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(ReadFile("servo.stl").size(), 1u);
        EXPECT_EQ(ReadFile("hebel.stl").size(), 1u);
    }
    Write("servo.stl", Stl(2, {}));
    EXPECT_TRUE(ReadFile("servo.stl").empty());
    EXPECT_TRUE(ReadFile("servo.stl").empty());

    const auto shown = messages.Messages();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, BrokenText("servo.stl", kShortOfTwo, true));
    EXPECT_EQ(shown[1].text, BrokenText("hebel.stl", kShortOfTwo, true));
    EXPECT_EQ(shown[2].text,
              BrokenText("servo.stl", "ist kürzer als angegeben: 0 von 2 Facetten gelesen.", false));
}

TEST_F(StlReaderTest, DivisorScalesTheVerticesButNotTheNormals)
{
    Write("teil.stl", Stl(2, {kFirst, kSecond}));
    const std::vector<StlFacet> expected{
        {{0, 0, 1}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
        {{-1, 0, 0}, {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    };
    EXPECT_EQ(ReadFile("teil.stl", true, 10.0f), expected);

    // Divided, not multiplied by 0.1: 3 / 10 is the float nearest to 0.3.
    // The normal keeps its exact bits, even a signalling NaN.
    const Vector3 normal{std::numeric_limits<float>::signaling_NaN(), -0.0f, 1e-40f};
    Write("drei.stl", Stl(1, {{normal, {{3, 7, 1e-3f}, {0, 0, 0}, {0, 0, 0}}}}));
    const std::vector<StlFacet> got = ReadFile("drei.stl", true, 10.0f);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].vertex[0].x, 3.0f / 10.0f);
    EXPECT_EQ(got[0].vertex[0].y, 7.0f / 10.0f);
    EXPECT_EQ(got[0].vertex[0].z, 1e-3f / 10.0f);
    EXPECT_EQ(std::memcmp(&got[0].normal, &normal, sizeof normal), 0);
}

TEST_F(StlReaderTest, HugeCountAllocatesNothingOfItsSize)
{
    Write("teil.stl", Stl(std::numeric_limits<std::int32_t>::max(), {kFirst}));
    theLargestAllocation = 0;
    theTrackAllocations = true;
    std::size_t facets = 0;
    const bool ok = ReadGeometryFile("teil.stl", [&](const StlFacet&) { ++facets; });
    theTrackAllocations = false;
    EXPECT_TRUE(ok);
    EXPECT_EQ(facets, 1u);
    EXPECT_LE(theLargestAllocation.load(), 128u * 1024u);
}

// An ASCII STL is read as binary: its text gives the count and the "facets"
// until the file ends, and nothing breaks.
TEST_F(StlReaderTest, AsciiFileIsReadAsBinaryUntilItEnds)
{
    std::string text = "solid wuerfel\n";
    for (int i = 0; i < 12; ++i)
        text += "  facet normal 0 0 1\n    outer loop\n      vertex 0 0 0\n      vertex 1 0 0\n"
                "      vertex 0 1 0\n    endloop\n  endfacet\n";
    text += "endsolid wuerfel\n";
    Write("teil.stl", text);

    // Worked out by hand: the text is 1423 bytes; bytes 80 to 83 are "x 1 ",
    // a count of 540090488, far more than the 1339 bytes after the header
    // hold: 26 whole facets of 50 bytes.
    ASSERT_EQ(text.size(), 1423u);
    ASSERT_EQ(text.substr(80, 4), "x 1 ");
    const std::size_t expected = 26;

    const std::vector<StlFacet> got = ReadFile("teil.stl");
    ASSERT_EQ(got.size(), expected);
    // The last one is the bytes at its place in the file.
    float raw[12];
    std::memcpy(raw, text.data() + 84 + 50 * (expected - 1), sizeof raw);
    EXPECT_EQ(std::memcmp(&got.back().normal.x, &raw[0], 4), 0);
    EXPECT_EQ(std::memcmp(&got.back().vertex[2].z, &raw[11], 4), 0);
    // Such a file is short of its count, and told so.
    const auto shown = messages.Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              BrokenText("teil.stl", "ist kürzer als angegeben: 26 von 540090488 Facetten gelesen.", true));
}

// A file larger than the read buffer: facets that straddle two reads come
// out whole and in order.
TEST_F(StlReaderTest, LongFileIsReadWholeAcrossBufferBoundaries)
{
    const std::vector<StlFacet> facets = NumberedFacets(3000);  // 150 kB
    Write("teil.stl", Stl(3000, facets));
    EXPECT_EQ(ReadFile("teil.stl"), facets);
}

TEST(StlReaderFeed, AnySplitOfTheBytesGivesTheSameFacets)
{
    const std::vector<StlFacet> facets = NumberedFacets(40);
    std::string bytes = Stl(41, facets);
    bytes += "partial facet";
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());

    for (std::size_t piece : {1u, 3u, 49u, 50u, 51u, 83u, 84u, 85u, 134u, 4096u}) {
        std::vector<StlFacet> got;
        CStlReader reader([&](const StlFacet& f) { got.push_back(f); });
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            reader.Feed(data + at, std::min(piece, bytes.size() - at));
        EXPECT_EQ(got, facets) << "pieces of " << piece;
        EXPECT_EQ(reader.DeclaredCount(), 41);
        EXPECT_FALSE(reader.Done()) << "one facet is still missing";
    }
}

TEST(StlReaderFeed, ReadsFromTheCurrentOffsetOfAnOpenFile)
{
    CTempDir dir;
    const std::string path = dir.File("teil.stl");
    WriteTextFile(path, "vorspann" + Stl(2, {kFirst, kSecond}));
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 8, SEEK_SET), 8);
    std::vector<StlFacet> got;
    EXPECT_EQ(ReadStl(fd, [&](const StlFacet& f) { got.push_back(f); }), 2u);
    ::close(fd);
    EXPECT_EQ(got, (std::vector<StlFacet>{kFirst, kSecond}));
}

TEST_F(StlReaderTest, MissingFileShowsTheFirstMessage)
{
    EXPECT_TRUE(ReadFile("teil.stl", false).empty());
    const auto shown = messages.Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, kMissingText);
    EXPECT_EQ(shown[0].icon, MessageIcon::Error);
    EXPECT_EQ(shown[0].buttons, MessageButtons::Ok);
}

// Something that exists but is no readable file (here a folder and a FIFO,
// which must not block) gets the second message.
TEST_F(StlReaderTest, NoRegularFileShowsTheSecondMessage)
{
    std::filesystem::create_directory("Geometrie/teil.stl");
    EXPECT_TRUE(ReadFile("teil.stl", false).empty());
    std::filesystem::remove("Geometrie/teil.stl");
    ASSERT_EQ(::mkfifo("Geometrie/teil.stl", 0600), 0);
    EXPECT_TRUE(ReadFile("teil.stl", false).empty());

    const auto shown = messages.Messages();
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& m : shown) {
        EXPECT_EQ(m.text, kOpenText);
        EXPECT_EQ(m.icon, MessageIcon::Error);
    }
}

// The folder is always put in front, so a name that already holds it is
// looked for one folder deeper; further folders in the name are kept.
TEST_F(StlReaderTest, FileNameIsTakenBelowTheGeometryFolder)
{
    std::filesystem::create_directory("Geometrie/teile");
    Write("teile/hebel.stl", Stl(1, {kFirst}));
    EXPECT_EQ(ReadFile("teile/hebel.stl").size(), 1u);

    Write("hebel.stl", Stl(1, {kFirst}));
    EXPECT_TRUE(ReadFile("Geometrie/hebel.stl", false).empty());
    const auto shown = messages.Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find("Problem mit Datei: \"Geometrie/hebel.stl\""), std::string::npos);
}
