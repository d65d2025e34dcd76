// The baseline of the start-up benchmark: a bare Qt Widgets window with a
// menu bar, a group box with text and a picture, the size of Tonvell's.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare"));
    for (const char* title : {"File", "Edit", "Database", "Help"})
        window.menuBar()->addMenu(QString::fromLatin1(title))->addAction(QStringLiteral("닫기"));
    auto* box = new QGroupBox(QStringLiteral("Tonvell"));
    box->setFixedSize(217, 201);
    auto* text = new QLabel(QStringLiteral("노드수 성공"), box);
    text->setGeometry(8, 24, 120, 13);
    auto* picture = new QLabel(box);
    picture->setPixmap(QPixmap(QStringLiteral(":/keyboard.png")));
    picture->setGeometry(4, 71, 205, 120);
    window.setCentralWidget(box);
    window.show();
    return app.exec();
}
