// The fixture, the engines' facts and the table of what each engine cannot
// do, shared by the files of cases run on every engine.

#pragma once

#include "tests/support/TestEngines.h"

#include "db/access/ZReadOnlyQuery.h"

#include <QString>
#include <QStringList>

#include <string>

namespace conformance {

// The reason `engine` cannot do the case or value `name`, or nullptr when it
// can. A reason that begins "Known fault" is a fault of the driver still to mend.
const char *cannot(const char *engine, const std::string &name);

using ::cellText;

// What each engine says for the same faults, and a statement that runs long
// enough to be stopped. A code of 0: the engine gives none.
struct EngineFacts
{
    QString longStatement;
    QString noColumnState;
    int noColumnCode;
    QString cancelState;
    int cancelCode;
    QString readOnlyState;
    int readOnlyCode;
    // The session's number, and a statement of another session that ends it (%1).
    QString sessionId = {};
    QString endSession = {};
    // Makes a procedure add_mul of two integer inputs a and b whose outputs
    // total and product are a + b and a * b; empty where the engine has none.
    QString procedure = {};
    // What a select of constants needs after them.
    QString fromDual = {};
    // The data set property that has the server send rows as they are read
    // instead of the whole result at once; empty where the driver has none.
    QString streaming = {};
};

const EngineFacts &facts(const std::string &engine);

// Every file of cases adds its own TEST_P(Conformance, …); the engines are
// instantiated once, in ConformanceTest.cpp.
class Conformance : public TestEngineCase
{
protected:
    // The first column of every row of `sql`, as cellText gives it.
    QStringList column(const QString &sql)
    {
        TZReadOnlyQuery q;
        q.setConnection(conn.get());
        q.setSQL(sql);
        q.open();
        QStringList values;
        for (; !q.eof(); q.next())
            values.append(cellText(q.field(0).cell()));
        return values;
    }

};

} // namespace conformance
