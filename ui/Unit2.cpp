#include "Unit2.h"

#include "App.h"
#include "Records.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QStringList>

TDatabase* Database = nullptr;

TDatabase::TDatabase(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Database"));
    setWindowTitle(QStringLiteral("Database"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(FormFont());

    Memo1 = new QPlainTextEdit(QStringLiteral("Memo1"), this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(8, 8, 505, 307);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setAccessibleName(QStringLiteral("기록"));
    Memo1->setAccessibleDescription(QStringLiteral("지금까지 판정된 답의 기록, 한 줄에 한 번씩"));

    Button1 = new QPushButton(QStringLiteral("닫기"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(440, 328, 75, 33);
    Button1->setAccessibleName(QStringLiteral("닫기"));
    Button1->setAccessibleDescription(QStringLiteral("기록 창을 닫습니다"));
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    resize(522, 373);
    move(192, 114);
}

TDatabase::~TDatabase()
{
    if (Database == this) Database = nullptr;
}

void TDatabase::ShowRecords()
{
    QStringList lines;
    for (const std::string& entry : BuildRecordsView()) {
        QString line = QString::fromStdString(entry);
        // Each entry ends in its own line feed; the view shows one entry on
        // each of its lines.
        if (line.endsWith(QLatin1Char('\n'))) line.chop(1);
        lines << line;
    }
    const QString text = lines.join(QLatin1Char('\n'));
    Memo1->setPlainText(text);
    show();
    raise();
    activateWindow();
}

void TDatabase::Button1Click()
{
    close();
}

void TDatabase::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The text view keeps its margins to all four sides.
    Memo1->resize(width() - 17, height() - 66);
}
