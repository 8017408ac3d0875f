#pragma once

#include <QDialog>
#include <QList>
#include <QListWidget>
#include <QPair>

class QPushButton;
class QWidget;

// The list of the tab order dialog: items move by dragging within it, and an
// open in-place editor can be ended keeping or dropping the typed text.
class TTabOrderList : public QListWidget
{
    Q_OBJECT

public:
    explicit TTabOrderList(QWidget *parent = nullptr);
    // Ends an open in-place edit; Keep writes the typed text to the item.
    void EndEdit(bool Keep);
    bool IsEditing() const;
};

// "Tab Order and Names": the tab captions in tab order, each carrying its
// page; the user reorders them (drag, Up, Down) and renames them in place
// ("E" or a double click). OK ends an open edit keeping the typed text, any
// other close drops it. The dialog changes no tab itself: the caller reads
// Items after OK. UI thread only.
class TTabOrderForm : public QDialog
{
    Q_OBJECT

public:
    explicit TTabOrderForm(QWidget *parent = nullptr);

    void AddTab(const QString &Caption, QWidget *Page);
    void SelectIndex(int Index);
    // Moves the selected item one place; the first up or the last down does
    // nothing. The item stays selected.
    void MoveUp();
    void MoveDown();
    // Opens the in-place editor of the selected item.
    void EditSelected();
    // (caption, page) in list order.
    QList<QPair<QString, QWidget *>> Items() const;

    void done(int r) override;

    TTabOrderList *TabList = nullptr;
    QPushButton *UpButton = nullptr;
    QPushButton *DownButton = nullptr;
    QPushButton *EditButton = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;

private:
    void moveSelected(int Delta);
};
