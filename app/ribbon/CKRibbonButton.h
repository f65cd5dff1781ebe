// A command button of the ribbon: large (32 x 32 picture, text under it), small (16 x 16 picture,
// text beside) or a bare picture in a row of buttons. A click sends its command; whether it is
// enabled, checked or mixed (the selected objects disagree) comes from the command's update rule.
#pragma once

#include <QToolButton>

class CKRibbonButton : public QToolButton {
    Q_OBJECT
public:
    enum Size { Large, Small, IconOnly };

    CKRibbonButton(int id, const QString& text, const QIcon& icon, Size size, QWidget* parent = nullptr);

    int GetId() const { return m_id; }
    bool IsIndeterminate() const { return m_indeterminate; }
    void SetIndeterminate(bool indeterminate);

Q_SIGNALS:
    void commandRequested(int id);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_id;
    bool m_indeterminate = false;
};
