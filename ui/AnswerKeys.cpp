#include "AnswerKeys.h"

#include "Keys.h"

#include <QKeyEvent>

#include <array>

namespace {

struct TAnswerKey {
    uint8_t scanCode;  // PC keyboard scan code (set 1): the physical key
    char letter;       // its letter on a US layout, and its Qt key code
};

// Piano key i is answered by AnswerKeyTable[i].
constexpr std::array<TAnswerKey, KeyCount> AnswerKeyTable = {{
    {0x1E, 'A'},
    {0x1F, 'S'},
    {0x20, 'D'},
    {0x21, 'F'},
    {0x22, 'G'},
    {0x23, 'H'},
    {0x24, 'J'},
    {0x25, 'K'},
    {0x11, 'W'},
    {0x12, 'E'},
    {0x13, 'R'},
    {0x14, 'T'},
    {0x15, 'Y'},
    {0x16, 'U'},
    {0x17, 'I'},
}};

// The PC scan code of a native scan code. Windows hands the scan code itself
// (with the extended-key flag above its low byte); X11 and Wayland hand the
// XKB key code, which is the Linux input code plus 8, and the Linux input
// code of a PC key is its scan code.
uint32_t PcScanCode(uint32_t native)
{
#ifdef Q_OS_WIN
    return native;
#else
    return native >= 8 ? native - 8 : 0;
#endif
}

}  // namespace

std::optional<int32_t> AnswerKeyOf(uint32_t nativeScanCode, int qtKey)
{
    for (int32_t i = 0; i < KeyCount; ++i) {
        const TAnswerKey& k = AnswerKeyTable[size_t(i)];
        if (nativeScanCode != 0 ? PcScanCode(nativeScanCode) == k.scanCode : qtKey == k.letter)
            return i;
    }
    return std::nullopt;
}

std::optional<int32_t> AnswerKeyOf(const QKeyEvent& e)
{
    if (e.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    return AnswerKeyOf(e.nativeScanCode(), e.key());
}

QString AnswerKeyLabel(int32_t key)
{
    if (key < 0 || key >= KeyCount) return {};
    return QString(QLatin1Char(AnswerKeyTable[size_t(key)].letter));
}

TPictureKey PictureKeyOf(const QKeyEvent& e)
{
    if (e.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return TPictureKey::None;
    switch (e.key()) {
    case Qt::Key_Left:
        return TPictureKey::Left;
    case Qt::Key_Right:
        return TPictureKey::Right;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return TPictureKey::Marked;
    default:
        return AnswerKeyOf(e) ? TPictureKey::Piano : TPictureKey::None;
    }
}

bool PressesOnPicture(const QKeyEvent& e)
{
    const TPictureKey what = PictureKeyOf(e);
    return what == TPictureKey::Marked || what == TPictureKey::Piano;
}
