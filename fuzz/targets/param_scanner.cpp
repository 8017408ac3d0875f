// The parameter scanner of the access layer under each dialect: markers come
// in order without overlapping, each is ":" and its name as written, and in a
// rewritten statement every character outside a placeholder maps back to the
// same character of the original, a placeholder to the start of its marker.
#include "fuzz/FuzzTarget.h"

#include "db/access/ZParamScanner.h"

OL_FUZZ_TARGET(param_scanner)
{
    TFuzzInput input(data, size);
    const auto dialect = TZSqlDialect(input.pick(8));
    const auto style = TZParamStyle(input.pick(4));
    const QString sql = input.restText();
    const QString where = FuzzShow(sql);

    const QList<TZParamMarker> markers = TZParamScanner::scan(sql, dialect);
    int after = 0;
    for (const TZParamMarker &m : markers) {
        FUZZ_CHECK(m.start >= after && m.length >= 2 && m.start + m.length <= sql.size(), where);
        FUZZ_CHECK(sql.mid(m.start, m.length) == u':' + m.name, where);
        after = m.start + m.length;
    }

    const TZRewrittenSql rewritten = TZParamScanner::rewrite(sql, dialect, style);
    FUZZ_CHECK(rewritten.placeholderParams.size() == markers.size(), where);
    if (style == TZParamStyle::Named)
        FUZZ_CHECK(rewritten.sql == sql, where);
    // Where each placeholder lies in the rewritten text.
    QList<int> placeholderAt(rewritten.sql.size() + 1, -1);
    int shift = 0;
    for (qsizetype i = 0; i < markers.size(); ++i) {
        const TZParamMarker &m = markers[i];
        const int number = rewritten.placeholderParams[i] + 1;
        FUZZ_CHECK(number >= 1 && number <= rewritten.paramNames.size(), where);
        FUZZ_CHECK(QString::compare(rewritten.paramNames[number - 1], m.name, Qt::CaseInsensitive) == 0, where);
        int length = m.length;
        if (style == TZParamStyle::Dollar)
            length = 1 + int(QString::number(number).size());
        else if (style == TZParamStyle::QuestionNumbered)
            length = 1 + int(QString::number(number).size());
        else if (style == TZParamStyle::Question)
            length = 1;
        const int start = m.start + shift;
        for (int k = start; k < start + length; ++k)
            placeholderAt[k] = m.start;
        shift += length - m.length;
    }
    FUZZ_CHECK(rewritten.sql.size() == sql.size() + shift, where);
    for (int k = 0; k < rewritten.sql.size(); ++k) {
        const int original = rewritten.positionMap.toOriginal(k);
        if (placeholderAt[k] >= 0)
            FUZZ_CHECK(original == placeholderAt[k], where + QStringLiteral(" at %1").arg(k));
        else
            FUZZ_CHECK(original >= 0 && original < sql.size() && sql[original] == rewritten.sql[k],
                       where + QStringLiteral(" at %1").arg(k));
    }
}
