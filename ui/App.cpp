#include "App.h"

#include "Pictures.h"
#include "Shell.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString text;
};

QtMessageHandler passOn = nullptr;
std::vector<HeldMessage> heldMessages;
QStringList triedPlatforms;

void PassOn(const HeldMessage& m)
{
    const QMessageLogContext context(m.file.isNull() ? nullptr : m.file.constData(), m.line,
                                     m.function.isNull() ? nullptr : m.function.constData(),
                                     m.category.isNull() ? nullptr : m.category.constData());
    passOn(m.type, context, m.text);
}

[[noreturn]] void NoDisplay()
{
    const QByteArray line = DisplayFailureLine(triedPlatforms).toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
    std::_Exit(0);
}

// Qt's messages while the application object is made.
void WatchStart(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // What fails fatally while the application object is made is the window
    // system's start (no plugin, no display, no device): Qt is about to abort.
    if (type == QtFatalMsg) NoDisplay();
    // "Could not find/load the Qt platform plugin "xcb" ...": one per try.
    if (context.category && qstrcmp(context.category, "qt.qpa.plugin") == 0) {
        const qsizetype open = message.indexOf(QLatin1Char('"'));
        const qsizetype close = open < 0 ? -1 : message.indexOf(QLatin1Char('"'), open + 1);
        if (close > open + 1) triedPlatforms << message.mid(open + 1, close - open - 1);
    }
    heldMessages.push_back({type, QByteArray(context.file), QByteArray(context.function),
                            QByteArray(context.category), context.line, message});
}

}  // namespace

QString DisplayFailureLine(const QStringList& tried)
{
    QStringList platforms = tried;
    if (platforms.isEmpty() && !QGuiApplication::platformName().isEmpty())
        platforms << QGuiApplication::platformName();
    if (platforms.isEmpty()) {
        const QString chosen = qEnvironmentVariable("QT_QPA_PLATFORM");
#if defined(Q_OS_WIN)
        const QString system = QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
        const QString system = QStringLiteral("cocoa");
#else
        const QString system = QStringLiteral("xcb");
#endif
        platforms =
            (chosen.isEmpty() ? system : chosen).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    QStringList names;
    for (const QString& platform : platforms) {
        const QString base = platform.section(QLatin1Char(':'), 0, 0);
        if (base == QLatin1String("xcb")) {
            const QString display = qEnvironmentVariable("DISPLAY");
            names << (display.isEmpty() ? QStringLiteral("DISPLAY is not set (xcb)")
                                        : QStringLiteral("\"%1\" (xcb)").arg(display));
        } else if (base.startsWith(QLatin1String("wayland"))) {
            const QString display =
                qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
            names << QStringLiteral("\"%1\" (%2)").arg(display, base);
        } else {
            names << QStringLiteral("platform \"%1\"").arg(base);
        }
    }
    return QStringLiteral("Tonvell: the display could not be opened: ") +
           names.join(QStringLiteral("; "));
}

TDisplayGuard::TDisplayGuard()
{
    triedPlatforms.clear();
    heldMessages.clear();
    passOn = qInstallMessageHandler(WatchStart);
}

void TDisplayGuard::DisplayOpened()
{
    // A window system without a screen (a frame buffer that is not there)
    // cannot show a window either.
    if (!QGuiApplication::primaryScreen()) NoDisplay();
    qInstallMessageHandler(passOn);
    for (const HeldMessage& m : heldMessages) PassOn(m);
    heldMessages.clear();
}

namespace {

// The records and About windows are plain widgets made windows; Qt would
// describe them to assistive technology as empty fillers, and screen readers
// would not announce them as windows.
QAccessibleInterface* WindowAccessible(const QString& className, QObject* object)
{
    if (className != QLatin1String("QWidget") || !object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (!widget->isWindow()) return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}

}  // namespace

TApplication::TApplication(int& argc, char** argv, const std::function<void()>& displayOpened)
    : QApplication(argc, argv)
{
    DisplayOpened();
    if (displayOpened) displayOpened();
    AddProgramFont();
    setFont(DialogFont());
    QAccessible::installFactory(WindowAccessible);
    // Every window and box of the program carries its icon.
    setWindowIcon(ProgramIcon());
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    // The handlers catch their own errors; this is the net for anything
    // thrown from deeper inside an event, which must not cross the loop.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowException(CurrentExceptionMessage());
    }
    return false;
}

QString TitleFromExecutable(const QString& path)
{
    qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
#ifdef Q_OS_WIN
    slash = std::max(slash, path.lastIndexOf(QLatin1Char('\\')));
#endif
    QString name = path.mid(slash + 1);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0) name.truncate(dot);
    if (name.isEmpty()) return name;
    return name.left(1) + name.mid(1).toLower();
}

QString ApplicationTitle()
{
    static const QString title = TitleFromExecutable(QCoreApplication::applicationFilePath());
    return title;
}

QString ErrorBoxText(const QString& message)
{
    // A surrogate half is above 46 too, so judging the last UTF-16 unit
    // judges the last character.
    if (!message.isEmpty() && message.back().unicode() > u'.') return message + QLatin1Char('.');
    return message;
}

void ShowException(const QString& message)
{
    TMessageBox box(QMessageBox::Critical, ApplicationTitle(), ErrorBoxText(message));
    box.exec();
}

QString CurrentExceptionMessage()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QString();
    }
}

void Guarded(const std::function<void()>& body)
{
    try {
        body();
    } catch (...) {
        ShowException(CurrentExceptionMessage());
    }
}

void ShowMessage(const QString& text)
{
    TMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), text);
    box.exec();
}
