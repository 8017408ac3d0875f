#pragma once

#include <QString>

#include <exception>

namespace Tranvex {

// The text of a failure as a record's error line shows it: trimmed, and of a
// PostgreSQL server message only the first line (the server adds detail,
// hint and context lines). *lost tells whether the connection was lost.
QString RecordErrorText(const std::exception_ptr &error, bool postgres, bool *lost);

// The text of a failure as a run reports it: trimmed.
QString ExceptionText(const std::exception_ptr &error);

} // namespace Tranvex
