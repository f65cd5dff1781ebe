// A gallery shown as a drop-down list whose rows are a picture and a label side by side: the
// line weights ("1 pt" to "7 pt") and the line styles ("solid" to "dash dot dot").
#pragma once

#include "app/ribbon/CKRibbonGallery.h"

class CRibbonListButton : public CKRibbonGallery {
    Q_OBJECT
public:
    CRibbonListButton(int id, const QString& text, const QIcon& icon, const std::vector<QIcon>& pictures,
                      QSize imageSize, const QStringList& labels, QWidget* parent = nullptr);

    const QStringList& GetLabels() const { return m_labels; }

private:
    QStringList m_labels;
};
