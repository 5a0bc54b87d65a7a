#include "config/failurecause.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder as the user finds it: a whole path, not "." or "../x".
std::string ShownFolderOf(const std::string& path)
{
    const std::string folder = FolderOf(path);
    char resolved[PATH_MAX];
    return ::realpath(folder.c_str(), resolved) ? std::string(resolved) : folder;
}

// The group a device file belongs to; serial devices on Debian belong to
// "dialout", which is also the answer when the file cannot be asked.
std::string DeviceGroup(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && st.st_gid != 0) {
        if (const group* g = ::getgrgid(st.st_gid))
            return g->gr_name;
    }
    return "dialout";
}

std::string UserName()
{
    if (const passwd* p = ::getpwuid(::getuid()))
        return p->pw_name;
    return "$USER";
}

std::string SystemText(int error)
{
    return std::strerror(error);
}

}  // namespace

std::string FolderOf(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FileFailureCause(int error, const std::string& path)
{
    switch (error) {
    case 0:
        return {};
    case ENOENT:
        return "Ursache: " + path + " ist nicht vorhanden. Abhilfe: Pfad prüfen.";
    case EACCES:
    case EPERM:
        return "Ursache: keine Berechtigung für " + path + ". Abhilfe: Rechte prüfen (ls -l " + path + ").";
    case ENOSPC:
    case EDQUOT:
        return "Ursache: der Datenträger mit " + ShownFolderOf(path)
               + " ist voll. Abhilfe: Platz schaffen (df -h " + ShownFolderOf(path) + " zeigt ihn).";
    case EROFS:
        return "Ursache: " + ShownFolderOf(path) + " ist schreibgeschützt. Abhilfe: in einem beschreibbaren Ordner arbeiten.";
    case EISDIR:
        return "Ursache: " + path + " ist ein Ordner. Abhilfe: eine Datei angeben.";
    default:
        return "Ursache: " + SystemText(error) + " (" + path + ").";
    }
}

std::string DeviceFailureCause(int error, const std::string& path)
{
    switch (error) {
    case 0:
        return {};
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return "Ursache: das Gerät " + path + " ist nicht vorhanden. Abhilfe: Adapter anschließen oder in "
               "Kelmarind.ini unter [COM] mit device<n>= das richtige Gerät angeben.";
    case EACCES:
    case EPERM: {
        const std::string group = DeviceGroup(path);
        return "Ursache: keine Berechtigung für " + path + " (Gruppe " + group
               + "). Abhilfe: sudo adduser " + UserName() + " " + group + ", danach neu anmelden.";
    }
    case EBUSY:
    case EWOULDBLOCK:
        return "Ursache: " + path + " wird von einem anderen Programm benutzt. Abhilfe: das andere Programm "
               "beenden (fuser -v " + path + " zeigt es).";
    case ENOTTY:
        return "Ursache: " + path + " ist kein serielles Gerät. Abhilfe: in Kelmarind.ini unter [COM] "
               "mit device<n>= ein serielles Gerät angeben.";
    default:
        return "Ursache: " + SystemText(error) + " (" + path + ").";
    }
}
