#include "config/replacefile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config/failurecause.h"

namespace {

// Held while a temporary file of this process has a name, and while stale
// ones are looked for: one of this process's own pid found then is stale
// (left by an earlier process that had the same pid, as in a container).
std::mutex theNamingLock;
std::atomic<unsigned long> theNextTemporary{0};

// Writes all of data to fd, retrying short writes.
bool WriteAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The mode a rewritten file keeps: the old file's, or what a new file gets.
mode_t ModeFor(const std::string& target)
{
    struct stat st;
    if (::stat(target.c_str(), &st) == 0)
        return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Writes text to fd and syncs it; 0 or the errno of the failure.
int WriteAndSync(int fd, const std::string& text, mode_t mode)
{
    ::fchmod(fd, mode);
    return WriteAll(fd, text) && ::fsync(fd) == 0 ? 0 : errno;
}

std::string BaseName(const std::string& path)
{
    return path.substr(path.find_last_of('/') + 1);
}

// The pid in "<base>.<pid>-<n>.tmp", or 0 when name is not such a file.
pid_t TemporaryFileOwner(const std::string& name, const std::string& base)
{
    const std::string prefix = base + ".";
    const std::string suffix = ".tmp";
    if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0
        || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    // Digits, one dash, digits.
    const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const std::size_t dash = middle.find('-');
    if (middle.find_first_not_of("0123456789-") != std::string::npos || dash == 0 || dash > 9
        || dash == std::string::npos || dash + 1 == middle.size() || middle.find('-', dash + 1) != std::string::npos)
        return 0;
    return static_cast<pid_t>(std::stol(middle.substr(0, dash)));
}

bool ProcessIsGone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// With theNamingLock held.
void RemoveStaleLocked(const std::string& target)
{
    const std::string folder = FolderOf(target);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const std::string base = BaseName(target);
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t owner = TemporaryFileOwner(entry->d_name, base);
        if (owner > 0 && (owner == ::getpid() || ProcessIsGone(owner)))
            std::remove((folder + "/" + entry->d_name).c_str());
    }
    ::closedir(dir);
}

// Unnamed while written, named and renamed when whole. -1 where the file
// system (or a missing /proc) cannot do that.
int WriteUnnamedAndReplace(const std::string& target, const std::string& text, mode_t mode)
{
    const int fd = ::open(FolderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0)
        return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? -1 : errno;
    if (const int error = WriteAndSync(fd, text, mode); error != 0) {
        ::close(fd);
        return error;
    }
    const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
    const std::string temp = target + "." + std::to_string(::getpid()) + "-"
                             + std::to_string(theNextTemporary.fetch_add(1)) + ".tmp";
    std::lock_guard<std::mutex> lock(theNamingLock);
    RemoveStaleLocked(target);
    if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        const int error = errno;
        ::close(fd);
        return error == ENOENT && ::access(procPath.c_str(), F_OK) != 0 ? -1 : error;
    }
    ::close(fd);
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        std::remove(temp.c_str());
        return error;
    }
    return 0;
}

// The same with a named temporary file; a kill while writing leaves it.
int WriteNamedAndReplace(const std::string& target, const std::string& text, mode_t mode)
{
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return errno;
    int error = WriteAndSync(fd, text, mode);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && std::rename(temp.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0)
        std::remove(temp.c_str());
    return error;
}

}  // namespace

int ReplaceFileContents(const std::string& target, const std::string& text)
{
    // A file the user may not write to stays as it is, as it would if it
    // were opened for writing: the rename would replace it all the same,
    // a configuration made read-only against change, or one the program
    // could not even read at start (it would be replaced by the defaults).
    if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0)
        return errno;
    const mode_t mode = ModeFor(target);
    const int error = WriteUnnamedAndReplace(target, text, mode);
    return error >= 0 ? error : WriteNamedAndReplace(target, text, mode);
}

void RemoveStaleTemporaryFiles(const std::string& target)
{
    std::lock_guard<std::mutex> lock(theNamingLock);
    RemoveStaleLocked(target);
}
