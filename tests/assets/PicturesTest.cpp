// The pictures in assets/ carry geometry the main window depends on: keys are
// found at multiples of 25 pixels, the marker is drawn at y 87 with white as
// its transparent colour, and the About box shows the logo at 153 x 83.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QSet>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace {

QString assetPath(const char* name)
{
    return QStringLiteral(TONVELL_ASSETS_DIR "/") + QString::fromLatin1(name);
}

QImage load(const char* name)
{
    QImage image(assetPath(name));
    EXPECT_FALSE(image.isNull()) << name << " cannot be read";
    return image;
}

int greyAt(const QImage& image, int x, int y)
{
    return qRed(image.pixel(x, y));
}

// The PNG header: bit depth and colour type of the first image chunk.
struct PngHeader {
    int width = 0;
    int height = 0;
    int bitDepth = -1;
    int colourType = -1;
};

PngHeader readPngHeader(const char* name)
{
    PngHeader h;
    QFile file(assetPath(name));
    if (!file.open(QIODevice::ReadOnly)) return h;
    const QByteArray head = file.read(33);
    if (head.size() < 33 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR")
        return h;
    auto be32 = [&](int at) {
        return (static_cast<uint8_t>(head[at]) << 24) | (static_cast<uint8_t>(head[at + 1]) << 16) |
               (static_cast<uint8_t>(head[at + 2]) << 8) | static_cast<uint8_t>(head[at + 3]);
    };
    h.width = be32(16);
    h.height = be32(20);
    h.bitDepth = static_cast<uint8_t>(head[24]);
    h.colourType = static_cast<uint8_t>(head[25]);
    return h;
}

// ---- sizes and formats -------------------------------------------------------

struct FileCase {
    const char* name;
    int width;
    int height;
    bool opaqueRgb;  // 8-bit RGB without alpha ("24-bit")
};

class PictureFile : public testing::TestWithParam<FileCase> {};

TEST_P(PictureFile, HasItsSizeAndFormat)
{
    const FileCase& c = GetParam();
    const PngHeader h = readPngHeader(c.name);
    EXPECT_EQ(h.width, c.width) << c.name;
    EXPECT_EQ(h.height, c.height) << c.name;
    if (c.opaqueRgb) {
        EXPECT_EQ(h.bitDepth, 8) << c.name;
        EXPECT_EQ(h.colourType, 2)
            << c.name << " must be plain RGB, no palette, grey-only or alpha";
    }
    const QImage image = load(c.name);
    EXPECT_EQ(image.size(), QSize(c.width, c.height)) << c.name;
    if (c.opaqueRgb) {
        EXPECT_FALSE(image.hasAlphaChannel()) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Assets, PictureFile,
    testing::Values(FileCase{"keyboard.png", 389, 120, true},
                    FileCase{"keyboard@2x.png", 778, 240, true},
                    FileCase{"marker.png", 12, 18, true}, FileCase{"marker@2x.png", 24, 36, true},
                    FileCase{"marker_alpha.png", 12, 18, false},
                    FileCase{"icon.png", 32, 32, false}, FileCase{"icon@2x.png", 64, 64, false},
                    FileCase{"icon-256.png", 256, 256, false}, FileCase{"logo.png", 153, 83, true},
                    FileCase{"logo@2x.png", 306, 166, true}),
    [](const testing::TestParamInfo<FileCase>& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// ---- the keyboard ------------------------------------------------------------

// Runs of columns, in device pixels, [first, last].
struct ColumnRun {
    int first;
    int last;
    // Centre in picture pixels (of the 389-wide drawing).
    double centre(int scale) const { return (first + last + 1) / (2.0 * scale) - 0.5; }
};

std::vector<ColumnRun> runsOf(const std::vector<bool>& mark)
{
    std::vector<ColumnRun> runs;
    for (int x = 0; x < static_cast<int>(mark.size()); ++x) {
        if (!mark[x]) continue;
        if (!runs.empty() && runs.back().last == x - 1)
            runs.back().last = x;
        else
            runs.push_back({x, x});
    }
    return runs;
}

class Keyboard : public testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        s = GetParam();
        image = load(s == 1 ? "keyboard.png" : "keyboard@2x.png");
        ASSERT_EQ(image.size(), QSize(389 * s, 120 * s));
    }
    // Columns that are dark over the whole lower part of the white keys,
    // below the black keys and above the keys' front edge.
    std::vector<ColumnRun> borderLines() const
    {
        std::vector<bool> dark(image.width(), false);
        for (int x = 0; x < image.width(); ++x) {
            int lightest = 0;
            for (int y = 84 * s; y < 108 * s; ++y)
                lightest = std::max(lightest, greyAt(image, x, y));
            dark[x] = lightest < 128;
        }
        return runsOf(dark);
    }
    int s = 1;
    QImage image;
};

TEST_P(Keyboard, IsAllGrey)
{
    int tinted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) != qGreen(p) || qRed(p) != qBlue(p)) ++tinted;
        }
    EXPECT_EQ(tinted, 0);
}

TEST_P(Keyboard, HasDarkLinesAtTheLeftEdgeAndAlongTheBottom)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < s; ++x)
            ASSERT_LT(greyAt(image, x, y), 96) << "left edge at x " << x << ", y " << y;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 119 * s; y < 120 * s; ++y)
            ASSERT_LT(greyAt(image, x, y), 96) << "bottom edge at x " << x << ", y " << y;
}

TEST_P(Keyboard, WhiteKeyBordersStayCloseToMultiplesOf25)
{
    std::vector<ColumnRun> lines = borderLines();
    // The first run is the frame at the left edge.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().first, 0);
    lines.erase(lines.begin());

    ASSERT_EQ(lines.size(), 15u) << "15 border lines between 16 white keys";
    for (int k = 1; k <= 15; ++k) {
        const ColumnRun& line = lines[k - 1];
        const double at = line.centre(s);
        EXPECT_LE(line.last - line.first + 1, 2 * s) << "line " << k << " is too wide";
        if (k < 15)
            EXPECT_LE(std::abs(at - 25 * k), 2.5) << "line " << k << " at " << at;
        else
            EXPECT_TRUE(at >= 377 && at <= 378) << "last line at " << at;
    }
}

TEST_P(Keyboard, PartialLastKeyHasNoRightBorder)
{
    // The 16th key shows its left 10 pixels and no line closes it on the right.
    for (int x = 379 * s; x < image.width(); ++x)
        for (int y = 84 * s; y < 108 * s; ++y)
            ASSERT_GT(greyAt(image, x, y), 180) << "dark pixel at x " << x << ", y " << y;
}

TEST_P(Keyboard, BlackKeysReachDownToRow79InGroupsOfTwoAndThree)
{
    // Black keys: dark runs across the middle of their height, wider than the
    // border lines between the white keys.
    std::vector<bool> dark(image.width(), false);
    for (int x = s; x < image.width(); ++x) dark[x] = greyAt(image, x, 40 * s) < 128;
    std::vector<bool> onBorderLine(image.width(), false);
    for (const ColumnRun& line : borderLines())
        for (int x = line.first; x <= line.last; ++x) onBorderLine[x] = true;

    std::vector<ColumnRun> keys;
    for (const ColumnRun& run : runsOf(dark))
        if (run.last - run.first + 1 > 2 * s) keys.push_back(run);

    // C# D#, F# G# A#, twice, then the C# of the third octave: each sits over
    // the border line between the white keys it lies between.
    const int expectedBorder[] = {1, 2, 4, 5, 6, 8, 9, 11, 12, 13, 15};
    ASSERT_EQ(keys.size(), std::size(expectedBorder));
    for (size_t i = 0; i < keys.size(); ++i) {
        const ColumnRun& key = keys[i];
        const int border = static_cast<int>(std::lround(key.centre(s) / 25.2));
        EXPECT_EQ(border, expectedBorder[i]) << "black key " << i << " at " << key.centre(s);
        const int width = (key.last - key.first + 1) / s;
        EXPECT_GE(width, 10) << "black key " << i;
        EXPECT_LE(width, 18) << "black key " << i;

        // Dark from the top down to row 79 in the middle of the key; nothing
        // of it from row 80 on, across its whole width (where the white keys'
        // border line goes on below it).
        const int middle = (key.first + key.last) / 2;
        for (int y = 0; y < 80 * s; ++y)
            ASSERT_LT(greyAt(image, middle, y), 128) << "black key " << i << " at y " << y;
        for (int x = key.first; x <= key.last; ++x) {
            if (onBorderLine[x]) continue;
            for (int y = 80 * s; y < 86 * s; ++y)
                ASSERT_GT(greyAt(image, x, y), 150)
                    << "black key " << i << " reaches x " << x << ", y " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, Keyboard, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == 1 ? std::string("Normal") : std::string("Double");
                         });

// ---- the marker --------------------------------------------------------------

bool isWhite(QRgb p)
{
    return (p & 0xffffff) == 0xffffff;
}
bool isBlack(QRgb p)
{
    return qRed(p) < 64 && qGreen(p) < 64 && qBlue(p) < 64;
}
bool isYellow(QRgb p)
{
    return qRed(p) > 180 && qGreen(p) > 130 && qBlue(p) < 80 && qRed(p) >= qGreen(p);
}

class Marker : public testing::TestWithParam<int> {};

TEST_P(Marker, IsAYellowHandOutlinedInBlackOnWhite)
{
    const int s = GetParam();
    const QImage m = load(s == 1 ? "marker.png" : "marker@2x.png");
    ASSERT_EQ(m.size(), QSize(12 * s, 18 * s));

    // The window takes the bottom-left pixel as the transparent colour.
    EXPECT_EQ(m.pixel(0, m.height() - 1) & 0xffffff, 0xffffffu);

    int yellow = 0;
    int black = 0;
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x) {
            const QRgb p = m.pixel(x, y);
            if (isWhite(p)) continue;
            ASSERT_TRUE(isBlack(p) || isYellow(p)) << "pixel " << x << "," << y << " is neither";
            if (isBlack(p)) {
                ++black;
                continue;
            }
            ++yellow;
            // The outline is closed: no yellow pixel touches the ground or the
            // picture's edge, which would let the keyboard show through.
            const int nx[] = {x - 1, x + 1, x, x};
            const int ny[] = {y, y, y - 1, y + 1};
            for (int i = 0; i < 4; ++i) {
                ASSERT_TRUE(nx[i] >= 0 && ny[i] >= 0 && nx[i] < m.width() && ny[i] < m.height())
                    << "yellow at the edge, " << x << "," << y;
                ASSERT_FALSE(isWhite(m.pixel(nx[i], ny[i])))
                    << "yellow next to the ground at " << x << "," << y;
            }
        }
    EXPECT_GT(yellow, black / 2) << "mostly outline, hardly a hand";
    EXPECT_GT(black, 0);

    // A finger pointing up: the top quarter is narrow, the hand below wide.
    auto spanOfRow = [&](int y) {
        int first = m.width(), last = -1;
        for (int x = 0; x < m.width(); ++x)
            if (!isWhite(m.pixel(x, y))) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        return last < first ? 0 : last - first + 1;
    };
    EXPECT_GT(spanOfRow(0), 0) << "the fingertip starts at the top row";
    int widest = 0;
    for (int y = 0; y < m.height(); ++y) {
        if (y < m.height() / 4) {
            EXPECT_LE(spanOfRow(y), 4 * s) << "row " << y;
        }
        widest = std::max(widest, spanOfRow(y));
    }
    EXPECT_GE(widest, 10 * s);
}

INSTANTIATE_TEST_SUITE_P(Scales, Marker, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == 1 ? std::string("Normal") : std::string("Double");
                         });

TEST(MarkerAlpha, IsClearExactlyWhereTheMarkerIsWhite)
{
    const QImage m = load("marker.png");
    const QImage a = load("marker_alpha.png").convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(a.size(), m.size());
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x) {
            const QRgb p = m.pixel(x, y);
            if (isWhite(p)) {
                EXPECT_EQ(qAlpha(a.pixel(x, y)), 0) << x << "," << y;
            } else {
                EXPECT_EQ(qAlpha(a.pixel(x, y)), 255) << x << "," << y;
                EXPECT_EQ(a.pixel(x, y) & 0xffffff, p & 0xffffff) << x << "," << y;
            }
        }
}

TEST(MarkerOnKeyboard, StaysInsideItsWhiteKeyBelowTheBlackKeys)
{
    // The window draws the marker for key i with its top-left corner at
    // (25 i + 9, 87). None of its visible pixels may cover a border line or a
    // black key, or the hand would look cut.
    const QImage kb = load("keyboard.png");
    const QImage m = load("marker.png");
    ASSERT_EQ(kb.size(), QSize(389, 120));
    ASSERT_EQ(m.size(), QSize(12, 18));
    for (int i = 0; i < 15; ++i) {
        const int left = 25 * i + 9;
        for (int y = 0; y < m.height(); ++y)
            for (int x = 0; x < m.width(); ++x) {
                if (isWhite(m.pixel(x, y))) continue;
                ASSERT_GT(greyAt(kb, left + x, 87 + y), 150)
                    << "key " << i << ": the marker covers a dark pixel at x " << left + x << ", y "
                    << 87 + y;
            }
        // And the picture stays above the keys' bottom frame.
        EXPECT_LT(87 + m.height(), 119);
    }
}

// ---- icon and logo -----------------------------------------------------------

TEST(Icon, SmallIconUsesAtMost16Colours)
{
    const QImage icon = load("icon.png").convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(icon.size(), QSize(32, 32));
    QSet<QRgb> colours;
    int opaque = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb p = icon.pixel(x, y);
            if (qAlpha(p) == 0) continue;
            EXPECT_EQ(qAlpha(p), 255) << "half-transparent pixel at " << x << "," << y;
            colours.insert(p);
            ++opaque;
        }
    EXPECT_LE(colours.size(), 16);
    EXPECT_GT(opaque, 32 * 32 / 4) << "the emblem fills a fair part of the icon";
}

TEST(Icon, IcoFileHoldsTheThreeSizes)
{
    QFile file(assetPath("icon.ico"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray ico = file.readAll();
    ASSERT_GE(ico.size(), 6 + 3 * 16);
    auto u8 = [&](qsizetype at) { return static_cast<uint8_t>(ico[at]); };
    auto le16 = [&](qsizetype at) { return u8(at) | (u8(at + 1) << 8); };
    auto le32 = [&](qsizetype at) {
        return static_cast<quint32>(le16(at)) | (static_cast<quint32>(le16(at + 2)) << 16);
    };
    EXPECT_EQ(le16(0), 0);
    EXPECT_EQ(le16(2), 1);
    ASSERT_EQ(le16(4), 3);
    const int sizes[] = {32, 64, 256};
    for (int i = 0; i < 3; ++i) {
        const qsizetype entry = 6 + 16 * i;
        EXPECT_EQ(u8(entry) == 0 ? 256 : u8(entry), sizes[i]);
        const quint32 length = le32(entry + 8);
        const quint32 offset = le32(entry + 12);
        ASSERT_LE(static_cast<qint64>(offset) + length, ico.size());
        const QImage image = QImage::fromData(ico.mid(offset, length), "PNG");
        EXPECT_EQ(image.size(), QSize(sizes[i], sizes[i]));
    }
}

// Where the 32 x 32 emblem, laid on white, appears in the logo; (-1, -1) if
// it does not.
QPoint findEmblem(const QImage& logo, const QImage& emblemOnWhite, int searchWidth)
{
    const int w = emblemOnWhite.width();
    const int h = emblemOnWhite.height();
    for (int top = 0; top + h <= logo.height(); ++top)
        for (int left = 0; left + w <= searchWidth; ++left) {
            bool same = true;
            for (int y = 0; y < h && same; ++y)
                for (int x = 0; x < w && same; ++x)
                    same = (logo.pixel(left + x, top + y) & 0xffffff) ==
                           (emblemOnWhite.pixel(x, y) & 0xffffff);
            if (same) return {left, top};
        }
    return {-1, -1};
}

TEST(Logo, ShowsTheIconAtTheLeftAndTextAtTheRightOnWhite)
{
    const QImage logo = load("logo.png");
    ASSERT_EQ(logo.size(), QSize(153, 83));
    for (const QPoint corner : {QPoint(0, 0), QPoint(152, 0), QPoint(0, 82), QPoint(152, 82)})
        EXPECT_EQ(logo.pixel(corner) & 0xffffff, 0xffffffu) << corner.x() << "," << corner.y();

    QImage icon = load("icon.png").convertToFormat(QImage::Format_ARGB32);
    QImage onWhite(icon.size(), QImage::Format_RGB32);
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            onWhite.setPixel(
                x, y, qAlpha(icon.pixel(x, y)) == 0 ? qRgb(255, 255, 255) : icon.pixel(x, y));
    const QPoint at = findEmblem(logo, onWhite, 50);
    EXPECT_GE(at.x(), 0) << "the 32 x 32 icon is not drawn in the logo's left part";

    // Text to the right of the emblem: dark ink in at least three bands of
    // rows (title, version, maker), separated by blank rows.
    const int textLeft = at.x() >= 0 ? at.x() + 33 : 45;
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < logo.height(); ++y) {
        int ink = 0;
        for (int x = textLeft; x < logo.width(); ++x)
            if (qGray(logo.pixel(x, y)) < 140) ++ink;
        const bool hasInk = ink >= 2;
        if (hasInk && !inBand) ++bands;
        inBand = hasInk;
    }
    EXPECT_GE(bands, 3);
}

}  // namespace
