// The baseline of the start-up benchmark: a Qt Widgets window with nothing
// in it, the size of Tonvell's.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.resize(217, 219);
    window.show();
    return app.exec();
}
