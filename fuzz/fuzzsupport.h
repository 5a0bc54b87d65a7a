#pragma once

// What the fuzz targets that go through files share.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "config/messagebox.h"

// Every message answered with OK, unseen: the targets judge results, not texts.
class CSilentMessageBox : public IMessageBox {
public:
    MessageAnswer Show(const std::string&, MessageIcon, MessageButtons) override { return MessageAnswer::Ok; }
};

// A folder of the target's own for its files, removed at exit. On tmpfs when
// there is one: the store syncs every file it writes. Exits when none can
// be made, as a run without it would test nothing.
inline const std::string& FuzzWorkDir()
{
    // A plain array: the exit handler runs after the strings are destroyed.
    static char pattern[] = "/dev/shm/kelmarind-fuzz-XXXXXX";
    static const std::string dir = [] {
        if (access("/dev/shm", W_OK) != 0)
            std::snprintf(pattern, sizeof pattern, "/tmp/kelmarind-fuzz-XXXXXX");
        if (!mkdtemp(pattern)) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(pattern, ignored);
        });
        return std::string(pattern);
    }();
    return dir;
}
