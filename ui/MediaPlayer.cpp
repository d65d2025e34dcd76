/*
 * Holds one note player at a time; closing takes away its waiter before closing and freeing it.
 */
#include "MediaPlayer.h"

TMediaPlayer::TMediaPlayer(QWidget* parent) : QWidget(parent) {}

TMediaPlayer::~TMediaPlayer()
{
    Close();
}

void TMediaPlayer::Open(std::unique_ptr<TNotePlayer> player)
{
    player_ = std::move(player);
}

void TMediaPlayer::Close()
{
    if (!player_) return;
    player_->SetWaiter({});
    player_->Close();
    player_.reset();
}
