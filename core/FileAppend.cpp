/*
 * Appends a block of bytes to a file, created if missing, and reports whether all of it went in.
 * The macros give both systems' calls one shape, so a single function body serves both. The size
 * is noted before writing, and a write that fails partway is undone by cutting the file back to
 * it.
 */
#include "FileAppend.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#define TV_OPEN(path) _open(path, _O_WRONLY | _O_CREAT | _O_APPEND | _O_BINARY, _S_IREAD | _S_IWRITE)
#define TV_WRITE _write
#define TV_CLOSE _close
#define TV_TRUNCATE(fd, size) _chsize_s(fd, size)
#define TV_SIZE(fd) _filelengthi64(fd)
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#define TV_OPEN(path) ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666)
#define TV_WRITE ::write
#define TV_CLOSE ::close
#define TV_TRUNCATE(fd, size) ::ftruncate(fd, size)
static long long FileSize(int fd)
{
    struct stat st{};
    return ::fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}
#define TV_SIZE(fd) FileSize(fd)
#endif

AppendResult AppendWhole(const char* path, std::string_view data)
{
    const int fd = TV_OPEN(path);
    if (fd < 0) return AppendResult::CannotOpen;

    const long long before = TV_SIZE(fd);
    size_t done = 0;
    bool ok = true;
    while (done < data.size()) {
        // A write may take fewer bytes than asked, so the next pass resumes at done.
        const auto n = TV_WRITE(fd, data.data() + done, static_cast<unsigned>(data.size() - done));
        if (n < 0) {
#ifndef _WIN32
            if (errno == EINTR) continue;
#endif
            ok = false;
            break;
        }
        if (n == 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // A size of -1 means it could not be read, leaving no length to cut back to.
    if (!ok && done > 0 && before >= 0) {
        // Never leave half a line behind: it would make the whole file read
        // as damaged later.
        (void)TV_TRUNCATE(fd, before);
    }
    TV_CLOSE(fd);
    return ok ? AppendResult::Written : AppendResult::NotWritten;
}
