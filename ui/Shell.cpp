/*
 * Provides the fonts, Qt's Korean texts and the message box that the windows share. The overloads
 * without a folder look up Qt's own translations path and pass it on. InstallQtKorean loads
 * through LoadQtKorean first and hands the translator to the application only if that worked.
 */
#include "Shell.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void AddProgramFont()
{
#ifdef Q_OS_WIN
    // The path comes from the running application, so the application object must exist before
    // this is called.
    QFontDatabase::addApplicationFont(QCoreApplication::applicationDirPath() +
                                      QStringLiteral("/fonts/NanumGothic.ttf"));
#endif
}

QFont DialogFont()
{
    return QFont(QStringLiteral("NanumGothic"), 9);
}

QFont FormFont()
{
    QFont font(QStringLiteral("NanumGothic"));
    // A size in pixels does not follow the screen's logical DPI, as the point size of DialogFont
    // does.
    font.setPixelSize(11);
    return font;
}

bool LoadQtKorean(QTranslator& translator)
{
    return LoadQtKorean(translator, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

bool LoadQtKorean(QTranslator& translator, const QString& folder)
{
    // The windows speak Korean whatever the desktop's language, so Qt's
    // own texts do too.
    return translator.load(QLocale(QLocale::Korean, QLocale::SouthKorea), QStringLiteral("qtbase"),
                           QStringLiteral("_"), folder);
}

bool InstallQtKorean(QCoreApplication& application)
{
    return InstallQtKorean(application, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

bool InstallQtKorean(QCoreApplication& application, const QString& folder)
{
    // installTranslator does not take ownership, so the application is made the parent and keeps
    // the translator alive. One that failed to load is deleted at once instead of lingering until
    // exit.
    auto* translator = new QTranslator(&application);
    if (!LoadQtKorean(*translator, folder)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

TMessageBox::TMessageBox(Icon icon, const QString& title, const QString& text)
    : QMessageBox(icon, title, text, QMessageBox::Ok)
{
    // Without this Qt guesses the format, and a message containing something like a tag could be
    // shown as rich text.
    setTextFormat(Qt::PlainText);
    setDefaultButton(QMessageBox::Ok);
    setEscapeButton(QMessageBox::Ok);
    // A plain "OK", as message boxes have on Windows: some styles put a
    // tick picture on it.
    button(QMessageBox::Ok)->setIcon(QIcon());
}

void TMessageBox::keyPressEvent(QKeyEvent* e)
{
    if (!e->matches(QKeySequence::Copy)) {
        QMessageBox::keyPressEvent(e);
        return;
    }
    const QString line = QStringLiteral("---------------------------\n");
    QString all =
        line + windowTitle() + QLatin1Char('\n') + line + text() + QLatin1Char('\n') + line;
    // The ampersand marks the shortcut letter, so "&OK" is copied as "OK". The spaces after the
    // last button are trimmed off below before the closing line is added.
    for (QAbstractButton* b : buttons())
        all += b->text().remove(QLatin1Char('&')) + QStringLiteral("   ");
    QGuiApplication::clipboard()->setText(all.trimmed() + QLatin1Char('\n') + line);
}
