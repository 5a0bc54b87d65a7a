#include <gtest/gtest.h>

#include "config/inifile.h"
#include "fakemessagebox.h"
#include "tempdir.h"

namespace {

// Reads the given bytes as a configuration file and returns what the store
// writes back.
struct RoundTrip {
    CTempDir dir;
    CFakeMessageBox messages;
    CIniFile ini;

    explicit RoundTrip(const std::string& bytes)
    {
        ini.SetFileName(dir.File("Kelmarind.ini"));
        WriteTextFile(ini.GetFileName(), bytes);
        EXPECT_TRUE(ini.ReadFile());
    }
    std::string Written()
    {
        ini.WriteFile();
        return ReadTextFile(ini.GetFileName());
    }
};

}  // namespace

TEST(IniFileGrammar, ReadsAndWritesBackEachLineForm)
{
    struct Case {
        const char* name;
        const char* file;
        const char* written;
    } cases[] = {
        {"plain entry", "[a]\nkey=value\n", "[a]\r\nkey=value\r\n\r\n"},
        {"blanks and comment", "[a]\nkey = value ; note\n", "[a]\r\nkey=value\t; note\r\n\r\n"},
        {"leading blanks are part of the key", "[a]\n  key=1\n", "[a]\r\n  key=1\r\n\r\n"},
        {"no equals sign", "[a]\nabc\n", "[a]\r\n=bc\r\n\r\n"},
        {"double brackets", "[[abc]]\nk=v\n", "[abc]\r\nk=v\r\n\r\n"},
        {"blanks inside brackets stay", "[ abc ]\nk=v\n", "[ abc ]\r\nk=v\r\n\r\n"},
        {"entries before the first header", "k=v\n[a]\nx=1\n", "[]\r\nk=v\r\n\r\n[a]\r\nx=1\r\n\r\n"},
        {"CR LF line ends", "[a]\r\nk=v ;c\r\n", "[a]\r\nk=v\t;c\r\n\r\n"},
        {"whole-line comments and blank lines vanish", "; top\n\n[a]\n   \n;x\nk=v\n", "[a]\r\nk=v\r\n\r\n"},
        {"header comment dropped", "[a] ; about a\nk=v\n", "[a]\r\nk=v\r\n\r\n"},
        {"indented header is an entry", " [a]\n", "[]\r\n=[a]\r\n\r\n"},
        {"value keeps equals signs", "[a]\nk==v=w\n", "[a]\r\nk==v=w\r\n\r\n"},
        {"header alone writes nothing", "[a]\n[b]\nk=v\n", "[b]\r\nk=v\r\n\r\n"},
        {"last line without LF", "[a]\nk=v", "[a]\r\nk=v\r\n\r\n"},
        {"repeated header merges, repeated key overwrites in place",
         "[a]\nx=1\ny=2\n[b]\nz=3\n[a]\nx=9 ;new\nw=4\n",
         "[a]\r\nx=9\t;new\r\ny=2\r\nw=4\r\n\r\n[b]\r\nz=3\r\n\r\n"},
    };
    for (const Case& c : cases) {
        RoundTrip trip(c.file);
        EXPECT_EQ(trip.Written(), c.written) << c.name;
    }
}

TEST(IniFileGrammar, NamesAreExactAndCaseSensitive)
{
    RoundTrip trip("[Servo1]\n  key=1\nKey=2\n");
    EXPECT_TRUE(trip.ini.SectionExists("Servo1"));
    EXPECT_FALSE(trip.ini.SectionExists("servo1"));
    EXPECT_EQ(trip.ini.GetString("Servo1", "key"), "");
    EXPECT_EQ(trip.ini.GetString("Servo1", "  key"), "1");
    EXPECT_EQ(trip.ini.GetString("Servo1", "Key"), "2");
}

TEST(IniFileGrammar, ReadingMergesIntoTheStore)
{
    RoundTrip trip("[a]\nk=file\n");
    trip.ini.SetString("a", "k", "memory", true);
    trip.ini.SetString("z", "only", "memory", true);
    ASSERT_TRUE(trip.ini.ReadFile());
    EXPECT_EQ(trip.ini.GetString("a", "k"), "file");
    EXPECT_EQ(trip.ini.GetString("z", "only"), "memory");
}

TEST(IniFileGrammar, LongLinesAreReadWholeAndReadingGoesOn)
{
    const std::string longValue(3000, 'x');
    RoundTrip trip("[a]\nbefore=1\nlong=" + longValue + "\nafter=2\n[b]\nk=v\n");
    EXPECT_EQ(trip.ini.GetString("a", "before"), "1");
    EXPECT_EQ(trip.ini.GetString("a", "long"), longValue);
    EXPECT_EQ(trip.ini.GetString("a", "after"), "2");
    EXPECT_EQ(trip.ini.GetString("b", "k"), "v");
    EXPECT_EQ(trip.messages.Count(), 0u);
}

TEST(IniFileStore, TypedGettersAndTheirDefaults)
{
    RoundTrip trip("[s]\ni= -12abc\nf=2.5e1\nv=(1, 2, 3)\nbad=1,2\n");
    EXPECT_EQ(trip.ini.GetInt("s", "i"), -12);
    EXPECT_EQ(trip.ini.GetFloat("s", "f"), 25.0f);
    EXPECT_EQ(trip.ini.GetString("missing", "i"), "");
    EXPECT_EQ(trip.ini.GetInt("s", "missing"), 0);
    EXPECT_EQ(trip.ini.GetFloat("s", "missing"), 0.0f);
    Vector3 v{9, 9, 9};
    trip.ini.GetVector("s", "missing", v);
    EXPECT_EQ(v, Vector3{});
}

TEST(IniFileStore, GetVectorAcceptsThreeNumbersInAnyOfItsForms)
{
    struct Case {
        const char* text;
        Vector3 expected;
    } cases[] = {
        {"1,2,3", {1, 2, 3}},        {"(1, 2, 3)", {1, 2, 3}},  {" ( 1 ,2, 3 ) ", {1, 2, 3}},
        {"((-1.5,0,2e2))", {-1.5f, 0, 200}}, {"1,2", {}},      {"5", {}},
        {"", {}},                    {"a,b,c", {}},             {"1,2,3,4", {1, 2, 3}},
        {"0.1,0.2,0.3", {0.1f, 0.2f, 0.3f}},
    };
    CIniFile ini;
    for (const Case& c : cases) {
        ini.SetString("s", "v", c.text, true);
        Vector3 v{7, 7, 7};
        ini.GetVector("s", "v", v);
        EXPECT_EQ(v, c.expected) << '"' << c.text << '"';
    }
}

TEST(IniFileStore, SettersFormatNumbersWithoutTheLocale)
{
    CIniFile ini;
    ini.SetFloat("s", "a", 0.1f, true);
    ini.SetFloat("s", "b", 21.0f, true);
    ini.SetFloat("s", "c", 12.3456789f, true);
    ini.SetVector({1.23456f, 0.0f, -7.0f}, "s", "v", true);
    ini.SetInt("s", "i", -5, true);
    EXPECT_EQ(ini.GetString("s", "a"), "0.1");
    EXPECT_EQ(ini.GetString("s", "b"), "21");
    EXPECT_EQ(ini.GetString("s", "c"), "12.3457");
    EXPECT_EQ(ini.GetString("s", "v"), "1.235,0,-7");
    EXPECT_EQ(ini.GetString("s", "i"), "-5");
}

TEST(IniFileStore, CreateFlagAndComments)
{
    CIniFile ini;
    EXPECT_FALSE(ini.SetString("s", "k", "v", false));
    EXPECT_FALSE(ini.SectionExists("s"));
    EXPECT_TRUE(ini.SetString("s", "k", "v", true));
    EXPECT_FALSE(ini.SetString("s", "other", "v", false));
    EXPECT_TRUE(ini.SetString("s", "k", "w", false));
    EXPECT_FALSE(ini.SetComment("s", "missing", "c"));
    EXPECT_FALSE(ini.KeyExists("s", "missing"));
    EXPECT_TRUE(ini.SetComment("s", "k", " c"));
    EXPECT_TRUE(ini.SetString("s", "k", "x", true));  // keeps the comment
    ini.SetString("t", "k", "v", true);
    ini.SetString("u", "k", "v", true);
    EXPECT_TRUE(ini.DeleteSection("t"));
    EXPECT_FALSE(ini.DeleteSection("t"));
    EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"s", "u"}));
    EXPECT_EQ(ini.GetString("u", "k"), "v");
    EXPECT_EQ(ini.Keys()[0].comment[0], " c");
}

TEST(IniFileStore, SectionWithoutEntriesIsNotWritten)
{
    CTempDir dir;
    {
        CIniFile ini;
        ini.SetFileName(dir.File("x.ini"));
        ini.SetString("gone", "k", "v", true);
        ini.SetString("kept", "k", "v", true);
        EXPECT_TRUE(ini.DeleteKey("gone", "k"));
        EXPECT_FALSE(ini.DeleteKey("gone", "k"));
        EXPECT_TRUE(ini.SectionExists("gone"));
    }  // the destructor writes the file
    EXPECT_EQ(ReadTextFile(dir.File("x.ini")), "[kept]\r\nk=v\r\n\r\n");
}

TEST(IniFileStore, ThereIsOneProcessWideStore)
{
    EXPECT_EQ(theIniFile, nullptr);
    {
        CIniFile ini;
        EXPECT_EQ(theIniFile, &ini);
    }
    EXPECT_EQ(theIniFile, nullptr);
}

// nan, inf and numbers beyond a float count as missing, and each such key is
// reported once, naming the file, the section and the key.
TEST(IniFileStore, ValuesThatAreNotFiniteCountAsMissingAndAreReportedOnce)
{
    struct Case {
        const char* key;
        const char* text;
        bool bVector;
        bool bReported;
    } cases[] = {
        {"a", "nan", false, true},
        {"b", "-inf", false, true},
        {"c", "1e39", false, true},
        {"position", "5.588e-07,-nan,0", true, true},
        // Too few numbers for a vector: missing, and reported when one of
        // them is not finite.
        {"single", "nan", true, true},
        {"pair", "1,inf", true, true},
        {"short", "1,2", true, false},
        {"word", "abc", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        CFakeMessageBox box;
        CIniFile ini;
        ini.SetFileName("/some/folder/Kelmarind.ini");
        ini.SetString("plattform", c.key, c.text, true);
        for (int pass = 0; pass < 2; ++pass) {
            if (c.bVector) {
                Vector3 v{7, 7, 7};
                ini.GetVector("plattform", c.key, v);
                EXPECT_EQ(v, Vector3{});
            } else {
                EXPECT_EQ(ini.GetFloat("plattform", c.key), 0.0f);
            }
            EXPECT_EQ(box.Count(), c.bReported ? 1u : 0u);
        }
        if (c.bReported) {
            EXPECT_EQ(box.Messages()[0].text, "Kelmarind.ini, Abschnitt \"plattform\", Schlüssel \"" + std::string(c.key)
                                                  + "\": \"" + c.text
                                                  + "\" ist keine endliche Zahl.\n\nDer Wert wird nicht verwendet; es "
                                                    "gilt der Wert für einen fehlenden Eintrag.");
            EXPECT_EQ(box.Messages()[0].icon, MessageIcon::Warning);
        }
        ini.SetFileName("");
    }
}

// A script with such a value in each of its parts: a box for each of the
// first few, the last of them saying that the rest go untold.
TEST(IniFileStore, ManyValuesThatAreNotFiniteInOneFileAreToldOnlyAtFirst)
{
    CFakeMessageBox box;
    CIniFile ini;
    ini.SetFileName("/some/folder/recordfile.txt");
    for (int part = 1; part <= 200; ++part)
        ini.SetString(std::to_string(part), "x", "nan", true);
    for (int part = 1; part <= 200; ++part)
        EXPECT_EQ(ini.GetFloat(std::to_string(part), "x"), 0.0f);
    ASSERT_EQ(box.Count(), static_cast<std::size_t>(CIniFile::kMaxNotFiniteReports));
    EXPECT_TRUE(box.Messages().back().text.ends_with(
        "Eintrag.\nWeitere solche Werte in recordfile.txt gelten ebenso als fehlend und werden nicht mehr gemeldet."))
        << box.Messages().back().text;
    EXPECT_EQ(box.Messages().front().text.find("Weitere"), std::string::npos);
    ini.SetFileName("");
}
