/*
 * Lists the frame's child windows and activates, saves or closes the selected ones. Each row
 * carries a pointer to its window, which the button handlers read back through ChildOf. Saving and
 * closing can change titles and remove windows, so both end by building the list again with Fill.
 */
#include "app/CWindowsDialog.h"

#include "app/CChildFrame.h"
#include "app/CKDocumentManager.h"
#include "app/CKMdiTabArea.h"
#include "app/CMainFrame.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The window behind a list entry, when it still exists.
CChildFrame* ChildOf(const QListWidgetItem* item)
{
    return qobject_cast<CChildFrame*>(item->data(Qt::UserRole).value<QObject*>());
}
} // namespace

CWindowsDialog::CWindowsDialog(CMainFrame* frame) : QDialog(frame), m_frame(frame)
{
    setWindowTitle(tr("Windows"));
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setAccessibleName(tr("Open windows"));
    m_activate = new QPushButton(tr("&Activate"), this);
    m_save = new QPushButton(tr("&Save"), this);
    m_close = new QPushButton(tr("&Close Window(s)"), this);
    auto* done = new QPushButton(tr("OK"), this);
    done->setDefault(false);
    m_activate->setDefault(true);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {m_activate, m_save, m_close})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(done);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    connect(m_activate, &QPushButton::clicked, this, &CWindowsDialog::OnActivate);
    connect(m_list, &QListWidget::itemActivated, this, &CWindowsDialog::OnActivate);
    connect(m_save, &QPushButton::clicked, this, &CWindowsDialog::OnSave);
    connect(m_close, &QPushButton::clicked, this, &CWindowsDialog::OnCloseWindows);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &CWindowsDialog::UpdateButtons);
    // Fill ends in UpdateButtons, so the list and the three buttons must exist before this call.
    Fill();
    resize(460, 280);
}

void CWindowsDialog::Fill()
{
    m_list->clear();
    for (CChildFrame* child : m_frame->GetChildFrames()) {
        auto* item = new QListWidgetItem(m_frame->GetChildTitle(child), m_list);
        item->setData(Qt::UserRole, QVariant::fromValue<QObject*>(child));
        // setCurrentItem also selects the row, so the dialog opens with the active window chosen.
        // After a refill the earlier selection is gone and the active window is selected again.
        if (child == m_frame->GetActiveChild())
            m_list->setCurrentItem(item);
    }
    // Called directly so that the buttons are also right when no row was selected, for example
    // when the list is empty.
    UpdateButtons();
}

void CWindowsDialog::UpdateButtons()
{
    const int chosen = int(m_list->selectedItems().size());
    m_activate->setEnabled(chosen == 1);
    m_save->setEnabled(chosen >= 1);
    m_close->setEnabled(chosen >= 1);
}

void CWindowsDialog::OnActivate()
{
    const QList<QListWidgetItem*> chosen = m_list->selectedItems();
    // The button is disabled unless one row is selected, but itemActivated also leads here and can
    // arrive with several rows selected.
    if (chosen.size() != 1)
        return;
    if (CChildFrame* child = ChildOf(chosen.front())) {
        m_frame->GetTabArea()->SetActiveChild(child);
        child->setFocus(Qt::OtherFocusReason);
    }
    accept();
}

void CWindowsDialog::OnSave()
{
    // Several windows can show the same document, so each document is collected once: two selected
    // windows of one net lead to one save.
    std::vector<CTessellorDoc*> documents;
    for (QListWidgetItem* item : m_list->selectedItems())
        if (CChildFrame* child = ChildOf(item))
            if (std::find(documents.begin(), documents.end(), child->GetDocument()) == documents.end())
                documents.push_back(child->GetDocument());
    for (CTessellorDoc* document : documents)
        m_frame->GetDocumentManager()->SaveDocument(document);
    Fill();
}

void CWindowsDialog::OnCloseWindows()
{
    // Closing one window may destroy others in the selection. A QPointer becomes null when its
    // window is destroyed, and the loop below skips it.
    std::vector<QPointer<CChildFrame>> children;
    for (QListWidgetItem* item : m_list->selectedItems())
        if (CChildFrame* child = ChildOf(item))
            children.emplace_back(child);
    // With three windows selected and Cancel on the second, the first is closed and the second and
    // third stay open.
    for (const QPointer<CChildFrame>& child : children)
        if (child && !m_frame->CloseChild(child))
            break; // the user cancelled a save question
    Fill();
}
