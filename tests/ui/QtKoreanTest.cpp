// Qt's own texts in Korean: Qt's translation installed at start-up, the
// records view's context menu in the same captions as Qt's own text fields,
// and Qt's default texts when the translation is missing.
#include "Shell.h"
#include "Unit2.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The captions of a menu's items, without the shortcut Qt shows after a tab.
QStringList Captions(QMenu* menu)
{
    QStringList captions;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) captions << a->text().section(QLatin1Char('\t'), 0, 0);
    return captions;
}

// The records view's captions for undo, cut, copy, paste, delete and select
// all, and those of Qt's own line edit for the same actions.
void CompareWithQt(const QStringList& expected)
{
    TMemo memo(QStringLiteral("text"));
    std::unique_ptr<QMenu> ours(memo.createStandardContextMenu());
    QLineEdit edit(QStringLiteral("text"));
    std::unique_ptr<QMenu> qts(edit.createStandardContextMenu());
    QStringList qt = Captions(qts.get());
    qt.removeAll(QCoreApplication::translate("QLineEdit", "&Redo"));
    QCOMPARE(Captions(ours.get()), qt);
    QCOMPARE(Captions(ours.get()), expected);
}

QString OkText()
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("t"), QStringLiteral("m"), QMessageBox::Ok);
    return box.button(QMessageBox::Ok)->text();
}

}  // namespace

class QtKoreanTest : public QObject {
    Q_OBJECT
private slots:
    // First, before any translation: a folder without it leaves Qt's texts.
    void missingTranslation()
    {
        QTemporaryDir empty;
        QVERIFY(!InstallQtKorean(*qApp, empty.path()));
        CompareWithQt({"&Undo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"});
        QCOMPARE(OkText().remove(QLatin1Char('&')), QStringLiteral("OK"));
    }

    void koreanTranslation()
    {
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("qtbase_ko.qm"))))
            QSKIP("Qt's Korean translation (qt6-translations-l10n) is not installed");
        QVERIFY(InstallQtKorean(*qApp));
        CompareWithQt({QStringLiteral("실행 취소(&U)"), QStringLiteral("잘라내기(&T)"),
                       QStringLiteral("복사(&C)"), QStringLiteral("붙여넣기(&P)"),
                       QStringLiteral("삭제"), QStringLiteral("모두 선택")});
        QCOMPARE(OkText(), QStringLiteral("확인"));
    }
};

QTEST_MAIN(QtKoreanTest)
#include "QtKoreanTest.moc"
