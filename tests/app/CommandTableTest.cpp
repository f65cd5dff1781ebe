// The command table against the window built from it: every command the ribbon or a menu shows
// has a row, ids and keys are unique, the pictures exist, each row's target takes its command,
// and a value typed into a ribbon control leaves with its command.
#include "WindowTestSupport.h"
#include "app/CKCommandTable.h"
#include "app/ribbon/CKRibbonBuilder.h"
#include "app/ribbon/CKRibbonEdit.h"
#include "app/ribbon/CKSpinEdit.h"
#include "document/CTessellorDoc.h"
#include "model/ModelIds.h"
#include "simulation/SimulationIds.h"
#include "view/CTessellorView.h"
#include "view/ViewIds.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>

#include <map>
#include <set>

namespace {

using Target = CKCommandTable::Target;

TEST(CommandTable, IdsKeysAndPicturesAreSound)
{
    std::set<int> ids;
    std::map<QKeySequence, int> keys;
    for (const CKCommandTable::Row& row : CKCommandTable::Rows()) {
        EXPECT_TRUE(ids.insert(row.id).second) << "two rows for " << row.id;
        for (const QKeySequence& key : row.keys) {
            const auto [at, fresh] = keys.emplace(key, row.id);
            EXPECT_TRUE(fresh) << key.toString().toStdString() << " is the key of " << at->second << " and " << row.id;
        }
        if (row.picture) {
            EXPECT_TRUE(QFile::exists(QStringLiteral(":/ribbon/%1.svg").arg(QLatin1String(row.picture)))) << row.id;
        }
        // A control needs something to show or to be called by.
        EXPECT_FALSE(CKCommandTable::Name(row.id).isEmpty() && CKCommandTable::Title(row.id).isEmpty() &&
                     !row.picture && row.id != SimulationIds::ID_SIM_NONE)
            << row.id;
    }
}

class CommandTableWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_app.InitInstance({}));
        m_frame = m_app.Frame();
        m_frame->show();
    }

    SettingsSandbox m_settings;
    TestApp m_app;
    TestFrame* m_frame = nullptr;
};

TEST_F(CommandTableWindow, EveryCommandShownHasARow)
{
    for (const CKRibbonBar::Element& element : m_frame->GetRibbonBar()->GetElements())
        EXPECT_NE(CKCommandTable::Find(element.id), nullptr) << "ribbon element " << element.id;
    // The window's actions and every menu entry that carries a command (the application menu,
    // the print, order, style and tab-group drop-downs).
    QList<QAction*> actions = m_frame->actions();
    for (QMenu* menu : m_frame->findChildren<QMenu*>())
        for (QAction* action : menu->actions())
            actions.push_back(action);
    for (QAction* action : actions) {
        const int id = action->data().toInt();
        if (id == 0 || action->isSeparator())
            continue;
        const CKCommandTable::Row* row = CKCommandTable::Find(id);
        ASSERT_NE(row, nullptr) << "menu entry " << id << " " << action->text().toStdString();
        if (action != m_frame->GetCommand(id))
            continue;
        EXPECT_EQ(action->shortcuts(), CKCommandTable::Shortcuts(id)) << id;
        EXPECT_EQ(action->isCheckable(), row->checkable) << id;
    }
}

TEST_F(CommandTableWindow, EachTargetTakesItsCommands)
{
    CTessellorView* view = m_frame->GetActiveView();
    CTessellorDoc* document = m_frame->GetActiveDocument();
    ASSERT_TRUE(view && document);
    for (const CKCommandTable::Row& row : CKCommandTable::Rows()) {
        // The view's and the document's own commands are known where the frame sends them (the
        // simulation's are left out: they start the token game).
        if (row.target == Target::View) {
            EXPECT_TRUE(view->OnCommand(row.id)) << row.id;
        } else if (row.target == Target::Document) {
            EXPECT_TRUE(document->OnCommand(row.id)) << row.id;
        } else if (row.target == Target::Frame) {
            EXPECT_FALSE(view->OnCommand(row.id) || document->OnCommand(row.id)) << row.id;
        }
    }
}

// The ribbon alone, built from the table, with a receiver that records what it sends.
TEST(RibbonCommands, ATypedOrSteppedValueLeavesWithItsCommand)
{
    SettingsSandbox settings;
    QWidget window;
    std::map<int, QAction*> actions;
    for (const CKCommandTable::Row& row : CKCommandTable::Rows())
        actions[row.id] = new QAction(CKCommandTable::Text(row.id), &window);
    std::vector<std::pair<int, CKPropertyValue>> sent;
    auto* ribbon = new CKRibbonBar([&sent](int id, const CKPropertyValue& value) { sent.emplace_back(id, value); },
                                   [](int, QWidget*) {}, &window);
    CKRibbonBuilder(ribbon, [&actions](int id) { return actions.at(id); }).Build();
    window.resize(1400, 300);
    window.show();
    ribbon->ActivateContextCategory(ViewIds::ID_CONTEXT_NET_OBJECT_TOOLS);

    auto* capacity = qobject_cast<CKRibbonEdit*>(ribbon->GetElementsByID(ID_PROP_CAPACITY).front());
    ASSERT_NE(capacity, nullptr);
    capacity->GetLineEdit()->selectAll();
    QTest::keyClicks(capacity->GetField(), QStringLiteral("7"));
    QTest::keyClick(capacity->GetField(), Qt::Key_Return);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, ID_PROP_CAPACITY);
    EXPECT_EQ(sent[0].second.m_id, ID_PROP_CAPACITY);
    EXPECT_EQ(sent[0].second.AsInt(), 7);

    // A spin step sends the number it stepped to.
    capacity->GetSpinEdit()->stepBy(1);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].second.AsInt(), 8);

    // A button sends its command without a value.
    ribbon->ActivateContextCategory(ViewIds::ID_CONTEXT_SHAPE_TOOLS);
    auto* bold = qobject_cast<QAbstractButton*>(ribbon->GetElementsByID(ID_PROP_BOLD).front());
    ASSERT_NE(bold, nullptr);
    bold->click();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].first, ID_PROP_BOLD);
    EXPECT_EQ(sent[2].second.m_type, CKPropertyValue::None);
}

} // namespace
