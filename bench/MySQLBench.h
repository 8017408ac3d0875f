#pragma once

// The MariaDB test server of the benchmarks (scripts/bench starts it and
// passes its details in OL_TEST_MY_*). Header only, like BenchSupport.h.

#include "db/access/ZConnection.h"

namespace MySQLBench {

inline void Connect(TZConnection &c)
{
    c.setProtocol(QStringLiteral("mysql"));
    c.setHostName(qEnvironmentVariable("OL_TEST_MY_HOST"));
    c.setPort(qEnvironmentVariableIntValue("OL_TEST_MY_PORT"));
    c.setDatabase(qEnvironmentVariable("OL_TEST_MY_DATABASE"));
    c.setUser(qEnvironmentVariable("OL_TEST_MY_USER"));
    c.setPassword(qEnvironmentVariable("OL_TEST_MY_PASSWORD"));
    c.connect();
}

} // namespace MySQLBench
