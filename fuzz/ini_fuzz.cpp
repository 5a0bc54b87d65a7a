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

namespace {

class CSilentMessageBox : public IMessageBox {
public:
    MessageAnswer Show(const std::string&, MessageIcon, MessageButtons) override { return MessageAnswer::Ok; }
};

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::string& WorkDir()
{
    static const std::string dir = [] {
        // tmpfs when there is one: the store syncs every file it writes.
        char pattern[] = "/dev/shm/kelmarind-ini-fuzz-XXXXXX";
        if (access("/dev/shm", W_OK) != 0)
            std::snprintf(pattern, sizeof pattern, "/tmp/kelmarind-ini-fuzz-XXXXXX");
        return std::string(mkdtemp(pattern));
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CSilentMessageBox silent;
    SetMessageBox(&silent);

    const std::string input = WorkDir() + "/input.ini";
    const std::string first = WorkDir() + "/first.ini";
    const std::string second = WorkDir() + "/second.ini";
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
