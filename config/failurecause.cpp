#include "config/failurecause.h"

#include <cerrno>
#include <climits>
#include <cstdio>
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

std::string GroupName(gid_t gid)
{
    if (const group* g = ::getgrgid(gid))
        return g->gr_name;
    return std::to_string(gid);
}

std::string OwnerName(uid_t uid)
{
    if (const passwd* p = ::getpwuid(uid))
        return p->pw_name;
    return std::to_string(uid);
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

std::string ModeText(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// What would really give access to the device: joining its group helps only
// when the group may read and write it, and never for the group root.
std::string DevicePermissionCause(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return "Ursache: keine Berechtigung für " + path + ". Abhilfe: Rechte prüfen (ls -l " + path + ").";
    const std::string group = GroupName(st.st_gid);
    constexpr mode_t kGroupReadWrite = S_IRGRP | S_IWGRP;
    if (st.st_gid != 0 && (st.st_mode & kGroupReadWrite) == kGroupReadWrite)
        return "Ursache: keine Berechtigung für " + path + " (Gruppe " + group + "). Abhilfe: sudo adduser "
               + UserName() + " " + group + ", danach neu anmelden.";
    const std::string owner = OwnerName(st.st_uid);
    const bool bOwnerMay = st.st_uid != 0 && (st.st_mode & (S_IRUSR | S_IWUSR)) == (S_IRUSR | S_IWUSR);
    const std::string who = bOwnerMay ? "nur root und " + owner + " dürfen" : "nur root darf";
    return "Ursache: keine Berechtigung für " + path + " (" + owner + ":" + group + ", Rechte " + ModeText(st.st_mode)
           + "): " + who + " es öffnen. Abhilfe: der Verwalter des Rechners gibt das Gerät einer Gruppe mit Lese- "
             "und Schreibrecht (udev-Regel mit GROUP=\"dialout\", MODE=\"0660\").";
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
    case EPERM:
        return DevicePermissionCause(path);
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
