#pragma once

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QListWidget;
class QPushButton;

// The index SearchPickList selects in `items` when `selected` is selected
// (-1: none), or -1 when no entry contains `text` (case ignored). The search
// starts after the selected entry (at the first when none or the last is
// selected) and wraps, testing every entry once; an empty text finds nothing.
int SearchPickListIndex(const QStringList &items, int selected, const QString &text);

// Selects the next entry of the list that contains `text`; leaves the
// selection when none does.
void SearchPickList(QListWidget *list, const QString &text);

// The pick-list dialog ("PickList", 330 x 422) of columns with a lookup list:
// the list with an incremental search edit below it, OK and Cancel. Enter
// in the search edit searches again instead of closing the dialog; a double
// click in the list chooses the entry.
class TPickListForm : public QDialog
{
    Q_OBJECT
public:
    explicit TPickListForm(QWidget *parent = nullptr);

    QListWidget *ListListBox;
    QLineEdit *SearchButtonEdit;
    QPushButton *OkButton;
    QPushButton *CancelButton;

    // Shows `items` with `itemIndex` selected, centred on the main form;
    // the chosen index on OK, -1 otherwise.
    static int Pick(const QString &caption, const QStringList &items, int itemIndex,
                    QWidget *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void search();
};
