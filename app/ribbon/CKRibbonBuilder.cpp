/*
 * Fills an empty ribbon once, at start: application menu, quick access toolbar, tab row, then each
 * category with its panels. The helpers make one control from a command id, taking its texts and
 * picture from the command tables, and register it before they return it; the Build methods then
 * place it in a panel. They share m_category, which decides under which category a control is
 * registered, so a Build method sets it before it makes its first control. Starting values go into
 * the helpers' controls before registration, so none of them leaves as a command. Menu entries use
 * the program's own actions, fetched by id through m_action.
 */
#include "app/ribbon/CKRibbonBuilder.h"

#include "app/AppIds.h"
#include "app/CKCommandTable.h"
#include "app/ribbon/CKApplicationMenu.h"
#include "app/ribbon/CKCommandStrings.h"
#include "app/ribbon/CKRibbonBar.h"
#include "app/ribbon/CKRibbonCategory.h"
#include "app/ribbon/CKRibbonColorButton.h"
#include "app/ribbon/CKRibbonImages.h"
#include "app/ribbon/CKRibbonPanel.h"
#include "app/ribbon/CRibbonEdit.h"
#include "app/ribbon/CRibbonListButton.h"
#include "document/DocumentIds.h"
#include "model/ModelIds.h"
#include "simulation/SimulationIds.h"
#include "view/ViewIds.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontComboBox>
#include <QLineEdit>
#include <QFontMetrics>
#include <QMenu>
#include <QSlider>
#include <QWidgetAction>

namespace {

using Size = CKRibbonButton::Size;
using Spin = CKRibbonEdit::Spin;
// Given to the edits that have no spin range, such as the sheet sizes and the simulation limits.
constexpr Spin NoSpin{};

// Looks the text up under the fixed context "CKRibbonBuilder"; a text without a translation comes
// back as it is. The texts are fetched once, while the ribbon is built, so the translator has to
// be installed before Build runs.
QString T(const char* text)
{
    return QCoreApplication::translate("CKRibbonBuilder", text);
}

// A command without a picture gets a null icon, and CKRibbonImages is not asked for an empty name.
QIcon Picture(const QString& name)
{
    return name.isEmpty() ? QIcon() : CKRibbonImages::Icon(name);
}

// The contexts' tab colours.
const QColor ShapeToolsBand(0xE3, 0x8B, 0x1D);
const QColor ObjectToolsBand(0x2E, 0x8B, 0x57);

} // namespace

// Only stores its arguments; nothing is created until Build. The function must return an action
// for every id used here, since its results are used without a test for null.
CKRibbonBuilder::CKRibbonBuilder(CKRibbonBar* ribbon, std::function<QAction*(int)> action)
    : m_ribbon(ribbon), m_action(std::move(action))
{
}

// The order matters. The application button comes first, the quick access buttons go in while the
// ribbon still counts additions as its own, and Home is the first category added, so front() is
// Home and the program opens on it. FinishBuilding has to stay last: a default button added to the
// quick access toolbar after it would be taken for one of the user's.
void CKRibbonBuilder::Build()
{
    BuildApplicationButton();
    BuildQuickAccess();
    BuildHome();
    BuildView();
    BuildProperties();
    BuildShapeTools();
    BuildObjectTools();
    m_ribbon->SetActiveCategory(m_ribbon->GetCategories().front());
    m_ribbon->FinishBuilding();
}

// ---- Elements ---------------------------------------------------------------------------------

void CKRibbonBuilder::Register(int id, QWidget* element, const QString& keyTip)
{
    // Binds the element to the category being built. With m_category still set to the previous
    // category, the element would be registered there while its panel stands in another.
    m_ribbon->Register(id, element, m_category, keyTip);
}

// Makes and registers a button whose text, and if need be picture, differ from the command's own.
// An empty picture name falls back to the one in the command table; whether the button can stay
// pressed comes from the table too. The caller still has to put the button in a panel.
CKRibbonButton* CKRibbonBuilder::ButtonWithText(int id, const QString& text, Size size, const QString& keyTip,
                                                const QString& picture)
{
    auto* button = new CKRibbonButton(id, text, Picture(picture.isEmpty() ? CKCommandTable::Picture(id) : picture), size);
    button->setCheckable(CKCommandTable::IsCheckable(id));
    Register(id, button, keyTip);
    return button;
}

// The usual way to make a button: the text is the command's label in the table. Commands without a
// label give a button that shows its picture alone, which is why the name has to be supplied
// below.
CKRibbonButton* CKRibbonBuilder::Button(int id, Size size, const QString& keyTip)
{
    CKRibbonButton* button = ButtonWithText(id, CKCommandTable::Label(id), size, keyTip);
    // A button that shows only its picture and has no title is named, and described, by its name.
    const QString name = CKCommandTable::Name(id);
    if (CKCommandTable::Label(id).isEmpty() && !name.isEmpty()) {
        // An accessible name the button already has is kept; the command's name only fills a gap.
        if (button->accessibleName().isEmpty())
            button->setAccessibleName(name);
        if (CKCommandStrings::Title(id).isEmpty())
            button->setToolTip(name);
    }
    return button;
}

// Makes a check box that is reached with the Tab key but takes no focus on a click, so the
// keyboard stays with whatever had it before.
QCheckBox* CKRibbonBuilder::Check(int id, const QString& keyTip)
{
    const QString text = CKCommandTable::Label(id);
    auto* check = new QCheckBox(text);
    check->setObjectName(QString::number(id));
    check->setToolTip(CKCommandStrings::ToolTip(id, text));
    // The label may mark its access key with an ampersand, which a screen reader should not get:
    // "&Grid" becomes "Grid". Every ampersand is removed, a doubled one included.
    check->setAccessibleName(QString(text).remove(QLatin1Char('&')));
    check->setFocusPolicy(Qt::TabFocus);
    Register(id, check, keyTip);
    return check;
}

// Makes an edit with its label, picture and spin range. positionEdit selects CRibbonEdit, a kind
// of CKRibbonEdit, which the location and size edits of the shape tools use; the rest of the
// set-up is the same for both.
CKRibbonEdit* CKRibbonBuilder::Edit(int id, int width, Spin spin, const QString& initial, const QString& keyTip,
                                    bool positionEdit)
{
    const QString label = CKCommandTable::Label(id);
    const QString name = CKCommandTable::Name(id);
    const QIcon picture = Picture(CKCommandTable::Picture(id));
    CKRibbonEdit* edit = positionEdit ? new CRibbonEdit(id, width, label, picture, spin)
                                      : new CKRibbonEdit(id, width, label, picture, spin);
    // Set before the edit is registered, so that the starting text is not sent as if the user had
    // typed it.
    edit->SetTextQuietly(initial);
    const QString tip = CKCommandStrings::ToolTip(id, name);
    edit->setToolTip(tip);
    edit->GetField()->setToolTip(tip);
    // An edit without a label is named by its tooltip title.
    const QString title = CKCommandStrings::Title(id);
    // The first text that is not empty wins: label, then tooltip title, then the command's name.
    // It is set on the inner field, not on the edit around it.
    edit->GetField()->setAccessibleName(label.isEmpty() ? (title.isEmpty() ? name : title) : label);
    const QString prompt = CKCommandStrings::Prompt(id);
    // The description follows the same pattern: the command's prompt, or its name when it has
    // none.
    edit->GetField()->setAccessibleDescription(prompt.isEmpty() ? name : prompt);
    edit->setObjectName(QStringLiteral("edit%1").arg(id));
    Register(id, edit, keyTip);
    return edit;
}

// Makes a drop-down list whose items carry a number beside their text, so the value of an item
// does not depend on its translation. The initial choice is given as text and must be written
// exactly like one of the items, translated in the same way.
QComboBox* CKRibbonBuilder::List(int id, int width, const std::vector<std::pair<QString, int>>& items,
                                 const QString& initial, const QString& keyTip, bool editable)
{
    const QString name = CKCommandTable::Name(id);
    auto* combo = new QComboBox;
    combo->setObjectName(QString::number(id));
    combo->setEditable(editable);
    // Without this, Qt would append each text typed and confirmed with Enter to the list.
    if (editable)
        combo->setInsertPolicy(QComboBox::NoInsert);
    for (const auto& [text, data] : items)
        combo->addItem(text, data);
    // Runs before registration, so the first choice is not sent as a command. findText gives -1
    // for a text that is not among the items, and the list then starts with nothing chosen.
    combo->setCurrentIndex(combo->findText(initial));
    // The width passed in is not the final one: 40 gives a box 60 pixels wide.
    combo->setFixedWidth(width + 20);
    combo->setToolTip(CKCommandStrings::ToolTip(id, name));
    combo->setAccessibleName(name);
    combo->setFocusPolicy(Qt::TabFocus);
    Register(id, combo, keyTip);
    return combo;
}

// Makes a colour button; the label is what it shows, while the command's name serves as accessible
// name and as the fallback handed to the tooltip.
CKRibbonColorButton* CKRibbonBuilder::Color(int id, const QString& keyTip)
{
    const QString name = CKCommandTable::Name(id);
    auto* button = new CKRibbonColorButton(id, CKCommandTable::Label(id), Picture(CKCommandTable::Picture(id)));
    button->setObjectName(QString::number(id));
    button->setToolTip(CKCommandStrings::ToolTip(id, name));
    button->setAccessibleName(name);
    button->setFocusPolicy(Qt::TabFocus);
    Register(id, button, keyTip);
    return button;
}

// Sets the picture on the program's shared action, not on a copy, so it appears wherever else that
// action is shown with its icon. Use m_action directly to leave the action's icon alone.
QAction* CKRibbonBuilder::ActionWithPicture(int id)
{
    QAction* action = m_action(id);
    action->setIcon(Picture(CKCommandTable::Picture(id)));
    return action;
}

// ---- Application button, quick access, tab row ------------------------------------------------

void CKRibbonBuilder::BuildApplicationButton()
{
    using namespace AppId;
    auto* button = new QToolButton;
    button->setText(T("File"));
    button->setToolTip(T("File"));
    button->setAccessibleName(T("File"));
    button->setFocusPolicy(Qt::TabFocus);
    // Has to exist before the first call of add below, which reaches the menu through the member.
    m_appMenu = new CKApplicationMenu(m_ribbon);
    m_ribbon->SetApplicationButton(button, m_appMenu);
    const auto add = [this](int id) { return m_appMenu->AddCommand(ActionWithPicture(id)); };
    add(ID_FILE_NEW);
    add(ID_FILE_OPEN);
    add(ID_FILE_SAVE);
    add(ID_FILE_SAVE_AS);

    auto* printMenu = new QMenu(m_appMenu);
    printMenu->setAccessibleName(T("Print"));
    QAction* caption = printMenu->addSection(T("Preview and print the document"));
    caption->setEnabled(false);
    // Qt sizes a menu by its entries and leaves the caption out: make room for the whole caption
    // with its margins.
    const QFontMetrics metrics = printMenu->fontMetrics();
    // The caption's width plus one font height on each side: a caption 180 pixels wide in a font
    // 16 high gives at least 180 + 2 * 16 = 212 pixels. It is measured after translation, so a
    // longer text gets more room.
    printMenu->setMinimumWidth(metrics.horizontalAdvance(caption->text()) + 2 * metrics.height());
    for (int id : {ID_FILE_PRINT_DIRECT, ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_SETUP})
        printMenu->addAction(ActionWithPicture(id));
    // Print is a command in its own right and also carries the submenu with the three print
    // commands added above.
    m_appMenu->AddSplitCommand(ActionWithPicture(ID_FILE_PRINT), printMenu);
    m_appMenu->AddSeparator();
    add(ID_FILE_IMPORT_PNML);
    add(ID_FILE_EXPORT_PNML);
    add(ID_FILE_EXPORT_PICTURE);
    m_appMenu->AddSeparator();
    add(ID_FILE_CLOSE);
    // Counts through the ids, so the recent file commands must be numbered without gaps: with a
    // RecentFileCount of 4 these would be ID_FILE_MRU_FIRST to ID_FILE_MRU_FIRST + 3. Every slot
    // gets its entry here, whether or not there is a file for it yet.
    for (int id = ID_FILE_MRU_FIRST; id < ID_FILE_MRU_FIRST + RecentFileCount; ++id)
        m_appMenu->AddRecentFile(ActionWithPicture(id));
    m_appMenu->SetExit(ActionWithPicture(ID_APP_EXIT));
}

void CKRibbonBuilder::BuildQuickAccess()
{
    using namespace AppId;
    // The braced list needs a single type, hence the casts of undo and redo to int. These buttons
    // do not pass through the helper Register: they belong to no category, and the ribbon gets the
    // id along with the button. Their text is that of the action, not the label in the command
    // table.
    for (int id : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, int(ID_EDIT_UNDO), int(ID_EDIT_REDO), ID_FILE_PRINT_DIRECT}) {
        auto* button = new CKRibbonButton(id, m_action(id)->text(), Picture(CKCommandTable::Picture(id)), Size::IconOnly);
        button->setObjectName(QStringLiteral("qat%1").arg(id));
        m_ribbon->AddQuickAccess(button, id);
    }
    auto* about = new CKRibbonButton(ID_APP_ABOUT, QString(), Picture(CKCommandTable::Picture(ID_APP_ABOUT)), Size::IconOnly);
    // The step after this finds the About button as the last registered element, so nothing else
    // may be registered in between; otherwise the key tip would land on the wrong element.
    m_ribbon->AddTabRowButton(about, ID_APP_ABOUT);
    // The key tip of the About button.
    const_cast<CKRibbonBar::Element&>(m_ribbon->GetElements().back()).keyTip = QStringLiteral("a");
}

// ---- Categories -------------------------------------------------------------------------------

void CKRibbonBuilder::BuildHome()
{
    using namespace ViewIds;
    // From here on, until the next AddCategory, every control made by the helpers is registered
    // under Home.
    m_category = m_ribbon->AddCategory(T("&Home"), QStringLiteral("h"));

    CKRibbonPanel* history = m_category->AddPanel(T("Undo"), QStringLiteral("u"), Picture(QStringLiteral("undo")));
    history->AddSmall(Button(ID_EDIT_UNDO, Size::Small, QStringLiteral("z")));
    history->AddSmall(Button(ID_EDIT_REDO, Size::Small, QStringLiteral("y")));

    CKRibbonPanel* clipboard = m_category->AddPanel(T("Clipboard"), QStringLiteral("d"), Picture(QStringLiteral("panel-clipboard")));
    clipboard->AddLarge(Button(ID_EDIT_PASTE, Size::Large, QStringLiteral("v")));
    clipboard->AddSmall(Button(ID_EDIT_CUT, Size::Small, QStringLiteral("x")));
    clipboard->AddSmall(Button(ID_EDIT_COPY, Size::Small, QStringLiteral("c")));

    CKRibbonPanel* edit = m_category->AddPanel(T("Edit"), QString(), Picture(QStringLiteral("select")));
    edit->AddSmall(Button(ID_TOOL_SELECT, Size::Small));
    edit->AddSmall(Button(ID_EDIT_CLEAR, Size::Small));
    edit->AddSmall(Button(ID_EDIT_SELECT_ALL, Size::Small, QStringLiteral("a")));

    CKRibbonPanel* shapes = m_category->AddPanel(T("Shapes"), QString(), Picture(QStringLiteral("rectangle")));
    for (int id : {ID_TOOL_LINE, ID_TOOL_RECTANGLE, ID_TOOL_ROUNDRECT, ID_TOOL_ELLIPSE, ID_TOOL_POLYGON, ID_TOOL_TEXT})
        shapes->AddSmall(Button(id, Size::Small));

    CKRibbonPanel* objects = m_category->AddPanel(T("Objects"), QString(), Picture(QStringLiteral("position")));
    for (int id : {ID_TOOL_POSITION, ID_TOOL_TRANSITION, ID_TOOL_ARC})
        objects->AddSmall(Button(id, Size::Small));

    using namespace SimulationIds;
    CKRibbonPanel* simulation = m_category->AddPanel(T("Simulation"), QString(), Picture(QStringLiteral("sim-run")));
    auto* speed = new QSlider(Qt::Horizontal);
    speed->setObjectName(QString::number(ID_SIM_SPEED));
    // A new slider stands at 0, so this range moves it to 10 and makes it report a change. That
    // must happen before it is registered below, or the move would go out as a command.
    speed->setRange(10, 3000);
    speed->setFixedWidth(145);
    speed->setToolTip(CKCommandTable::Tip(ID_SIM_SPEED));
    speed->setAccessibleName(CKCommandTable::Name(ID_SIM_SPEED));
    speed->setFocusPolicy(Qt::TabFocus);
    // There is no helper for a slider, so it is set up and registered by hand, in the same order
    // as the helpers do it: first the properties, then Register.
    Register(ID_SIM_SPEED, speed, QString());
    simulation->AddSmall(speed);
    // The entries of a braced list are evaluated from left to right, so the buttons are also
    // registered in the order in which they stand in the row.
    simulation->AddRow({Button(ID_SIM_RESET, Size::IconOnly), Button(ID_SIM_ONOFF, Size::IconOnly),
                        Button(ID_SIM_PAUSE, Size::IconOnly), Button(ID_SIM_STEP, Size::IconOnly),
                        Button(ID_SIM_RUN, Size::IconOnly), Button(ID_SIM_RUNFAST, Size::IconOnly)});
}

void CKRibbonBuilder::BuildView()
{
    using namespace AppId;
    m_category = m_ribbon->AddCategory(T("View"), QStringLiteral("w"));

    CKRibbonPanel* show = m_category->AddPanel(T("Show or hide"), QString(), Picture(QStringLiteral("panel-show")));
    show->AddSmall(Check(ID_VIEW_STATUS_BAR));
    show->AddSmall(Check(ID_VIEW_OUTPUTWND));
    show->AddSmall(Check(ID_VIEW_LABELS));
    show->AddSmall(Button(ID_VIEW_ANALYSISWND, Size::Small));
    show->AddSmall(Button(ID_VIEW_HISTORYWND, Size::Small));
    show->AddSmall(Button(ID_VIEW_STATISTICSWND, Size::Small));

    CKRibbonPanel* window = m_category->AddPanel(T("Window"), QStringLiteral("zw"), Picture(QStringLiteral("new-window")));
    window->AddLarge(Button(ID_WINDOW_NEW, Size::Large, QStringLiteral("n")));
    CKRibbonButton* switcher = Button(ID_WINDOW_SWITCH, Size::Large, QStringLiteral("s"));
    // The menu gets no entries here; the member keeps it reachable after the button is built. The
    // button is its parent, so it goes when the button goes.
    m_switchMenu = new QMenu(switcher);
    m_switchMenu->setAccessibleName(CKCommandTable::Name(ID_WINDOW_SWITCH));
    // A pure drop-down: the button opens the window list and sends nothing itself.
    switcher->setMenu(m_switchMenu);
    switcher->setPopupMode(QToolButton::InstantPopup);
    window->AddLarge(switcher);
    // The tab-group and pane commands, also on the tabs' own menu, for the keyboard.
    CKRibbonButton* groups = Button(ID_WINDOW_TAB_GROUPS, Size::Large, QStringLiteral("g"));
    auto* groupMenu = new QMenu(groups);
    groupMenu->setAccessibleName(CKCommandTable::Name(ID_WINDOW_TAB_GROUPS));
    // These actions are added as they are, without setting a picture on them.
    for (int id : {ID_MDI_NEW_HORZ_TAB_GROUP, ID_MDI_NEW_VERT_TAB_GROUP, ID_MDI_MOVE_TO_NEXT_GROUP, ID_MDI_MOVE_TO_PREV_GROUP})
        groupMenu->addAction(m_action(id));
    groupMenu->addSeparator();
    groupMenu->addAction(m_action(ID_NEXT_PANE));
    groupMenu->addAction(m_action(ID_PREV_PANE));
    groups->setMenu(groupMenu);
    groups->setPopupMode(QToolButton::InstantPopup);
    window->AddLarge(groups);
    window->AddSmall(Button(ID_WINDOW_SPLIT_ROWS, Size::Small));
    window->AddSmall(Button(ID_WINDOW_SPLIT_COLUMNS, Size::Small));
    window->AddSmall(Button(ID_WINDOW_UNSPLIT, Size::Small));
    window->AddSmall(Button(ID_VIEW_FULLSCREEN, Size::Small));

    CKRibbonPanel* grid = m_category->AddPanel(T("Grid"), QString(), Picture(QStringLiteral("grid")));
    grid->AddSmall(Check(ID_VIEW_GRID));
    grid->AddSmall(Check(ID_ALIGN_GRID));
    // Starts at 10, the lower end of its range of 10 to 50.
    grid->AddSmall(Edit(ID_GRID_SPACING, 40, Spin{10, 50}, QStringLiteral("10")));

    using namespace ViewIds;
    CKRibbonPanel* zoom = m_category->AddPanel(T("Zoom"), QString(), Picture(QStringLiteral("zoom-in")));
    for (int id : {ID_VIEW_ZOOMIN, ID_VIEW_ZOOMOUT, ID_VIEW_ZOOMOFF, ID_VIEW_ZOOMTOFIT, ID_VIEW_ZOOMTONET})
        zoom->AddLarge(Button(id, Size::Large));
}

void CKRibbonBuilder::BuildProperties()
{
    m_category = m_ribbon->AddCategory(T("Properties"), QStringLiteral("p"));
    CKRibbonPanel* document = m_category->AddPanel(T("Document"), QStringLiteral("d"), Picture(QStringLiteral("paper-color")));
    // Width and height start empty, as there is no sensible value until the ribbon is given those
    // of a document.
    document->AddSmall(Edit(ID_SHEET_WIDTH, 60, NoSpin, QString()));
    document->AddSmall(Edit(ID_SHEET_HEIGHT, 60, NoSpin, QString()));
    document->AddSmall(Color(ID_PAPER_COLOR, QStringLiteral("p")));

    using namespace SimulationIds;
    CKRibbonPanel* limits = m_category->AddPanel(T("Simulation Limits"), QStringLiteral("d"), Picture(QStringLiteral("step-limit")));
    limits->AddSmall(Edit(ID_SIM_STEPLIMIT, 60, NoSpin, QStringLiteral("1000"), QStringLiteral("t")));
    limits->AddSmall(Edit(ID_SIM_TIMELIMIT, 60, NoSpin, QStringLiteral("1000"), QStringLiteral("t")));
}

void CKRibbonBuilder::BuildShapeTools()
{
    using namespace ViewIds;
    // Built and registered at start like the fixed categories, although its tab appears only with
    // its context. The context id is what the ribbon later finds the category by. Both contextual
    // categories are called "Format", so the caption and the band colour are what tells them
    // apart.
    m_category = m_ribbon->AddCategory(T("Format"), QStringLiteral("jd"), ID_CONTEXT_SHAPE_TOOLS, ShapeToolsBand, T("Shape tools"));

    CKRibbonPanel* location = m_category->AddPanel(T("Location"), QStringLiteral("s"), Picture(QStringLiteral("select")));
    // The last argument asks for a CRibbonEdit. Positions may be 0, whereas the range of the sizes
    // below begins at 1.
    location->AddSmall(Edit(ID_PROP_X, 70, Spin{0, 32000}, QStringLiteral("0"), QString(), true));
    location->AddSmall(Edit(ID_PROP_Y, 70, Spin{0, 32000}, QStringLiteral("0"), QString(), true));

    CKRibbonPanel* size = m_category->AddPanel(T("Size"), QStringLiteral("s"), Picture(QStringLiteral("auto-size")));
    size->AddSmall(Edit(ID_PROP_CX, 70, Spin{1, 32000}, QStringLiteral("0"), QString(), true));
    size->AddSmall(Edit(ID_PROP_CY, 70, Spin{1, 32000}, QStringLiteral("0"), QString(), true));
    size->AddSmall(Button(ID_PROP_AUTO_SIZE, Size::IconOnly));

    CKRibbonPanel* points = m_category->AddPanel(T("Points"), QStringLiteral("p"), Picture(QStringLiteral("close-figure")));
    points->AddSmall(Button(ID_PROP_CLOSED, Size::IconOnly));

    CKRibbonPanel* line = m_category->AddPanel(T("Line"), QStringLiteral("l"), Picture(QStringLiteral("line-color")));
    line->AddSmall(Color(ID_PROP_LINE_COLOR, QStringLiteral("so")));
    std::vector<QIcon> weights;
    QStringList weightLabels;
    // Pictures and labels are filled in step, so both lists have one entry per item. Items count
    // from 0 and weights from 1: item 0 is "1 pt", item 4 is "5 pt".
    for (int i = 0; i < CKRibbonImages::LineWeightCount; ++i) {
        weights.push_back(CKRibbonImages::LineWeight(i));
        weightLabels << T("%1 pt").arg(i + 1);
    }
    auto* weight = new CRibbonListButton(ID_PROP_LINE_WIDTH, CKCommandTable::Label(ID_PROP_LINE_WIDTH),
                                         Picture(CKCommandTable::Picture(ID_PROP_LINE_WIDTH)), weights,
                                         CKRibbonImages::LineWeightSize, weightLabels);
    weight->setObjectName(QString::number(ID_PROP_LINE_WIDTH));
    weight->setToolTip(CKCommandStrings::ToolTip(ID_PROP_LINE_WIDTH, CKCommandTable::Label(ID_PROP_LINE_WIDTH)));
    weight->setAccessibleName(CKCommandTable::Name(ID_PROP_LINE_WIDTH));
    Register(ID_PROP_LINE_WIDTH, weight, QStringLiteral("sw"));
    line->AddSmall(weight);
    std::vector<QIcon> styles;
    for (int i = 0; i < CKRibbonImages::LineStyleCount; ++i)
        styles.push_back(CKRibbonImages::LineStyle(i));
    // The names are written out by hand, while the pictures follow LineStyleCount. Whoever adds or
    // reorders a line style has to change the names here as well, or they will no longer match
    // their pictures.
    auto* style = new CRibbonListButton(ID_PROP_DASH_STYLE, CKCommandTable::Label(ID_PROP_DASH_STYLE),
                                        Picture(CKCommandTable::Picture(ID_PROP_DASH_STYLE)), styles,
                                        CKRibbonImages::LineStyleSize,
                                        {T("solid"), T("dash"), T("dot"), T("dash dot"), T("dash dot dot")});
    style->setObjectName(QString::number(ID_PROP_DASH_STYLE));
    style->setToolTip(CKCommandStrings::ToolTip(ID_PROP_DASH_STYLE, CKCommandTable::Name(ID_PROP_DASH_STYLE)));
    style->setAccessibleName(CKCommandTable::Name(ID_PROP_DASH_STYLE));
    // "No line" is a command with an id of its own, not a further dash style, so it is added as a
    // menu action beside the items and does not shift their numbering.
    style->AddMenuAction(m_action(ID_PROP_NO_LINE));
    Register(ID_PROP_DASH_STYLE, style, QString());
    line->AddSmall(style);

    CKRibbonPanel* fill = m_category->AddPanel(T("Fill"), QStringLiteral("f"), Picture(QStringLiteral("fill-color")));
    fill->AddSmall(Color(ID_PROP_FILL_COLOR));
    fill->AddSmall(Color(ID_PROP_BACK_COLOR));
    auto* gallery = new CKRibbonGallery(ID_PROP_FILL_STYLE, CKCommandTable::Label(ID_PROP_FILL_STYLE),
                                        Picture(CKCommandTable::Picture(ID_PROP_FILL_STYLE)), CKRibbonImages::FillStyleSize, 10);
    std::vector<QIcon> fills;
    QStringList fillNames;
    for (int item = 0; item < CKRibbonImages::FillStyleCount; ++item) {
        // Asks the ribbon's own translation for the value of each item, so pictures and names
        // follow the same order that is used when values are shown and read. Using the item number
        // as the value would give the wrong pictures.
        const int value = CKRibbonBar::ValueFromItem(ID_PROP_FILL_STYLE, item);
        fills.push_back(CKRibbonImages::FillStyle(value));
        // -2 is no fill and -1 solid; hatches run from 0 and gradients from 200, and both are
        // named from 1. So 0 becomes "Hatch 1", 200 becomes 200 - 199, "Gradient 1", and 203
        // "Gradient 4".
        fillNames << (value == -2   ? T("No fill")
                      : value == -1 ? T("Solid")
                      : value < 200 ? T("Hatch %1").arg(value + 1)
                                    : T("Gradient %1").arg(value - 199));
    }
    gallery->SetItems(fills, fillNames);
    gallery->setObjectName(QString::number(ID_PROP_FILL_STYLE));
    gallery->setToolTip(CKCommandStrings::ToolTip(ID_PROP_FILL_STYLE, CKCommandTable::Name(ID_PROP_FILL_STYLE)));
    gallery->setAccessibleName(CKCommandTable::Name(ID_PROP_FILL_STYLE));
    Register(ID_PROP_FILL_STYLE, gallery, QStringLiteral("s"));
    fill->AddSmall(gallery);

    CKRibbonPanel* fonts = m_category->AddPanel(T("Fonts"), QStringLiteral("f"), Picture(QStringLiteral("text")));
    auto* fontList = new QFontComboBox;
    fontList->setObjectName(QString::number(ID_PROP_FONT_NAME));
    // Chosen before registration, like the first item of the other lists, so that it is not sent
    // as a font change.
    fontList->setCurrentFont(QFont(QStringLiteral("Arial")));
    fontList->setFixedWidth(150);
    fontList->setToolTip(CKCommandStrings::ToolTip(ID_PROP_FONT_NAME, CKCommandTable::Name(ID_PROP_FONT_NAME)));
    fontList->setAccessibleName(CKCommandTable::Name(ID_PROP_FONT_NAME));
    fontList->setFocusPolicy(Qt::TabFocus);
    Register(ID_PROP_FONT_NAME, fontList, QString());
    std::vector<std::pair<QString, int>> sizes;
    // Every size carries the same number, 0, so the item data cannot tell them apart: the text is
    // the value. That also suits sizes typed by hand.
    for (int each : {8, 9, 10, 11, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        sizes.emplace_back(QString::number(each), 0);
    // Editable, so that a size missing from the list, such as 12, can be typed.
    QComboBox* fontSize = List(ID_PROP_FONT_SIZE, 40, sizes, QStringLiteral("8"), QString(), true);
    fonts->AddRow({fontList, fontSize});
    fonts->AddRow({Color(ID_PROP_TEXT_COLOR), Button(ID_PROP_FONT_GROW, Size::IconOnly),
                   Button(ID_PROP_FONT_SHRINK, Size::IconOnly)});
    fonts->AddRow({Button(ID_PROP_BOLD, Size::IconOnly), Button(ID_PROP_ITALIC, Size::IconOnly),
                   Button(ID_PROP_UNDERLINE, Size::IconOnly), Button(ID_PROP_STRIKEOUT, Size::IconOnly)});

    CKRibbonPanel* align = m_category->AddPanel(T("Text-align"), QStringLiteral("a"), Picture(QStringLiteral("align-left")));
    align->AddRow({Button(ID_PROP_ALIGN_NEAR, Size::IconOnly), Button(ID_PROP_ALIGN_CENTER, Size::IconOnly),
                   Button(ID_PROP_ALIGN_FAR, Size::IconOnly)});
    align->AddRow({Button(ID_PROP_VALIGN_NEAR, Size::IconOnly), Button(ID_PROP_VALIGN_CENTER, Size::IconOnly),
                   Button(ID_PROP_VALIGN_FAR, Size::IconOnly)});

    CKRibbonPanel* arrange = m_category->AddPanel(T("Arrange"), QString(), Picture(QStringLiteral("order")));
    // The panel's button gives the first arrange command and opens the four.
    CKRibbonButton* order = ButtonWithText(ID_ARRANGE_TO_FRONT, T("Order"), Size::Large, QString(), QStringLiteral("order"));
    order->setObjectName(QStringLiteral("order%1").arg(ID_ARRANGE_TO_FRONT));
    auto* orderMenu = new QMenu(order);
    orderMenu->setAccessibleName(T("Order"));
    // Relies on the arrange ids being numbered without gaps from ID_ARRANGE_FIRST to
    // ID_ARRANGE_LAST; each must have an action.
    for (int id = ID_ARRANGE_FIRST; id <= ID_ARRANGE_LAST; ++id)
        orderMenu->addAction(ActionWithPicture(id));
    order->setMenu(orderMenu);
    // Splits the button: its main part gives the command and only the arrow opens the menu. The
    // InstantPopup of the window buttons would leave no way to click the command itself.
    order->setPopupMode(QToolButton::MenuButtonPopup);
    arrange->AddLarge(order);
}

void CKRibbonBuilder::BuildObjectTools()
{
    using namespace ViewIds;
    m_category = m_ribbon->AddCategory(T("Format"), QStringLiteral("kd"), ID_CONTEXT_NET_OBJECT_TOOLS, ObjectToolsBand,
                                       T("Object tools"));

    CKRibbonPanel* size = m_category->AddPanel(T("Size"), QString(), Picture(QStringLiteral("size")));
    // The numbers are the sizes the texts stand for. T("normal") matches the third item, so the
    // list starts at 25.
    size->AddSmall(List(ID_PROP_SIZE, 70,
                        {{T("extra small"), 15}, {T("small"), 20}, {T("normal"), 25}, {T("large"), 35}, {T("extra large"), 50}},
                        T("normal"), QStringLiteral("s")));

    CKRibbonPanel* name = m_category->AddPanel(T("Name"), QString(), Picture(QStringLiteral("name")));
    name->AddSmall(Edit(ID_PROP_NAME, 80, NoSpin, QString(), QStringLiteral("t")));

    CKRibbonPanel* label = m_category->AddPanel(T("Label"), QString(), Picture(QStringLiteral("show-label")));
    label->AddSmall(Check(ID_PROP_NAME_LABEL));
    label->AddSmall(Check(ID_PROP_VALUE_LABEL));

    CKRibbonPanel* position = m_category->AddPanel(T("Position"), QString(), Picture(QStringLiteral("position")));
    position->AddSmall(Edit(ID_PROP_INITIAL_TOKENS, 70, Spin{0, 50}, QStringLiteral("0"), QStringLiteral("t")));
    position->AddSmall(Edit(ID_PROP_CAPACITY, 70, Spin{1, 50}, QStringLiteral("0"), QStringLiteral("c")));

    CKRibbonPanel* transition = m_category->AddPanel(T("Transition"), QStringLiteral("t"), Picture(QStringLiteral("transition")));
    // The numbers are the timing kinds and here equal the position in the list; keep each number
    // with its text if the order ever changes.
    transition->AddSmall(List(ID_PROP_TIMING_KIND, 74,
                              {{T("immediate"), 0}, {T("delay"), 1}, {T("exponential"), 2}, {T("equal distr."), 3}},
                              T("immediate"), QStringLiteral("m")));
    transition->AddSmall(Edit(ID_PROP_TIMING_FIRST, 70, Spin{1, 1000}, QStringLiteral("1"), QStringLiteral("t")));
    transition->AddSmall(Edit(ID_PROP_TIMING_SECOND, 70, Spin{1, 1000}, QStringLiteral("1"), QStringLiteral("t")));

    CKRibbonPanel* connector = m_category->AddPanel(T("Connector"), QStringLiteral("c"), Picture(QStringLiteral("arc")));
    QComboBox* kind = List(ID_PROP_ARC_KIND, 74, {{T("normal"), 0}, {T("inhibitor"), 1}, {T("test"), 2}}, T("normal"),
                           QStringLiteral("cm"));
    // List fills in only texts and numbers, so the pictures are added afterwards, by position.
    // They have to follow the order of the items above: 0 normal, 1 inhibitor, 2 test.
    kind->setItemIcon(0, Picture(QStringLiteral("arc")));
    kind->setItemIcon(1, Picture(QStringLiteral("arc-inhibitor")));
    kind->setItemIcon(2, Picture(QStringLiteral("arc-test")));
    connector->AddSmall(kind);
    connector->AddSmall(Edit(ID_PROP_ARC_WEIGHT, 70, Spin{1, 1000}, QStringLiteral("1"), QStringLiteral("cw")));
}
