#pragma once

#include <functional>
#include <string>

// Who holds a folder's lock, as its lock file tells.
struct folderLockHolder {
    long nPid = 0;         // 0: not told (the holder has only just locked)
    std::string strHost;  // the holder's machine; empty when not told
};

// One program at a time per working folder: both would write "Kelmarind.ini"
// at exit, and the last to close would lose the other's changes.
//
// The lock is the file ".Kelmarind.lock" in the folder, locked with flock and
// holding the holder's process id and machine. The kernel frees the lock when
// the holder ends, however it ends, so a crashed program never blocks the
// next start; a lock file left behind is simply taken over. The holder
// removes the file as it goes. Two locks in one process exclude each other
// as two processes do.
//
// When another process holds the folder, the question whether to go on
// without the lock goes to the callback handed in: the program asks the user,
// tests answer from a script.
//
// No Qt. Threads: one object belongs to one thread.
class CFolderLock {
public:
    static constexpr const char* kFileName = ".Kelmarind.lock";

    enum class Result {
        Held,      // this object holds the folder now
        ReadOnly,  // another process holds it; the callback said go on without
        Refused,   // another process holds it; the callback said no
        Failed,    // no lock file could be made (a folder without write access)
    };
    // Given who holds the folder; true to go on without the lock.
    using goOnWithout = std::function<bool(const folderLockHolder&)>;

    CFolderLock() = default;
    ~CFolderLock();
    CFolderLock(const CFolderLock&) = delete;
    CFolderLock& operator=(const CFolderLock&) = delete;

    Result Acquire(const std::string& folder, const goOnWithout& ask);
    void Release();
    bool Held() const { return m_fd >= 0; }
    // The errno of the last Failed.
    int Error() const { return m_nError; }

private:
    int m_fd = -1;
    int m_nError = 0;
    std::string m_strPath;
};

// The holder as written in a lock file ("<pid> <host>\n"); nPid 0 when the
// text does not start with a process id.
folderLockHolder ParseFolderLockHolder(const std::string& text);
