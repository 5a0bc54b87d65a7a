#pragma once

#include <deque>

#include "recorder/scriptpart.h"

class CIniFile;

// The script file's contents as they stand in the configuration store after
// it has read the file, or before it writes it: one section per part, named
// "1", "2", ... in order, with the keys "x", "y", "z", "rx", "ry", "rz"
// ("%.6g") and "starttime", "endtime", "movement_type" ("%d"). The reader
// also takes "fuction"; the writer never writes it. Switching the store to
// the script file and back is CScript's business.

// Appends the parts of sections "1", "2", ... up to the first missing number;
// other sections and keys are ignored, a missing key reads as 0 or "".
void ReadScriptParts(const CIniFile& ini, std::deque<scriptPartForHexapod>& parts);

// Stores the parts as sections "1", "2", ... and empties the list.
void WriteScriptParts(CIniFile& ini, std::deque<scriptPartForHexapod>& parts);
