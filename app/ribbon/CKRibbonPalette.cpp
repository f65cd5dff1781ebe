/*
 * Turns three constant tables into lists of named colours and finds a name by colour. The first
 * call of Get builds the one object, whose constructor fills the lists; callers then receive it as
 * const. Position carries meaning in the tables, because a shade takes the first part of its name
 * from the theme colour in the same column. The theme list therefore has to be filled before the
 * shades.
 */
#include "app/ribbon/CKRibbonPalette.h"

#include <QCoreApplication>

namespace {

// The name is the source text for translation; the tables are compile-time constants, so it is
// translated later, in Fill.
struct Entry {
    int r, g, b;
    const char* name;
};

// The order here is the column order of ShadeTable too: swapping two entries renames the shades
// under them. Fill needs ColumnCount entries, since it indexes this list by column.
constexpr Entry ThemeTable[] = {
    {255, 255, 255, "White, Background 1"}, {0, 0, 0, "Black, Text 1"},
    {238, 236, 225, "Tan, Background 2"},   {31, 73, 125, "Dark Blue, Text 2"},
    {79, 129, 189, "Blue, Accent 1"},       {192, 80, 77, "Red, Accent 2"},
    {155, 187, 89, "Olive Green, Accent 3"}, {128, 100, 162, "Purple, Accent 4"},
    {75, 172, 198, "Aqua, Accent 5"},       {245, 150, 70, "Orange, Accent 6"},
};

// Row by row; the name of a shade is its column's theme name and this suffix.
constexpr Entry ShadeTable[] = {
    {242, 242, 242, "Darker 5%"},  {127, 127, 127, "Lighter 50%"}, {214, 212, 202, "Darker 10%"},
    {210, 218, 229, "Lighter 80%"}, {217, 228, 240, "Lighter 80%"}, {244, 219, 218, "Lighter 80%"},
    {234, 241, 221, "Lighter 80%"}, {229, 223, 235, "Lighter 80%"}, {216, 237, 242, "Lighter 80%"},
    {255, 234, 218, "Lighter 80%"},
    {215, 215, 215, "Darker 15%"}, {89, 89, 89, "Lighter 35%"},    {177, 176, 167, "Darker 25%"},
    {161, 180, 201, "Lighter 60%"}, {179, 202, 226, "Lighter 60%"}, {233, 184, 182, "Lighter 60%"},
    {213, 226, 188, "Lighter 60%"}, {203, 191, 215, "Lighter 60%"}, {176, 220, 231, "Lighter 60%"},
    {255, 212, 181, "Lighter 60%"},
    {190, 190, 190, "Darker 25%"}, {65, 65, 65, "Lighter 25%"},    {118, 117, 112, "Darker 35%"},
    {115, 143, 175, "Lighter 40%"}, {143, 177, 213, "Lighter 40%"}, {222, 149, 147, "Lighter 40%"},
    {192, 213, 155, "Lighter 40%"}, {177, 160, 197, "Lighter 40%"}, {137, 203, 218, "Lighter 40%"},
    {255, 191, 145, "Lighter 40%"},
    {163, 163, 163, "Darker 35%"}, {42, 42, 42, "Lighter 15%"},    {61, 61, 59, "Darker 50%"},
    {20, 57, 92, "Darker 25%"},    {54, 96, 139, "Darker 25%"},    {149, 63, 60, "Darker 25%"},
    {114, 139, 71, "Darker 25%"},  {97, 76, 119, "Darker 25%"},    {41, 128, 146, "Darker 25%"},
    {190, 112, 59, "Darker 25%"},
    {126, 126, 126, "Darker 50%"}, {20, 20, 20, "Lighter 5%"},     {29, 29, 28, "Darker 90%"},
    {17, 40, 64, "Darker 50%"},    {38, 66, 94, "Darker 50%"},     {100, 44, 43, "Darker 50%"},
    {77, 93, 49, "Darker 50%"},    {67, 53, 81, "Darker 50%"},     {31, 86, 99, "Darker 50%"},
    {126, 77, 42, "Darker 50%"},
};

constexpr Entry StandardTable[] = {
    {200, 15, 18, "Dark Red"},   {255, 20, 24, "Red"},      {255, 191, 40, "Orange"}, {255, 255, 49, "Yellow"},
    {138, 207, 87, "Light Green"}, {0, 175, 84, "Green"},   {0, 174, 238, "Light Blue"}, {0, 111, 189, "Blue"},
    {0, 36, 95, "Black"},        {114, 50, 157, "Purple"},
};

// The context string is part of the lookup key, so changing it loses the existing translations.
// Without a translation the source text itself comes back.
QString Translated(const char* text)
{
    return QCoreApplication::translate("CKRibbonPalette", text);
}

} // namespace

const CKRibbonPalette& CKRibbonPalette::Get()
{
    // Built on the first call and not filled again, so the names stay in the language active at
    // that moment. Translators have to be installed before then.
    static const CKRibbonPalette palette;
    return palette;
}

CKRibbonPalette::CKRibbonPalette()
{
    Fill();
}

void CKRibbonPalette::Fill()
{
    m_theme.clear();
    m_shades.clear();
    m_standard.clear();
    for (const Entry& e : ThemeTable)
        m_theme.push_back({QColor(e.r, e.g, e.b), Translated(e.name)});
    int index = 0;
    for (const Entry& e : ShadeTable) {
        // The remainder is the column: shade 23 is in column 3, so it becomes "Dark Blue, Text 2,
        // Lighter 40%". Both parts go into one arg call, which does not search inserted text for
        // place markers, so the percent sign in a suffix does no harm.
        const QString& theme = m_theme[index++ % ColumnCount].name;
        m_shades.push_back({QColor(e.r, e.g, e.b), QStringLiteral("%1, %2").arg(theme, Translated(e.name))});
    }
    for (const Entry& e : StandardTable)
        m_standard.push_back({QColor(e.r, e.g, e.b), Translated(e.name)});
}

QString CKRibbonPalette::NameOf(const QColor& color) const
{
    // Later groups win, as a name registered again replaces the earlier one.
    QString name;
    // The loops run on after a match so that the last one counts. rgb() leaves out the alpha
    // value, so a half-transparent colour gets the name of its opaque entry.
    for (const auto* list : {&m_theme, &m_shades, &m_standard})
        for (const CKPaletteColor& entry : *list)
            if (entry.color.rgb() == color.rgb())
                name = entry.name;
    return name;
}
