/*
 * Finds and enters the player's data folder, starts the game from it, and turns a failure into a
 * Korean message box. A Problem travels through these steps: EnterDataFolder notes the current
 * step in it before each system call, ProblemText words it and ShowProblem displays it. The folder
 * must be entered first, because the game works in the folder it is started from.
 */
#include "Launcher.h"

#include "Platform.h"
#include "Shell.h"

#include <QApplication>
#include <QDir>
#include <QTranslator>

#include <memory>

namespace launcher {

namespace {

// Makes `path` and whatever is missing before it.
bool MakeFolders(const os::Path& path, Problem* problem)
{
    // The folder itself is tried first, and parents only when one is missing. With just "/a"
    // present, "/a/b/c" reports a missing parent, the call for "/a/b" makes that one, and the last
    // line then makes "/a/b/c".
    switch (os::MakeFolder(path, problem)) {
    case os::Made::Yes:
        return true;
    case os::Made::No:
        return false;
    case os::Made::ParentMissing:
        break;
    }
    // The cut is 0 for "/a" and -1 for a name without a slash. Both leave the parent empty, which
    // ends the recursion.
    const qsizetype cut = path.lastIndexOf('/');
    const os::Path parent = cut <= 0 ? os::Path() : path.left(cut);
    if (!parent.isEmpty() && parent != path && !MakeFolders(parent, problem)) return false;
    // The parent is a folder now; a second failure is the folder's own.
    return os::MakeFolder(path, problem) == os::Made::Yes;
}

QString ReasonText(Reason reason)
{
    switch (reason) {
    case Reason::NotAFolder:
        return QStringLiteral("폴더가 있어야 할 자리에 파일이 있습니다.");
    case Reason::NoPermission:
        return QStringLiteral("권한이 없습니다.");
    case Reason::ReadOnly:
        return QStringLiteral("읽기 전용 저장 장치입니다.");
    case Reason::NoSpace:
        return QStringLiteral("저장 공간이 부족합니다.");
    case Reason::NotFound:
        return QStringLiteral("찾을 수 없습니다.");
    case Reason::NameTooLong:
        return QStringLiteral("경로가 너무 깁니다.");
    case Reason::Other:
        break;
    }
    return QStringLiteral("알 수 없는 오류입니다.");
}

}  // namespace

Entered EnterDataFolder()
{
    Entered entered;
    Problem problem;
    const os::Path home = os::DataHome(&problem);
    if (home.isEmpty()) {
        entered.problem = problem;
        return entered;
    }
    // Joined as given: the system follows "." and ".." on the way, as it
    // would for any other program.
    os::Path folder = home;
    folder += "/Tonvell";
    entered.folder = os::Shown(folder);
    // Set before the first attempt, so that a failure in either step below can name the data
    // folder.
    problem.folder = entered.folder;
    problem.step = Problem::Step::MakeFolder;
    if (!MakeFolders(folder, &problem)) {
        entered.problem = problem;
        return entered;
    }
    problem.step = Problem::Step::EnterFolder;
    problem.what = entered.folder;
    if (!os::Enter(folder, &problem)) entered.problem = problem;
    return entered;
}

QString ProblemText(const Problem& problem)
{
    QString text;
    switch (problem.step) {
    case Problem::Step::FindHome:
        return QStringLiteral("게임 기록을 둘 폴더를 정할 수 없습니다.\n\n"
                              "설정되지 않은 환경 변수: %1")
            .arg(problem.what);
    case Problem::Step::RelativeHome:
        return QStringLiteral("게임 기록을 둘 폴더를 정할 수 없습니다.\n\n"
                              "환경 변수 HOME이 절대 경로가 아닙니다: %1")
            .arg(problem.what);
    case Problem::Step::MakeFolder:
        text = QStringLiteral("게임 기록을 둘 폴더를 만들 수 없습니다.");
        break;
    case Problem::Step::EnterFolder:
        text = QStringLiteral("게임 기록을 둘 폴더에 들어갈 수 없습니다.");
        break;
    case Problem::Step::StartGame:
        text = QStringLiteral("게임을 시작할 수 없습니다.");
        break;
    }
    // The folder line is left out when the game fails to start, as the folder was entered by then.
    if (!problem.folder.isEmpty() && problem.step != Problem::Step::StartGame)
        text += QStringLiteral("\n%1").arg(QDir::toNativeSeparators(problem.folder));
    // Both values go in with one call, so a "%2" inside a path is not taken for a placeholder.
    text += QStringLiteral("\n\n%1: %2")
                .arg(QDir::toNativeSeparators(problem.what), ReasonText(problem.reason));
    if (!problem.systemText.isEmpty()) text += QStringLiteral("\n(%1)").arg(problem.systemText);
    return text;
}

void ShowProblem(const Problem& problem, int argc, char** argv)
{
    // Declared before the translator and the box, so an application made here is destroyed after
    // them.
    std::unique_ptr<QApplication> made;
    if (!qApp) made = std::make_unique<QApplication>(argc, argv);
    // The font and Qt's own texts (the button) in Korean, as in the game's
    // boxes; the box itself is the game's, under the game's name.
    AddProgramFont();
    QTranslator translator;
    if (LoadQtKorean(translator)) QCoreApplication::installTranslator(&translator);
    TMessageBox box(QMessageBox::Critical, QStringLiteral("Tonvell"), ProblemText(problem));
    box.setFont(DialogFont());
    box.exec();
    // The translator is local, while an application that was already there outlives this call.
    QCoreApplication::removeTranslator(&translator);
}

int Main(int argc, char** argv)
{
    Entered entered = EnterDataFolder();
    // Skipped when the folder could not be entered, so the first problem is the one shown.
    if (!entered.problem) entered.problem = os::StartGame(argc, argv);
    if (!entered.problem) return 0;
    ShowProblem(*entered.problem, argc, argv);
    return 1;
}

}  // namespace launcher
