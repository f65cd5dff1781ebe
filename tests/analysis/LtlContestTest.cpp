// The LTL engine on contest instances, against the answers the contest's tools agreed on. The
// instances with deadlocks check how a path that ends in a deadlock is read.
#include "FormulaContestInstance.h"

#include "analysis/CKAnalysisNet.h"
#include "analysis/engines/CKLtlEngine.h"
#include "analysis/formula/CKFormulaNames.h"
#include "analysis/formula/CKFormulaXml.h"
#include "document/CTessellorDoc.h"
#include "interchange/CKPnmlImport.h"

#include <gtest/gtest.h>

#include <map>

namespace {

struct Tally {
    int formulas = 0;
    int answered = 0;
    int wrong = 0;
};

// The agreed answers of one examination: formula id -> TRUE or FALSE.
std::map<QString, QString> AgreedAnswers(const QString& instance, const QString& kind)
{
    std::map<QString, QString> answers;
    QFile file(FormulaContestInstance::Folder() + QStringLiteral("/oracle/%1-%2.out").arg(instance, kind));
    if (!file.open(QIODevice::ReadOnly))
        return answers;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() >= 3 && words[0] == "FORMULA")
            answers[QString::fromLatin1(words[1])] = QString::fromLatin1(words[2]);
    }
    return answers;
}

// Runs both LTL examinations of the instance, `seconds` a formula, and adds to the tallies
// (LTLCardinality first). False when the instance is not there.
bool RunInstance(const QString& name, double seconds, Tally tallies[2])
{
    const FormulaContestInstance instance(name);
    if (!instance.Unpacked())
        return false;
    CTessellorDoc doc;
    doc.OnNewDocument();
    QStringList warnings;
    QString error;
    EXPECT_TRUE(CKPnmlImport::FromFile(instance.File(QStringLiteral("model.pnml")), doc, warnings, error))
        << error.toStdString();
    CKAnalysisNet net;
    EXPECT_TRUE(net.Build(doc.GetObjectList(), &error)) << error.toStdString();
    const CKFormulaNames names = CKFormulaNames::FromNet(net);
    const char* examinations[] = {"LTLCardinality", "LTLFireability"};
    const char* kinds[] = {"LTLC", "LTLF"};
    for (int k = 0; k < 2; ++k) {
        const auto agreed = AgreedAnswers(name, QString::fromLatin1(kinds[k]));
        std::vector<CKProperty> properties;
        EXPECT_TRUE(CKFormulaXml::ReadFile(instance.File(QString::fromLatin1(examinations[k]) + ".xml"), names,
                                           properties, &error))
            << error.toStdString();
        for (const CKProperty& property : properties) {
            ++tallies[k].formulas;
            CKStateGraph graph(net, 2ull << 30);
            const CKVerdict verdict = CKLtlEngine::Check(property.formula, graph, CKBudget::For(seconds, 2ull << 30));
            if (!verdict.Known())
                continue;
            ++tallies[k].answered;
            const QString mine = verdict.value == CKVerdict::Value::True ? "TRUE" : "FALSE";
            const auto found = agreed.find(QString::fromStdString(property.id));
            if (found == agreed.end() || found->second != mine) {
                ++tallies[k].wrong;
                ADD_FAILURE() << property.id << ": " << mine.toStdString();
            }
        }
    }
    return true;
}

void Print(const Tally tallies[2])
{
    const char* examinations[] = {"LTLCardinality", "LTLFireability"};
    for (int k = 0; k < 2; ++k)
        printf("%-16s formulas %5d answered %5d wrong %d\n", examinations[k], tallies[k].formulas,
               tallies[k].answered, tallies[k].wrong);
}

} // namespace

TEST(LtlContestTest, AgreesWithTheAgreedAnswers)
{
    // Small instances whose formulas are all answered within a second; the first three end many
    // of their paths in deadlocks.
    const char* instances[] = {"AirplaneLD-PT-0010", "DoubleExponent-PT-001", "NQueens-PT-05",
                               "Philosophers-PT-000005"};
    Tally tallies[2];
    bool any = false;
    for (const char* name : instances)
        any = RunInstance(QString::fromLatin1(name), 5, tallies) || any;
    if (!any)
        GTEST_SKIP() << "no contest instances in " << FormulaContestInstance::Folder().toStdString();
    Print(tallies);
}

// Every instance of the shared folder, TESSELLOR_LTL_SECONDS (default 5) a formula: prints the
// table of formulas, answered and wrong. Run by hand with --gtest_also_run_disabled_tests.
TEST(LtlContestTest, DISABLED_EveryInstance)
{
    const double seconds = qEnvironmentVariableIsSet("TESSELLOR_LTL_SECONDS")
                               ? qEnvironmentVariable("TESSELLOR_LTL_SECONDS").toDouble()
                               : 5;
    Tally tallies[2];
    const QDir inputs(FormulaContestInstance::Folder() + QStringLiteral("/inputs"));
    for (const QString& archive : inputs.entryList({QStringLiteral("*.tgz")}, QDir::Files, QDir::Name))
        RunInstance(archive.chopped(4), seconds, tallies);
    Print(tallies);
}
