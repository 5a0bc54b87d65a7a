#pragma once

#include "config/inifile.h"

// The demo's configuration (examples/Kelmarind.ini) read into ini, the
// program's store, which never writes the example back. The test's target
// defines KELMARIND_EXAMPLES_DIR.
inline bool ReadDemoConfiguration(CIniFile& ini)
{
    ini.SetFileName(KELMARIND_EXAMPLES_DIR "/Kelmarind.ini");
    const bool bRead = ini.ReadFile();
    ini.SetFileName("");
    return bRead;
}
