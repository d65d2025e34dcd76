#pragma once
// The launcher the desktop menu (and, on Windows, the Start menu) starts:
// it makes the player's data folder, changes into it and starts the game
// there, since the game keeps its recording and records in the folder it
// is started from. When it cannot, the player is told why in a message
// box and the launcher ends.
#include <QString>

#include <optional>

namespace launcher {

// Why an operating-system step failed, in words a player can act on.
enum class Reason {
    NotAFolder,    // a file stands where a folder belongs
    NoPermission,  // the player may not write or enter there
    ReadOnly,      // the file system cannot be written
    NoSpace,       // the disk (or the player's quota) is full
    NotFound,      // something on the way does not exist
    NameTooLong,
    Other,
};

struct Problem {
    enum class Step {
        FindHome,      // no data home is known: `what` names the variables
        RelativeHome,  // $HOME is not an absolute path: `what` is its value
        MakeFolder,    // `what` is the path that could not be made
        EnterFolder,   // `what` is the folder that could not be entered
        StartGame,     // `what` is the game that could not be started
    };
    Step step = Step::FindHome;
    QString folder;  // the data folder, when known
    QString what;
    Reason reason = Reason::Other;
    QString systemText;  // the operating system's own words, if any
};

// Makes the data folder when it is missing (every new part of it the
// player's own) and makes it the current folder; its path, or the problem.
struct Entered {
    QString folder;
    std::optional<Problem> problem;
};
Entered EnterDataFolder();

// What the message box says about `problem`, in Korean.
QString ProblemText(const Problem& problem);

// Shows `problem` in a message box and waits until the player closes it.
// Makes the Qt application when there is none yet.
void ShowProblem(const Problem& problem, int argc, char** argv);

// The whole launcher: enters the data folder and starts the game, which
// takes the launcher's place; returns the exit code when it could not.
int Main(int argc, char** argv);

}  // namespace launcher
