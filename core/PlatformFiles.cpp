#include "PlatformFiles.h"

#include "PlatformFilesOs.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

// The system's calls, one small function each.
using namespace files::os;

namespace {

// How long a copy waits for another copy's append to finish before giving up
// on its own line. An append takes a few microseconds; only a stuck holder
// makes this run out.
constexpr auto LockPatience = std::chrono::seconds(2);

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

long long TReadFile::Size() const
{
    return fd_ >= 0 ? SizeOf(fd_) : -1;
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
