/*
 * Turns a captured exception into text by rethrowing it and letting the first matching handler
 * read the message. The pointer must not be null, and an exception not derived from the listed
 * types passes on to the caller.
 */
#include "transfer/RunErrors.h"

#include "db/access/ZExceptions.h"

namespace Tranvex {

QString RecordErrorText(const std::exception_ptr &error, bool postgres, bool *lost)
{
    *lost = false;
    try {
        std::rethrow_exception(error);
    } catch (const EZSQLConnectionLost &e) {
        *lost = true;
        const QString text = e.message().trimmed();
        // "ERROR: a\nDETAIL: b" becomes "ERROR: a".
        return postgres ? text.section(QLatin1Char('\n'), 0, 0).trimmed() : text;
    } catch (const EZSQLException &e) {
        const QString text = e.message().trimmed();
        return postgres ? text.section(QLatin1Char('\n'), 0, 0).trimmed() : text;
    } catch (const Exception &e) {
        return e.message().trimmed();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what()).trimmed();
    }
}

QString ExceptionText(const std::exception_ptr &error)
{
    bool lost = false;
    // Passing false for postgres keeps every line of the message.
    return RecordErrorText(error, false, &lost);
}

} // namespace Tranvex
