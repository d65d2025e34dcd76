#include "App.h"

#include <QFileInfo>
#include <QMessageBox>

#include <stdexcept>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setFont(QFont(QStringLiteral("NanumGothic"), 9));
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
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

void ShowException(const QString& message)
{
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), ErrorBoxText(message),
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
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
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

QFont FormFont()
{
    QFont font(QStringLiteral("NanumGothic"));
    font.setPixelSize(11);
    return font;
}
