// A gallery of the ribbon shown as a button that drops down its items: pictures in rows (the
// fill styles, ten a row) or, in list mode, one picture and label a row (line weights and
// styles). Choosing an item selects it and sends the command; resting on an item reports it as
// highlighted for the live preview, and leaving the items or closing the list ends that.
// Further menu entries (such as "No Line") may follow the items.
#pragma once

#include <QIcon>
#include <QStringList>
#include <QToolButton>

#include <vector>

class QListWidget;
class QListWidgetItem;
class QMenu;

class CKRibbonGallery : public QToolButton {
    Q_OBJECT
public:
    // Items of itemSize, `columns` to a row; in list mode one a row with its label beside.
    CKRibbonGallery(int id, const QString& text, const QIcon& icon, QSize itemSize, int columns,
                    QWidget* parent = nullptr);

    int GetId() const { return m_id; }
    void SetItems(const std::vector<QIcon>& pictures, const QStringList& labels);
    const std::vector<QIcon>& GetPictures() const { return m_pictures; }
    QSize GetItemSize() const { return m_itemSize; }
    int GetColumns() const { return m_columns; }
    // A gallery like this one, with the same items, selection and further entries (for the
    // quick access toolbar).
    CKRibbonGallery* Copy(QWidget* parent = nullptr) const;
    int GetCount() const;
    // The selected item, -1 when none.
    int GetSelectedItem() const;
    void SelectItem(int index);
    QString GetItemText(int index) const;

    QMenu* GetMenu() const { return m_menu; }
    QListWidget* GetList() const { return m_list; }
    // A further entry under the items, such as a toggle of the property.
    void AddMenuAction(QAction* action);
    bool IsListMode() const { return m_columns == 1; }

Q_SIGNALS:
    void commandRequested(int id);
    void highlighted(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnItemHighlighted(QListWidgetItem* item);
    void OnItemChosen(QListWidgetItem* item);
    void EndHighlight();
    void FitList();

    int m_id;
    std::vector<QIcon> m_pictures;
    QStringList m_labels;
    QSize m_itemSize;
    int m_columns;
    QMenu* m_menu;
    QListWidget* m_list;
    bool m_highlightShown = false;
};
