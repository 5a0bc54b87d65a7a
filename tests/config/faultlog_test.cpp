#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "config/faultlog.h"

namespace {

// The process's time zone for the test's lifetime; the former one after.
class CTimeZone {
public:
    explicit CTimeZone(const char* zone)
    {
        if (const char* former = std::getenv("TZ")) {
            m_former = former;
            m_bHadOne = true;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~CTimeZone()
    {
        if (m_bHadOne)
            setenv("TZ", m_former.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string m_former;
    bool m_bHadOne = false;
};

}  // namespace

// The time is the local one with its offset, whichever side of UTC, with
// the zone's daylight saving time (zones as POSIX rules, no database needed).
TEST(FaultLine, StartsWithTheLocalTimeAndItsOffset)
{
    struct row {
        const char* zone;
        std::time_t when;
        const char* time;
    };
    const row rows[] = {
        {"UTC0", 0, "1970-01-01T00:00:00+00:00"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1798988400, "2027-01-03T16:00:00+01:00"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1814767200, "2027-07-05T08:00:00+02:00"},
        {"EST5", 0, "1969-12-31T19:00:00-05:00"},
        {"IST-5:30", 59, "1970-01-01T05:30:59+05:30"},
        {"NST3:30", 0, "1969-12-31T20:30:00-03:30"},
    };
    for (const row& r : rows) {
        const CTimeZone zone(r.zone);
        EXPECT_EQ(FaultLine("Fehler.", r.when), std::string(r.time) + " kelmarind: Fehler.") << r.zone;
    }
}

TEST(FaultLine, PutsTheTextOnOneLine)
{
    struct row {
        const char* text;
        const char* line;
    };
    const row rows[] = {
        {"CSerialCom::WriteByte()\n\nFehler beim Schreiben.", "CSerialCom::WriteByte() / Fehler beim Schreiben."},
        {"Abschnitt \"limits\":\n\n\"speed\" fehlt.\r\n\"accel\" fehlt.\n",
         "Abschnitt \"limits\": / \"speed\" fehlt. / \"accel\" fehlt."},
        {"\nÜberschrift fehlt", "Überschrift fehlt"},
        {"eine Zeile", "eine Zeile"},
        {"", ""},
    };
    const CTimeZone zone("UTC0");
    for (const row& r : rows)
        EXPECT_EQ(FaultLine(r.text, 0), std::string("1970-01-01T00:00:00+00:00 kelmarind: ") + r.line) << r.text;
}
