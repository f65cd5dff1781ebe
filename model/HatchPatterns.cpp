// Pixel tables of the hatch fill styles.
#include "model/HatchPatterns.h"

namespace HatchPatterns {

namespace {

// Ordered-dither thresholds: the first n cells in this order spread n dots evenly over a tile,
// which gives the percentage styles their even grain.
constexpr uint8_t kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

constexpr Pattern Dither(int dots)
{
    Pattern rows{};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            if (kBayer[r][c] < dots)
                rows[r] |= static_cast<uint8_t>(0x80 >> c);
    return rows;
}

// Diagonal bands: a pixel (r, c) is set when (c - r) (downward, "\") or (c + r) (upward, "/")
// modulo the period falls below the thickness.
constexpr Pattern Diagonal(bool downward, int period, int thickness)
{
    Pattern rows{};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            const int d = downward ? (c - r + 16) % period : (c + r + 1) % period;
            if (d < thickness)
                rows[r] |= static_cast<uint8_t>(0x80 >> c);
        }
    return rows;
}

constexpr Pattern Merge(Pattern a, Pattern b)
{
    for (int r = 0; r < 8; ++r)
        a[r] |= b[r];
    return a;
}

// Share of the 64 pixels set by the percentage styles 6..17.
constexpr int kPercentDots[12] = {3, 6, 13, 16, 19, 26, 32, 38, 45, 48, 51, 58};

constexpr std::array<Pattern, 53> kPatterns = {{
    {0xFF, 0, 0, 0, 0, 0, 0, 0},                                     // 0 horizontal
    {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},                // 1 vertical
    Diagonal(true, 8, 1),                                            // 2 forward diagonal
    Diagonal(false, 8, 1),                                           // 3 backward diagonal
    {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},                // 4 cross
    Merge(Diagonal(true, 8, 1), Diagonal(false, 8, 1)),              // 5 diagonal cross
    Dither(kPercentDots[0]),  Dither(kPercentDots[1]),  Dither(kPercentDots[2]),
    Dither(kPercentDots[3]),  Dither(kPercentDots[4]),  Dither(kPercentDots[5]),
    Dither(kPercentDots[6]),  Dither(kPercentDots[7]),  Dither(kPercentDots[8]),
    Dither(kPercentDots[9]),  Dither(kPercentDots[10]), Dither(kPercentDots[11]), // 6..17
    Diagonal(true, 4, 1),                                            // 18 light downward
    Diagonal(false, 4, 1),                                           // 19 light upward
    Diagonal(true, 4, 2),                                            // 20 dark downward
    Diagonal(false, 4, 2),                                           // 21 dark upward
    Diagonal(true, 8, 3),                                            // 22 wide downward
    Diagonal(false, 8, 3),                                           // 23 wide upward
    {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88},                // 24 light vertical
    {0xFF, 0, 0, 0, 0xFF, 0, 0, 0},                                  // 25 light horizontal
    {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA},                // 26 narrow vertical
    {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0},                            // 27 narrow horizontal
    {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC},                // 28 dark vertical
    {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0},                            // 29 dark horizontal
    {0x88, 0x44, 0x22, 0x11, 0, 0, 0, 0},                            // 30 dashed downward
    {0x11, 0x22, 0x44, 0x88, 0, 0, 0, 0},                            // 31 dashed upward
    {0xF0, 0, 0, 0, 0x0F, 0, 0, 0},                                  // 32 dashed horizontal
    {0x80, 0x80, 0x80, 0x80, 0x08, 0x08, 0x08, 0x08},                // 33 dashed vertical
    {0x80, 0x08, 0x40, 0x02, 0x10, 0x01, 0x20, 0x04},                // 34 small confetti
    {0xC0, 0xC6, 0x06, 0x30, 0x33, 0x03, 0x60, 0x6C},                // 35 large confetti
    {0x81, 0x42, 0x24, 0x18, 0x81, 0x42, 0x24, 0x18},                // 36 zigzag
    {0x00, 0x18, 0xA4, 0x43, 0x00, 0x18, 0xA4, 0x43},                // 37 wave
    {0x01, 0x02, 0x04, 0x08, 0x18, 0x24, 0x42, 0x81},                // 38 diagonal brick
    {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08},                // 39 horizontal brick
    {0x88, 0x54, 0x22, 0x45, 0x88, 0x14, 0x22, 0x51},                // 40 weave
    {0xAA, 0x55, 0xAA, 0x55, 0xF0, 0xF0, 0xF0, 0xF0},                // 41 plaid
    {0x40, 0x20, 0x40, 0x00, 0x04, 0x02, 0x04, 0x00},                // 42 divot
    {0xAA, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00},                // 43 dotted grid
    {0x80, 0x00, 0x22, 0x00, 0x08, 0x00, 0x22, 0x00},                // 44 dotted diamond
    {0x03, 0x84, 0x48, 0x30, 0x0C, 0x02, 0x01, 0x01},                // 45 shingle
    {0xFF, 0x66, 0xFF, 0x99, 0xFF, 0x66, 0xFF, 0x99},                // 46 trellis
    {0x77, 0x89, 0x8F, 0x8F, 0x77, 0x98, 0xF8, 0xF8},                // 47 sphere
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},                // 48 small grid
    {0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33},                // 49 small checker board
    {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F},                // 50 large checker board
    {0x41, 0x22, 0x14, 0x08, 0x14, 0x22, 0x41, 0x80},                // 51 outlined diamond
    {0x10, 0x38, 0x7C, 0xFE, 0x7C, 0x38, 0x10, 0x00},                // 52 solid diamond
}};

} // namespace

Pattern Rows(int style)
{
    return IsHatchStyle(style) ? kPatterns[static_cast<size_t>(style)] : Pattern{};
}

QImage Tile(int style, const QColor& foreground, const QColor& background)
{
    const Pattern rows = Rows(style);
    QImage tile(8, 8, QImage::Format_ARGB32);
    const QRgb fore = foreground.rgba();
    const QRgb back = background.rgba();
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            tile.setPixel(c, r, (rows[static_cast<size_t>(r)] & (0x80 >> c)) ? fore : back);
    return tile;
}

} // namespace HatchPatterns
