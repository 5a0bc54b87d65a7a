#pragma once

#include <string>

// Replaces the file target with text, whole or not at all: the new contents
// go to a temporary file beside the target, are synced, and the temporary
// file is renamed over the target. A crash, a kill or a full disk leaves the
// old file whole. The file keeps its mode; a new one gets 0666 less the
// umask.
//
// The temporary file has no name while it is written (O_TMPFILE); it is
// named "<target>.<pid>-<n>.tmp" only for the moment between being whole and
// the rename. One left by a process killed in that moment is removed by the
// next write or read of the same target (RemoveStaleTemporaryFiles). On file
// systems without unnamed files a named one ("<target>.XXXXXX") is written
// instead.
//
// A target the user may not write to (access W_OK) is left alone: EACCES.
//
// Returns 0, or the errno of what failed.
//
// Threads: any; the short naming step is serialised within the process.
int ReplaceFileContents(const std::string& target, const std::string& text);

// Removes "<target>.<pid>-<n>.tmp" files whose process is gone.
void RemoveStaleTemporaryFiles(const std::string& target);
