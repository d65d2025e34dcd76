// The launcher's operating-system calls on Windows: the data folder is
// %APPDATA%\Tonvell, and the game runs as a process of its own (Windows has
// no exec); the launcher ends once it has started.
#include "Platform.h"

#include <QDir>

#include <cstdlib>
#include <string>

#include <windows.h>
// CommandLineToArgvW
#include <shellapi.h>

namespace launcher::os {

namespace {

std::wstring Native(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// Fills in everything but `step`, which stays as the caller set it. The error code comes as a
// parameter because the calls in here may replace the thread's last error.
void Fail(Problem* problem, const QString& what, DWORD error)
{
    problem->what = what;
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in `text`, hence
    // the cast and the LocalFree. IGNORE_INSERTS leaves placeholders such as %1 alone, as no
    // values are passed for them.
    if (FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                           FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr)) {
        problem->systemText = QString::fromWCharArray(text).trimmed();
        LocalFree(text);
    }
    switch (error) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
    case ERROR_DIRECTORY:
        problem->reason = Reason::NotAFolder;
        break;
    case ERROR_ACCESS_DENIED:
        problem->reason = Reason::NoPermission;
        break;
    case ERROR_WRITE_PROTECT:
        problem->reason = Reason::ReadOnly;
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        problem->reason = Reason::NoSpace;
        break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        problem->reason = Reason::NotFound;
        break;
    case ERROR_FILENAME_EXCED_RANGE:
        problem->reason = Reason::NameTooLong;
        break;
    default:
        problem->reason = Reason::Other;
        break;
    }
}

// One argument as the C runtime reads it back from a command line.
void AppendQuoted(std::wstring& line, const std::wstring& argument)
{
    // Quoting even plain arguments keeps spaces and lets an empty argument survive as "".
    line += L'"';
    std::size_t slashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        // Backslashes are special only before a quote: one backslash and a quote become three
        // backslashes and a quote, while the one in a\b stays single.
        line.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
        slashes = 0;
        line += c;
    }
    line.append(2 * slashes, L'\\');
    line += L'"';
}

}  // namespace

QString Shown(const Path& path)
{
    return path;
}

Path DataHome(Problem* problem)
{
    const wchar_t* value = _wgetenv(L"APPDATA");
    if (!value || !*value) {
        problem->step = Problem::Step::FindHome;
        problem->what = QStringLiteral("APPDATA");
        return {};
    }
    QString home = QDir::fromNativeSeparators(QString::fromWCharArray(value));
    // "C:/" keeps its slash, because "C:" alone means the current folder of that drive.
    while (home.size() > 1 && home.endsWith(QLatin1Char('/')) &&
           !home.endsWith(QLatin1String(":/")))
        home.chop(1);
    return home;
}

Made MakeFolder(const Path& path, Problem* problem)
{
    const std::wstring name = Native(path);
    if (CreateDirectoryW(name.c_str(), nullptr)) return Made::Yes;
    // Read before GetFileAttributesW, which can overwrite it.
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(name.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so the folder bit alone would pass for a failed
    // query.
    if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Made::Yes;
    Fail(problem, path, error);
    return error == ERROR_PATH_NOT_FOUND ? Made::ParentMissing : Made::No;
}

bool Enter(const Path& folder, Problem* problem)
{
    if (SetCurrentDirectoryW(Native(folder).c_str())) return true;
    Fail(problem, folder, GetLastError());
    return false;
}

std::optional<Problem> StartGame(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    // The game lies beside the launcher. Its own arguments are those of the
    // launcher's command line after the launcher's name.
    std::wstring self(32768, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, leaving just the file
    // name.
    std::wstring game = self.substr(0, self.find_last_of(L"\\/") + 1) + L"Tonvell.exe";

    std::wstring line;
    AppendQuoted(line, game);
    int count = 0;
    // Split from the UTF-16 command line, since `argv` is in the ANSI code page and can lose
    // characters.
    if (wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i) {
            line += L' ';
            AppendQuoted(line, arguments[i]);
        }
        // The array and its strings are one block, freed together.
        LocalFree(arguments);
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer. The null
    // folder makes the game inherit the launcher's current one, so Enter has to come first.
    if (CreateProcessW(game.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process)) {
        // Closing the handles does not end the game.
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return std::nullopt;
    }
    Problem problem;
    problem.step = Problem::Step::StartGame;
    Fail(&problem, QString::fromStdWString(game), GetLastError());
    return problem;
}

}  // namespace launcher::os
