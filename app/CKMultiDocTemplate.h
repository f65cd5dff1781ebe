// The document template: creates, opens and owns the documents of the process, names new ones
// TLR1, TLR2, ... and gives each document a tab of its own in the output pane for as long as the
// document is open.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class COutputWnd;
class CTessellorDoc;

class CKMultiDocTemplate {
public:
    CKMultiDocTemplate() = default;
    ~CKMultiDocTemplate();
    CKMultiDocTemplate(const CKMultiDocTemplate&) = delete;
    CKMultiDocTemplate& operator=(const CKMultiDocTemplate&) = delete;

    // The pane that receives the documents' output tabs; null for none.
    void SetOutputPane(COutputWnd* pane) { m_outputPane = pane; }
    COutputWnd* GetOutputPane() const { return m_outputPane; }

    // A new, empty document with the next default title.
    CTessellorDoc* CreateNewDocument();
    // Opens the file as a new document; null with the reason in error when it cannot be read.
    CTessellorDoc* OpenDocumentFile(const QString& path, QString& error);
    // The open document stored at this path, or null.
    CTessellorDoc* FindDocument(const QString& path) const;

    // Takes the document into the list and gives it its output tab.
    void AddDocument(std::unique_ptr<CTessellorDoc> document);
    // Removes the document's output tab, stops its simulation and destroys it.
    void RemoveDocument(CTessellorDoc* document);
    void RemoveAllDocuments();

    const std::vector<std::unique_ptr<CTessellorDoc>>& GetDocuments() const { return m_documents; }
    bool Contains(const CTessellorDoc* document) const;
    // Told of each document as it is removed (its recovery copy goes with it).
    void SetRemoveListener(std::function<void(CTessellorDoc*)> listener) { m_removeListener = std::move(listener); }

private:
    std::vector<std::unique_ptr<CTessellorDoc>> m_documents;
    COutputWnd* m_outputPane = nullptr;
    int m_untitledCount = 0;
    std::function<void(CTessellorDoc*)> m_removeListener;
};
