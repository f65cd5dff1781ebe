/*
 * Hands the pictures and labels to the gallery as its items, keeping the labels for GetLabels as
 * well.
 */
#include "app/ribbon/CRibbonListButton.h"

CRibbonListButton::CRibbonListButton(int id, const QString& text, const QIcon& icon, const std::vector<QIcon>& pictures,
                                     QSize imageSize, const QStringList& labels, QWidget* parent)
    : CKRibbonGallery(id, text, icon, imageSize, 1, parent), m_labels(labels)
{
    SetItems(pictures, labels);
}
