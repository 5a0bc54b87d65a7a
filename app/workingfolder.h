#pragma once

#include <string>
#include <vector>

class CFolderLock;

// Where the program works: it reads and writes "Kelmarind.ini",
// "recordfile.txt" and the folder "Geometrie" in its working directory.
//
//   kelmarind            the directory it was started in (a terminal's)
//   kelmarind FOLDER     that folder, which must exist
//   kelmarind --desktop  the user's own folder $XDG_DATA_HOME/kelmarind
//                        (~/.local/share/kelmarind), made on first start with
//                        the demo hexapod copied in, so a new user sees a
//                        working scene; the desktop menu's entry starts the
//                        program this way
//
// The demo is looked for beside the program, in ../share/kelmarind/demo (an
// installed or unpacked program), then in the source tree it was built from.

struct workingFolderChoice {
    enum class Kind { Current, Folder, Desktop, Help, Version, Error };
    Kind kind = Kind::Current;
    std::string folder;  // Folder: as given
    std::string error;   // Error: what was wrong with the arguments
};

// Reads the arguments left over after the toolkit took its own.
workingFolderChoice ChooseWorkingFolder(const std::vector<std::string>& arguments);

// The user's folder for a start from the desktop menu.
std::string DesktopWorkingFolder();

// The demo's configuration and geometry; empty when none is found.
// programDir is the folder that holds the running program.
std::string FindDemoFolder(const std::string& programDir);

// Makes the user's folder, copies what is missing of the demo into it (an
// existing "Kelmarind.ini" or STL file is never replaced) and changes into
// it. False after a message to the user.
bool EnterDesktopFolder(const std::string& folder, const std::string& demoFolder);

// Changes into folder. False after a message to the user.
bool EnterFolder(const std::string& folder);

// Takes the current folder for this process (lock is held until the program
// ends). When another instance holds it, the user is told which process and
// asked whether to start read-only: No ends the program (false); Yes goes on
// with nothing of the folder written at exit or before (neither
// "Kelmarind.ini" nor "recordfile.txt"). A folder that cannot hold a lock
// file is used as it is: its files cannot be written either.
bool LockWorkingFolder(CFolderLock& lock);

extern const char* const kWorkingFolderUsage;
