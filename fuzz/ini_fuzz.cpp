// Reads arbitrary bytes as a configuration file, writes the store, reads the
// written file into an empty store and writes again: the two writes must be
// the same bytes, and nothing may crash, hang or leak.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "config/inifile.h"
#include "config/messagebox.h"
#include "fuzzsupport.h"

namespace {

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CSilentMessageBox silent;
    SetMessageBox(&silent);

    const std::string input = FuzzWorkDir() + "/input.ini";
    const std::string first = FuzzWorkDir() + "/first.ini";
    const std::string second = FuzzWorkDir() + "/second.ini";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    CIniFile ini;
    ini.SetFileName(input);
    if (!ini.ReadFile())
        abort();
    ini.SetFileName(first);
    ini.WriteFile();

    ini.Clear();
    if (!ini.ReadFile())
        abort();
    ini.SetFileName(second);
    ini.WriteFile();

    if (Slurp(first) != Slurp(second))
        abort();
    ini.SetFileName("");  // nothing more to write at destruction
    return 0;
}
