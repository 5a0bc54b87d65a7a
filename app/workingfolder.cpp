#include "app/workingfolder.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "config/failurecause.h"
#include "config/folderlock.h"
#include "config/inifile.h"
#include "config/messagebox.h"

namespace fs = std::filesystem;

const char* const kWorkingFolderUsage =
    "Aufruf: kelmarind [ORDNER]\n"
    "        kelmarind --desktop\n"
    "        kelmarind --version\n"
    "\n"
    "Ohne ORDNER arbeitet Kelmarind im aktuellen Ordner: dort liegen Kelmarind.ini,\n"
    "recordfile.txt und der Ordner Geometrie. Mit ORDNER arbeitet es dort.\n"
    "--desktop (so startet das Menü der Arbeitsumgebung) arbeitet im eigenen Ordner\n"
    "$XDG_DATA_HOME/kelmarind (~/.local/share/kelmarind); beim ersten Start wird er\n"
    "angelegt und das Demo-Hexapod hineinkopiert.\n";

namespace {

void ReportFolderFailure(const std::string& folder, int error)
{
    std::string text = "Der Arbeitsordner " + folder + " kann nicht benutzt werden.";
    const std::string cause = FileFailureCause(error, folder);
    if (!cause.empty())
        text += "\n" + cause;
    // The message box service also writes it to standard error, for the
    // terminal or the log of whoever started it: the box may be on a display
    // nobody looks at.
    ShowMessage("Kelmarind\n\n" + text, MessageIcon::Error, MessageButtons::Ok);
}

// Copies from over to, but no file that is there already: the user's own
// configuration and geometry always win.
bool CopyMissing(const fs::path& from, const fs::path& to, std::error_code& ec)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(from, ec)) {
        const fs::path target = to / entry.path().filename();
        if (entry.is_directory(ec)) {
            fs::create_directories(target, ec);
            if (ec || !CopyMissing(entry.path(), target, ec))
                return false;
        } else if (!fs::exists(target, ec)) {
            fs::copy_file(entry.path(), target, ec);
            if (ec)
                return false;
        }
    }
    return !ec;
}

std::string HolderText(const folderLockHolder& holder)
{
    if (holder.nPid == 0)
        return "ein anderes Kelmarind";
    std::string text = "Kelmarind (Prozess " + std::to_string(holder.nPid);
    if (!holder.strHost.empty())
        text += " auf " + holder.strHost;
    return text + ")";
}

bool AskReadOnly(const std::string& folder, const folderLockHolder& holder)
{
    const std::string text = "Kelmarind\n\nIm Arbeitsordner " + folder + " arbeitet schon " + HolderText(holder)
                             + ". Zwei Programme in einem Ordner überschreiben beim Beenden gegenseitig ihre "
                               "Einstellungen.\n\nTrotzdem schreibgeschützt starten? Dann wird in diesem Ordner "
                               "nichts gespeichert, weder Kelmarind.ini noch recordfile.txt.";
    return ShowMessage(text, MessageIcon::Question, MessageButtons::YesNoDefaultNo) == MessageAnswer::Yes;
}

}  // namespace

workingFolderChoice ChooseWorkingFolder(const std::vector<std::string>& arguments)
{
    workingFolderChoice choice;
    for (const std::string& arg : arguments) {
        if (arg == "--help" || arg == "-h") {
            choice.kind = workingFolderChoice::Kind::Help;
            return choice;
        }
        if (arg == "--version") {
            choice.kind = workingFolderChoice::Kind::Version;
            return choice;
        }
        if (arg == "--desktop") {
            if (choice.kind == workingFolderChoice::Kind::Current)
                choice.kind = workingFolderChoice::Kind::Desktop;
        } else if (!arg.empty() && arg[0] == '-') {
            choice.kind = workingFolderChoice::Kind::Error;
            choice.error = "unbekannte Option " + arg;
            return choice;
        } else if (!choice.folder.empty()) {
            choice.kind = workingFolderChoice::Kind::Error;
            choice.error = "nur ein Ordner ist möglich";
            return choice;
        } else {
            // A folder given by name wins over --desktop.
            choice.kind = workingFolderChoice::Kind::Folder;
            choice.folder = arg;
        }
    }
    return choice;
}

std::string DesktopWorkingFolder()
{
    // XDG: a relative XDG_DATA_HOME is invalid and is ignored.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/')
        return (fs::path(dataHome) / "kelmarind").string();
    const char* home = std::getenv("HOME");
    return (fs::path(home && *home ? home : "/") / ".local/share/kelmarind").string();
}

std::string FindDemoFolder(const std::string& programDir)
{
    std::error_code ec;
    const fs::path installed = fs::path(programDir) / ".." / "share" / "kelmarind" / "demo";
    if (fs::exists(installed / "Kelmarind.ini", ec))
        return fs::weakly_canonical(installed, ec).string();
#ifdef KELMARIND_SOURCE_DEMO_DIR
    if (fs::exists(fs::path(KELMARIND_SOURCE_DEMO_DIR) / "Kelmarind.ini", ec))
        return KELMARIND_SOURCE_DEMO_DIR;
#endif
    return {};
}

bool EnterDesktopFolder(const std::string& folder, const std::string& demoFolder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        ReportFolderFailure(folder, ec.value());
        return false;
    }
    // Only a folder without a configuration gets the demo: after the first
    // start it is the user's own.
    if (!demoFolder.empty() && !fs::exists(fs::path(folder) / "Kelmarind.ini", ec)
        && !CopyMissing(demoFolder, folder, ec)) {
        ReportFolderFailure(folder, ec.value());
        return false;
    }
    return EnterFolder(folder);
}

bool EnterFolder(const std::string& folder)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        ReportFolderFailure(folder, fs::exists(folder) ? ENOTDIR : ENOENT);
        return false;
    }
    if (::chdir(folder.c_str()) != 0) {
        ReportFolderFailure(folder, errno);
        return false;
    }
    return true;
}

bool LockWorkingFolder(CFolderLock& lock)
{
    std::error_code ec;
    const std::string folder = fs::current_path(ec).string();
    const CFolderLock::Result result =
        lock.Acquire(folder, [&folder](const folderLockHolder& holder) { return AskReadOnly(folder, holder); });
    if (result == CFolderLock::Result::Refused)
        return false;
    if (result == CFolderLock::Result::ReadOnly)
        CIniFile::SetReadOnly(true);
    return true;
}
