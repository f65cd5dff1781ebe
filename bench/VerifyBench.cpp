// The reachability engine on contest instances, through the path "tessellor-cli verify" takes:
// the PNML import without layout, the property file read against the PNML ids, and the
// verifier answering the instance's sixteen ReachabilityCardinality formulas on one thread
// within a 10-second limit. The instances are read from ../shared/mcc beside the sources;
// without them the benchmarks are skipped (TESSELLOR_MCC_DIR names another folder).
#include "analysis/CKAnalysisNet.h"
#include "analysis/engines/CKVerifier.h"
#include "analysis/formula/CKFormulaNames.h"
#include "analysis/formula/CKFormulaXml.h"
#include "document/CTessellorDoc.h"
#include "interchange/CKPnmlImport.h"
#include "model/CKPosition.h"
#include "model/CKTransition.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr double kSeconds = 10;

QTemporaryDir& Unpacked()
{
    static QTemporaryDir dir;
    return dir;
}

// The instance's folder, unpacked once; empty when the archive is absent.
QString Instance(const QString& name)
{
    // TESSELLOR_MCC_DIR points elsewhere when the instances are not beside the sources.
    const QString mcc = qEnvironmentVariable("TESSELLOR_MCC_DIR", QStringLiteral(TESSELLOR_MCC_DATA));
    const QString archive = mcc + QStringLiteral("/inputs/") + name + QStringLiteral(".tgz");
    const QString folder = Unpacked().filePath(name);
    if (QDir(folder).exists())
        return folder;
    if (!QFile::exists(archive) || QProcess::execute(QStringLiteral("tar"), {"-xzf", archive, "-C", Unpacked().path()}) != 0)
        return {};
    return folder;
}

void BM_ReachabilityCardinality(benchmark::State& state, const char* name)
{
    const QString folder = Instance(QString::fromLatin1(name));
    if (folder.isEmpty()) {
        state.SkipWithError("contest instances not found");
        return;
    }
    int answered = 0;
    for (auto _ : state) {
        CTessellorDoc document;
        QHash<const CKNetMember*, QString> ids;
        CKPnmlImport::Options import;
        import.layOut = false;
        import.ids = &ids;
        QStringList warnings;
        QString error;
        if (!CKPnmlImport::FromFile(folder + "/model.pnml", document, warnings, error, import)) {
            state.SkipWithError("the net could not be read");
            return;
        }
        CKAnalysisNet net;
        net.Build(document.GetObjectList());
        QStringList places, transitions;
        for (const CKPosition* place : net.m_placeObjects)
            places << ids.value(place);
        for (const CKTransition* transition : net.m_transitionObjects)
            transitions << ids.value(transition);
        std::vector<CKProperty> properties;
        if (!CKFormulaXml::ReadFile(folder + "/ReachabilityCardinality.xml", CKFormulaNames(places, transitions),
                                    properties)) {
            state.SkipWithError("the formulas could not be read");
            return;
        }
        CKVerifier::Options options;
        options.seconds = kSeconds;
        options.maxBytes = uint64_t(2) << 30;
        const std::vector<CKVerdict> verdicts = CKVerifier::CheckProperties(net, properties, options);
        answered = 0;
        for (const CKVerdict& verdict : verdicts)
            answered += verdict.Known();
    }
    state.counters["answered"] = answered;
}

BENCHMARK_CAPTURE(BM_ReachabilityCardinality, AirplaneLD20, "AirplaneLD-PT-0020")
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ReachabilityCardinality, Dekker15, "Dekker-PT-015")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ReachabilityCardinality, Peterson3, "Peterson-PT-3")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_ReachabilityCardinality, Kanban2000, "Kanban-PT-02000")->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The import measures its labels' text, which needs a GUI application.
    QGuiApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
