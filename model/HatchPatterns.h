// The 8 x 8 monochrome patterns of the hatch fill styles 0..52.
//
// Each style is drawn as its name says (horizontal lines, 25 percent dots, zigzag, ...). A set
// bit is painted in the foreground colour, a clear bit in the background colour; bit 7 of a row
// is its leftmost pixel. The tiles repeat seamlessly.
#pragma once

#include <QColor>
#include <QImage>

#include <array>
#include <cstdint>

namespace HatchPatterns {

constexpr int kFirstStyle = 0;
constexpr int kLastStyle = 52;

using Pattern = std::array<uint8_t, 8>;

inline bool IsHatchStyle(int style) { return style >= kFirstStyle && style <= kLastStyle; }

// The rows of a hatch style; all clear for a style outside 0..52.
Pattern Rows(int style);

// The 8 x 8 tile of a hatch style in the two colours (ARGB, alpha kept).
QImage Tile(int style, const QColor& foreground, const QColor& background);

} // namespace HatchPatterns
