#pragma once

// The program's German texts that belong to no command, keyed by number.
// The commands' prompts and tool tips are rows of the main frame's command
// table (app/commandtable.cpp).
enum StringId {
    IDR_MAINFRAME = 128,           // the frame's title "Kelmarind"
    AFX_IDS_IDLEMESSAGE = 57345,   // "Bereit"
};

// The text of a number, or null when there is none.
const char* LoadStringResource(int nId);
