#pragma once

#include "db/access/ZDatabaseMetadata.h"

#include <QList>
#include <QVariantList>

#include <memory>

// A metadata answer for a fake server: the request's own columns and `rows`
// (each in that column order; short rows end in NULLs).
inline TZResultTablePtr metaTable(TZMetaRequest request, const QList<QVariantList> &rows)
{
    auto table = std::make_shared<TZResultTable>(IZDatabaseMetadata::resultColumns(request));
    for (const QVariantList &row : rows)
        table->addRow(row);
    return table;
}
