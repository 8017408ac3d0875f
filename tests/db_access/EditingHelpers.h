#pragma once

#include "db/access/ZConnection.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZQuery.h"
#include "db/access/ZReadOnlyQuery.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace OLTest {

// A query on `connection`, opened on `sql` with every row fetched.
inline std::unique_ptr<TZQuery> openAllRows(TZConnection &connection, const QString &sql)
{
    auto q = std::make_unique<TZQuery>();
    q->setConnection(&connection);
    q->setSQL(sql);
    q->open();
    q->fetchUpTo(-1);
    return q;
}

// Every row of `sql` read on `connection`, each as its cells' texts (by
// `cellText`) joined by "|".
inline QStringList readRows(TZConnection &connection, const QString &sql,
                            const std::function<QString(const TZField &)> &cellText)
{
    TZReadOnlyQuery q;
    q.setConnection(&connection);
    q.setSQL(sql);
    q.open();
    QStringList rows;
    for (; !q.eof(); q.next()) {
        QStringList cells;
        for (int c = 0; c < q.fieldCount(); ++c)
            cells.append(cellText(q.field(c)));
        rows.append(cells.join(u'|'));
    }
    return rows;
}

// The message of the EZDatabaseError `f` raises; "no error" when none.
template <typename F>
QString databaseErrorOf(F f)
{
    try {
        f();
    } catch (const EZDatabaseError &e) {
        return e.message();
    }
    return QStringLiteral("no error");
}

} // namespace OLTest
