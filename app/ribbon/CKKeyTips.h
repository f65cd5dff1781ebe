// Key tips: pressing and releasing Alt shows a letter over the application button, the quick
// access buttons and every tab; typing a tab's letters opens that category and shows the letters
// of its controls; typing a control's letters uses it (a button is clicked, a drop-down opens, an
// edit gets the keyboard). Esc goes back one level, a click anywhere ends the tips.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class CKRibbonBar;
class CKRibbonCategory;
class QLabel;
class QWidget;

class CKKeyTips : public QObject {
    Q_OBJECT
public:
    explicit CKKeyTips(CKRibbonBar* ribbon);
    ~CKKeyTips() override;

    struct Tip {
        QString keys;                    // lower case
        QPointer<QWidget> target;        // the control, or the tab bar for a category
        CKRibbonCategory* category = nullptr; // the category a tab tip opens
    };

    bool IsActive() const { return m_level != Off; }
    // Shows the tips of the tab row (the first level).
    void ShowTopLevel();
    void ShowCategory(CKRibbonCategory* category);
    void Hide();
    const std::vector<Tip>& GetTips() const { return m_tips; }
    // Handles one typed key; true when it was a key tip's.
    bool Type(const QString& text);

    // Makes the tips unique and free of prefixes of each other by numbering clashes.
    static void MakeDistinct(std::vector<Tip>& tips);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum Level { Off, Top, Category };

    void Show(Level level);
    void AddTip(const QString& keys, QWidget* target, CKRibbonCategory* category = nullptr);
    void Activate(const Tip& tip);
    void PlaceLabels();
    void ClearLabels();

    CKRibbonBar* m_ribbon;
    Level m_level = Off;
    CKRibbonCategory* m_category = nullptr;
    std::vector<Tip> m_tips;
    std::vector<QLabel*> m_labels;
    QString m_typed;
    bool m_altAlone = false; // Alt is down and nothing else was pressed since
};
