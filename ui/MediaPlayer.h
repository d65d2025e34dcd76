#pragma once
// The media player control of the main window.
#include "NotePlayer.h"

#include <QWidget>

#include <memory>

// The media player control: holds the note player and closes its device
// when destroyed. Never shown.
class TMediaPlayer : public QWidget {
    Q_OBJECT
public:
    explicit TMediaPlayer(QWidget* parent);
    ~TMediaPlayer() override;
    void Open(std::unique_ptr<TNotePlayer> player);
    void Close();
    TNotePlayer* Player() const { return player_.get(); }

private:
    std::unique_ptr<TNotePlayer> player_;
};
