#pragma once

#include <ctime>
#include <string>

// A failure shown to the user is also written as one line to standard
// error, which the desktop session's journal keeps: a box is gone once it is
// closed, and it may wait on a display nobody looks at.

// The line for a failure at the given time: the local time with its offset
// from UTC (ISO 8601, to the second), "kelmarind:", then the text on one
// line, each run of line breaks as " / ". No locale takes part.
//   2027-01-04T15:12:06+01:00 kelmarind: CSerialCom::WriteByte() / Fehler beim Schreiben.
std::string FaultLine(const std::string& text, std::time_t when);

// Writes the line for now, in one write, so that lines of two threads never
// mix.
void LogFault(const std::string& text);
