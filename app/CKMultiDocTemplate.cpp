/*
 * Owns the open documents in one list of unique pointers; the plain pointers it hands out are
 * valid until the document is removed. A file is first read into a document outside the list, so a
 * failed read leaves the list as it was. New, native and imported documents all enter through
 * AddDocument and leave through RemoveDocument, which ends the simulation, then the output tab,
 * and the document last.
 */
#include "app/CKMultiDocTemplate.h"

#include "app/CKAppStrings.h"
#include "app/COutputWnd.h"
#include "app/COutputWndTab.h"
#include "document/CTessellorDoc.h"
#include "interchange/CKPnmlImport.h"

#include <QFileInfo>

#include <algorithm>

CKMultiDocTemplate::~CKMultiDocTemplate()
{
    // Removal uses the output pane and the listener, so those that are set must still be usable
    // here.
    RemoveAllDocuments();
}

CTessellorDoc* CKMultiDocTemplate::CreateNewDocument()
{
    auto document = std::make_unique<CTessellorDoc>();
    document->OnNewDocument();
    // The number is raised before use, so titles start at 1, and closing a document does not free
    // its number.
    document->SetTitle(CKAppStrings::DocumentBaseName() + QString::number(++m_untitledCount));
    CTessellorDoc* result = document.get();
    AddDocument(std::move(document));
    return result;
}

CKMultiDocTemplate::FileKind CKMultiDocTemplate::KindOfPath(const QString& path)
{
    // Only the extension is looked at, in any case: "net.PNML" is imported, while "net" without
    // one is read as a native file.
    return QFileInfo(path).suffix().compare(QLatin1String("pnml"), Qt::CaseInsensitive) == 0 ? PnmlFile : NativeFile;
}

CTessellorDoc* CKMultiDocTemplate::OpenDocumentFile(const QString& path, FileKind kind, QString& error, QStringList& warnings)
{
    std::unique_ptr<CTessellorDoc> document = kind == PnmlFile ? ReadPnml(path, error, warnings) : ReadNative(path, error);
    if (!document)
        return nullptr;
    // Taken before the move, which leaves the unique pointer null.
    CTessellorDoc* result = document.get();
    AddDocument(std::move(document));
    return result;
}

std::unique_ptr<CTessellorDoc> CKMultiDocTemplate::ReadNative(const QString& path, QString& error)
{
    auto document = std::make_unique<CTessellorDoc>();
    if (!document->OnOpenDocument(path)) {
        // The cause is copied out now, because the half-read document is destroyed on return.
        error = document->LastError();
        return nullptr;
    }
    return document;
}

std::unique_ptr<CTessellorDoc> CKMultiDocTemplate::ReadPnml(const QString& path, QString& error, QStringList& warnings)
{
    auto document = std::make_unique<CTessellorDoc>();
    document->OnNewDocument();
    QString netName;
    CKPnmlImport::Options options;
    options.netName = &netName;
    if (!CKPnmlImport::FromFile(path, *document, warnings, error, options))
        return nullptr;
    // The title comes first: the output tab takes its name as the document is added.
    document->SetTitle(CKPnmlImport::Title(path, netName));
    document->SetImportedFrom(QFileInfo(path).absoluteFilePath());
    document->SetModifiedFlag(true);
    return document;
}

CTessellorDoc* CKMultiDocTemplate::FindDocument(const QString& path) const
{
    // Both sides are made absolute, so a relative path finds the document stored under its full
    // one.
    const QString wanted = QFileInfo(path).absoluteFilePath();
    for (const auto& document : m_documents)
        if (!document->GetPathName().isEmpty() && QFileInfo(document->GetPathName()).absoluteFilePath() == wanted)
            return document.get();
    return nullptr;
}

void CKMultiDocTemplate::AddDocument(std::unique_ptr<CTessellorDoc> document)
{
    // The tab is named once from the current title, so the title must be set before this call.
    if (m_outputPane)
        document->SetOutputTab(m_outputPane->AddTab(document->GetTitle()));
    m_documents.push_back(std::move(document));
}

void CKMultiDocTemplate::RemoveDocument(CTessellorDoc* document)
{
    const auto it = std::find_if(m_documents.begin(), m_documents.end(),
                                 [document](const auto& owned) { return owned.get() == document; });
    // Null or a document that is not in the list is ignored.
    if (it == m_documents.end())
        return;
    // The worker ends while the tab its reports go to still exists.
    if (document->Simulation().IsRunning())
        document->Simulation().Stop();
    // The document forgets its tab before the pane removes it; without a tab the cast gives null
    // and the step is skipped.
    if (auto* tab = dynamic_cast<COutputWndTab*>(document->GetOutputTab())) {
        document->SetOutputTab(nullptr);
        if (m_outputPane)
            m_outputPane->RemoveTab(tab);
    }
    // Moved out before the erase, so the listener gets a living document that Contains no longer
    // reports; it is destroyed as this method returns.
    std::unique_ptr<CTessellorDoc> doomed = std::move(*it);
    m_documents.erase(it);
    if (m_removeListener)
        m_removeListener(doomed.get());
    doomed->OnCloseDocument();
}

void CKMultiDocTemplate::RemoveAllDocuments()
{
    // Each call shortens the list by one, which ends the loop.
    while (!m_documents.empty())
        RemoveDocument(m_documents.back().get());
}

bool CKMultiDocTemplate::Contains(const CTessellorDoc* document) const
{
    return std::any_of(m_documents.begin(), m_documents.end(),
                       [document](const auto& owned) { return owned.get() == document; });
}
