// The launcher's operating-system calls on Linux and other POSIX systems.
#include "Platform.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace launcher::os {

namespace {

void Fail(Problem* problem, const QString& what, int error)
{
    problem->what = what;
    problem->systemText = QString::fromLocal8Bit(std::strerror(error));
    switch (error) {
    case ENOTDIR:
    case EEXIST:
        problem->reason = Reason::NotAFolder;
        break;
    case EACCES:
    case EPERM:
        problem->reason = Reason::NoPermission;
        break;
    case EROFS:
        problem->reason = Reason::ReadOnly;
        break;
    case ENOSPC:
    case EDQUOT:
        problem->reason = Reason::NoSpace;
        break;
    case ENOENT:
        problem->reason = Reason::NotFound;
        break;
    case ENAMETOOLONG:
        problem->reason = Reason::NameTooLong;
        break;
    default:
        problem->reason = Reason::Other;
        break;
    }
}

// A path without the '/'s at its end (the root stays "/").
QByteArray Trimmed(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/')) path.chop(1);
    return path;
}

}  // namespace

QString Shown(const Path& path)
{
    return QFile::decodeName(path);
}

Path DataHome(Problem* problem)
{
    // An unset, empty or relative XDG_DATA_HOME is ignored, as the base
    // directory rules say.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return Trimmed(QByteArray(xdg));
    const char* user = std::getenv("HOME");
    if (!user || !*user) {
        problem->step = Problem::Step::FindHome;
        problem->what = QStringLiteral("HOME, XDG_DATA_HOME");
        return {};
    }
    if (user[0] != '/') {
        // Relative to whatever folder the launcher happens to start in:
        // no place for a history.
        problem->step = Problem::Step::RelativeHome;
        problem->what = QFile::decodeName(user);
        return {};
    }
    const QByteArray home = Trimmed(QByteArray(user));
    return home == "/" ? QByteArray("/.local/share") : home + "/.local/share";
}

Made MakeFolder(const Path& path, Problem* problem)
{
    if (mkdir(path.constData(), 0700) == 0) return Made::Yes;
    const int error = errno;
    struct stat st {};
    if (error == EEXIST && stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return Made::Yes;
    // Something other than a folder stands there.
    Fail(problem, Shown(path), error == EEXIST ? ENOTDIR : error);
    return error == ENOENT || error == ENOTDIR ? Made::ParentMissing : Made::No;
}

bool Enter(const Path& folder, Problem* problem)
{
    if (chdir(folder.constData()) == 0) return true;
    Fail(problem, Shown(folder), errno);
    return false;
}

std::optional<Problem> StartGame(int argc, char** argv)
{
    // The game lies beside the launcher: in the folder of the file that runs,
    // links followed.
    QByteArray game;
    char self[PATH_MAX];
    if (realpath("/proc/self/exe", self))
        game = self;
    else if (argc > 0)
        game = argv[0];
    game = game.left(game.lastIndexOf('/') + 1) + "Tonvell";

    std::vector<char*> arguments;
    arguments.push_back(game.data());
    for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    execv(game.constData(), arguments.data());

    Problem problem;
    problem.step = Problem::Step::StartGame;
    Fail(&problem, QFile::decodeName(game), errno);
    return problem;
}

}  // namespace launcher::os
