// The settings value types: their defaults are what a new document has, every field takes part
// in equality and in the undo of a change, and the document file keeps every field. The cases
// follow the types' field lists, so a field added later is covered without a new case.
#include "DocumentTestSupport.h"

#include "document/CKDocumentSettings.h"
#include "document/CKNetJson.h"
#include "model/CKPosition.h"
#include "simulation/CKSimulationSettings.h"

#include <QString>

#include <string>
#include <type_traits>
#include <vector>

namespace {

// A value unlike the default, distinct for each field (salt), of the field's type.
template <typename Value> Value Changed(const Value& value, int salt)
{
    if constexpr (std::is_same_v<Value, bool>)
        return !value;
    else if constexpr (std::is_same_v<Value, uint32_t>)
        return value ^ (0x00102030u + uint32_t(salt));
    else
        return int(value) + 7 + 3 * salt;
}

// One settings value per field of T, each with only that field changed, named after the field.
template <typename T> std::vector<std::pair<std::string, T>> OneFieldChanged(const T& base)
{
    std::vector<std::pair<std::string, T>> cases;
    int salt = 0;
    ForEachField(base, [&](const auto& field, const auto& value) {
        T changed = base;
        changed.*(field.member) = Changed(value, salt++);
        cases.emplace_back(field.name, changed);
    });
    return cases;
}

// Every field changed at once.
template <typename T> T AllChanged(const T& base)
{
    T changed = base;
    int salt = 0;
    ForEachField(changed, [&](const auto&, auto& value) { value = Changed(value, salt++); });
    return changed;
}

struct DocumentSettingsTest : ::testing::Test {
    DocumentSettingsTest() { doc.OnNewDocument(); }
    CTessellorDoc doc;
};

TEST_F(DocumentSettingsTest, DefaultsEqualityAndUndoOfEachField)
{
    const CKDocumentSettings defaults;
    const CKSimulationSettings simulationDefaults;
    EXPECT_TRUE(doc.Settings() == defaults);
    EXPECT_TRUE(doc.Simulation().Settings() == simulationDefaults);
    EXPECT_EQ(defaults.sheetWidth, 1000);
    EXPECT_EQ(defaults.sheetHeight, 1500);
    EXPECT_EQ(defaults.gridSpacing, 10);
    EXPECT_EQ(defaults.paperColor, 0xFFFFFFFFu);
    EXPECT_EQ(int(simulationDefaults.period), 1000);

    for (const auto& [name, changed] : OneFieldChanged(defaults)) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(changed == defaults);
        doc.BeginEdit("Change");
        doc.SetSettings(changed);
        ASSERT_TRUE(doc.EndEdit());
        ASSERT_TRUE(doc.Undo());
        EXPECT_TRUE(doc.Settings() == defaults);
        ASSERT_TRUE(doc.Redo());
        EXPECT_TRUE(doc.Settings() == changed);
        ASSERT_TRUE(doc.Undo());
    }
    for (const auto& [name, changed] : OneFieldChanged(simulationDefaults)) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(changed == simulationDefaults);
        doc.BeginEdit("Change");
        doc.Simulation().SetSettings(changed);
        ASSERT_TRUE(doc.EndEdit());
        ASSERT_TRUE(doc.Undo());
        EXPECT_TRUE(doc.Simulation().Settings() == simulationDefaults);
        ASSERT_TRUE(doc.Redo());
        EXPECT_TRUE(doc.Simulation().Settings() == changed);
        ASSERT_TRUE(doc.Undo());
    }
    // Clearing puts the document's settings back and leaves the simulation's alone.
    doc.SetSettings(AllChanged(defaults));
    doc.Simulation().SetSettings(AllChanged(simulationDefaults));
    doc.DeleteContents();
    EXPECT_TRUE(doc.Settings() == defaults);
    EXPECT_TRUE(doc.Simulation().Settings() == AllChanged(simulationDefaults));
}

TEST_F(DocumentSettingsTest, UndoPutsBackOnlyWhatTheStepChanged)
{
    doc.BeginEdit("Grid Spacing");
    CKDocumentSettings spaced = doc.Settings();
    spaced.gridSpacing = 25;
    doc.SetSettings(spaced);
    ASSERT_TRUE(doc.EndEdit());
    // Changed outside the history afterwards: undoing the spacing keeps it.
    CKDocumentSettings outside = doc.Settings();
    outside.paperColor = 0xFF00FF00u;
    doc.SetSettings(outside);
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Settings().gridSpacing, 10);
    EXPECT_EQ(doc.Settings().paperColor, 0xFF00FF00u);
}

TEST_F(DocumentSettingsTest, TheFileKeepsEveryField)
{
    const DrawObjectList places{new CKPosition, new CKPosition, new CKPosition};
    doc.AddObjects(places);
    CKDocumentSettings settings = AllChanged(CKDocumentSettings());
    // Loading numbers the objects anew, so the last identifier is the number of objects.
    settings.nextId = int(places.size());
    doc.SetSettings(settings);
    const CKSimulationSettings simulation = AllChanged(CKSimulationSettings());
    doc.Simulation().SetSettings(simulation);

    CTessellorDoc back;
    ASSERT_TRUE(back.LoadFromBytes(doc.SaveToBytes()));
    EXPECT_TRUE(back.Settings() == settings);
    EXPECT_TRUE(back.Simulation().Settings() == simulation);
    EXPECT_EQ(back.SaveToBytes(), doc.SaveToBytes());

    // The dump names every field.
    const QByteArray dump = CKNetJson::Dump(back);
    ForEachField(settings, [&](const auto& field, const auto&) {
        EXPECT_TRUE(dump.contains(QByteArray("\"") + field.name + "\": ")) << field.name;
    });
    ForEachField(simulation, [&](const auto& field, const auto&) {
        EXPECT_TRUE(dump.contains(QByteArray("\"") + field.name + "\": ")) << field.name;
    });
}

} // namespace
