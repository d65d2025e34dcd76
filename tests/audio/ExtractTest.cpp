// Writing the built-in recording out to "scale.mp3".
#include "AudioTestUtil.h"
#include "Errors.h"

#include <QFileInfo>

#include <filesystem>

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
    ASSERT_TRUE(QFile::setPermissions(cwd.Path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Some users (root) may write anyway; then there is nothing to test here.
    QFile probe("probe");
    const bool writable = probe.open(QIODevice::WriteOnly);
    if (writable) {
        probe.close();
        probe.remove();
    } else {
        ExpectCannotCreate();
        EXPECT_FALSE(QFileInfo::exists("scale.mp3"));
    }
    QFile::setPermissions(cwd.Path(), full);
    if (writable)
        GTEST_SKIP() << "this user can write into a read-only directory";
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
