// The colour button of the ribbon (line, fill, back, text and paper colours). The whole button
// opens the palette: theme colours, their shades and the standard colours, each box naming its
// colour as tooltip, and "More Fill Colors..." for the colour dialog. A choice becomes the
// button's colour and sends its command; resting on a box reports it as highlighted, so the
// window can preview it.
#pragma once

#include <QColor>
#include <QToolButton>

class QListWidget;
class QListWidgetItem;
class QMenu;

class CKRibbonColorButton : public QToolButton {
    Q_OBJECT
public:
    CKRibbonColorButton(int id, const QString& text, const QIcon& icon, QWidget* parent = nullptr);

    int GetId() const { return m_id; }
    // The chosen colour; invalid while none has been chosen (the button then reads as its
    // automatic colour, opaque black).
    QColor GetColor() const { return m_color; }
    void SetColor(const QColor& color);
    QColor GetAutomaticColor() const { return Qt::black; }
    // The colour under the pointer or the keyboard while the palette is open.
    QColor GetHighlightedColor() const { return m_highlighted; }

    QMenu* GetPaletteMenu() const { return m_menu; }
    // A button like this one, with its colour (for the quick access toolbar).
    CKRibbonColorButton* Copy(QWidget* parent = nullptr) const;
    // The palette's three lists: theme colours, shades, standard colours.
    QListWidget* GetList(int group) const { return m_lists[group]; }
    // Chooses the colour in the dialog (the dialog is replaceable for tests).
    void ChooseOtherColor();

Q_SIGNALS:
    void commandRequested(int id);
    // Index of the highlighted box over the three groups in order, -1 when the highlight ends.
    void highlighted(int index);

protected:
    // The colour the "More" dialog returns; invalid when cancelled.
    virtual QColor AskColor(const QColor& initial);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidget* CreateGroup(int group, const QString& title, QWidget* box);
    void OnItemHighlighted(QListWidgetItem* item);
    void OnItemChosen(QListWidgetItem* item);
    void UpdateIcon();

    int m_id;
    QIcon m_baseIcon;
    QColor m_color;
    QColor m_highlighted;
    QMenu* m_menu;
    QListWidget* m_lists[3] = {};
    bool m_highlightShown = false;
};
