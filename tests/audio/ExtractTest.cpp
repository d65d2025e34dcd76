// Writing the built-in recording out to "scale.mp3".
#include "AudioTestUtil.h"
#include "Errors.h"

#include <QFileInfo>

#include <filesystem>

#ifndef _WIN32
#include <sys/stat.h>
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
#endif

TEST(ExtractScale, DirectoryNamedScaleMp3)
{
    TempDir cwd;
    ASSERT_TRUE(QDir().mkdir("scale.mp3"));
    ExpectCannotCreate();
    EXPECT_TRUE(QFileInfo("scale.mp3").isDir());
}

TEST(ExtractScale, ReadOnlyDirectory)
{
    TempDir cwd;
    const auto full = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                          QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(QString::fromStdString(cwd.path().string()), readOnly));
#ifndef _WIN32
    // Root writes into read-only directories: try it as an ordinary user.
    const uid_t uid = geteuid();
    if (uid == 0) {
        ASSERT_EQ(seteuid(65534), 0);
    }
#endif
    ExpectCannotCreate();
    EXPECT_FALSE(QFileInfo::exists("scale.mp3"));
#ifndef _WIN32
    if (uid == 0) {
        ASSERT_EQ(seteuid(0), 0);
    }
#endif
    QFile::setPermissions(QString::fromStdString(cwd.path().string()), full);
}

TEST(ExtractScale, DirectoryThatIsGone)
{
#ifdef _WIN32
    GTEST_SKIP() << "the current directory cannot be removed here";
#else
    // Nothing can be created in a removed directory, whatever the user.
    TempDir cwd;
    ASSERT_TRUE(QDir().mkdir("gone"));
    ASSERT_TRUE(QDir::setCurrent("gone"));
    std::filesystem::remove(std::filesystem::path(cwd.File("gone")));
    ExpectCannotCreate();
#endif
}

}  // namespace
