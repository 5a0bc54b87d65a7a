#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/messagebox.h"
#include "config/sound.h"

// What the end-to-end benchmarks share: a program that runs without boxes or
// sounds, and the figures they print.

// Answers every message without showing it (No to a question).
class CSilentBox : public IMessageBox {
public:
    MessageAnswer Show(const std::string&, MessageIcon, MessageButtons buttons) override
    {
        return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
    }
};

class CSilence : public ISound {
public:
    void WarningBeep() override {}
    void Tone(int, int) override {}
};

// The value below which the fraction q of the values lie (0 for none).
inline double Percentile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))];
}

// The machine's load while a figure was taken, as /proc/loadavg gives it.
inline std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string line;
    std::getline(in, line);
    return line;
}

// A fresh working folder with the demo's Kelmarind.ini and Geometrie, made
// the current folder for the object's life; then the old one is current
// again and the folder is gone.
class CDemoFolder {
public:
    CDemoFolder() : m_oldDir(std::filesystem::current_path())
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelmarind-bench-XXXXXX").string();
        m_dir = ::mkdtemp(pattern.data());
        std::filesystem::copy_file(KELMARIND_EXAMPLES_DIR "/Kelmarind.ini", m_dir / "Kelmarind.ini");
        std::filesystem::copy(KELMARIND_EXAMPLES_DIR "/Geometrie", m_dir / "Geometrie");
        std::filesystem::current_path(m_dir);
    }
    ~CDemoFolder()
    {
        std::filesystem::current_path(m_oldDir);
        std::filesystem::remove_all(m_dir);
    }
    CDemoFolder(const CDemoFolder&) = delete;
    CDemoFolder& operator=(const CDemoFolder&) = delete;

    const std::filesystem::path& Path() const { return m_dir; }

private:
    std::filesystem::path m_oldDir;
    std::filesystem::path m_dir;
};
