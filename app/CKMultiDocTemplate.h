// The document template: creates, opens and owns the documents of the process, names new ones
// TLR1, TLR2, ... and gives each document a tab of its own in the output pane for as long as the
// document is open. Every document read from a file, our own nets and imported PNML nets alike,
// comes from OpenDocumentFile.
#pragma once

#include <QString>
#include <QStringList>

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
    // The kinds of file a document is read from: our own nets, and PNML nets of other tools.
    enum FileKind { NativeFile, PnmlFile };
    // The kind a file's extension says.
    static FileKind KindOfPath(const QString& path);

    // Reads the file as a new document; null with the reason in error when it cannot be read.
    // An imported net is named after the file, has no path (so Save asks for one) and counts as
    // changed (so closing asks before it is lost); warnings receives what the import dropped or
    // changed.
    CTessellorDoc* OpenDocumentFile(const QString& path, FileKind kind, QString& error, QStringList& warnings);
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
    static std::unique_ptr<CTessellorDoc> ReadNative(const QString& path, QString& error);
    static std::unique_ptr<CTessellorDoc> ReadPnml(const QString& path, QString& error, QStringList& warnings);

    std::vector<std::unique_ptr<CTessellorDoc>> m_documents;
    COutputWnd* m_outputPane = nullptr;
    int m_untitledCount = 0;
    std::function<void(CTessellorDoc*)> m_removeListener;
};
