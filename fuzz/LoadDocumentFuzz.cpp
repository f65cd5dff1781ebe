// Loads a net document from arbitrary bytes. Loading must either succeed or fail cleanly with
// an empty document; a net that loaded must save, and its saved bytes must load again as the
// same net: saved once more, they are the same bytes (no arc end or label finds another object).
#include "document/CTessellorDoc.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

CTessellorDoc* g_document = nullptr;
CTessellorDoc* g_copy = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    g_document = new CTessellorDoc;
    g_copy = new CTessellorDoc;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!g_document->LoadFromBytes(bytes)) {
        if (!g_document->GetObjectList().empty() || g_document->Settings().nextId != 0)
            std::abort(); // a failed load must leave an empty document
        return 0;
    }
    const QByteArray saved = g_document->SaveToBytes();
    if (!g_copy->LoadFromBytes(saved) || g_copy->GetObjectList().size() != g_document->GetObjectList().size())
        std::abort();
    if (g_copy->SaveToBytes() != saved)
        std::abort();
    return 0;
}
