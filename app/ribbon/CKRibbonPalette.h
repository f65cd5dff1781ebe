// The colours every colour button of the ribbon offers, in three groups: ten theme colours, fifty
// shades of them (five rows of ten, row by row) and ten standard colours, each with the name its
// colour box shows as tooltip.
#pragma once

#include <QColor>
#include <QString>

#include <vector>

struct CKPaletteColor {
    QColor color;
    QString name;
};

class CKRibbonPalette {
public:
    static constexpr int ColumnCount = 10; // colours per row, in every group
    static constexpr int ShadeRows = 5;

    // The palette of the process, filled on first use and kept until it ends.
    static const CKRibbonPalette& Get();

    const std::vector<CKPaletteColor>& ThemeColors() const { return m_theme; }
    const std::vector<CKPaletteColor>& Shades() const { return m_shades; }
    const std::vector<CKPaletteColor>& StandardColors() const { return m_standard; }
    // The registered name of a colour, or an empty text for a colour outside the palette.
    QString NameOf(const QColor& color) const;

private:
    CKRibbonPalette();
    // Empties the three lists and appends the colours in table order, naming each.
    void Fill();

    std::vector<CKPaletteColor> m_theme;
    std::vector<CKPaletteColor> m_shades;
    std::vector<CKPaletteColor> m_standard;
};
