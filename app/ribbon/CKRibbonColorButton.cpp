/*
 * Runs a colour button whose menu holds three lists of colour boxes and a button for the colour
 * dialog. Pointer or keyboard movement over the boxes emits highlighted with an index, and -1 when
 * that ends; m_highlightShown keeps the -1 from being sent twice. A choice from a list or the
 * dialog goes through SetColor first and then emits commandRequested, so a receiver can read the
 * new colour with GetColor.
 */
#include "app/ribbon/CKRibbonColorButton.h"

#include "app/ribbon/CKRibbonImages.h"
#include "app/ribbon/CKRibbonPalette.h"

#include <QColorDialog>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

constexpr int BoxSize = 17;  // one colour box
constexpr int BoxGap = 2;    // between boxes of the separate groups
constexpr int ColorRole = Qt::UserRole + 1;
constexpr int IndexRole = Qt::UserRole + 2;

QIcon BoxIcon(const QColor& color)
{
    QIcon icon;
    // Two pixmaps, 17 and 34 pixels wide, keep the box sharp on normal and high-density screens.
    for (qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(BoxSize, BoxSize) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(color);
        QPainter g(&pixmap);
        g.setPen(QColor(0xC5, 0xC5, 0xC5));
        g.drawRect(QRectF(0, 0, BoxSize - 1.0 / ratio, BoxSize - 1.0 / ratio));
        g.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

CKRibbonColorButton::CKRibbonColorButton(int id, const QString& text, const QIcon& icon, QWidget* parent)
    : QToolButton(parent), m_id(id), m_baseIcon(icon), m_menu(new QMenu(this))
{
    setText(text);
    setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    setIconSize(QSize(16, 16));
    // The whole button opens the palette; there is no part that applies the last colour.
    setPopupMode(QToolButton::InstantPopup);
    setMenu(m_menu);
    m_menu->setAccessibleName(text.isEmpty() ? tr("Colors") : text);

    auto* box = new QWidget(m_menu);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(2);
    // CreateGroup adds to box->layout(), so the layout must exist before these calls. Their order
    // is also the order of the groups on screen.
    m_lists[0] = CreateGroup(0, tr("Theme Colors"), box);
    m_lists[1] = CreateGroup(1, QString(), box);
    m_lists[2] = CreateGroup(2, tr("Standard Colors"), box);
    auto* more = new QPushButton(tr("&More Fill Colors..."), box);
    more->setFlat(true);
    more->setToolTip(tr("More Fill Colors"));
    more->setAccessibleName(tr("More Fill Colors"));
    connect(more, &QPushButton::clicked, this, [this] {
        // Closing the menu first ends any highlight, so the preview is over before the dialog
        // opens.
        m_menu->close();
        ChooseOtherColor();
    });
    layout->addWidget(more);
    auto* action = new QWidgetAction(m_menu);
    action->setDefaultWidget(box);
    m_menu->addAction(action);
    // Catches the ways of closing in which the pointer never leaves the boxes, such as a choice or
    // Escape.
    connect(m_menu, &QMenu::aboutToHide, this, [this] {
        if (m_highlightShown) {
            m_highlightShown = false;
            Q_EMIT highlighted(-1);
        }
    });
    UpdateIcon();
}

CKRibbonColorButton* CKRibbonColorButton::Copy(QWidget* parent) const
{
    // Built from m_baseIcon because icon() already carries the colour bar. The copy has its own
    // colour and menu: later changes to one button do not reach the other, and signal connections
    // are not carried over.
    auto* copy = new CKRibbonColorButton(m_id, text(), m_baseIcon, parent);
    copy->SetColor(m_color);
    copy->setToolTip(toolTip());
    copy->setAccessibleName(accessibleName());
    return copy;
}

QListWidget* CKRibbonColorButton::CreateGroup(int group, const QString& title, QWidget* box)
{
    if (!title.isEmpty()) {
        auto* label = new QLabel(title, box);
        label->setStyleSheet(QStringLiteral("font-weight: bold; background: #eef0f3; padding: 2px;"));
        box->layout()->addWidget(label);
    }
    const CKRibbonPalette& palette = CKRibbonPalette::Get();
    const std::vector<CKPaletteColor>& colors =
        group == 0 ? palette.ThemeColors() : group == 1 ? palette.Shades() : palette.StandardColors();
    // Indexes run on through the groups. With 10 theme colours and 50 shades, the third standard
    // colour would have index 10 + 50 + 2 = 62.
    int first = 0;
    if (group >= 1)
        first += int(palette.ThemeColors().size());
    if (group == 2)
        first += int(palette.Shades().size());

    auto* list = new QListWidget(box);
    list->setObjectName(QStringLiteral("palette%1").arg(group));
    list->setAccessibleName(title.isEmpty() ? tr("Shades") : title);
    list->setViewMode(QListView::IconMode);
    list->setMovement(QListView::Static);
    list->setFlow(QListView::LeftToRight);
    list->setWrapping(true);
    list->setResizeMode(QListView::Adjust);
    list->setIconSize(QSize(BoxSize, BoxSize));
    // The shades are one block of contiguous columns; the other groups keep gaps between boxes.
    const int cell = BoxSize + (group == 1 ? 0 : BoxGap) + 2;
    list->setGridSize(QSize(cell, cell));
    list->setUniformItemSizes(true);
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without mouse tracking itemEntered would fire only while a mouse button is held down.
    list->setMouseTracking(true);
    // Rounds up to whole rows: 12 colours in 10 columns would give (12 + 9) / 10 = 2. The scroll
    // bars are off, so the fixed size has to hold every row.
    const int rows = int(colors.size() + CKRibbonPalette::ColumnCount - 1) / CKRibbonPalette::ColumnCount;
    list->setFixedSize(cell * CKRibbonPalette::ColumnCount + 4, cell * rows + 4);
    for (size_t i = 0; i < colors.size(); ++i) {
        auto* item = new QListWidgetItem(BoxIcon(colors[i].color), QString(), list);
        item->setToolTip(colors[i].name);
        item->setData(Qt::AccessibleTextRole, colors[i].name);
        item->setData(ColorRole, colors[i].color);
        item->setData(IndexRole, first + int(i));
    }
    connect(list, &QListWidget::itemEntered, this, &CKRibbonColorButton::OnItemHighlighted);
    // Reports keyboard movement, which itemEntered does not. Changes of the current item while the
    // menu is closed are not highlights.
    connect(list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item && m_menu->isVisible())
            OnItemHighlighted(item);
    });
    connect(list, &QListWidget::itemClicked, this, &CKRibbonColorButton::OnItemChosen);
    connect(list, &QListWidget::itemActivated, this, &CKRibbonColorButton::OnItemChosen);
    // The pointer's Leave event goes to the viewport, not to the list itself.
    list->viewport()->installEventFilter(this);
    box->layout()->addWidget(list);
    return list;
}

bool CKRibbonColorButton::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the boxes ends the highlight, so the preview goes back to the objects' own colour.
    if (event->type() == QEvent::Leave && m_highlightShown) {
        m_highlightShown = false;
        Q_EMIT highlighted(-1);
    }
    return QToolButton::eventFilter(watched, event);
}

void CKRibbonColorButton::OnItemHighlighted(QListWidgetItem* item)
{
    if (!item)
        return;
    // Stored before the signal, so a receiver can call GetHighlightedColor. The value stays after
    // the highlight ends; only the -1 tells that it is over.
    m_highlighted = item->data(ColorRole).value<QColor>();
    m_highlightShown = true;
    Q_EMIT highlighted(item->data(IndexRole).toInt());
}

void CKRibbonColorButton::OnItemChosen(QListWidgetItem* item)
{
    // One click can emit both itemClicked and itemActivated on platforms that activate on a single
    // click. The first call closes the menu, so the second stops here and the command is sent
    // once.
    if (!item || !m_menu->isVisible())
        return;
    SetColor(item->data(ColorRole).value<QColor>());
    // Closing emits highlighted(-1) if a box was highlighted, so the preview ends before the
    // command is sent.
    m_menu->close();
    Q_EMIT commandRequested(m_id);
}

void CKRibbonColorButton::ChooseOtherColor()
{
    const QColor chosen = AskColor(m_color.isValid() ? m_color : GetAutomaticColor());
    // A cancelled dialog leaves the colour as it was and sends no command.
    if (!chosen.isValid())
        return;
    SetColor(chosen);
    Q_EMIT commandRequested(m_id);
}

QColor CKRibbonColorButton::AskColor(const QColor& initial)
{
    return QColorDialog::getColor(initial, window(), tr("More Fill Colors"), QColorDialog::ShowAlphaChannel);
}

// Sends no command itself, so the colour can be set from code without triggering one; the callers
// that handle a user's choice emit it.
void CKRibbonColorButton::SetColor(const QColor& color)
{
    m_color = color;
    // The boxes mark the current colour; a colour outside the palette marks none.
    for (QListWidget* list : m_lists) {
        // Blocked because setCurrentItem would emit currentItemChanged, which is reported as a
        // highlight while the menu is open.
        list->blockSignals(true);
        list->clearSelection();
        list->setCurrentItem(nullptr);
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            // rgb() drops the alpha, so it is tested separately: half-transparent red has the same
            // rgb() as opaque red but marks no box. The search stops at the first match in each
            // list, yet a colour found in two groups is marked in both.
            if (color.isValid() && item->data(ColorRole).value<QColor>().rgb() == color.rgb() && color.alpha() == 255) {
                list->setCurrentItem(item);
                item->setSelected(true);
                break;
            }
        }
        list->blockSignals(false);
    }
    const QString name = color.isValid() ? CKRibbonPalette::Get().NameOf(color) : QString();
    // Falls back from the palette's name to the hexadecimal value with alpha, such as #ff336699
    // for an opaque colour the palette does not name.
    setAccessibleDescription(color.isValid() ? (name.isEmpty() ? color.name(QColor::HexArgb) : name) : tr("No color"));
    UpdateIcon();
}

void CKRibbonColorButton::UpdateIcon()
{
    // Starts from the base icon each time, so colour bars do not pile up over repeated changes.
    setIcon(CKRibbonImages::WithColorBar(m_baseIcon, m_color));
}
