// kelmarind_soak_writer: writes "Kelmarind.ini" and "recordfile.txt" with the
// program's own store and recorder, for scripts/soak.sh.
//
//   kelmarind_soak_writer loop FOLDER G        generation G, G + 1 ... without
//                                              end; prints "ini G" and
//                                              "script G" after each whole write
//   kelmarind_soak_writer once FOLDER G        writes generation G once; status
//                                              1 when the store reported a
//                                              failure (text on standard error)
//   kelmarind_soak_writer check FOLDER GI GS   status 0 when "Kelmarind.ini" is
//                                              whole generation GI or GI + 1 and
//                                              "recordfile.txt" GS or GS + 1
//                                              (generation 0: no file)
//
// Each generation has its own size and content, so a file cut short or
// mixed from two writes never passes as one of them.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "config/inifile.h"
#include "config/messagebox.h"
#include "recorder/script.h"

namespace fs = std::filesystem;

namespace {

class CCountingMessageBox : public IMessageBox {
public:
    MessageAnswer Show(const std::string& text, MessageIcon, MessageButtons) override
    {
        std::fprintf(stderr, "%s\n", text.c_str());
        ++m_nShown;
        return MessageAnswer::No;
    }
    int m_nShown = 0;
};

void FillConfiguration(CIniFile& ini, long generation)
{
    ini.Clear();
    ini.SetString("soak", "generation", std::to_string(generation), true);
    const int entries = 200 + static_cast<int>(generation % 7) * 50;
    for (int i = 0; i < entries; ++i) {
        ini.SetString("section" + std::to_string(i % 20), "key" + std::to_string(i),
                      std::to_string(generation) + "," + std::to_string(i) + ",0.125,-7.5", true);
    }
}

// Writes both files of one generation into the folder the store points at.
void WriteGeneration(CIniFile& ini, const std::string& folder, long generation, bool bPrint)
{
    FillConfiguration(ini, generation);
    ini.WriteFile();
    if (bPrint)
        std::printf("ini %ld\n", generation);
    auto* script = new CScript((fs::path(folder) / "recordfile.txt").string(), false);
    const int parts = 50 + static_cast<int>(generation % 5) * 40;
    for (int i = 0; i < parts; ++i)
        script->AddPart(static_cast<float>(generation % 1000), 21.0f, static_cast<float>(i), 0, 0, 0, i * 20);
    delete script;  // writes the script file
    if (bPrint)
        std::printf("script %ld\n", generation);
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bytes of generation G's files, made the same way in a folder of its own.
bool MatchesGeneration(const fs::path& file, long generation)
{
    if (generation == 0)
        return !fs::exists(file);
    std::string pattern = (fs::temp_directory_path() / "kelmarind-soak-XXXXXX").string();
    const fs::path reference = ::mkdtemp(pattern.data());
    {
        CIniFile ini;
        ini.SetFileName((reference / "Kelmarind.ini").string());
        WriteGeneration(ini, reference.string(), generation, false);
        ini.SetFileName("");
    }
    const bool bSame = fs::exists(file) && ReadAll(file) == ReadAll(reference / file.filename());
    fs::remove_all(reference);
    return bSame;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: kelmarind_soak_writer loop|once|check FOLDER [G [GS]]\n", stderr);
        return 2;
    }
    const std::string mode = argv[1];
    const std::string folder = argv[2];
    CCountingMessageBox messages;
    SetMessageBox(&messages);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    int status = 0;
    if (mode == "loop" && argc == 4) {
        CIniFile ini;
        ini.SetFileName((fs::path(folder) / "Kelmarind.ini").string());
        for (long generation = std::atol(argv[3]);; ++generation)
            WriteGeneration(ini, folder, generation, true);
    } else if (mode == "once" && argc == 4) {
        CIniFile ini;
        ini.SetFileName((fs::path(folder) / "Kelmarind.ini").string());
        WriteGeneration(ini, folder, std::atol(argv[3]), false);
        ini.SetFileName("");  // the store's own last write is not part of the trial
        status = messages.m_nShown > 0 ? 1 : 0;
    } else if (mode == "check" && argc == 5) {
        // The last whole write of each file, or the one after it.
        const char* const names[] = {"Kelmarind.ini", "recordfile.txt"};
        for (int i = 0; i < 2; ++i) {
            const fs::path file = fs::path(folder) / names[i];
            const long done = std::atol(argv[3 + i]);
            if (!MatchesGeneration(file, done) && !MatchesGeneration(file, done + 1)) {
                std::fprintf(stderr, "%s is neither generation %ld nor %ld\n", names[i], done, done + 1);
                status = 1;
            }
        }
    } else {
        std::fputs("usage: kelmarind_soak_writer loop|once|check FOLDER [G [GS]]\n", stderr);
        status = 2;
    }
    SetMessageBox(nullptr);
    return status;
}
