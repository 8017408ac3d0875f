#pragma once

#include "db/LoginItem.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <array>

class TLoginListManager;

// The login list as a flat table: one row per profile of the list manager's
// view (row = view position), one column per TViewItem in ordinal order.
// Texts come from the profile's view items; the pin column shows no text but
// the pin icon for a favourite (Favorite 1), the name column the icon of the
// profile's tab colour (a blank one for "Default" or an unknown name).
// The model keeps no copy: after any change of the view call Refresh.
// UI thread only; the manager must outlive the model.
class TLoginListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TLoginListModel(TLoginListManager &AList, QObject *parent = nullptr);

    // Rows become the view's count; every text is asked again.
    void Refresh();

    static TViewItem ColumnViewItem(int AColumn) { return TViewItem(AColumn); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The icons, for the dialog's look and for tests.
    const QIcon &PinIcon() const { return FPinIcon; }
    // Index 1 to 6 as TabColorNames; 0 is a blank one of the same size.
    const QIcon &ColorIcon(int AIndex) const { return FColorIcons.at(size_t(AIndex)); }

private:
    TLoginListManager &FList;
    int FRowCount = 0;
    QIcon FPinIcon;
    std::array<QIcon, 7> FColorIcons;
};
