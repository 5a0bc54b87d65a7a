// Values the store does not use (not finite, or beyond the range the reader
// allows): reported once, and kept in the file as the user wrote them until
// the user gives the key another value.

#include <gtest/gtest.h>

#include <string>

#include "config/inifile.h"
#include "fakemessagebox.h"
#include "tempdir.h"

namespace {

constexpr float kLimit = 1000.0f;

struct refusedCase {
    const char* name;
    const char* text;     // as the file has it
    bool bVector;
    bool bBounded;        // read with the limit of kLimit
    const char* reason;   // in the message; null: the value is used
};

const refusedCase kCases[] = {
    {"a float beyond a float", "1e309", false, false, "ist keine endliche Zahl"},
    {"a vector with nan", "nan,21,0", true, false, "ist keine endliche Zahl"},
    {"a float beyond its limit", "1e30", false, true, "liegt außerhalb von -1000 bis 1000"},
    {"a negative float beyond its limit", "-1000.5", false, true, "liegt außerhalb von -1000 bis 1000"},
    {"a vector beyond its limit", "1e+30,21,0", true, true, "hat eine Zahl außerhalb von -1000 bis 1000"},
    {"a float at its limit", "1000", false, true, nullptr},
    {"a vector within its limit", "-999.5,21,1000", true, true, nullptr},
    {"a bounded float that is not finite", "inf", false, true, "ist keine endliche Zahl"},
};

// Reads the case's key as the model does; true when it came back as missing.
bool ReadsAsMissing(const CIniFile& ini, const refusedCase& c)
{
    if (!c.bVector)
        return (c.bBounded ? ini.GetFloatWithin("servo1", "key", kLimit) : ini.GetFloat("servo1", "key")) == 0.0f;
    Vector3 v{7, 7, 7};
    if (c.bBounded)
        ini.GetVectorWithin("servo1", "key", kLimit, v);
    else
        ini.GetVector("servo1", "key", v);
    return v == Vector3{};
}

// What the model gives back at exit for a key it read as missing.
void StoreDefault(CIniFile& ini, const refusedCase& c)
{
    if (c.bVector)
        ini.SetVector({}, "servo1", "key", true);
    else
        ini.SetFloat("servo1", "key", 0.0f, true);
}

std::string FileWith(const std::string& value)
{
    return "[servo1]\r\nkey=" + value + "\r\n\r\n";
}

}  // namespace

TEST(RefusedValues, AreReportedOnceAndKeepTheirTextThroughTheExit)
{
    for (const refusedCase& c : kCases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const std::string path = dir.File("Kelmarind.ini");
        WriteTextFile(path, FileWith(c.text));
        CFakeMessageBox box;
        {
            CIniFile ini;
            ini.SetFileName(path);
            ASSERT_TRUE(ini.ReadFile());
            EXPECT_EQ(ReadsAsMissing(ini, c), c.reason != nullptr);
            EXPECT_EQ(ReadsAsMissing(ini, c), c.reason != nullptr);
            ASSERT_EQ(box.Count(), c.reason ? 1u : 0u);
            if (c.reason) {
                EXPECT_EQ(box.Messages()[0].text, "Kelmarind.ini, Abschnitt \"servo1\", Schlüssel \"key\": \""
                                                      + std::string(c.text) + "\" " + c.reason
                                                      + ".\n\nDer Wert wird nicht verwendet; es gilt der Wert für "
                                                        "einen fehlenden Eintrag.");
                EXPECT_EQ(box.Messages()[0].icon, MessageIcon::Warning);
                StoreDefault(ini, c);
            }
        }
        if (!c.reason)
            continue;
        EXPECT_EQ(ReadTextFile(path), FileWith(c.text));

        // The next start tells again; a value the user sets replaces the text.
        {
            CIniFile ini;
            ini.SetFileName(path);
            ASSERT_TRUE(ini.ReadFile());
            EXPECT_TRUE(ReadsAsMissing(ini, c));
            EXPECT_EQ(box.Count(), 2u);
            if (c.bVector)
                ini.SetVector({0, 21, 0}, "servo1", "key", true);
            else
                ini.SetFloat("servo1", "key", 12.0f, true);
        }
        EXPECT_EQ(ReadTextFile(path), FileWith(c.bVector ? "0,21,0" : "12"));
    }
}

// The recorder reads its script through the same store and then the
// configuration again: the text the user wrote still survives the exit.
TEST(RefusedValues, KeepTheirTextWhenTheStoreReadsTheFileAgain)
{
    CTempDir dir;
    const std::string path = dir.File("Kelmarind.ini");
    WriteTextFile(path, FileWith("1e309"));
    CFakeMessageBox box;
    {
        CIniFile ini;
        ini.SetFileName(path);
        ASSERT_TRUE(ini.ReadFile());
        EXPECT_EQ(ini.GetFloat("servo1", "key"), 0.0f);
        ini.WriteFile();
        ini.Clear();
        ini.SetFileName(dir.File("recordfile.txt"));
        ini.Clear();
        ini.SetFileName(path);
        ASSERT_TRUE(ini.ReadFile());
        ini.SetFloat("servo1", "key", 0.0f, true);
    }
    EXPECT_EQ(ReadTextFile(path), FileWith("1e309"));
    EXPECT_EQ(box.Count(), 1u);
}
