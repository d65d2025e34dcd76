#include "PlatformFiles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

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

// Read too, to see how the file ends; write only when reading is refused.
int OpenAppend(const char* path)
{
    const int flags = _O_CREAT | _O_APPEND | _O_BINARY | _O_NOINHERIT;
    const int fd = _open(path, _O_RDWR | flags, _S_IREAD | _S_IWRITE);
    return fd >= 0 || errno != EACCES ? fd : _open(path, _O_WRONLY | flags, _S_IREAD | _S_IWRITE);
}
int OpenRead(const char* path)
{
    return _open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}
int CreateNew(const char* path)
{
    return _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                 _S_IREAD | _S_IWRITE);
}
int OpenInPlace(const char* path)
{
    return _open(path, _O_RDWR | _O_BINARY | _O_NOINHERIT);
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
bool RenameOver(const char* from, const char* to)
{
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}
void Remove(const char* path)
{
    _unlink(path);
}
long ProcessId()
{
    return static_cast<long>(_getpid());
}

#else

// Read too, to see how the file ends; write only when reading is refused.
int OpenAppend(const char* path)
{
    const int flags = O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC;
    const int fd = ::open(path, O_RDWR | flags, 0666);
    return fd >= 0 || errno != EACCES ? fd : ::open(path, O_WRONLY | flags, 0666);
}
int OpenRead(const char* path)
{
    return ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
bool RenameOver(const char* from, const char* to)
{
    return ::rename(from, to) == 0;
}
void Remove(const char* path)
{
    ::unlink(path);
}
long ProcessId()
{
    return static_cast<long>(::getpid());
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
    if (ok && !SameBytes(fd, data)) {
        MakeBlocking(fd);
        size_t done = 0;
        ok = Truncate(fd, 0) && WriteAll(fd, data, done);
    }
    Close(fd);
    return ok;
}

}  // namespace

AppendResult AppendWhole(const char* path, std::string_view data, std::string_view lineEnd)
{
    const int fd = OpenAppend(path);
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
        size_t done = 0;
        const bool written = WriteAll(fd, data, done);
        Close(fd);
        if (written && RenameOver(fresh.c_str(), path)) return ReplaceResult::Written;
        Remove(fresh.c_str());
    }
    return WriteInPlace(path, data) ? ReplaceResult::Written : ReplaceResult::Failed;
}
