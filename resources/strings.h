#pragma once

#include <string>

// The program's German string table, keyed by number. A command's entry is
// its status-line prompt and, after a line break, its tool tip; either part
// may be missing.
enum StringId {
    IDR_MAINFRAME = 128,           // the frame's title "Kelmarind"
    AFX_IDS_IDLEMESSAGE = 57345,   // "Bereit"
};

// The entry of a number, or null when the table has none.
const char* LoadStringResource(int nId);

// The part before the line break (the whole entry when there is none), and
// the part after it; empty when the table has no entry.
std::string StringPrompt(int nId);
std::string StringTip(int nId);
