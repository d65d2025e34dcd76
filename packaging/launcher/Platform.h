#pragma once
// The launcher's few operating-system calls, one file for each system:
// PlatformPosix.cpp and PlatformWindows.cpp. Paths are given with '/'
// between their parts, as Qt writes them on every system.
#include "Launcher.h"

#include <QString>

#include <optional>

namespace launcher::os {

// The folder where programs keep the player's data ($XDG_DATA_HOME or
// ~/.local/share; %APPDATA% on Windows); empty with `problem` set when none
// can be told.
QString DataHome(Problem* problem);

enum class Made {
    Yes,            // made, or a folder already
    ParentMissing,  // a part before it is missing or not a folder
    No,             // `problem` says why
};
// Makes folder `path` for the player alone (on POSIX systems, mode 0700).
Made MakeFolder(const QString& path, Problem* problem);

bool Enter(const QString& folder, Problem* problem);

// Starts the game that lies beside the launcher with the launcher's
// arguments. Where the system can, the game takes the launcher's place and
// this returns only on failure; elsewhere it returns no problem once the
// game runs.
std::optional<Problem> StartGame(int argc, char** argv);

}  // namespace launcher::os
