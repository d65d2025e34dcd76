// Starts Tonvell from the Start menu in a folder of its own.
//
// The game keeps its recording (scale.mp3) and the player's records
// (Database.txt) in the folder it is started from. Started from the Start
// menu that folder is %APPDATA%\Tonvell, made when it is missing; started by
// a double-click on Tonvell.exe, the game keeps using the folder it is
// started in. The program is looked for beside this launcher, and its exit
// code is passed on.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// (after windows.h)
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

namespace {

int Fail(const std::wstring& text)
{
    MessageBoxW(nullptr, text.c_str(), L"Tonvell", MB_OK | MB_ICONERROR);
    return 1;
}

std::wstring ProgramBeside()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L"\\/");
    return path.substr(0, slash == std::wstring::npos ? 0 : slash + 1) + L"Tonvell.exe";
}

std::wstring DataFolder()
{
    PWSTR roaming = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &roaming)))
        folder = std::wstring(roaming) + L"\\Tonvell";
    CoTaskMemFree(roaming);
    return folder;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show)
{
    const std::wstring folder = DataFolder();
    if (folder.empty() ||
        (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS))
        return Fail(L"Tonvell: cannot use the folder " + folder);
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Fail(L"Tonvell: cannot use the folder " + folder);

    const std::wstring program = ProgramBeside();
    std::wstring line = L"\"" + program + L"\"";
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESHOWWINDOW;
    start.wShowWindow = static_cast<WORD>(show);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &start, &process))
        return Fail(L"Tonvell: cannot start " + program);
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}
