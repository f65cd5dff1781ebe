/*
 * Builds a popup frame out of tool buttons that take text, icon and state from the caller's
 * actions, and closes it once a choice is made. The Add methods for entries and SetExit go through
 * MakeButton and then place the button in one of three layouts: commands, recent documents or the
 * bottom row. Popup announces the opening, then sizes and places the frame; showEvent and
 * hideEvent look after focus and screen readers. keyPressEvent works on the entries Buttons()
 * finds at that moment, so actions hidden or disabled meanwhile drop out.
 */
#include "app/ribbon/CKApplicationMenu.h"

#include "app/ribbon/CKAccessibleMenuItem.h"

#include <QAccessible>
#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int RecentWidth = 300;
constexpr int CommandWidth = 190;
// 300 - 48 leaves 252 pixels for the path's text in AddRecentFile.
constexpr int RecentMargin = 48; // the entry's icon and padding
}

CKApplicationMenu::CKApplicationMenu(QWidget* parent)
    : QFrame(parent, Qt::Popup), m_commands(new QVBoxLayout), m_recent(new QVBoxLayout), m_bottom(new QVBoxLayout)
{
    // Installed before the menu is first shown, so that screen readers asking for the menu or its
    // entries already get these interfaces.
    CKAccessibleMenuItem::InstallFactory();
    setObjectName(QStringLiteral("applicationMenu"));
    setAccessibleName(tr("File"));
    setFrameShape(QFrame::StyledPanel);
    setStyleSheet(QStringLiteral("QFrame#applicationMenu { background: #fbfbfb; }"
                                 "QToolButton { text-align: left; padding: 3px; }"
                                 "QLabel#recentTitle { font-weight: bold; border-bottom: 1px solid #d5d7da; padding: 3px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* columns = new QHBoxLayout;
    m_commands->setSpacing(0);
    columns->addLayout(m_commands);
    auto* recentBox = new QWidget(this);
    recentBox->setFixedWidth(RecentWidth);
    recentBox->setLayout(m_recent);
    auto* title = new QLabel(tr("Recent Documents"), recentBox);
    title->setObjectName(QStringLiteral("recentTitle"));
    m_recent->addWidget(title);
    // The stretch stays the last item: AddRecentFile inserts in front of it, which keeps the
    // entries packed under the title.
    m_recent->addStretch(1);
    columns->addWidget(recentBox);
    layout->addLayout(columns);
    m_bottom->setAlignment(Qt::AlignRight);
    layout->addLayout(m_bottom);
}

QToolButton* CKApplicationMenu::MakeButton(QAction* action, int iconSide)
{
    auto* button = new QToolButton(this);
    // The default action supplies text, icon, tooltip and enabled state and keeps them current.
    // The button does not take ownership of it.
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(iconSide, iconSide));
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setFocusPolicy(Qt::StrongFocus);
    // An action whose data is 7 gives "menu7"; one without data gives "menu0".
    button->setObjectName(QStringLiteral("menu%1").arg(action->data().toInt()));
    connect(button, &QToolButton::triggered, this, [this] { hide(); });
    // An entry shows while its command does (places of recent documents not used yet do not).
    button->setHidden(!action->isVisible());
    // With the button as context, the connection ends when either the button or the action goes.
    connect(action, &QAction::changed, button, [button, action] { button->setHidden(!action->isVisible()); });
    return button;
}

QToolButton* CKApplicationMenu::AddCommand(QAction* action)
{
    QToolButton* button = MakeButton(action, 32);
    button->setMinimumWidth(CommandWidth);
    m_commands->addWidget(button);
    return button;
}

QToolButton* CKApplicationMenu::AddSplitCommand(QAction* action, QMenu* menu)
{
    QToolButton* button = AddCommand(action);
    // The button does not own the menu, so the caller must keep it alive as long as the entry.
    button->setMenu(menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    connect(menu, &QMenu::triggered, this, [this] { hide(); });
    return button;
}

void CKApplicationMenu::AddSeparator()
{
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: #dadce0;"));
    m_commands->addWidget(line);
}

void CKApplicationMenu::AddRecentFile(QAction* action)
{
    QToolButton* button = MakeButton(action, 16);
    // With just the title and the stretch, count() is 2, so the first entry goes to index 1 and
    // later ones below it.
    m_recent->insertWidget(m_recent->count() - 1, button);
    // A long path is cut in its middle so that the column keeps its width and the file name
    // stays readable; the whole path is the entry's tooltip and the name screen readers give.
    const auto fit = [button, action] {
        const QString path = action->iconText();
        button->setText(button->fontMetrics().elidedText(path, Qt::ElideMiddle, RecentWidth - RecentMargin));
        button->setToolTip(path);
        button->setAccessibleName(path);
    };
    fit();
    // A changed action puts its full text back on the button, so the text has to be cut again.
    connect(action, &QAction::changed, button, fit);
}

void CKApplicationMenu::SetExit(QAction* action)
{
    QToolButton* button = MakeButton(action, 16);
    // Undoes the expanding width from MakeButton, so that the right alignment of the bottom row
    // has an effect.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_bottom->addWidget(button);
}

std::vector<QToolButton*> CKApplicationMenu::Buttons() const
{
    std::vector<QToolButton*> buttons;
    // isVisibleTo asks whether the entry would show once the menu does, so the result also holds
    // while the menu is still hidden. The search goes through nested widgets, which is how the
    // recent documents inside their box are found.
    for (QToolButton* button : findChildren<QToolButton*>())
        if (button->isVisibleTo(this) && button->isEnabled())
            buttons.push_back(button);
    return buttons;
}

void CKApplicationMenu::Popup(QWidget* button)
{
    // The signal comes first so that its listeners can still change the actions; adjustSize then
    // measures the entries that result. For a button 30 pixels high the frame's corner lands at
    // (0, 30) in the button's coordinates, just under it.
    Q_EMIT aboutToShow();
    adjustSize();
    move(button->mapToGlobal(QPoint(0, button->height())));
    show();
}

void CKApplicationMenu::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // Screen readers learn of a popup menu when it opens and closes, as with any menu.
    QAccessibleEvent opened(this, QAccessible::PopupMenuStart);
    QAccessible::updateAccessibility(&opened);
    const std::vector<QToolButton*> buttons = Buttons();
    if (!buttons.empty())
        buttons.front()->setFocus(Qt::PopupFocusReason);
}

void CKApplicationMenu::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    QAccessibleEvent closed(this, QAccessible::PopupMenuEnd);
    QAccessible::updateAccessibility(&closed);
}

void CKApplicationMenu::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
        // The tab order does the moving: Down goes on, Up goes back.
        focusNextPrevChild(event->key() == Qt::Key_Down);
        return;
    }
    // The underlined letter of an entry chooses it.
    const QString typed = event->text().toLower();
    if (!typed.isEmpty() && typed.at(0).isLetterOrNumber()) {
        for (QToolButton* button : Buttons()) {
            // The entry shows its command's text without the mark; the command's text has it.
            const QString text = (button->defaultAction() ? button->defaultAction()->text() : button->text()).toLower();
            // In "Save &As" the mark is at 5 and the letter compared is the "a" at 6; both sides
            // are lower case, so Shift makes no difference. A mark at the very end has no letter
            // and is passed over.
            const int amp = text.indexOf(QLatin1Char('&'));
            if (amp >= 0 && amp + 1 < text.size() && text.at(amp + 1) == typed.at(0)) {
                // Closed before the command runs, so that a dialog the command opens does not meet
                // an open popup.
                hide();
                button->defaultAction()->trigger();
                return;
            }
        }
    }
    QFrame::keyPressEvent(event);
}
