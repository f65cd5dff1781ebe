// The base of a document: one file's contents with a title, a path, a modified flag and the
// views that show it.
//
// Opening clears the document and then loads the file's bytes through Serialize; a failure of
// any kind clears it again and leaves a readable message in LastError(). Only regular files up
// to MaxFileBytes are read. Saving goes through
// CSafeFileWriter: the target is replaced only when the whole document was written and synced,
// so a failed save never damages the previous file and always says why it failed.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

class CArchive;
class CObject;
class CView;

class CDocument {
public:
    // The largest file opening reads; a larger one, and anything that is not a regular file (a
    // device, a FIFO, a folder), is refused before it is read. The biggest nets anyone draws
    // or imports (a quarter of a million objects, the import limit) take a few tens of
    // megabytes, and the loaded objects need several times a file's bytes of memory, so a file
    // beyond this could not be opened on a desktop machine anyway: reading it would only use up
    // the memory first.
    static constexpr qint64 MaxFileBytes = qint64(1) << 30;

    CDocument() = default;
    virtual ~CDocument() = default;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    const QString& GetTitle() const { return m_title; }
    virtual void SetTitle(const QString& title);
    const QString& GetPathName() const { return m_pathName; }
    // Sets the path and takes the title from its file name.
    void SetPathName(const QString& path);

    bool IsModified() const { return m_modified; }
    virtual void SetModifiedFlag(bool modified = true);

    void AddView(CView* view);
    void RemoveView(CView* view);
    const std::vector<CView*>& GetViews() const { return m_views; }
    // Tells every registered view except the sender.
    void UpdateAllViews(CView* sender, int hint = 0, CObject* object = nullptr);

    // Empties the document; called before it is filled anew and before it is closed.
    virtual void DeleteContents() {}
    virtual void Serialize(CArchive& ar) = 0;

    virtual bool OnNewDocument();
    virtual bool OnOpenDocument(const QString& path);
    virtual bool OnSaveDocument(const QString& path);
    virtual void OnCloseDocument();

    // Loads the document from bytes (clearing it first); false with LastError() on failure, the
    // document then being empty.
    bool LoadFromBytes(const QByteArray& bytes);
    // The document's bytes as Serialize stores them.
    QByteArray SaveToBytes();

    // Why the last open or save failed.
    const QString& LastError() const { return m_lastError; }

protected:
    void SetLastError(const QString& message) { m_lastError = message; }

private:
    QString m_title;
    QString m_pathName;
    bool m_modified = false;
    std::vector<CView*> m_views;
    QString m_lastError;
};
