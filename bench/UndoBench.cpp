// The undo history and the recovery copy on a 100 000-object net: recording one property change
// as a step, undoing it, and the parts of a recovery copy (storing the net on the interface
// thread, writing the bytes on the worker). Goals: under 1 ms for a step, under 50 ms for the
// copy's part on the interface thread.
#include "BenchNet.h"

#include "model/ModelIds.h"
#include "platform/CSafeFileWriter.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUndoStack>

#include <benchmark/benchmark.h>

#include <iterator>

namespace {

constexpr int NetSize = 100000;

// A place in the middle of the net, with its arcs and labels.
CKNetMember* MiddleMember(CTessellorDoc& doc)
{
    auto it = std::next(doc.GetObjectList().begin(), long(doc.GetObjectList().size() / 2));
    while (!dynamic_cast<CKNetMember*>(*it))
        ++it;
    return static_cast<CKNetMember*>(*it);
}

void BM_RecordPropertyStep(benchmark::State& state)
{
    CTessellorDoc doc;
    BuildNet(doc, NetSize);
    CKNetMember* member = MiddleMember(doc);
    CKPropertyValue size(ID_PROP_SIZE);
    int value = 20;
    for (auto _ : state) {
        size.SetInt(20 + (value++ % 20));
        doc.BeginEdit("Size", {member});
        member->SetProperties({size});
        doc.EndEdit();
    }
    state.counters["steps"] = double(doc.GetUndoStack()->count());
}

void BM_RecordAndUndoPropertyStep(benchmark::State& state)
{
    CTessellorDoc doc;
    BuildNet(doc, NetSize);
    CKNetMember* member = MiddleMember(doc);
    CKPropertyValue size(ID_PROP_SIZE);
    int value = 20;
    for (auto _ : state) {
        size.SetInt(20 + (value++ % 20));
        doc.BeginEdit("Size", {member});
        member->SetProperties({size});
        doc.EndEdit();
        if (!doc.Undo())
            state.SkipWithError("nothing to undo");
    }
}

void BM_UndoRedoPropertyStep(benchmark::State& state)
{
    CTessellorDoc doc;
    BuildNet(doc, NetSize);
    CKNetMember* member = MiddleMember(doc);
    CKPropertyValue size(ID_PROP_SIZE);
    size.SetInt(33);
    doc.BeginEdit("Size", {member});
    member->SetProperties({size});
    doc.EndEdit();
    for (auto _ : state) {
        doc.Undo();
        doc.Redo();
    }
}

// The part of a recovery copy on the interface thread: the net stored into bytes.
void BM_AutosaveSnapshot(benchmark::State& state)
{
    CTessellorDoc doc;
    BuildNet(doc, NetSize);
    for (auto _ : state) {
        const QByteArray bytes = doc.SaveToBytes();
        benchmark::DoNotOptimize(bytes.constData());
    }
}

// The worker's part: the bytes written, synced and renamed into place.
void BM_AutosaveWrite(benchmark::State& state)
{
    CTessellorDoc doc;
    BuildNet(doc, NetSize);
    const QByteArray bytes = doc.SaveToBytes();
    QTemporaryDir dir;
    const QString path = dir.filePath("copy.tlr");
    for (auto _ : state) {
        if (!CSafeFileWriter(path).Write(bytes))
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

BENCHMARK(BM_RecordPropertyStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordAndUndoPropertyStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoRedoPropertyStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AutosaveSnapshot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutosaveWrite)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
