// Writing the built-in recording out to "scale.mp3".
#include "AudioTestUtil.h"
#include "Errors.h"

#include <QFileInfo>

#include <filesystem>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

QByteArray AssetBytes() {
    return ReadFileBytes(QString::fromUtf8(TONVELL_SCALE_MP3));
}

TEST(ExtractScale, WritesTheRecordingByteForByte) {
    const QByteArray asset = AssetBytes();
    ASSERT_FALSE(asset.isEmpty());
    EXPECT_EQ(ResourceBytes(), asset);

    TempCwd cwd;
    ExtractScale();
    EXPECT_EQ(ReadFileBytes("scale.mp3"), asset);
}

TEST(ExtractScale, ReplacesAnExistingFile) {
    const QByteArray asset = AssetBytes();
    struct Case {
        const char* what;
        QByteArray content;
        bool readOnly;
    };
    const Case cases[] = {
        {"longer file", QByteArray(asset.size() + 5000, 'x'), false},
        {"empty file", QByteArray(), false},
        {"read-only file", QByteArray("old"), true},
    };
    for (const Case& c : cases) {
        TempCwd cwd;
        QFile old("scale.mp3");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(c.content);
        old.close();
        if (c.readOnly) {
            ASSERT_TRUE(QFile::setPermissions("scale.mp3", QFileDevice::ReadOwner |
                                                               QFileDevice::ReadUser));
        }
        ASSERT_NO_THROW(ExtractScale()) << c.what;
        EXPECT_EQ(ReadFileBytes("scale.mp3"), asset) << c.what;
        // Every start writes it again.
        ASSERT_NO_THROW(ExtractScale()) << c.what;
        EXPECT_EQ(ReadFileBytes("scale.mp3"), asset) << c.what;
    }
}

void ExpectCannotCreate() {
    try {
        ExtractScale();
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError& e) {
        EXPECT_STREQ(e.what(), "Cannot create file scale.mp3");
    }
}

TEST(ExtractScale, DirectoryNamedScaleMp3) {
    TempCwd cwd;
    ASSERT_TRUE(QDir().mkdir("scale.mp3"));
    ExpectCannotCreate();
    EXPECT_TRUE(QFileInfo("scale.mp3").isDir());
}

TEST(ExtractScale, ReadOnlyDirectory) {
    TempCwd cwd;
    const auto full = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                          QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(cwd.Path(), readOnly));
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
    QFile::setPermissions(cwd.Path(), full);
}

TEST(ExtractScale, DirectoryThatIsGone) {
#ifdef _WIN32
    GTEST_SKIP() << "the current directory cannot be removed here";
#else
    // Nothing can be created in a removed directory, whatever the user.
    TempCwd cwd;
    ASSERT_TRUE(QDir().mkdir("gone"));
    ASSERT_TRUE(QDir::setCurrent("gone"));
    std::filesystem::remove(std::filesystem::path(cwd.File("gone")));
    ExpectCannotCreate();
#endif
}

}  // namespace
