// The file calls of PlatformFiles.cpp on Windows.
#include "PlatformFilesOs.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>

namespace {

// A descriptor for a handle of CreateFileA, or -1 with errno set.
int DescriptorOf(HANDLE h, int flags)
{
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        errno = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS      ? EEXIST
                : error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT
                                                                                 : EACCES;
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags);
    if (fd < 0) CloseHandle(h);
    return fd;
}
// A new file of exactly that name: a link (a reparse point) there is neither
// followed nor replaced, and the name counts as taken. Shared as _open
// shares (never for deleting, so a file being written is never removed).
int CreateNewNoFollow(const char* path, DWORD access, int flags)
{
    const HANDLE h =
        CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    return DescriptorOf(h, flags);
}
TFileId IdOfHandle(HANDLE h)
{
    BY_HANDLE_FILE_INFORMATION info{};
    TFileId id;
    if (h == INVALID_HANDLE_VALUE || GetFileInformationByHandle(h, &info) == 0) return id;
    id.known = true;
    id.device = info.dwVolumeSerialNumber;
    id.index = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return id;
}
// The lock covers one byte far beyond any records file, so it keeps other
// copies waiting without standing in the way of anyone's reads or writes.
OVERLAPPED LockPlace()
{
    OVERLAPPED place{};
    place.Offset = 0xFFFFFFFEu;
    place.OffsetHigh = 0x7FFFFFFFu;
    return place;
}

}  // namespace

namespace files::os {

// Read too, to see how the file ends; write only when reading is refused.
// An existing file is opened through a link; a missing one is made only
// under the name itself, never at the end of a link to nothing. A file with
// the read-only attribute is not written, even by a user whose rights would
// let the open pass (an administrator's, or Wine's as root).
int OpenAppend(const char* path)
{
    const int flags = _O_APPEND | _O_BINARY | _O_NOINHERIT;
    if (MayNotWrite(path)) {
        errno = EACCES;
        return -1;
    }
    for (int tries = 0; tries < 3; ++tries) {
        int fd = _open(path, _O_RDWR | flags);
        if (fd < 0 && errno == EACCES) fd = _open(path, _O_WRONLY | flags);
        if (fd >= 0 || errno != ENOENT) return fd;
        fd = CreateNewNoFollow(path, GENERIC_READ | GENERIC_WRITE, _O_APPEND);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = ENOENT;
    return -1;
}
// Shared for deleting too, so that a damaged history can be given another
// name while it is open (and locked) here.
int OpenRead(const char* path)
{
    const HANDLE h =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return DescriptorOf(h, _O_RDONLY | _O_BINARY);
}
TFileId IdOf(int fd)
{
    return IdOfHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
}
TFileId IdOfPath(const char* path)
{
    // Asking for no access at all stands in nobody's way.
    const HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    const TFileId id = IdOfHandle(h);
    CloseHandle(h);
    return id;
}
int CreateNew(const char* path)
{
    return CreateNewNoFollow(path, GENERIC_WRITE, 0);
}
// The file itself, never what a link of that name leads to.
int OpenInPlace(const char* path)
{
    const HANDLE h =
        CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    return DescriptorOf(h, 0);
}
void Close(int fd)
{
    _close(fd);
}
bool IsRegular(int fd)
{
    struct _stat64 st {};
    return _fstat64(fd, &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG;
}
void MakeBlocking(int) {}
long long SizeOf(int fd)
{
    return _filelengthi64(fd);
}
long long WriteSome(int fd, const char* data, size_t size)
{
    const unsigned n = size > 0x40000000u ? 0x40000000u : static_cast<unsigned>(size);
    return _write(fd, data, n);
}
long long ReadSome(int fd, char* buffer, size_t size)
{
    const unsigned n = size > 0x40000000u ? 0x40000000u : static_cast<unsigned>(size);
    return _read(fd, buffer, n);
}
bool ReadAt(int fd, long long offset, char* buffer, size_t size)
{
    return _lseeki64(fd, offset, SEEK_SET) == offset &&
           ReadSome(fd, buffer, size) == static_cast<long long>(size);
}
bool Truncate(int fd, long long size)
{
    return _chsize_s(fd, size) == 0;
}
bool Interrupted()
{
    return false;
}
bool TryLock(int fd)
{
    OVERLAPPED place = LockPlace();
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    return h != INVALID_HANDLE_VALUE &&
           LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place) != 0;
}
void Unlock(int fd)
{
    OVERLAPPED place = LockPlace();
    UnlockFileEx(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), 0, 1, 0, &place);
}
bool MayNotWrite(const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           (attributes & FILE_ATTRIBUTE_READONLY);
}
bool IsRegularName(const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes &
             (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE));
}
// A regular file with no other name (hard link) anywhere and no reparse
// point: writing it changes nothing but this one file. (Whether another
// user's file may be written at all is for its access list to say.)
bool IsSoleFileOfOwn(int fd)
{
    BY_HANDLE_FILE_INFORMATION info{};
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    return h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info) != 0 &&
           info.nNumberOfLinks == 1 &&
           !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}
bool RenameOver(const char* from, const char* to)
{
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}
// The name itself moves (a link as a link); an existing `to` is never replaced.
MoveResult RenameNoReplace(const char* from, const char* to)
{
    if (MoveFileExA(from, to, 0) != 0) return MoveResult::Moved;
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? MoveResult::Taken
                                                                       : MoveResult::Failed;
}
void Remove(const char* path)
{
    _unlink(path);
}
long ProcessId()
{
    return static_cast<long>(_getpid());
}
// Whether process `pid` may still be running; a process of another user
// that cannot be asked counts as running.
bool ProcessMayRun(long pid)
{
    const HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (h == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(h, &code) == 0 || code == STILL_ACTIVE;
    CloseHandle(h);
    return running;
}
// A new file is held without sharing deletion while it is written, so
// deleting one that is still being written fails by itself.
bool HoldNew(int)
{
    return true;
}
void RemoveUnheld(const char* path)
{
    if (IsRegularName(path)) DeleteFileA(path);
}
const char* const Separators = "\\/:";
// Calls `take` with the name of every entry of `folder` that begins with
// `prefix`.
void ForEachName(const std::string& folder, const std::string& prefix,
                 const std::function<void(std::string_view)>& take)
{
    WIN32_FIND_DATAA found{};
    const std::string pattern = (folder == "." ? std::string() : folder) + prefix + "*";
    const HANDLE h = FindFirstFileA(pattern.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        if (std::string_view(found.cFileName).substr(0, prefix.size()) == prefix)
            take(std::string_view(found.cFileName));
    } while (FindNextFileA(h, &found) != 0);
    FindClose(h);
}

}  // namespace files::os
