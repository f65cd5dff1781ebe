#include "app/ribbon/CKRibbonBuilder.h"

#include "app/AppIds.h"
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
#include <QMenu>
#include <QSlider>
#include <QWidgetAction>

namespace {

using Size = CKRibbonButton::Size;
using Spin = CKRibbonEdit::Spin;
constexpr Spin NoSpin{};

QString T(const char* text)
{
    return QCoreApplication::translate("CKRibbonBuilder", text);
}

QIcon Picture(const QString& name)
{
    return name.isEmpty() ? QIcon() : CKRibbonImages::Icon(name);
}

// The contexts' tab colours.
const QColor ShapeToolsBand(0xE3, 0x8B, 0x1D);
const QColor ObjectToolsBand(0x2E, 0x8B, 0x57);

} // namespace

CKRibbonBuilder::CKRibbonBuilder(CKRibbonBar* ribbon, std::function<QAction*(int)> action)
    : m_ribbon(ribbon), m_action(std::move(action))
{
}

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
    m_ribbon->Register(id, element, m_category, keyTip);
}

CKRibbonButton* CKRibbonBuilder::Button(int id, const QString& text, const QString& picture, Size size,
                                        const QString& keyTip, bool checkable)
{
    auto* button = new CKRibbonButton(id, text, Picture(picture), size);
    button->setCheckable(checkable);
    Register(id, button, keyTip);
    return button;
}

QCheckBox* CKRibbonBuilder::Check(int id, const QString& text, const QString& keyTip)
{
    auto* check = new QCheckBox(text);
    check->setObjectName(QString::number(id));
    check->setToolTip(CKCommandStrings::ToolTip(id, text));
    check->setAccessibleName(QString(text).remove(QLatin1Char('&')));
    check->setFocusPolicy(Qt::TabFocus);
    Register(id, check, keyTip);
    return check;
}

CKRibbonEdit* CKRibbonBuilder::Edit(int id, int width, const QString& label, const QString& picture, Spin spin,
                                    const QString& initial, const QString& name, const QString& keyTip,
                                    bool positionEdit)
{
    CKRibbonEdit* edit = positionEdit ? new CRibbonEdit(id, width, label, Picture(picture), spin)
                                      : new CKRibbonEdit(id, width, label, Picture(picture), spin);
    edit->SetTextQuietly(initial);
    const QString tip = CKCommandStrings::ToolTip(id, name);
    edit->setToolTip(tip);
    edit->GetField()->setToolTip(tip);
    // An edit without a label is named by its tooltip title.
    edit->GetField()->setAccessibleName(label.isEmpty() ? (CKCommandStrings::Title(id).isEmpty() ? name
                                                                                                  : CKCommandStrings::Title(id))
                                                        : label);
    edit->GetField()->setAccessibleDescription(CKCommandStrings::Prompt(id).isEmpty() ? name : CKCommandStrings::Prompt(id));
    edit->setObjectName(QStringLiteral("edit%1").arg(id));
    Register(id, edit, keyTip);
    return edit;
}

QComboBox* CKRibbonBuilder::List(int id, int width, const std::vector<std::pair<QString, int>>& items,
                                 const QString& initial, const QString& name, const QString& keyTip, bool editable)
{
    auto* combo = new QComboBox;
    combo->setObjectName(QString::number(id));
    combo->setEditable(editable);
    if (editable)
        combo->setInsertPolicy(QComboBox::NoInsert);
    for (const auto& [text, data] : items)
        combo->addItem(text, data);
    combo->setCurrentIndex(combo->findText(initial));
    combo->setFixedWidth(width + 20);
    combo->setToolTip(CKCommandStrings::ToolTip(id, name));
    combo->setAccessibleName(name);
    combo->setFocusPolicy(Qt::TabFocus);
    Register(id, combo, keyTip);
    return combo;
}

CKRibbonColorButton* CKRibbonBuilder::Color(int id, const QString& text, const QString& picture, const QString& name,
                                            const QString& keyTip)
{
    auto* button = new CKRibbonColorButton(id, text, Picture(picture));
    button->setObjectName(QString::number(id));
    button->setToolTip(CKCommandStrings::ToolTip(id, name));
    button->setAccessibleName(name);
    button->setFocusPolicy(Qt::TabFocus);
    Register(id, button, keyTip);
    return button;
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
    m_appMenu = new CKApplicationMenu(m_ribbon);
    m_ribbon->SetApplicationButton(button, m_appMenu);
    const auto add = [this](int id, const char* picture) {
        QAction* action = m_action(id);
        action->setIcon(Picture(QLatin1String(picture)));
        return m_appMenu->AddCommand(action);
    };
    add(ID_FILE_NEW, "new");
    add(ID_FILE_OPEN, "open");
    add(ID_FILE_SAVE, "save");
    add(ID_FILE_SAVE_AS, "save-as");

    auto* printMenu = new QMenu(m_appMenu);
    printMenu->setAccessibleName(T("Print"));
    QAction* caption = printMenu->addSection(T("Preview and print the document"));
    caption->setEnabled(false);
    for (const auto& [id, picture] : {std::pair{ID_FILE_PRINT_DIRECT, "quick-print"}, std::pair{ID_FILE_PRINT_PREVIEW, "print-preview"},
                                      std::pair{ID_FILE_PRINT_SETUP, "print-setup"}}) {
        QAction* action = m_action(id);
        action->setIcon(Picture(QLatin1String(picture)));
        printMenu->addAction(action);
    }
    QAction* print = m_action(ID_FILE_PRINT);
    print->setIcon(Picture(QStringLiteral("print")));
    m_appMenu->AddSplitCommand(print, printMenu);
    m_appMenu->AddSeparator();
    add(ID_FILE_IMPORT_PNML, "import");
    add(ID_FILE_EXPORT_PNML, "export");
    add(ID_FILE_EXPORT_PICTURE, "export-picture");
    m_appMenu->AddSeparator();
    add(ID_FILE_CLOSE, "close");
    for (int id = ID_FILE_MRU_FIRST; id < ID_FILE_MRU_FIRST + RecentFileCount; ++id) {
        QAction* recent = m_action(id);
        recent->setIcon(Picture(QStringLiteral("recent")));
        m_appMenu->AddRecentFile(recent);
    }
    QAction* exit = m_action(ID_APP_EXIT);
    exit->setIcon(Picture(QStringLiteral("exit")));
    m_appMenu->SetExit(exit);
}

void CKRibbonBuilder::BuildQuickAccess()
{
    using namespace AppId;
    for (const auto& [id, picture] : {std::pair{ID_FILE_NEW, "new"}, std::pair{ID_FILE_OPEN, "open"},
                                      std::pair{ID_FILE_SAVE, "save"}, std::pair{int(ID_EDIT_UNDO), "undo"},
                                      std::pair{int(ID_EDIT_REDO), "redo"}, std::pair{ID_FILE_PRINT_DIRECT, "quick-print"}}) {
        auto* button = new CKRibbonButton(id, m_action(id)->text(), Picture(QLatin1String(picture)), Size::IconOnly);
        button->setObjectName(QStringLiteral("qat%1").arg(id));
        m_ribbon->AddQuickAccess(button, id);
    }
    auto* about = new CKRibbonButton(ID_APP_ABOUT, QString(), Picture(QStringLiteral("about")), Size::IconOnly);
    m_ribbon->AddTabRowButton(about, ID_APP_ABOUT);
    // The key tip of the About button.
    const_cast<CKRibbonBar::Element&>(m_ribbon->GetElements().back()).keyTip = QStringLiteral("a");
}

// ---- Categories -------------------------------------------------------------------------------

void CKRibbonBuilder::BuildHome()
{
    using namespace ViewIds;
    m_category = m_ribbon->AddCategory(T("&Home"), QStringLiteral("h"));

    CKRibbonPanel* history = m_category->AddPanel(T("Undo"), QStringLiteral("u"), Picture(QStringLiteral("undo")));
    history->AddSmall(Button(ID_EDIT_UNDO, T("Undo"), QStringLiteral("undo"), Size::Small, QStringLiteral("z")));
    history->AddSmall(Button(ID_EDIT_REDO, T("Redo"), QStringLiteral("redo"), Size::Small, QStringLiteral("y")));

    CKRibbonPanel* clipboard = m_category->AddPanel(T("Clipboard"), QStringLiteral("d"), Picture(QStringLiteral("panel-clipboard")));
    clipboard->AddLarge(Button(ID_EDIT_PASTE, T("Paste"), QStringLiteral("paste"), Size::Large, QStringLiteral("v")));
    clipboard->AddSmall(Button(ID_EDIT_CUT, T("Cut"), QStringLiteral("cut"), Size::Small, QStringLiteral("x")));
    clipboard->AddSmall(Button(ID_EDIT_COPY, T("Copy"), QStringLiteral("copy"), Size::Small, QStringLiteral("c")));

    CKRibbonPanel* edit = m_category->AddPanel(T("Edit"), QString(), Picture(QStringLiteral("select")));
    edit->AddSmall(Button(ID_TOOL_SELECT, T("Select"), QStringLiteral("select"), Size::Small, QString(), true));
    edit->AddSmall(Button(ID_EDIT_CLEAR, T("Delete"), QStringLiteral("delete"), Size::Small));
    edit->AddSmall(Button(ID_EDIT_SELECT_ALL, T("Select All"), QStringLiteral("select-all"), Size::Small, QStringLiteral("a")));

    CKRibbonPanel* shapes = m_category->AddPanel(T("Shapes"), QString(), Picture(QStringLiteral("rectangle")));
    for (const auto& [id, text, picture] : {std::tuple{ID_TOOL_LINE, "Line", "line"}, std::tuple{ID_TOOL_RECTANGLE, "Rectangle", "rectangle"},
                                            std::tuple{ID_TOOL_ROUNDRECT, "Rounded", "rounded"}, std::tuple{ID_TOOL_ELLIPSE, "Ellipse", "ellipse"},
                                            std::tuple{ID_TOOL_POLYGON, "Polygon", "polygon"}, std::tuple{ID_TOOL_TEXT, "Text", "text"}})
        shapes->AddSmall(Button(id, T(text), QLatin1String(picture), Size::Small, QString(), true));

    CKRibbonPanel* objects = m_category->AddPanel(T("Objects"), QString(), Picture(QStringLiteral("position")));
    for (const auto& [id, text, picture] : {std::tuple{ID_TOOL_POSITION, "Position", "position"},
                                            std::tuple{ID_TOOL_TRANSITION, "Transition", "transition"},
                                            std::tuple{ID_TOOL_ARC, "Arc", "arc"}})
        objects->AddSmall(Button(id, T(text), QLatin1String(picture), Size::Small, QString(), true));

    using namespace SimulationIds;
    CKRibbonPanel* simulation = m_category->AddPanel(T("Simulation"), QString(), Picture(QStringLiteral("sim-run")));
    auto* speed = new QSlider(Qt::Horizontal);
    speed->setObjectName(QString::number(ID_SIM_SPEED));
    speed->setRange(10, 3000);
    speed->setFixedWidth(145);
    speed->setToolTip(T("Speed of the animation"));
    speed->setAccessibleName(T("Speed"));
    speed->setFocusPolicy(Qt::TabFocus);
    Register(ID_SIM_SPEED, speed, QString());
    simulation->AddSmall(speed);
    const auto run = [this](int id, const char* picture, const char* name, bool checkable) {
        CKRibbonButton* button = Button(id, QString(), QLatin1String(picture), Size::IconOnly, QString(), checkable);
        if (button->accessibleName().isEmpty())
            button->setAccessibleName(T(name));
        if (CKCommandStrings::Title(id).isEmpty())
            button->setToolTip(T(name));
        return button;
    };
    simulation->AddRow({run(ID_SIM_RESET, "sim-reset", "Reset", false), run(ID_SIM_ONOFF, "sim-onoff", "Simulation On/Off", true),
                        run(ID_SIM_PAUSE, "sim-pause", "Pause", true), run(ID_SIM_STEP, "sim-step", "Single Step", true),
                        run(ID_SIM_RUN, "sim-run", "Run", true), run(ID_SIM_RUNFAST, "sim-runfast", "Run Fast", true)});
}

void CKRibbonBuilder::BuildView()
{
    using namespace AppId;
    m_category = m_ribbon->AddCategory(T("View"), QStringLiteral("w"));

    CKRibbonPanel* show = m_category->AddPanel(T("Show or hide"), QString(), Picture(QStringLiteral("panel-show")));
    show->AddSmall(Check(ID_VIEW_STATUS_BAR, T("Status Bar")));
    show->AddSmall(Check(ID_VIEW_OUTPUTWND, T("Output Window")));
    show->AddSmall(Check(ID_VIEW_LABELS, T("Show Label")));
    show->AddSmall(Button(ID_VIEW_ANALYSISWND, T("Analysis"), QStringLiteral("analysis"), Size::Small));
    show->AddSmall(Button(ID_VIEW_HISTORYWND, T("History"), QStringLiteral("history"), Size::Small));
    show->AddSmall(Button(ID_VIEW_STATISTICSWND, T("Statistics"), QStringLiteral("statistics"), Size::Small));

    CKRibbonPanel* window = m_category->AddPanel(T("Window"), QStringLiteral("zw"), Picture(QStringLiteral("new-window")));
    window->AddLarge(Button(ID_WINDOW_NEW, T("New"), QStringLiteral("new-window"), Size::Large, QStringLiteral("n")));
    CKRibbonButton* switcher = Button(ID_WINDOW_SWITCH, T("Switch"), QStringLiteral("switch-window"), Size::Large, QStringLiteral("s"));
    m_switchMenu = new QMenu(switcher);
    m_switchMenu->setAccessibleName(T("Switch"));
    // A pure drop-down: the button opens the window list and sends nothing itself.
    switcher->setMenu(m_switchMenu);
    switcher->setPopupMode(QToolButton::InstantPopup);
    window->AddLarge(switcher);
    // The tab-group and pane commands, also on the tabs' own menu, for the keyboard.
    CKRibbonButton* groups = Button(ID_WINDOW_TAB_GROUPS, T("Tab Groups"), QStringLiteral("split-columns"), Size::Large,
                                    QStringLiteral("g"));
    auto* groupMenu = new QMenu(groups);
    groupMenu->setAccessibleName(T("Tab Groups"));
    for (int id : {ID_MDI_NEW_HORZ_TAB_GROUP, ID_MDI_NEW_VERT_TAB_GROUP, ID_MDI_MOVE_TO_NEXT_GROUP, ID_MDI_MOVE_TO_PREV_GROUP})
        groupMenu->addAction(m_action(id));
    groupMenu->addSeparator();
    groupMenu->addAction(m_action(ID_NEXT_PANE));
    groupMenu->addAction(m_action(ID_PREV_PANE));
    groups->setMenu(groupMenu);
    groups->setPopupMode(QToolButton::InstantPopup);
    window->AddLarge(groups);
    window->AddSmall(Button(ID_WINDOW_SPLIT_ROWS, T("Split Rows"), QStringLiteral("split-rows"), Size::Small));
    window->AddSmall(Button(ID_WINDOW_SPLIT_COLUMNS, T("Split Columns"), QStringLiteral("split-columns"), Size::Small));
    window->AddSmall(Button(ID_WINDOW_UNSPLIT, T("Remove Split"), QStringLiteral("unsplit"), Size::Small));
    window->AddSmall(Button(ID_VIEW_FULLSCREEN, T("Full Screen"), QStringLiteral("full-screen"), Size::Small, QString(), true));

    CKRibbonPanel* grid = m_category->AddPanel(T("Grid"), QString(), Picture(QStringLiteral("grid")));
    grid->AddSmall(Check(ID_VIEW_GRID, T("Show")));
    grid->AddSmall(Check(ID_ALIGN_GRID, T("Align")));
    grid->AddSmall(Edit(ID_GRID_SPACING, 40, QString(), QStringLiteral("grid-spacing"), Spin{10, 50}, QStringLiteral("10"),
                        T("Grid Lines")));

    using namespace ViewIds;
    CKRibbonPanel* zoom = m_category->AddPanel(T("Zoom"), QString(), Picture(QStringLiteral("zoom-in")));
    zoom->AddLarge(Button(ID_VIEW_ZOOMIN, T("Zoom in"), QStringLiteral("zoom-in"), Size::Large, QString(), true));
    zoom->AddLarge(Button(ID_VIEW_ZOOMOUT, T("Zoom out"), QStringLiteral("zoom-out"), Size::Large, QString(), true));
    zoom->AddLarge(Button(ID_VIEW_ZOOMOFF, T("Zoom off"), QStringLiteral("zoom-off"), Size::Large));
    zoom->AddLarge(Button(ID_VIEW_ZOOMTOFIT, T("Fit to window"), QStringLiteral("zoom-fit"), Size::Large));
    zoom->AddLarge(Button(ID_VIEW_ZOOMTONET, T("Fit to net"), QStringLiteral("zoom-fit"), Size::Large));
}

void CKRibbonBuilder::BuildProperties()
{
    m_category = m_ribbon->AddCategory(T("Properties"), QStringLiteral("p"));
    CKRibbonPanel* document = m_category->AddPanel(T("Document"), QStringLiteral("d"), Picture(QStringLiteral("paper-color")));
    document->AddSmall(Edit(ID_SHEET_WIDTH, 60, QString(), QStringLiteral("sheet-width"), NoSpin, QString(), T("Sheet Width")));
    document->AddSmall(Edit(ID_SHEET_HEIGHT, 60, QString(), QStringLiteral("sheet-height"), NoSpin, QString(), T("Sheet Height")));
    document->AddSmall(Color(ID_PAPER_COLOR, T("Paper Color"), QStringLiteral("paper-color"), T("Paper Color"), QStringLiteral("p")));

    using namespace SimulationIds;
    CKRibbonPanel* limits = m_category->AddPanel(T("Simulation Limits"), QStringLiteral("d"), Picture(QStringLiteral("step-limit")));
    limits->AddSmall(Edit(ID_SIM_STEPLIMIT, 60, QString(), QStringLiteral("step-limit"), NoSpin, QStringLiteral("1000"),
                          T("Step Limit"), QStringLiteral("t")));
    limits->AddSmall(Edit(ID_SIM_TIMELIMIT, 60, QString(), QStringLiteral("time-limit"), NoSpin, QStringLiteral("1000"),
                          T("Time Limit"), QStringLiteral("t")));
}

void CKRibbonBuilder::BuildShapeTools()
{
    using namespace ViewIds;
    m_category = m_ribbon->AddCategory(T("Format"), QStringLiteral("jd"), ID_CONTEXT_SHAPE_TOOLS, ShapeToolsBand, T("Shape tools"));

    CKRibbonPanel* location = m_category->AddPanel(T("Location"), QStringLiteral("s"), Picture(QStringLiteral("select")));
    location->AddSmall(Edit(ID_POS_X, 70, T("X"), QString(), Spin{0, 32000}, QStringLiteral("0"), T("X"), QString(), true));
    location->AddSmall(Edit(ID_POS_Y, 70, T("Y"), QString(), Spin{0, 32000}, QStringLiteral("0"), T("Y"), QString(), true));

    CKRibbonPanel* size = m_category->AddPanel(T("Size"), QStringLiteral("s"), Picture(QStringLiteral("auto-size")));
    size->AddSmall(Edit(ID_SIZE_CX, 70, T("CX"), QString(), Spin{1, 32000}, QStringLiteral("0"), T("CX"), QString(), true));
    size->AddSmall(Edit(ID_SIZE_CY, 70, T("CY"), QString(), Spin{1, 32000}, QStringLiteral("0"), T("CY"), QString(), true));
    size->AddSmall(Button(ID_AUTO_SIZE, QString(), QStringLiteral("auto-size"), Size::IconOnly, QString(), true));

    CKRibbonPanel* points = m_category->AddPanel(T("Points"), QStringLiteral("p"), Picture(QStringLiteral("close-figure")));
    points->AddSmall(Button(ID_CLOSED_FIGURE, QString(), QStringLiteral("close-figure"), Size::IconOnly, QString(), true));

    CKRibbonPanel* line = m_category->AddPanel(T("Line"), QStringLiteral("l"), Picture(QStringLiteral("line-color")));
    line->AddSmall(Color(ID_LINE_COLOR, T("Color"), QStringLiteral("line-color"), T("Line Color"), QStringLiteral("so")));
    std::vector<QIcon> weights;
    QStringList weightLabels;
    for (int i = 0; i < CKRibbonImages::LineWeightCount; ++i) {
        weights.push_back(CKRibbonImages::LineWeight(i));
        weightLabels << T("%1 pt").arg(i + 1);
    }
    auto* weight = new CRibbonListButton(ID_LINE_WIDTH, T("Weight"), Picture(QStringLiteral("line-weight")), weights,
                                         CKRibbonImages::LineWeightSize, weightLabels);
    weight->setObjectName(QString::number(ID_LINE_WIDTH));
    weight->setToolTip(CKCommandStrings::ToolTip(ID_LINE_WIDTH, T("Weight")));
    weight->setAccessibleName(T("Line Weight"));
    Register(ID_LINE_WIDTH, weight, QStringLiteral("sw"));
    line->AddSmall(weight);
    std::vector<QIcon> styles;
    for (int i = 0; i < CKRibbonImages::LineStyleCount; ++i)
        styles.push_back(CKRibbonImages::LineStyle(i));
    auto* style = new CRibbonListButton(ID_DASH_STYLE, T("Style"), Picture(QStringLiteral("line-style")), styles,
                                        CKRibbonImages::LineStyleSize,
                                        {T("solid"), T("dash"), T("dot"), T("dash dot"), T("dash dot dot")});
    style->setObjectName(QString::number(ID_DASH_STYLE));
    style->setToolTip(T("Line Style"));
    style->setAccessibleName(T("Line Style"));
    style->AddMenuAction(m_action(ID_NO_LINE));
    Register(ID_DASH_STYLE, style, QString());
    line->AddSmall(style);

    CKRibbonPanel* fill = m_category->AddPanel(T("Fill"), QStringLiteral("f"), Picture(QStringLiteral("fill-color")));
    fill->AddSmall(Color(ID_FILL_COLOR, T("Fore"), QStringLiteral("fill-color"), T("Fill Color")));
    fill->AddSmall(Color(ID_BACK_COLOR, T("Back"), QStringLiteral("back-color"), T("Back Color")));
    auto* gallery = new CKRibbonGallery(ID_FILL_STYLE, T("Style"), Picture(QStringLiteral("fill-style")),
                                        CKRibbonImages::FillStyleSize, 10);
    std::vector<QIcon> fills;
    QStringList fillNames;
    for (int item = 0; item < CKRibbonImages::FillStyleCount; ++item) {
        const int value = CKRibbonBar::ValueFromItem(ID_FILL_STYLE, item);
        fills.push_back(CKRibbonImages::FillStyle(value));
        fillNames << (value == -2   ? T("No fill")
                      : value == -1 ? T("Solid")
                      : value < 200 ? T("Hatch %1").arg(value + 1)
                                    : T("Gradient %1").arg(value - 199));
    }
    gallery->SetItems(fills, fillNames);
    gallery->setObjectName(QString::number(ID_FILL_STYLE));
    gallery->setToolTip(T("Fill Style"));
    gallery->setAccessibleName(T("Fill Style"));
    Register(ID_FILL_STYLE, gallery, QStringLiteral("s"));
    fill->AddSmall(gallery);

    CKRibbonPanel* fonts = m_category->AddPanel(T("Fonts"), QStringLiteral("f"), Picture(QStringLiteral("text")));
    auto* fontList = new QFontComboBox;
    fontList->setObjectName(QString::number(ID_FONT_NAME));
    fontList->setCurrentFont(QFont(QStringLiteral("Arial")));
    fontList->setFixedWidth(150);
    fontList->setToolTip(T("Font"));
    fontList->setAccessibleName(T("Font"));
    fontList->setFocusPolicy(Qt::TabFocus);
    Register(ID_FONT_NAME, fontList, QString());
    std::vector<std::pair<QString, int>> sizes;
    for (int each : {8, 9, 10, 11, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        sizes.emplace_back(QString::number(each), 0);
    QComboBox* fontSize = List(ID_FONT_SIZE, 40, sizes, QStringLiteral("8"), T("Font Size"), QString(), true);
    fonts->AddRow({fontList, fontSize});
    const auto small = [this](int id, const char* picture, const char* name, bool checkable) {
        CKRibbonButton* button = Button(id, QString(), QLatin1String(picture), Size::IconOnly, QString(), checkable);
        button->setAccessibleName(T(name));
        button->setToolTip(T(name));
        return button;
    };
    CKRibbonColorButton* textColor = Color(ID_PROP_TEXT_COLOR, QString(), QStringLiteral("text-color"), T("Text Color"));
    fonts->AddRow({textColor, small(ID_PROP_FONT_GROW, "font-grow", "Grow Font", false),
                   small(ID_PROP_FONT_SHRINK, "font-shrink", "Shrink Font", false)});
    fonts->AddRow({small(ID_FONT_BOLD, "bold", "Bold", true), small(ID_FONT_ITALIC, "italic", "Italic", true),
                   small(ID_FONT_UNDERLINE, "underline", "Underline", true), small(ID_FONT_STRIKEOUT, "strikeout", "Strikeout", true)});

    CKRibbonPanel* align = m_category->AddPanel(T("Text-align"), QStringLiteral("a"), Picture(QStringLiteral("align-left")));
    align->AddRow({small(ID_PROP_ALIGN_NEAR, "align-left", "Align Left", true), small(ID_PROP_ALIGN_CENTER, "align-center", "Center", true),
                   small(ID_PROP_ALIGN_FAR, "align-right", "Align Right", true)});
    align->AddRow({small(ID_PROP_VALIGN_NEAR, "valign-top", "Align Top", true), small(ID_PROP_VALIGN_CENTER, "valign-middle", "Align Middle", true),
                   small(ID_PROP_VALIGN_FAR, "valign-bottom", "Align Bottom", true)});

    CKRibbonPanel* arrange = m_category->AddPanel(T("Arrange"), QString(), Picture(QStringLiteral("order")));
    CKRibbonButton* order = Button(ID_ARRANGE_TO_FRONT, T("Order"), QStringLiteral("order"), Size::Large);
    order->setObjectName(QStringLiteral("order%1").arg(ID_ARRANGE_TO_FRONT));
    auto* orderMenu = new QMenu(order);
    orderMenu->setAccessibleName(T("Order"));
    for (const auto& [id, text, picture] : {std::tuple{ID_ARRANGE_TO_FRONT, "Bring to Front", "bring-to-front"},
                                            std::tuple{ID_ARRANGE_FORWARD, "Bring Forward", "bring-forward"},
                                            std::tuple{ID_ARRANGE_BACKWARD, "Send Backward", "send-backward"},
                                            std::tuple{ID_ARRANGE_TO_BACK, "Send to Back", "send-to-back"}}) {
        QAction* action = m_action(id);
        action->setText(T(text));
        action->setIcon(Picture(QLatin1String(picture)));
        orderMenu->addAction(action);
    }
    order->setMenu(orderMenu);
    order->setPopupMode(QToolButton::MenuButtonPopup);
    arrange->AddLarge(order);
}

void CKRibbonBuilder::BuildObjectTools()
{
    using namespace ViewIds;
    m_category = m_ribbon->AddCategory(T("Format"), QStringLiteral("kd"), ID_CONTEXT_NET_OBJECT_TOOLS, ObjectToolsBand,
                                       T("Object tools"));

    CKRibbonPanel* size = m_category->AddPanel(T("Size"), QString(), Picture(QStringLiteral("size")));
    size->AddSmall(List(ID_PROP_SIZE, 70,
                        {{T("extra small"), 15}, {T("small"), 20}, {T("normal"), 25}, {T("large"), 35}, {T("extra large"), 50}},
                        T("normal"), T("Size"), QStringLiteral("s")));

    CKRibbonPanel* name = m_category->AddPanel(T("Name"), QString(), Picture(QStringLiteral("name")));
    name->AddSmall(Edit(ID_PROP_NAME, 80, QString(), QString(), NoSpin, QString(), T("Name"), QStringLiteral("t")));

    CKRibbonPanel* label = m_category->AddPanel(T("Label"), QString(), Picture(QStringLiteral("show-label")));
    label->AddSmall(Check(ID_NAME_LABEL_SHOWN, T("Name")));
    label->AddSmall(Check(ID_PROPERTY_LABEL_SHOWN, T("Property")));

    CKRibbonPanel* position = m_category->AddPanel(T("Position"), QString(), Picture(QStringLiteral("position")));
    position->AddSmall(Edit(ID_PROP_INITIAL_TOKENS, 70, QString(), QStringLiteral("tokens"), Spin{0, 50}, QStringLiteral("0"),
                            T("Initial Tokens"), QStringLiteral("t")));
    position->AddSmall(Edit(ID_PROP_CAPACITY, 70, QString(), QStringLiteral("capacity"), Spin{1, 50}, QStringLiteral("0"),
                            T("Capacity"), QStringLiteral("c")));

    CKRibbonPanel* transition = m_category->AddPanel(T("Transition"), QStringLiteral("t"), Picture(QStringLiteral("transition")));
    transition->AddSmall(List(ID_PROP_TIMING_KIND, 74,
                              {{T("immediate"), 0}, {T("delay"), 1}, {T("exponential"), 2}, {T("equal distr."), 3}},
                              T("immediate"), T("Timing"), QStringLiteral("m")));
    transition->AddSmall(Edit(ID_PROP_TIMING_FIRST, 70, QString(), QStringLiteral("timing-first"), Spin{1, 1000}, QStringLiteral("1"),
                              T("First Timing Parameter"), QStringLiteral("t")));
    transition->AddSmall(Edit(ID_PROP_TIMING_SECOND, 70, QString(), QStringLiteral("timing-second"), Spin{1, 1000}, QStringLiteral("1"),
                              T("Second Timing Parameter"), QStringLiteral("t")));

    CKRibbonPanel* connector = m_category->AddPanel(T("Connector"), QStringLiteral("c"), Picture(QStringLiteral("arc")));
    QComboBox* kind = List(ID_PROP_ARC_KIND, 74, {{T("normal"), 0}, {T("inhibitor"), 1}, {T("test"), 2}}, T("normal"),
                           T("Arc Kind"), QStringLiteral("cm"));
    kind->setItemIcon(0, Picture(QStringLiteral("arc")));
    kind->setItemIcon(1, Picture(QStringLiteral("arc-inhibitor")));
    kind->setItemIcon(2, Picture(QStringLiteral("arc-test")));
    connector->AddSmall(kind);
    connector->AddSmall(Edit(ID_PROP_ARC_WEIGHT, 70, QString(), QStringLiteral("arc-weight"), Spin{1, 1000}, QStringLiteral("1"),
                             T("Arc Weight"), QStringLiteral("cw")));
}
