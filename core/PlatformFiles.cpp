#include "PlatformFiles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// How long a copy waits for another copy's append to finish before giving up
// on its own line. An append takes a few microseconds; only a stuck holder
// makes this run out.
constexpr auto LockPatience = std::chrono::seconds(2);

// ---- the operating system's calls, one small function each ----------------

#ifdef _WIN32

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
bool MayNotWrite(const char* path);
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
// The lock covers one byte far beyond any records file, so it keeps other
// copies waiting without standing in the way of anyone's reads or writes.
OVERLAPPED LockPlace()
{
    OVERLAPPED place{};
    place.Offset = 0xFFFFFFFEu;
    place.OffsetHigh = 0x7FFFFFFFu;
    return place;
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
constexpr const char* Separators = "\\/:";
// Calls `take` with the name of every entry of `folder` that begins with
// `prefix`.
template <class Take>
void ForEachName(const std::string& folder, const std::string& prefix, Take take)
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

#else

// Read too, to see how the file ends; write only when reading is refused.
int OpenReadWrite(const char* path, int flags)
{
    const int fd = ::open(path, O_RDWR | flags, 0666);
    return fd >= 0 || errno != EACCES ? fd : ::open(path, O_WRONLY | flags, 0666);
}
// An existing file is opened through a link; a missing one is made only
// under the name itself (O_EXCL never follows a link), never at the end of
// a link to nothing. Tried again when the name appears meanwhile (another
// copy's new file); a link to nothing stays "missing".
int OpenAppend(const char* path)
{
    const int flags = O_APPEND | O_NONBLOCK | O_CLOEXEC;
    for (int tries = 0; tries < 3; ++tries) {
        int fd = OpenReadWrite(path, flags);
        if (fd >= 0 || errno != ENOENT) return fd;
        fd = OpenReadWrite(path, flags | O_CREAT | O_EXCL);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = ENOENT;
    return -1;
}
int OpenRead(const char* path)
{
    return ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}
TFileId IdOfStat(const struct stat& st)
{
    TFileId id;
    id.known = true;
    id.device = static_cast<uint64_t>(st.st_dev);
    id.index = static_cast<uint64_t>(st.st_ino);
    return id;
}
TFileId IdOf(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? IdOfStat(st) : TFileId{};
}
TFileId IdOfPath(const char* path)
{
    struct stat st {};
    return ::stat(path, &st) == 0 ? IdOfStat(st) : TFileId{};
}
int CreateNew(const char* path)
{
    return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}
int OpenInPlace(const char* path)
{
    return ::open(path, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}
void Close(int fd)
{
    ::close(fd);
}
bool IsRegular(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}
void MakeBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}
long long SizeOf(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}
long long WriteSome(int fd, const char* data, size_t size)
{
    return ::write(fd, data, size);
}
long long ReadSome(int fd, char* buffer, size_t size)
{
    return ::read(fd, buffer, size);
}
bool ReadAt(int fd, long long offset, char* buffer, size_t size)
{
    return ::pread(fd, buffer, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}
bool Truncate(int fd, long long size)
{
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}
bool Interrupted()
{
    return errno == EINTR;
}
bool TryLock(int fd)
{
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}
void Unlock(int fd)
{
    (void)::flock(fd, LOCK_UN);
}
// A regular file there that this user may not write (as a file made
// read-only on purpose). Root may write anything, so root never sees one.
bool MayNotWrite(const char* path)
{
    struct stat st {};
    return ::lstat(path, &st) == 0 && S_ISREG(st.st_mode) &&
           ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0 && errno == EACCES;
}
bool IsRegularName(const char* path)
{
    struct stat st {};
    return ::lstat(path, &st) == 0 && S_ISREG(st.st_mode);
}
// A regular file of this user's with no other name (hard link) anywhere:
// writing it changes nothing but this one file.
bool IsSoleFileOfOwn(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
           st.st_uid == ::geteuid();
}
bool RenameOver(const char* from, const char* to)
{
    return ::rename(from, to) == 0;
}
// The name itself moves (a link as a link); an existing `to`, a link to
// nothing included, is never replaced. Where the file system cannot rename
// that way, a second name is made (never over an existing one) and the
// first removed.
MoveResult RenameNoReplace(const char* from, const char* to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return MoveResult::Moved;
    if (errno == EEXIST) return MoveResult::Taken;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return MoveResult::Failed;
#endif
    if (::linkat(AT_FDCWD, from, AT_FDCWD, to, 0) != 0)
        return errno == EEXIST ? MoveResult::Taken : MoveResult::Failed;
    if (::unlink(from) == 0) return MoveResult::Moved;
    ::unlink(to);
    return MoveResult::Failed;
}
void Remove(const char* path)
{
    ::unlink(path);
}
long ProcessId()
{
    return static_cast<long>(::getpid());
}
// Whether process `pid` may still be running; another user's counts too.
bool ProcessMayRun(long pid)
{
    return pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}
// A new file is locked while it is written, so that it is never taken for
// a leftover, not even by a copy that cannot see this process (another
// process namespace sharing the folder).
bool HoldNew(int fd)
{
    return TryLock(fd);
}
// Removes `path` when it is a regular file nobody holds.
void RemoveUnheld(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    if (IsRegular(fd) && TryLock(fd)) ::unlink(path);
    ::close(fd);
}
constexpr const char* Separators = "/";
// Calls `take` with the name of every entry of `folder` that begins with
// `prefix`.
template <class Take>
void ForEachName(const std::string& folder, const std::string& prefix, Take take)
{
    DIR* const dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
            take(std::string_view(entry->d_name));
    }
    ::closedir(dir);
}

#endif

// Waits, within reason, for the other copies' appends to finish.
bool Lock(int fd)
{
    const auto giveUp = std::chrono::steady_clock::now() + LockPatience;
    while (!TryLock(fd)) {
        if (std::chrono::steady_clock::now() >= giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Writes all of `data` from the current place; false when it fell short.
bool WriteAll(int fd, std::string_view data, size_t& done)
{
    done = 0;
    while (done < data.size()) {
        const long long n = WriteSome(fd, data.data() + done, data.size() - done);
        if (n < 0 && Interrupted()) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool SameBytes(int fd, std::string_view data)
{
    if (SizeOf(fd) != static_cast<long long>(data.size())) return false;
    std::string buffer(1 << 16, '\0');
    size_t at = 0;
    while (at < data.size()) {
        const size_t n = std::min(buffer.size(), data.size() - at);
        if (!ReadAt(fd, static_cast<long long>(at), buffer.data(), n)) return false;
        if (data.compare(at, n, std::string_view(buffer.data(), n)) != 0) return false;
        at += n;
    }
    return true;
}

// The existing regular file `path` made to hold `data`, where no new file
// can be put beside it.
bool WriteInPlace(const char* path, std::string_view data)
{
    if (!IsRegularName(path)) return false;
    const int fd = OpenInPlace(path);
    if (fd < 0) return false;
    bool ok = IsRegular(fd);
    // Only a file that is the player's own and has no other name is ever
    // rewritten here: through a hard link the bytes would change in a file
    // elsewhere too. One already holding the recording is used as it is.
    if (ok && !SameBytes(fd, data)) {
        MakeBlocking(fd);
        size_t done = 0;
        ok = IsSoleFileOfOwn(fd) && Truncate(fd, 0) && WriteAll(fd, data, done);
    }
    Close(fd);
    return ok;
}

// The process id of a leftover name `<name>.new-<pid>-<n>`, or 0 when
// `entry` is no such name.
long LeftoverWriter(std::string_view entry, std::string_view name)
{
    const std::string_view prefix = ".new-";
    if (entry.size() <= name.size() + prefix.size() || entry.substr(0, name.size()) != name ||
        entry.substr(name.size(), prefix.size()) != prefix)
        return 0;
    entry.remove_prefix(name.size() + prefix.size());
    const size_t dash = entry.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 10 || dash + 1 == entry.size())
        return 0;
    const auto digits = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(entry.substr(0, dash)) || !digits(entry.substr(dash + 1))) return 0;
    const long long pid = std::stoll(std::string(entry.substr(0, dash)));
    return pid > 0 && pid <= 0x7FFFFFFF ? static_cast<long>(pid) : 0;
}

// Removes the new files that earlier writers of `path` left behind when
// they ended before renaming them (killed, or the machine stopped): those
// whose process is gone and that nobody holds.
void RemoveLeftovers(const char* path)
{
    const std::string_view whole(path);
    const size_t slash = whole.find_last_of(Separators);
    const std::string folder(slash == std::string_view::npos ? "." : whole.substr(0, slash + 1));
    const std::string_view name = slash == std::string_view::npos ? whole : whole.substr(slash + 1);
    const long self = ProcessId();
    std::vector<std::string> gone;
    ForEachName(folder, std::string(name) + ".new-", [&](std::string_view entry) {
        const long writer = LeftoverWriter(entry, name);
        if (writer != 0 && writer != self && !ProcessMayRun(writer))
            gone.push_back(std::string(whole.substr(0, slash + 1)) + std::string(entry));
    });
    for (const std::string& leftover : gone) RemoveUnheld(leftover.c_str());
}

}  // namespace

TFileId FileIdOf(const char* path)
{
    return IdOfPath(path);
}

AppendResult AppendWhole(const char* path, std::string_view data, std::string_view lineEnd)
{
    int fd = -1;
    for (int tries = 0;; ++tries) {
        fd = OpenAppend(path);
        if (fd < 0) return AppendResult::CannotOpen;
        if (!IsRegular(fd)) {
            Close(fd);
            return AppendResult::CannotOpen;
        }
        MakeBlocking(fd);
        if (!Lock(fd)) {
            Close(fd);
            return AppendResult::NotWritten;
        }
        // Another copy may have moved the file aside (a damaged history)
        // while this one waited: the line belongs to what the name names now.
        const TFileId id = IdOf(fd);
        if (tries >= 10 || !id.known || IdOfPath(path) == id) break;
        Unlock(fd);
        Close(fd);
    }

    // Everything from here on sees the file as the other copies left it.
    const long long before = SizeOf(fd);
    std::string joined;
    std::string_view line = data;
    char last = '\n';
    if (!lineEnd.empty() && before > 0 && ReadAt(fd, before - 1, &last, 1) && last != '\r' &&
        last != '\n') {
        joined.reserve(lineEnd.size() + data.size());
        joined.append(lineEnd).append(data);
        line = joined;
    }
    size_t done = 0;
    const bool ok = WriteAll(fd, line, done);
    if (!ok && done > 0 && before >= 0) {
        // Never leave part of a line behind: it would make the whole file
        // read as damaged later. Under the lock the end is still our own.
        (void)Truncate(fd, before);
    }
    Unlock(fd);
    Close(fd);
    return ok ? AppendResult::Written : AppendResult::NotWritten;
}

TReadFile::TReadFile(const char* path)
{
    fd_ = OpenRead(path);
    if (fd_ < 0) {
        state_ = errno == ENOENT ? State::Missing : State::Refused;
        return;
    }
    if (!IsRegular(fd_)) {
        Close(fd_);
        fd_ = -1;
        return;
    }
    MakeBlocking(fd_);
    state_ = State::Open;
}

TReadFile::~TReadFile()
{
    if (fd_ >= 0) Close(fd_);
}

TFileId TReadFile::Id() const
{
    return fd_ >= 0 ? IdOf(fd_) : TFileId{};
}

bool TReadFile::LockWriters()
{
    return fd_ >= 0 && Lock(fd_);
}

void TReadFile::UnlockWriters()
{
    if (fd_ >= 0) Unlock(fd_);
}

long long TReadFile::Read(char* buffer, size_t size)
{
    if (fd_ < 0) return -1;
    for (;;) {
        const long long n = ReadSome(fd_, buffer, size);
        if (n < 0 && Interrupted()) continue;
        return n;
    }
}

ReplaceResult ReplaceWhole(const char* path, std::string_view data)
{
    RemoveLeftovers(path);
    if (MayNotWrite(path)) return ReplaceResult::ReadOnly;

    // A name of our own beside the file, so copies started together never
    // write into each other's new file.
    static unsigned counter = 0;
    std::string fresh;
    int fd = -1;
    for (int tries = 0; tries < 100 && fd < 0; ++tries) {
        fresh = std::string(path) + ".new-" + std::to_string(ProcessId()) + '-' +
                std::to_string(counter++);
        fd = CreateNew(fresh.c_str());
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd >= 0) {
        (void)HoldNew(fd);
        size_t done = 0;
        const bool written = WriteAll(fd, data, done);
        Close(fd);
        if (written && RenameOver(fresh.c_str(), path)) return ReplaceResult::Written;
        Remove(fresh.c_str());
    }
    return WriteInPlace(path, data) ? ReplaceResult::Written : ReplaceResult::Failed;
}

MoveResult MoveNoReplace(const char* from, const char* to)
{
    return RenameNoReplace(from, to);
}
