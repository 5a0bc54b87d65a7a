#include "link/portdiagnosis.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "config/failurecause.h"
#include "link/portnames.h"

std::string PortFailureCause(int nPort)
{
    const std::string path = PortDevicePath(nPort);
    if (path.empty())
        return {};
    // The same open as the link's, so the same failure shows.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return DeviceFailureCause(errno, path);
    int error = 0;
    if (!::isatty(fd))
        error = ENOTTY;
    else if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        error = errno == EWOULDBLOCK ? EBUSY : errno;
    ::close(fd);
    return DeviceFailureCause(error, path);
}

std::string PortFailureLine(int nPort)
{
    const std::string cause = PortFailureCause(nPort);
    return cause.empty() ? cause : "\n" + cause;
}
