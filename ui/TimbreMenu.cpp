/*
 * Builds a submenu of mutually exclusive voice items and hands each pick to the caller's callback
 * as a number.
 */
#include "TimbreMenu.h"

#include <QActionGroup>
#include <QMenu>

QMenu* AddTimbreMenu(QMenu* menu, QAction* (&items)[VoiceCount + 1],
                     std::function<void(int32_t choice)> chosen)
{
    QMenu* timbre = menu->addMenu(QStringLiteral("음색"));
    timbre->setObjectName(QStringLiteral("Timbre1"));
    timbre->menuAction()->setObjectName(QStringLiteral("Timbre1"));
    auto* group = new QActionGroup(timbre);
    const char* const names[VoiceCount + 1] = {"피아노", "바이올린", "플루트",
                                               "목소리", "순음",     "섞어서"};
    for (int32_t i = 0; i <= VoiceCount; ++i) {
        if (i == VoiceCount) timbre->addSeparator();
        // The last pass, i == VoiceCount, is no voice index, so that item reports MixedVoices
        // instead.
        const int32_t choice = i < VoiceCount ? i : MixedVoices;
        items[i] = timbre->addAction(QString::fromUtf8(names[i]));
        items[i]->setObjectName(QStringLiteral("Timbre%1").arg(i));
        items[i]->setCheckable(true);
        items[i]->setActionGroup(group);
        // Setting the check mark from code does not emit triggered, so the initial setChecked
        // below never calls chosen.
        QObject::connect(items[i], &QAction::triggered, timbre,
                         [chosen, choice] { chosen(choice); });
    }
    items[PianoVoice]->setChecked(true);
    return timbre;
}
