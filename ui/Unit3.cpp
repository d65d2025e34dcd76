#include "Unit3.h"

#include "App.h"

#include <QGroupBox>
#include <QLabel>
#include <QPixmap>

TMaker* Maker = nullptr;

TMaker::TMaker(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Maker"));
    setWindowTitle(QStringLiteral("Maker"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(FormFont());

    GroupBox1 = new QGroupBox(QStringLiteral("Make By "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(0, 0, 170, 112);

    Image1 = new QLabel(GroupBox1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QPixmap(QStringLiteral(":/pictures/logo.png")));
    Image1->setGeometry(8, 16, 153, 83);
    Image1->setAccessibleName(QStringLiteral("Tonvell 로고"));
    Image1->setAccessibleDescription(QStringLiteral("Tonvell 테스트 ver 1.0.0.0"));

    setFixedSize(170, 112);
    move(572, 291);
}

TMaker::~TMaker()
{
    if (Maker == this) Maker = nullptr;
}
