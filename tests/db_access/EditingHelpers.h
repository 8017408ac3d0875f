#pragma once

#include "db/access/ZConnection.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZQuery.h"

#include <QString>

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
