// The file calls of PlatformFiles.cpp on POSIX systems.
#include "PlatformFilesOs.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Read too, to see how the file ends; write only when reading is refused.
int OpenReadWrite(const char* path, int flags)
{
    const int fd = ::open(path, O_RDWR | flags, 0666);
    return fd >= 0 || errno != EACCES ? fd : ::open(path, O_WRONLY | flags, 0666);
}
TFileId IdOfStat(const struct stat& st)
{
    TFileId id;
    id.known = true;
    id.device = static_cast<uint64_t>(st.st_dev);
    id.index = static_cast<uint64_t>(st.st_ino);
    return id;
}

}  // namespace

namespace files::os {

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
const char* const Separators = "/";
// Calls `take` with the name of every entry of `folder` that begins with
// `prefix`.
void ForEachName(const std::string& folder, const std::string& prefix,
                 const std::function<void(std::string_view)>& take)
{
    DIR* const dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
            take(std::string_view(entry->d_name));
    }
    ::closedir(dir);
}

}  // namespace files::os
