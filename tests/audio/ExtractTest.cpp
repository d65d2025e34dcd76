// Writing the built-in recording out to "scale.mp3".
#include "AudioTestUtil.h"
#include "Errors.h"

#include <QFileInfo>

#include <filesystem>
#include <functional>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

QByteArray AssetBytes()
{
    return ReadFileBytes(QString::fromUtf8(TONVELL_SCALE_MP3));
}

TEST(ExtractScale, WritesTheRecordingByteForByte)
{
    const QByteArray asset = AssetBytes();
    ASSERT_FALSE(asset.isEmpty());
    EXPECT_EQ(ResourceBytes(), asset);

    TempDir cwd;
    ExtractScale();
    EXPECT_EQ(ReadFileBytes("scale.mp3"), asset);
}

TEST(ExtractScale, ReplacesAnExistingFile)
{
    const QByteArray asset = AssetBytes();
    struct Case {
        const char* what;
        QByteArray content;
    };
    const Case cases[] = {
        {"longer file", QByteArray(asset.size() + 5000, 'x')},
        {"empty file", QByteArray()},
    };
    for (const Case& c : cases) {
        TempDir cwd;
        QFile old("scale.mp3");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(c.content);
        old.close();
        ASSERT_NO_THROW(ExtractScale()) << c.what;
        EXPECT_EQ(ReadFileBytes("scale.mp3"), asset) << c.what;
        // Every start writes it again.
        ASSERT_NO_THROW(ExtractScale()) << c.what;
        EXPECT_EQ(ReadFileBytes("scale.mp3"), asset) << c.what;
        EXPECT_EQ(QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{"scale.mp3"})
            << c.what;
    }
}

void ExpectCannotCreate()
{
    try {
        ExtractScale();
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError& e) {
        EXPECT_STREQ(e.what(), "Cannot create file scale.mp3");
    }
}

#ifndef _WIN32
std::string Permissions(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? std::to_string(st.st_mode & 07777) : "gone";
}

// What is named scale.mp3 but is no file of the game's own: a pipe or a link
// is replaced by the recording, never followed, and whatever a link leads
// to stays as it was, its permissions too.
TEST(ExtractScale, PipesAndLinksAreReplacedNotFollowed)
{
    const QByteArray asset = AssetBytes();
    // A hang guard: opening a pipe to write waits forever for a reader.
    struct HangGuard {
        HangGuard() { alarm(120); }
        ~HangGuard() { alarm(0); }
    } guard;
    QTemporaryDir elsewhere;
    const std::string readOnly = (elsewhere.path() + "/read-only.mp3").toStdString();
    const std::string writable = (elsewhere.path() + "/writable.mp3").toStdString();
    const std::string missing = (elsewhere.path() + "/missing.mp3").toStdString();
    for (const std::string& f : {readOnly, writable}) {
        QFile out(QString::fromStdString(f));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("mine");
    }
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    struct Case {
        const char* what;
        std::string target;  // empty: a pipe
    };
    const Case cases[] = {
        {"a pipe", ""},
        {"a link to a read-only file elsewhere", readOnly},
        {"a link to a writable file elsewhere", writable},
        {"a link to nothing", missing},
    };
    for (const Case& c : cases) {
        TempDir cwd;
        if (c.target.empty())
            ASSERT_EQ(mkfifo("scale.mp3", 0644), 0) << c.what;
        else
            ASSERT_EQ(symlink(c.target.c_str(), "scale.mp3"), 0) << c.what;
        ASSERT_NO_THROW(ExtractScale()) << c.what;
        EXPECT_TRUE(QFileInfo("scale.mp3").isFile() && !QFileInfo("scale.mp3").isSymLink())
            << c.what;
        EXPECT_EQ(ReadFileBytes("scale.mp3"), asset) << c.what;
    }
    EXPECT_EQ(ReadFileBytes(QString::fromStdString(readOnly)), "mine");
    EXPECT_EQ(Permissions(readOnly), "292");  // 0444
    EXPECT_EQ(ReadFileBytes(QString::fromStdString(writable)), "mine");
    EXPECT_EQ(Permissions(missing), "gone");
}

// A scale.mp3 the player made read-only keeps its promise: the start fails,
// and the file, its permissions and the directory stay as they were.
TEST(ExtractScale, ReadOnlyFileOfThePlayer)
{
    TempDir cwd;
    const uid_t uid = geteuid();
    if (uid == 0) {
        // Root may write any file: the player is an ordinary user.
        ASSERT_EQ(chown(cwd.path().c_str(), 65534, 65534), 0);
        ASSERT_EQ(seteuid(65534), 0);
    }
    {
        QFile old("scale.mp3");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ASSERT_EQ(chmod("scale.mp3", 0444), 0);
    ExpectCannotCreate();
    EXPECT_EQ(ReadFileBytes("scale.mp3"), "old");
    EXPECT_EQ(Permissions("scale.mp3"), "292");
    EXPECT_EQ(QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"scale.mp3"});
    if (uid == 0) {
        ASSERT_EQ(seteuid(0), 0);
    }
}

// Runs `act` as the player: as itself, or, under root (who may write
// anything), as an ordinary user that owns `folder`.
uid_t PlayerUid()
{
    return geteuid() == 0 ? 65534 : geteuid();
}
void AsPlayer(const std::function<void()>& act)
{
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(seteuid(PlayerUid()), 0);
    }
    act();
    if (root) {
        ASSERT_EQ(seteuid(0), 0);
    }
}

// In a read-only folder scale.mp3 can only be written in place, and that
// only when it is the player's own file with no other name: through a hard
// link the recording would overwrite a file of the player's elsewhere.
TEST(ExtractScale, ReadOnlyFolderRewritesOnlyASoleFileOfThePlayer)
{
    const QByteArray asset = AssetBytes();
    const bool root = geteuid() == 0;
    struct Case {
        const char* what;
        bool hardLink;       // scale.mp3 another name of elsewhere/tune.mp3
        bool ofAnotherUser;  // owned by root, writable by all
        QByteArray before;
        bool starts;
    };
    const Case cases[] = {
        {"the player's own file", false, false, "old", true},
        {"a hard link to the player's file elsewhere", true, false, "mine", false},
        {"a hard link that holds the recording already", true, false, asset, true},
        {"another user's file that anyone may write", false, true, "theirs", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.ofAnotherUser && !root) continue;  // only root can make one
        TempDir cwd;
        ASSERT_EQ(mkdir("elsewhere", 0755), 0);
        const char* const file = c.hardLink ? "elsewhere/tune.mp3" : "scale.mp3";
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.before);
        }
        ASSERT_EQ(chmod(file, c.ofAnotherUser ? 0666 : 0644), 0);
        if (root && !c.ofAnotherUser) {
            ASSERT_EQ(chown(file, PlayerUid(), PlayerUid()), 0);
        }
        if (c.hardLink) {
            ASSERT_EQ(link(file, "scale.mp3"), 0);
        }
        if (root) {
            ASSERT_EQ(chown(".", PlayerUid(), PlayerUid()), 0);
        }
        ASSERT_EQ(chmod(".", 0555), 0);
        AsPlayer([&] {
            if (c.starts)
                EXPECT_NO_THROW(ExtractScale());
            else
                ExpectCannotCreate();
        });
        ASSERT_EQ(chmod(".", 0755), 0);
        EXPECT_EQ(ReadFileBytes("scale.mp3"), c.starts ? asset : c.before);
        if (c.hardLink) {
            EXPECT_EQ(ReadFileBytes("elsewhere/tune.mp3"), c.before);
        }
    }
}

// Every writer's new file is named scale.mp3.new-<its process id>-<n>. The
// ones left by writers that ended before renaming theirs are removed at the
// next start; one whose writer still runs or that someone holds (a writer
// this process cannot see), and every other name, are left alone.
TEST(ExtractScale, LeftoversOfWritersThatAreGoneAreRemoved)
{
    TempDir cwd;
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string of = "scale.mp3.new-" + std::to_string(gone);
    const std::string removed[] = {of + "-0", of + "-17", "scale.mp3.new-99999999-1"};
    const std::string kept[] = {
        "scale.mp3.new-" + std::to_string(getppid()) + "-0",  // its writer runs
        of + "-1",                                            // held
        of,
        of + "-",
        of + "-1x",
        "scale.mp3.new-x-1",
        "scale.mp3.new-0-0",
        "scale.mp3.new--1-0",
        "scale.mp3.newer",
        "tune.mp3.new-" + std::to_string(gone) + "-0",
    };
    for (const std::string& name : removed) WriteFile(name, "part of a recording");
    for (const std::string& name : kept) WriteFile(name, "part of a recording");
    const std::string dir = of + "-2", link = of + "-3";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    ASSERT_EQ(symlink("elsewhere", link.c_str()), 0);
    const int held = open((of + "-1").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    ASSERT_NO_THROW(ExtractScale());
    close(held);
    EXPECT_EQ(ReadFileBytes("scale.mp3"), AssetBytes());
    for (const std::string& name : removed)
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(name))) << name;
    for (const std::string& name : kept)
        EXPECT_EQ(ReadFileBytes(QString::fromStdString(name)), "part of a recording") << name;
    EXPECT_TRUE(QFileInfo(QString::fromStdString(dir)).isDir());
    EXPECT_TRUE(QFileInfo(QString::fromStdString(link)).isSymLink());
}
#endif

TEST(ExtractScale, DirectoryNamedScaleMp3)
{
    TempDir cwd;
    ASSERT_TRUE(QDir().mkdir("scale.mp3"));
    ExpectCannotCreate();
    EXPECT_TRUE(QFileInfo("scale.mp3").isDir());
}

#ifdef _WIN32
// A folder's read-only attribute does not stop Windows from making files in
// it. What does stop the game is another program holding scale.mp3 open and
// sharing it with nobody: the file cannot be replaced, the start fails as for
// any file that cannot be made, and nothing is left beside it.
TEST(ExtractScale, FileHeldWithoutSharing)
{
    TempDir cwd;
    WriteFile("scale.mp3", "old");
    const HANDLE held = CreateFileW(L"scale.mp3", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ExpectCannotCreate();
    CloseHandle(held);
    EXPECT_EQ(ReadFileBytes("scale.mp3"), "old");
    EXPECT_EQ(QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"scale.mp3"});
    ASSERT_NO_THROW(ExtractScale());
    EXPECT_EQ(ReadFileBytes("scale.mp3"), AssetBytes());
}
#else
TEST(ExtractScale, ReadOnlyDirectory)
{
    TempDir cwd;
    const auto full = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                          QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(QString::fromStdString(cwd.path().string()), readOnly));
    // Root writes into read-only directories: try it as an ordinary user.
    const uid_t uid = geteuid();
    if (uid == 0) {
        ASSERT_EQ(seteuid(65534), 0);
    }
    ExpectCannotCreate();
    EXPECT_FALSE(QFileInfo::exists("scale.mp3"));
    if (uid == 0) {
        ASSERT_EQ(seteuid(0), 0);
    }
    QFile::setPermissions(QString::fromStdString(cwd.path().string()), full);
}
#endif

#ifndef _WIN32
// (Windows does not remove a folder that a program is in.)
TEST(ExtractScale, DirectoryThatIsGone)
{
    // Nothing can be created in a removed directory, whatever the user.
    TempDir cwd;
    ASSERT_TRUE(QDir().mkdir("gone"));
    ASSERT_TRUE(QDir::setCurrent("gone"));
    std::filesystem::remove(std::filesystem::path(cwd.File("gone")));
    ExpectCannotCreate();
}
#endif

}  // namespace
