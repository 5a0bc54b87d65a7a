#include "config/folderlock.h"

#include <cerrno>
#include <charconv>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string HostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

std::string ReadAll(int fd)
{
    std::string text;
    char buffer[256];
    ssize_t n = 0;
    off_t offset = 0;
    while ((n = ::pread(fd, buffer, sizeof buffer, offset)) > 0 && text.size() < 4096) {
        text.append(buffer, static_cast<std::size_t>(n));
        offset += n;
    }
    return text;
}

void WriteHolder(int fd)
{
    const std::string text = std::to_string(::getpid()) + " " + HostName() + "\n";
    if (::ftruncate(fd, 0) != 0)
        return;
    [[maybe_unused]] const ssize_t n = ::pwrite(fd, text.data(), text.size(), 0);
}

// The file at path is still the one fd has open: a holder that went away
// meanwhile removed it, and a lock on the removed file guards nothing.
bool StillNamed(int fd, const std::string& path)
{
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev
           && open.st_ino == named.st_ino;
}

}  // namespace

folderLockHolder ParseFolderLockHolder(const std::string& text)
{
    folderLockHolder holder;
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, holder.nPid);
    if (error != std::errc() || holder.nPid <= 0) {
        holder.nPid = 0;
        return holder;
    }
    std::string host(rest, end);
    const std::size_t begin = host.find_first_not_of(' ');
    host.erase(0, begin == std::string::npos ? host.size() : begin);
    holder.strHost = host.substr(0, host.find_first_of("\r\n"));
    return holder;
}

CFolderLock::~CFolderLock()
{
    Release();
}

CFolderLock::Result CFolderLock::Acquire(const std::string& folder, const goOnWithout& ask)
{
    Release();
    const std::string path = folder + "/" + kFileName;
    // A few rounds at most: each one lost means a holder removed the file
    // between our open and our lock.
    for (int round = 0; round < 8; ++round) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        // Another user's lock file, or a folder we may only read: reading is
        // enough to lock and to learn the holder.
        if (fd < 0 && (errno == EACCES || errno == EROFS))
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            m_nError = errno;
            return Result::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            const folderLockHolder holder = ParseFolderLockHolder(ReadAll(fd));
            ::close(fd);
            if (error != EWOULDBLOCK) {
                m_nError = error;
                return Result::Failed;
            }
            return ask && ask(holder) ? Result::ReadOnly : Result::Refused;
        }
        if (!StillNamed(fd, path)) {
            ::close(fd);
            continue;
        }
        // Held even when the holder cannot be written (a full disk): the
        // next instance is then told of an unknown one.
        WriteHolder(fd);
        m_fd = fd;
        m_strPath = path;
        return Result::Held;
    }
    m_nError = EAGAIN;
    return Result::Failed;
}

void CFolderLock::Release()
{
    if (m_fd < 0)
        return;
    // Removed while still locked: whoever opened it meanwhile sees it is no
    // longer named and makes a new one.
    ::unlink(m_strPath.c_str());
    ::close(m_fd);
    m_fd = -1;
    m_strPath.clear();
}
