#pragma once
// The program's files as the operating system sees them: appending a line
// all at once, reading without waiting, and replacing a file whole. Kept
// apart: it is the one place that talks to the operating system's file calls
// directly (non-blocking opens, file locks, renames).
#include <cstddef>
#include <cstdint>
#include <string_view>

// Which file a name leads to: the same file has the same identity under any
// of its names (device and inode; on Windows, volume and file index).
struct TFileId {
    bool known = false;
    uint64_t device = 0;
    uint64_t index = 0;
    friend bool operator==(const TFileId&, const TFileId&) = default;
};

// The file `path` names now, a link followed; not known when there is none.
TFileId FileIdOf(const char* path);

enum class AppendResult {
    Written,     // every byte is in the file
    CannotOpen,  // the file could not be opened (or created) for appending,
                 // or what is there is not a regular file (a pipe, a device)
    NotWritten,  // opened, but the data could not be written whole; the file
                 // was put back to its size before the call
};

// Appends `data` to `path` in one write; a missing file is made. The line
// goes to the file the name leads to once the lock is held: a file that was
// given another name meanwhile (a damaged history moved aside) is let go and
// the name opened again. When the file's last byte ends no
// line, `lineEnd` is written first, in the same write. Copies of the program
// appending to the same file take turns (an advisory lock is held across
// the write and any repair of a short write), so a repair never cuts a line
// that another copy wrote. Never waits for a pipe; follows a link to an
// existing regular file, but makes nothing at the end of a link to nothing
// (CannotOpen): a file is only ever made under the name itself.
AppendResult AppendWhole(const char* path, std::string_view data, std::string_view lineEnd = {});

// A file opened for reading, only when it is a regular file (a link to one
// is followed); opening never waits, not even for a pipe without a writer.
class TReadFile {
public:
    enum class State {
        Open,
        Missing,
        Refused
    };

    explicit TReadFile(const char* path);
    ~TReadFile();
    TReadFile(const TReadFile&) = delete;
    TReadFile& operator=(const TReadFile&) = delete;

    // Missing: nothing of that name; Refused: there, but not a regular file
    // or not readable.
    State state() const { return state_; }
    // Up to `size` bytes; 0 at the end of the file, -1 on an error.
    long long Read(char* buffer, size_t size);
    // The file's size when opened, or -1 when it is not known.
    long long Size() const;
    // Which file is open.
    TFileId Id() const;
    // Takes the lock the writers of this file take around each append,
    // waiting as they do (2 s at most); false when another holds it longer.
    // Held only for a moment: writers give up after that long too.
    bool LockWriters();
    void UnlockWriters();

private:
    int fd_ = -1;
    State state_ = State::Refused;
};

enum class ReplaceResult {
    Written,   // the file now holds the data
    ReadOnly,  // a regular file of that name is there and may not be written
    Failed,    // no file could be written; nothing was left behind
};

// Writes `data` to a new file in the same directory and renames it over
// `path`, so whoever has the old file open keeps reading it, and a pipe or a
// link of that name is replaced, never followed. Where no new file may be
// made (a read-only directory), an existing regular file of the player's own
// with no other name (hard link) is written in place instead, and only when
// its bytes differ; any other file there is used only when it holds the data
// already. The new file's name is `<path>.new-<process id>-<n>`; such files
// that earlier writers left behind (ended before the rename) are removed
// first, once their process is gone.
ReplaceResult ReplaceWhole(const char* path, std::string_view data);

enum class MoveResult {
    Moved,   // `to` names what `from` named; `from` is gone
    Taken,   // something is there under `to` already (a link to nothing too)
    Failed,  // nothing was moved
};

// Gives the file `from` the new name `to` in the same directory, never
// replacing anything under `to` and never following a link: a link is
// moved as the link.
MoveResult MoveNoReplace(const char* from, const char* to);
