// The launcher's failures as the player meets them: one message box that
// says in Korean what is wrong, then the end (exit code 1), with nothing
// made that should not be. Run on Qt's offscreen screen, the box caught.
// When run as root, the test runs as the user nobody, for whom permissions
// hold.
#include "Launcher.h"
#include "BoxCatcher.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

namespace {

void SetEnvironment(const char* name, const std::optional<QString>& value)
{
    if (value)
        qputenv(name, QFile::encodeName(*value));
    else
        qunsetenv(name);
}

int Mode(const QString& path)
{
    struct stat st {};
    return stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Empties `dir`, whatever the modes of the folders in it.
void Clear(const std::filesystem::path& dir)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.is_directory(ec) && !entry.is_symlink(ec)) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
            Clear(entry.path());
        }
        fs::remove(entry.path(), ec);
    }
}

// Runs the launcher as the menu does; its box, caught and closed.
int RunLauncher(TCaughtBox* box, QString* buttonText = nullptr)
{
    CatchBox(box, Qt::Key_Return, [buttonText] {
        auto* mb = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (buttonText && mb && !mb->buttons().isEmpty()) *buttonText = mb->buttons()[0]->text();
    });
    QByteArray name = QCoreApplication::applicationFilePath().toLocal8Bit();
    char* argv[] = {name.data(), nullptr};
    return launcher::Main(1, argv);
}

}  // namespace

class LauncherTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir scratch_;
    QString start_;

    QString At(const QString& name) const { return scratch_.path() + QLatin1Char('/') + name; }
    void File(const QString& name) const
    {
        QFile f(At(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    void Folder(const QString& name, int mode) const
    {
        QVERIFY(QDir().mkpath(At(name)));
        QCOMPARE(chmod(QFile::encodeName(At(name)).constData(), mode), 0);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(scratch_.isValid());
        start_ = QDir::currentPath();
    }
    void cleanup()
    {
        QDir::setCurrent(start_);
        Clear(QFile::encodeName(scratch_.path()).toStdString());
        QVERIFY(QDir(scratch_.path()).isEmpty());
    }

    // Each case: what stands in the scratch folder, the environment, and the
    // box's first line and reason line (`@` is the scratch folder).
    void failure_data()
    {
        QTest::addColumn<QString>("files");  // "f:NAME" a file, "d:NAME:MODE" a folder
        QTest::addColumn<QString>("xdg");    // "-" unset
        QTest::addColumn<QString>("home");   // "-" unset
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("reason");
        const QString make = QStringLiteral("게임 기록을 둘 폴더를 만들 수 없습니다.");
        const QString file = QStringLiteral("폴더가 있어야 할 자리에 파일이 있습니다.");
        const QString denied = QStringLiteral("권한이 없습니다.");
        QTest::newRow("XDG_DATA_HOME is a file") << "f:xdg"
                                                 << "@/xdg"
                                                 << "@/home" << make << "@/xdg: " + file;
        QTest::newRow("XDG_DATA_HOME is read-only")
            << "d:xdg:555"
            << "@/xdg"
            << "@/home" << make << "@/xdg/Tonvell: " + denied;
        QTest::newRow("Tonvell there is a file") << "d:xdg:700 f:xdg/Tonvell"
                                                 << "@/xdg"
                                                 << "@/home" << make << "@/xdg/Tonvell: " + file;
        QTest::newRow("a file further up XDG_DATA_HOME") << "f:a"
                                                         << "@/a/b/c"
                                                         << "@/home" << make << "@/a: " + file;
        QTest::newRow("HOME read-only, XDG_DATA_HOME unset")
            << "d:home:555"
            << "-"
            << "@/home" << make << "@/home/.local: " + denied;
        QTest::newRow("HOME and XDG_DATA_HOME unset")
            << ""
            << "-"
            << "-" << QStringLiteral("게임 기록을 둘 폴더를 정할 수 없습니다.")
            << QStringLiteral("설정되지 않은 환경 변수: HOME, XDG_DATA_HOME");
        QTest::newRow("HOME unset, XDG_DATA_HOME relative")
            << ""
            << "data"
            << "-" << QStringLiteral("게임 기록을 둘 폴더를 정할 수 없습니다.")
            << QStringLiteral("설정되지 않은 환경 변수: HOME, XDG_DATA_HOME");
        // A relative HOME would put the history wherever the launcher is
        // started; a relative XDG_DATA_HOME is ignored for it.
        for (const char* xdg : {"-", "data"}) {
            QTest::addRow("HOME relative, XDG_DATA_HOME %s", xdg)
                << "" << xdg << "relhome"
                << QStringLiteral("게임 기록을 둘 폴더를 정할 수 없습니다.")
                << QStringLiteral("환경 변수 HOME이 절대 경로가 아닙니다: relhome");
        }
        QTest::newRow("Tonvell cannot be entered")
            << "d:xdg/Tonvell:600"
            << "@/xdg"
            << "@/home" << QStringLiteral("게임 기록을 둘 폴더에 들어갈 수 없습니다.")
            << "@/xdg/Tonvell: " + denied;
    }
    void failure()
    {
        QFETCH(QString, files);
        QFETCH(QString, xdg);
        QFETCH(QString, home);
        QFETCH(QString, first);
        QFETCH(QString, reason);
        const QString at = scratch_.path();
        for (const QString& item : files.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QStringList part = item.split(QLatin1Char(':'));
            if (part[0] == QLatin1String("f"))
                File(part[1]);
            else
                Folder(part[1], part[2].toInt(nullptr, 8));
        }
        auto value = [&](const QString& v) {
            return v == QLatin1String("-") ? std::nullopt
                                           : std::optional<QString>(QString(v).replace('@', at));
        };
        SetEnvironment("XDG_DATA_HOME", value(xdg));
        SetEnvironment("HOME", value(home));
        const QStringList before =
            QDir(at).entryList(QDir::NoDotAndDotDot | QDir::AllEntries, QDir::Name);

        TCaughtBox box;
        QString button;
        QCOMPARE(RunLauncher(&box, &button), 1);
        QVERIFY(box.seen);
        QCOMPARE(box.title, QStringLiteral("Tonvell"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, 1);
        QCOMPARE(button, QStringLiteral("확인"));
        const QStringList lines = box.text.split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), first);
        QVERIFY2(lines.contains(QString(reason).replace('@', at)), qPrintable(box.text));
        // The system's own words follow, in brackets, where it gave any.
        if (!reason.startsWith(QStringLiteral("설정되지")) &&
            !reason.startsWith(QStringLiteral("환경 변수")))
            QVERIFY2(lines.last().startsWith('(') && lines.last().endsWith(')'),
                     qPrintable(box.text));
        // The launcher stayed where it was started and made nothing new at
        // the top of the scratch folder.
        QCOMPARE(QDir::currentPath(), start_);
        QCOMPARE(QDir(at).entryList(QDir::NoDotAndDotDot | QDir::AllEntries, QDir::Name), before);
        QVERIFY(!QFileInfo::exists(QStringLiteral("relhome")));
    }

    // The folder is made, each new part the player's alone, and entered;
    // then the game, which is not beside this test, cannot be started.
    void missingGame()
    {
        Folder(QStringLiteral("home"), 0755);
        qunsetenv("XDG_DATA_HOME");
        SetEnvironment("HOME", At(QStringLiteral("home/")));
        TCaughtBox box;
        QVERIFY(
            !QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/Tonvell")));
        QCOMPARE(RunLauncher(&box), 1);
        const QString folder = At(QStringLiteral("home/.local/share/Tonvell"));
        QCOMPARE(QDir::currentPath(), folder);
        for (const char* part : {"home/.local", "home/.local/share", "home/.local/share/Tonvell"})
            QCOMPARE(Mode(At(QLatin1String(part))), 0700);
        QCOMPARE(Mode(At(QStringLiteral("home"))), 0755);
        const QStringList lines = box.text.split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), QStringLiteral("게임을 시작할 수 없습니다."));
        QVERIFY2(lines.contains(QCoreApplication::applicationDirPath() +
                                QStringLiteral("/Tonvell: 찾을 수 없습니다.")),
                 qPrintable(box.text));
    }
};

int main(int argc, char** argv)
{
    if (geteuid() == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) return 2;
    }
    QApplication app(argc, argv);
    LauncherTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LauncherTest.moc"
