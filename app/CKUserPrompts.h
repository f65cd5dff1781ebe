// The questions and messages of the file and print commands: which files to open, save or export
// to, whether unsaved changes may go, what a picture shows, and the reports of failures and of
// what an import or export changed. Each is a dialog over the parent window; tests override them
// to answer without a person.
#pragma once

#include <QCoreApplication>
#include <QStringList>

class CTessellorDoc;
class QWidget;

class CKUserPrompts {
    Q_DECLARE_TR_FUNCTIONS(CKUserPrompts)
public:
    // What a picture shows: the net only (the default) or the whole sheet.
    enum PictureChoice { PictureCancelled = -1, PictureWholeSheet = 0, PictureNetOnly = 1 };

    explicit CKUserPrompts(QWidget* parent) : m_parent(parent) {}
    virtual ~CKUserPrompts() = default;
    CKUserPrompts(const CKUserPrompts&) = delete;
    CKUserPrompts& operator=(const CKUserPrompts&) = delete;

    // The message of a failed open, save, export or print.
    virtual void ShowError(const QString& message);
    // What an import or export dropped or changed, one line per kind, under the title.
    virtual void ShowWarnings(const QString& title, const QStringList& warnings);
    // Save, Discard or Cancel (QMessageBox buttons) for a document with unsaved changes.
    virtual int AskSaveChanges(CTessellorDoc* document);
    // The file names chosen in the dialogs; empty when cancelled.
    virtual QStringList AskOpenFileNames();
    virtual QString AskSaveFileName(CTessellorDoc* document);
    virtual QString AskImportFileName();
    // The target of an export, offered under the filter with the suggested name.
    virtual QString AskExportFileName(const QString& caption, const QString& suggested, const QString& filter);
    // A PictureChoice.
    virtual int AskPictureArea();
    // Whether an old-format net may be converted as it is saved.
    virtual bool AskConversion(const QString& message);

    // The filter of the file dialogs for PNML nets.
    static QString PnmlFilter();

private:
    QWidget* m_parent;
};
