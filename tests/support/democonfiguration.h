#pragma once

#include <filesystem>
#include <string>

#include "config/inifile.h"
#include "tempdir.h"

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

// The text of the demo's Kelmarind.ini for a run of the program in folder,
// with the link opened at start on device (the virtual controller's end);
// the demo's geometry is copied into folder. Empty when the example's
// section COM is not the one this expects.
inline std::string DemoConfigurationOnLine(const std::filesystem::path& folder, const std::string& device)
{
    const std::filesystem::path examples = KELMARIND_EXAMPLES_DIR;
    std::filesystem::copy(examples / "Geometrie", folder / "Geometrie");
    std::string config = ReadTextFile((examples / "Kelmarind.ini").string());
    const std::string com = "[COM]\r\nport=1\r\nconnect=0\r\n";
    const std::size_t at = config.find(com);
    if (at == std::string::npos)
        return {};
    return config.replace(at, com.size(), "[COM]\r\nport=1\r\nconnect=1\r\ndevice1=" + device + "\r\n");
}
