// A category of the ribbon (a tab page): its panels side by side. When the page is narrower than
// its panels, the widest panels collapse to one button each until the rest fits; widening the
// page brings them back.
#pragma once

#include <QString>
#include <QWidget>

#include <vector>

class CKRibbonPanel;
class QHBoxLayout;

class CKRibbonCategory : public QWidget {
    Q_OBJECT
public:
    // A contextual category has the context id of its tools; 0 for the main categories.
    CKRibbonCategory(const QString& name, const QString& keyTip, int contextId = 0, QWidget* parent = nullptr);

    const QString& GetName() const { return m_name; }
    const QString& GetKeyTip() const { return m_keyTip; }
    int GetContextId() const { return m_contextId; }

    CKRibbonPanel* AddPanel(const QString& title, const QString& keyTip = QString(), const QIcon& icon = QIcon());
    const std::vector<CKRibbonPanel*>& GetPanels() const { return m_panels; }
    // Collapses and expands the panels for the width.
    void FitPanels(int width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_name;
    QString m_keyTip;
    int m_contextId;
    QHBoxLayout* m_layout;
    std::vector<CKRibbonPanel*> m_panels;
};
