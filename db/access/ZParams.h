#pragma once

#include "db/access/ZParam.h"

struct TZFormats;

#include <QStringList>

#include <memory>
#include <vector>

// The parameters of a statement or procedure, in order. Names compare
// ignoring case; a name appears once however often its marker is repeated.
// Parameter objects keep their addresses until removed.
// Owned by one data set; not synchronised.
class TZParams
{
public:
    int count() const noexcept { return int(FItems.size()); }
    TZParam &operator[](int index) { return *FItems.at(index); }
    const TZParam &operator[](int index) const { return *FItems.at(index); }

    TZParam *findParam(const QString &name);
    const TZParam *findParam(const QString &name) const;
    // Raises EZDatabaseError when there is none of that name.
    TZParam &paramByName(const QString &name);

    TZParam &add(const QString &name);
    // The edit formats that texts assigned to the parameters are read with
    // (the owning data set's); must outlive the list.
    void setFormats(const TZFormats *formats);
    void clear() { FItems.clear(); }

    // Makes the list hold exactly `names`, in that order; parameters whose
    // names stay keep their type and value.
    void setNames(const QStringList &names);
    QStringList names() const;

private:
    std::vector<std::unique_ptr<TZParam>> FItems;
    const TZFormats *FFormats = nullptr;
};
