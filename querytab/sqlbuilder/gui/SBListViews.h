#pragma once

#include "querytab/sqlbuilder/SBObjectList.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QTableView>
#include <QTreeWidget>

#include <functional>

// The SQL builder's object list as a table model over a TSBObjectList that
// the panel owns: no item per row; each painted row asks the list for its
// texts (names quoted then). While a status text is shown the model has no
// rows and that text is its one column title.
//
// UI thread only. The list and the naming must outlive the model; call
// Reset after any change to them.
class TSBObjectModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using TNamingSource = std::function<const TSBNaming &()>;
    using TUseSchemaSource = std::function<bool()>;

    TSBObjectModel(const TSBObjectList &AList, TNamingSource ANaming, TUseSchemaSource AUseSchema,
                   QObject *AParent = nullptr);

    int rowCount(const QModelIndex &AParent = {}) const override;
    int columnCount(const QModelIndex &AParent = {}) const override;
    QVariant data(const QModelIndex &AIndex, int ARole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override;

    // Shows the list's rows and columns again.
    void Reset();
    // No rows; one column titled AText ("Loading...", an error).
    void ShowStatus(const QString &AText);
    QString StatusText() const { return FStatus; }
    // Rows and columns repainted (aliases changed, "Use Schema").
    void Repaint();

private:
    const TSBObjectList &FList;
    TNamingSource FNaming;
    TUseSchemaSource FUseSchema;
    QString FStatus;
    bool FStatusShown = false;
};

// The object list view: typing searches the captions by prefix through the
// list (not the model), and context menus are announced with their origin.
class TSBObjectView : public QTableView
{
    Q_OBJECT

public:
    using TIncrementalSearch = std::function<int(const QString &AText, int AStart, bool AWrap)>;

    explicit TSBObjectView(QWidget *AParent = nullptr);
    void SetIncrementalSearch(TIncrementalSearch ASearch) { FSearch = std::move(ASearch); }
    void keyboardSearch(const QString &ASearch) override;

signals:
    // AGlobalPos: the mouse position, or the list's top-left corner plus
    // 20 pixels for the menu key.
    void ContextMenuAsked(const QPoint &AGlobalPos);

protected:
    void contextMenuEvent(QContextMenuEvent *AEvent) override;

private:
    TIncrementalSearch FSearch;
    QString FTyped;
    QElapsedTimer FSinceKey;
};

// The detail list: several rows selectable, its own sorting, context menus
// announced as for the object list.
class TSBDetailListView : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TSBDetailListView(QWidget *AParent = nullptr);

signals:
    void ContextMenuAsked(const QPoint &AGlobalPos);

protected:
    void contextMenuEvent(QContextMenuEvent *AEvent) override;
};

// Column widths from their texts: for each column the wider of its title
// and its widest cell among the first 100 rows, plus the width of "MM";
// never less than "MM".
void AutoSizeColumns(QTableView &AView);
void AutoSizeColumns(QTreeWidget &AView);
