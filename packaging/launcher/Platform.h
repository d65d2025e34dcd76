#pragma once
// The launcher's few operating-system calls, one file for each system:
// PlatformPosix.cpp and PlatformWindows.cpp. Paths are given with '/'
// between their parts, as Qt writes them on every system.
#include "Launcher.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace launcher::os {

// A path as the system takes it: on POSIX systems the bytes as they came
// from the environment, never decoded (a name need not be UTF-8), and on
// Windows UTF-16.
#ifdef _WIN32
using Path = QString;
#else
using Path = QByteArray;
#endif

// A path as the player reads it in a box.
QString Shown(const Path& path);

// The folder where programs keep the player's data ($XDG_DATA_HOME or
// ~/.local/share; %APPDATA% on Windows), without a '/' at its end; empty
// with `problem` set when none can be told. A relative $XDG_DATA_HOME is
// ignored, as the base directory rules say; a relative $HOME is refused.
// Parts such as ".." are left for the system to follow.
Path DataHome(Problem* problem);

enum class Made {
    Yes,            // made, or a folder already
    ParentMissing,  // a part before it is missing or not a folder
    No,             // `problem` says why
};
// Makes folder `path` for the player alone (on POSIX systems, mode 0700).
Made MakeFolder(const Path& path, Problem* problem);

bool Enter(const Path& folder, Problem* problem);

// Starts the game that lies beside the launcher with the launcher's
// arguments. Where the system can, the game takes the launcher's place and
// this returns only on failure; elsewhere it returns no problem once the
// game runs.
std::optional<Problem> StartGame(int argc, char** argv);

}  // namespace launcher::os
