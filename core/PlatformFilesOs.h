#pragma once
// The operating system's file calls PlatformFiles.cpp is built on, one small
// function each, in one file for each system: PlatformFilesPosix.cpp and
// PlatformFilesWindows.cpp. Descriptors are the C runtime's (on Windows,
// those of _open); a call that fails leaves errno set where the system
// sets it.
#include "PlatformFiles.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace files::os {

// Opens `path` for appending, read and write where reading is allowed; a
// missing file is made, under the name itself only.
int OpenAppend(const char* path);
// Opens `path` for reading; never waits.
int OpenRead(const char* path);
// Which file is open as `fd`; which file `path` names now.
TFileId IdOf(int fd);
TFileId IdOfPath(const char* path);
// Makes the new file `path` for writing; never over anything there, a link
// included.
int CreateNew(const char* path);
// Opens the existing file `path` itself (never through a link) for reading
// and writing.
int OpenInPlace(const char* path);
void Close(int fd);
bool IsRegular(int fd);
void MakeBlocking(int fd);
// The size of the open file, or -1.
long long SizeOf(int fd);
// One write or read: the bytes done, 0 at the end of the file, -1 on an error.
long long WriteSome(int fd, const char* data, size_t size);
long long ReadSome(int fd, char* buffer, size_t size);
// Exactly `size` bytes from `offset`.
bool ReadAt(int fd, long long offset, char* buffer, size_t size);
bool Truncate(int fd, long long size);
// Whether the call that just failed was only interrupted (a signal).
bool Interrupted();
// The lock that copies of the program take around each change of a file;
// TryLock never waits.
bool TryLock(int fd);
void Unlock(int fd);
// A regular file there that may not be written.
bool MayNotWrite(const char* path);
// A regular file under that very name (a link is not one).
bool IsRegularName(const char* path);
// A regular file, the player's own, with no other name anywhere.
bool IsSoleFileOfOwn(int fd);
// Gives `from` the name `to`, replacing what is there.
bool RenameOver(const char* from, const char* to);
MoveResult RenameNoReplace(const char* from, const char* to);
void Remove(const char* path);
long ProcessId();
bool ProcessMayRun(long pid);
// Holds the new file `fd` while it is written, so no other copy removes it.
bool HoldNew(int fd);
void RemoveUnheld(const char* path);
// The characters that end a folder's part of a path.
extern const char* const Separators;
void ForEachName(const std::string& folder, const std::string& prefix,
                 const std::function<void(std::string_view)>& take);

}  // namespace files::os
