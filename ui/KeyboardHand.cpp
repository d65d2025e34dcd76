/*
 * Draws the hand on the keyboard picture and turns the picture's key presses into the piano key to
 * answer. Each change of the hand ends in MoveTo, which redraws the picture and stores the hand's
 * left edge in MarkerX; Marked works the key back out of that number. MarkerX is a global, so
 * every TKeyboardHand shares one position.
 */
#include "KeyboardHand.h"

#include "Image.h"
#include "Keys.h"
#include "Notes.h"

#include <QPainter>

#include <algorithm>

int32_t MarkerX = 0;

TKeyboardHand::TKeyboardHand(TImage* keyboard, const TImage* clean, const TImage* hand)
    : keyboard_(keyboard), clean_(clean), hand_(hand)
{}

void TKeyboardHand::MoveTo(int32_t x)
{
    for (int32_t i = 0; i < KeyCount; ++i) {
        const int32_t left = KeyWidth * i;
        const int32_t right = left + KeyWidth;
        if (left <= x && x <= right && MarkerLeft(left, right) != MarkerX) {
            const int32_t markerLeft = MarkerLeft(left, right);
            // Starting again from the clean picture wipes the old hand. The painter then detaches
            // the shared image data, so the clean picture keeps no hand.
            keyboard_->Picture = clean_->Picture;
            {
                QPainter painter(&keyboard_->Picture);
                painter.drawImage(QPoint(markerLeft, MarkerTop), hand_->Picture);
            }
            // Must be set before the name below is made, since Marked() reads it.
            MarkerX = markerLeft;
            keyboard_->update();
            // (Setting the name tells assistive technology that it changed.)
            keyboard_->setAccessibleName(KeyboardName(Marked()));
            return;
        }
    }
}

std::optional<int32_t> TKeyboardHand::Marked() const
{
    if (MarkerX == 0) return std::nullopt;
    // Undoes the 3 that MarkerLeft takes off, landing mid-key: for key 2 the hand is at 50 + 12 -
    // 3 = 59, and KeyAt(62) is 2. Zero can mean no hand because the leftmost place, on key 0, is
    // 9.
    return KeyAt(MarkerX + 3);
}

void TKeyboardHand::Mark(int32_t key)
{
    // The middle of the key belongs to it alone.
    MoveTo(KeyWidth * key + KeyWidth / 2);
}

std::optional<int32_t> TKeyboardHand::Press(TPictureKey what, const QKeyEvent& key, bool oneOctave)
{
    // The keys the picture shows: 0 to 8 in one octave (8 the sliver), 0 to
    // 14 in two.
    const TRangeLayout& layout = RangeLayoutOf(oneOctave);
    // One octave: (205 - 1) / 25 = 8. Two: (389 - 1) / 25 = 15, cut to 14 by KeyCount.
    const int32_t last = std::min(KeyCount - 1, (layout.KeyboardWidth - 1) / KeyWidth);
    const std::optional<int32_t> marked = Marked();
    switch (what) {
    case TPictureKey::Left:
        // A hand on key 12, out of sight in one octave, comes back to the last shown key: min(11,
        // 8) = 8. Right leaves it where it is.
        if (!marked)
            Mark(last);
        else if (*marked > 0)
            Mark(std::min(*marked - 1, last));
        return std::nullopt;
    case TPictureKey::Right:
        if (!marked)
            Mark(0);
        else if (*marked < last)
            Mark(*marked + 1);
        return std::nullopt;
    case TPictureKey::Marked:
        return marked;
    case TPictureKey::Piano: {
        const std::optional<int32_t> piano = AnswerKeyOf(key);
        if (piano) Mark(*piano);
        return piano;
    }
    case TPictureKey::None:
        break;
    }
    return std::nullopt;
}

QString KeyboardName(std::optional<int32_t> marked)
{
    const QString keyboard = QStringLiteral("건반");
    if (!marked) return keyboard;
    return QString::fromStdString(DisplayName(*marked)) + QLatin1Char(' ') + keyboard;
}

QString KeyboardKeysTip()
{
    QString lower, upper;
    for (int32_t key = 0; key < KeyCount; ++key)
        (key < 8 ? lower : upper) += AnswerKeyLabel(key) + QLatin1Char(' ');
    return QStringLiteral("들은 음을 순서대로 건반을 눌러 답합니다.\n"
                          "키보드로는 Tab으로 건반을 고른 뒤\n"
                          "%1: 아래 여덟 건반 (1옥도부터)\n"
                          "%2: 위 일곱 건반 (2옥도부터)\n"
                          "← →: 손가락 옮기기, Space·Enter: 손가락 건반 누르기")
        .arg(lower.trimmed(), upper.trimmed());
}

QString KeyboardDescription()
{
    return QStringLiteral("들은 음을 순서대로 건반을 눌러 답합니다. 누른 음이 소리 납니다. "
                          "왼쪽, 오른쪽 화살표로 건반을 고르고 스페이스나 엔터로 누릅니다. "
                          "아래 여덟 건반은 A S D F G H J K, 위 일곱 건반은 "
                          "W E R T Y U I 키로도 누릅니다.");
}
