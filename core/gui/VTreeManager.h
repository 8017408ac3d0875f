#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>

class QTreeView;
class QWidget;

// The flat model behind a managed tree view: one row per entry of the
// manager's display list, texts asked from the manager.
class TVTreeModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // (row, column) -> cell text.
    std::function<QString(int, int)> OnGetText;

    void SetColumns(const QStringList &captions);
    const QStringList &Columns() const { return FColumns; }
    // Shows `count` rows, asking every text again.
    void SetRowCount(int count);
    void RefreshTexts();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList FColumns;
    int FRowCount = 0;
};

// The widget side of a list shown in a QTreeView (report style, full-row
// selection, sortable header): everything that does not depend on the type of
// the listed objects. The sort column and direction live in the header's sort
// indicator; a click on a column header sorts by it ascending, or flips the
// direction of the column already sorted by, then calls OnHeaderClick.
// UI thread only; the tree belongs to its form.
class TVTreeManagerBase
{
public:
    TVTreeManagerBase(QWidget *ownerForm, QTreeView *tree, bool multiSelect, bool autoSort);
    virtual ~TVTreeManagerBase();
    TVTreeManagerBase(const TVTreeManagerBase &) = delete;
    TVTreeManagerBase &operator=(const TVTreeManagerBase &) = delete;

    QTreeView *Tree() const;
    TVTreeModel *Model() const { return FModel; }

    // -1 when no column is sorted by.
    int SortColumn() const;
    bool SortAscending() const;
    void SetSort(int column, bool ascending);

    // Called with the clicked column after the sort indicator changed.
    std::function<void(int)> OnHeaderClick;

    void SetMultiSelect(bool on);
    void SetAutoSort(bool on);
    void SetTreeOptions();
    void SetTreePaintOptions();
    // A form shown again after a theme change repaints with the new colours.
    void OnFormShow();
    void ResizeTreeColumns();

    // The first selected row, else the current row, else -1.
    int GetSelectedIndex() const;
    // All selected rows in ascending order.
    QList<int> GetSelectedIndexArray() const;
    // Selects, focuses and centres the row (nothing for an invalid row).
    void SelectIndex(int row);
    void ScrollToTop();

protected:
    QPointer<QWidget> FOwnerForm;
    QPointer<QTreeView> FTree;
    TVTreeModel *FModel;
    bool FMultiSelect;
    bool FAutoSort;
};

// A list of T (a pointer type) shown in a tree view, one row per entry of
// DisplayList in list order. Fill DisplayList, then UpdateNodeCount.
template <typename T>
class TBaseVTreeManager : public TVTreeManagerBase
{
public:
    TBaseVTreeManager(QWidget *ownerForm, QTreeView *tree, bool multiSelect, bool autoSort)
        : TVTreeManagerBase(ownerForm, tree, multiSelect, autoSort)
    {
        FModel->OnGetText = [this](int row, int column) {
            if (!OnGetText || row < 0 || row >= FDisplayList.size())
                return QString();
            return OnGetText(FDisplayList[row], column);
        };
    }

    // (entry, column) -> cell text.
    std::function<QString(const T &, int)> OnGetText;

    QList<T> &DisplayList() { return FDisplayList; }
    const QList<T> &DisplayList() const { return FDisplayList; }

    void UpdateNodeCount() { FModel->SetRowCount(int(FDisplayList.size())); }
    void Clear()
    {
        FDisplayList.clear();
        UpdateNodeCount();
    }

    T GetSelectedObject() const
    {
        const int i = GetSelectedIndex();
        return i >= 0 && i < FDisplayList.size() ? FDisplayList[i] : T{};
    }
    QList<T> GetSelectedObjectArray() const
    {
        QList<T> result;
        for (int i : GetSelectedIndexArray())
            if (i < FDisplayList.size())
                result.append(FDisplayList[i]);
        return result;
    }
    void SetSelectedObject(const T &object)
    {
        if (!object)
            return;
        SelectIndex(int(FDisplayList.indexOf(object)));
    }

private:
    QList<T> FDisplayList;
};
