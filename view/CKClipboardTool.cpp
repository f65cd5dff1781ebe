// Copy and paste of net objects through the clipboard.
#include "view/CKClipboardTool.h"

#include "document/CKEditScope.h"
#include "document/CTessellorDoc.h"
#include "model/CKDrawObject.h"
#include "platform/CArchive.h"
#include "view/CTessellorView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUuid>

#include <algorithm>
#include <memory>
#include <new>

namespace {

// The document of the last copy in this process.
const CTessellorDoc* s_copySource = nullptr;

// Added to x and y alike for each counted paste, and also used as the left and top position of an
// object that would cross the sheet's right or bottom edge.
constexpr int CascadeStep = 20;

// Objects read from a block so far; deleted unless the paste completes.
struct PastedObjects {
    DrawObjectList objects;
    // Runs on every exit from PasteInto, so an exception from a read or from the count check frees
    // the objects read so far. Each pointer may be in the list only once, or the loop would delete
    // it twice.
    ~PastedObjects()
    {
        for (CKDrawObject* object : objects)
            delete object;
    }
    // Empties the member while handing out the pointers, so the destructor then finds nothing to
    // delete.
    DrawObjectList Release() { return std::exchange(objects, {}); }
};

} // namespace

CKClipboardTool::CKClipboardTool(CTessellorView* view) : m_view(view) {}

QString CKClipboardTool::ClipboardFormat()
{
    return QStringLiteral("application/x-tessellor-1.0-format");
}

bool CKClipboardTool::CanPaste()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(ClipboardFormat());
}

const CTessellorDoc* CKClipboardTool::CopySource()
{
    return s_copySource;
}

bool CKClipboardTool::IsSimulating() const
{
    return m_view->IsSimulationOn();
}

void CKClipboardTool::Copy()
{
    if (IsSimulating() || m_view->GetSelectTool()->GetSelection().empty())
        return;
    CArchive ar(CArchive::store);
    SerializeSelection(ar);
    auto* data = new QMimeData;
    data->setData(ClipboardFormat(), ar.Data());
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    // Stays set when other content later replaces the clipboard, so it does not tell whether a
    // paste is possible; CanPaste looks at the clipboard itself.
    s_copySource = m_view->GetDocument();
}

bool CKClipboardTool::Paste()
{
    if (IsSimulating())
        return false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(ClipboardFormat()))
        return false;
    CArchive ar(CArchive::load, data->data(ClipboardFormat()));
    CTessellorDoc* document = m_view->GetDocument();
    CKEditScope edit(document, QStringLiteral("Paste"), {}, m_view);
    bool pasted = true;
    try {
        // The archive was opened for loading, so this takes the load half. The two kinds of
        // failure caught below become a false result instead of reaching the caller.
        SerializeSelection(ar);
    } catch (const CArchiveException&) {
        pasted = false;
    } catch (const std::bad_alloc&) {
        pasted = false;
    }
    // A block that could not be read added nothing, and the step is empty.
    return pasted;
}

DrawObjectList CKClipboardTool::CollectForCopy() const
{
    // A local copy of the list: labels added to it by the next call are stored too, without
    // becoming selected.
    DrawObjectList objects = m_view->GetSelectTool()->GetSelection();
    m_view->GetDocument()->CollectWithLabels(objects);
    return objects;
}

void CKClipboardTool::SerializeSelection(CArchive& ar)
{
    CTessellorDoc* document = m_view->GetDocument();
    if (ar.IsStoring()) {
        const DrawObjectList objects = CollectForCopy();
        // A new identifier for each copy lets PasteInto tell a repeated paste of one block from
        // the first paste of another. PasteInto reads identifier, count and records in this same
        // order, so both sides must change together.
        ar << QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
        ar.WriteCount(static_cast<uint32_t>(objects.size()));
        for (CKDrawObject* object : objects)
            ar.WriteObject(object);
        return;
    }

    // PasteInto runs before SelectList, so when it throws, SelectList is not called.
    m_view->GetSelectTool()->SelectList(PasteInto(ar, *document, s_copySource));
}

DrawObjectList CKClipboardTool::PasteInto(CArchive& ar, CTessellorDoc& document, const CTessellorDoc* copySource)
{
    QString text;
    ar >> text;
    const QUuid copyId = QUuid::fromString(text);
    const uint32_t count = ar.ReadCount();
    PastedObjects pasted;
    for (uint32_t i = 0; i < count; ++i) {
        // A null result is skipped below, so fewer objects than count may be pasted.
        auto* object = static_cast<CKDrawObject*>(ar.ReadObject(RUNTIME_CLASS(CKDrawObject)));
        // A back-reference in a damaged block names an object already read: keep it once.
        if (object && std::find(pasted.objects.begin(), pasted.objects.end(), object) == pasted.objects.end())
            pasted.objects.push_back(object);
    }

    // Counts no net of the program holds make a block as damaged as a broken record.
    if (const QString error = CTessellorDoc::PlaceCountError(pasted.objects); !error.isEmpty())
        throw CArchiveException(CArchiveException::Generic, error.toStdString());

    // Everything is read: from here on the paste cannot fail.
    if (copyId == document.PasteSource())
        document.SetPasteCascade(copyId, document.PasteCount() + 1);
    else
        document.SetPasteCascade(copyId, &document == copySource ? 1 : 0);
    // Needs the paste count set just above. Pasting into the copied document starts at 1, so an
    // object at x 100 lands at 120, then at 140 on the next paste; in another document the first
    // paste keeps 100 and the second gives 120.
    PlacePasted(document, pasted.objects);
    document.RelinkObjects(pasted.objects, false);
    document.RenameNetObjects(pasted.objects);
    // From here the guard no longer owns the objects, so its destructor leaves those passed to the
    // document alone.
    const DrawObjectList objects = pasted.Release();
    document.AddObjects(objects, nullptr);
    return objects;
}

void CKClipboardTool::PlacePasted(CTessellorDoc& document, const DrawObjectList& objects)
{
    for (CKDrawObject* object : objects) {
        Rect bounds;
        object->GetBounds(bounds, false);
        // 64-bit: coordinates from a damaged block must not overflow.
        const qint64 offset = qint64(CascadeStep) * document.PasteCount();
        const qint64 x = bounds.x + offset;
        const qint64 y = bounds.y + offset;
        Rect target;
        // Touching the edge still fits: on a sheet 1000 wide, an object 40 wide may land at x 960,
        // but at 970 it would end at 1010 and goes to the corner instead. The size is kept either
        // way.
        if (x + bounds.width > document.Settings().sheetWidth || y + bounds.height > document.Settings().sheetHeight) {
            // Keeps the identifier and resets only the count, so the next paste of the same block
            // counts 1 and is offset by one step again.
            document.SetPasteCascade(document.PasteSource(), 0);
            target = Rect(CascadeStep, CascadeStep, bounds.width, bounds.height);
        } else {
            target = Rect(int(x), int(y), bounds.width, bounds.height);
        }
        object->SetPlacement(target);
    }
}
