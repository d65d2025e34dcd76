// The rules of the message boxes: their text and their title.
#include "App.h"

#include <QTest>

// Each test is a pair: the _data slot fills a table, and Qt Test runs the slot of the same name
// once per row.
class AppTest : public QObject {
    Q_OBJECT
private slots:
    // The rows fit one rule: a full stop is added when the last character's code is above 46, that
    // of the full stop itself. So the slash (47) gains one, while the minus (45), the space (32)
    // and the closing parenthesis (41) do not.
    void errorBoxText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Cannot create file scale.mp3"
                                << "Cannot create file scale.mp3.";
        QTest::newRow("digit") << "code 7"
                               << "code 7.";
        QTest::newRow("hangul") << "실패"
                                << "실패.";
        QTest::newRow("quote") << "'' is not a valid integer value"
                               << "'' is not a valid integer value.";
        QTest::newRow("slash, 47") << "a/"
                                   << "a/.";
        QTest::newRow("full stop") << "done."
                                   << "done.";
        QTest::newRow("minus, 45") << "a-"
                                   << "a-";
        QTest::newRow("space") << "a "
                               << "a ";
        QTest::newRow("exclamation") << "a!"
                                     << "a!";
        QTest::newRow("parenthesis") << "(a)"
                                     << "(a)";
        // There is no last character to judge, and the text must stay empty.
        QTest::newRow("empty") << ""
                               << "";
        // QString holds the emoji as two UTF-16 units; the last, 0xDFB5, is far above 46.
        QTest::newRow("emoji") << QString::fromUtf8("a\xF0\x9F\x8E\xB5")
                               << QString::fromUtf8("a\xF0\x9F\x8E\xB5.");
    }
    void errorBoxText()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ErrorBoxText(message), shown);
    }

    // The title is the file name up to its first dot, with the first letter kept as it is and the
    // others in lower case: MyGame.exe gives Mygame, and tonvell keeps its small t.
    void titleFromExecutable_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("two dots") << "C:/Games/Ear.Trainer.exe"
                                  << "Ear";
        QTest::newRow("mixed case") << "MyGame.exe"
                                    << "Mygame";
        QTest::newRow("ours") << "/usr/bin/Tonvell"
                              << "Tonvell";
        QTest::newRow("upper") << "/opt/TONVELL"
                               << "Tonvell";
        QTest::newRow("lower first") << "./tonvell"
                                     << "tonvell";
        // Dots count only after the last slash; cutting the whole path would leave /home/a.
        QTest::newRow("dot in directory") << "/home/a.b/Game"
                                          << "Game";
        // The first dot is the first character, so nothing remains.
        QTest::newRow("leading dot") << "/x/.hidden"
                                     << "";
        QTest::newRow("hangul") << "/x/톤벨.exe"
                                << "톤벨";
    }
    void titleFromExecutable()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(TitleFromExecutable(path), title);
    }
};

QTEST_GUILESS_MAIN(AppTest)
#include "AppTest.moc"
