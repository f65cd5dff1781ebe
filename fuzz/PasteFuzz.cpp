// Pastes arbitrary bytes as a clipboard block into a net document. A paste either adds every
// object it read, or fails with the archive's error and adds nothing; whatever it added, the net
// must still save, and its saved bytes must load again with the same number of objects.
#include "document/CTessellorDoc.h"
#include "model/CKDrawObject.h"
#include "platform/CArchive.h"
#include "view/CKClipboardTool.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

CTessellorDoc* g_document = nullptr;
CTessellorDoc* g_copy = nullptr;
// Pastes land on a net that already holds earlier pastes, as repeated pastes do; a fresh net
// every few runs keeps the memory flat.
constexpr int RunsPerNet = 8;
int g_runs = 0;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    g_document = new CTessellorDoc;
    g_copy = new CTessellorDoc;
    g_document->OnNewDocument();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (++g_runs % RunsPerNet == 0)
        g_document->OnNewDocument();
    const size_t before = g_document->GetObjectList().size();
    // Half the pastes come back into the document they were copied from, so both ways of
    // starting the cascade are taken.
    const CTessellorDoc* copySource = (g_runs & 1) ? g_document : nullptr;
    CArchive ar(CArchive::load, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    try {
        const DrawObjectList pasted = CKClipboardTool::PasteInto(ar, *g_document, copySource);
        if (g_document->GetObjectList().size() != before + pasted.size())
            std::abort();
        // The view asks every pasted object for its bounds to repaint and select it.
        for (CKDrawObject* object : pasted) {
            Rect bounds;
            object->GetBounds(bounds, true);
        }
    } catch (const CArchiveException&) {
        if (g_document->GetObjectList().size() != before)
            std::abort(); // a damaged block adds nothing
        return 0;
    } catch (const std::bad_alloc&) {
        if (g_document->GetObjectList().size() != before)
            std::abort();
        return 0;
    }
    const QByteArray saved = g_document->SaveToBytes();
    if (!g_copy->LoadFromBytes(saved) || g_copy->GetObjectList().size() != g_document->GetObjectList().size())
        std::abort();
    return 0;
}
