/*
 * Turns each question into a modal message box or file dialog over m_parent and hands back the
 * bare answer. Nothing is opened, saved or converted here; the callers act on the result. The
 * methods block until the user has answered, and a cancelled file dialog gives an empty result.
 */
#include "app/CKUserPrompts.h"

#include "app/AppIds.h"
#include "app/CKAppStrings.h"
#include "document/CTessellorDoc.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

QString AppTitle()
{
    return CKAppStrings::Get(AppId::IDS_APP_TITLE);
}

} // namespace

QString CKUserPrompts::PnmlFilter()
{
    return tr("PNML net (*.pnml)");
}

void CKUserPrompts::ShowError(const QString& message)
{
    QMessageBox::critical(m_parent, AppTitle(), message);
}

void CKUserPrompts::ShowWarnings(const QString& title, const QStringList& warnings)
{
    QMessageBox::warning(m_parent, AppTitle(), title + QLatin1Char('\n') + warnings.join(QLatin1Char('\n')));
}

int CKUserPrompts::AskSaveChanges(CTessellorDoc* document)
{
    return QMessageBox::warning(m_parent, AppTitle(), tr("Save changes to %1?").arg(document->GetTitle()),
                                QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
}

// The two filters are joined with ";;", which separates the entries of a file dialog's type list;
// the first one is selected when the dialog opens.
QStringList CKUserPrompts::AskOpenFileNames()
{
    // Our own nets first; PNML nets are imported.
    return QFileDialog::getOpenFileNames(m_parent, tr("Open"), QString(),
                                         CKAppStrings::FileFilter() + QStringLiteral(";;") + PnmlFilter());
}

QString CKUserPrompts::AskSaveFileName(CTessellorDoc* document)
{
    // A document without a path is offered as its title plus the extension, such as TLR1 with the
    // extension behind it. One that has a path starts from its own file.
    const QString suggested = document->GetPathName().isEmpty() ? document->GetTitle() + CKAppStrings::DefaultExtension()
                                                                : document->GetPathName();
    return QFileDialog::getSaveFileName(m_parent, tr("Save As"), suggested, CKAppStrings::FileFilter());
}

QString CKUserPrompts::AskImportFileName()
{
    return QFileDialog::getOpenFileName(m_parent, tr("Import PNML"), QString(), PnmlFilter());
}

QString CKUserPrompts::AskExportFileName(const QString& caption, const QString& suggested, const QString& filter)
{
    return QFileDialog::getSaveFileName(m_parent, caption, suggested, filter);
}

int CKUserPrompts::AskPictureArea()
{
    QMessageBox box(QMessageBox::Question, tr("Export Picture"), tr("What should the picture show?"), QMessageBox::NoButton,
                    m_parent);
    QPushButton* net = box.addButton(tr("The &Net Only"), QMessageBox::AcceptRole);
    QPushButton* sheet = box.addButton(tr("The &Whole Sheet"), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(net);
    box.setInformativeText(tr("The net only is cut to the objects with a margin around them."));
    box.exec();
    // Both choices have the same role, so the clicked button is compared instead of the result of
    // exec, which tells nothing useful for buttons added with a text of their own.
    if (box.clickedButton() == net)
        return PictureNetOnly;
    if (box.clickedButton() == sheet)
        return PictureWholeSheet;
    // Escape and closing the box count as its Cancel button and end here too.
    return PictureCancelled;
}

bool CKUserPrompts::AskConversion(const QString& message)
{
    QMessageBox box(QMessageBox::Warning, AppTitle(), message, QMessageBox::Ok | QMessageBox::Cancel, m_parent);
    // Only a press of OK allows the conversion; Escape counts as Cancel.
    return box.exec() == QMessageBox::Ok;
}
