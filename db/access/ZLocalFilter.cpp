#include "db/access/ZLocalFilter.h"

#include "db/access/ZExceptions.h"

namespace {

[[noreturn]] void invalid(const QString &expression)
{
    throw EZDatabaseError(QStringLiteral("Invalid filter expression: %1").arg(expression));
}

} // namespace

TZLocalFilter::TZLocalFilter(const QString &expression, const std::function<int(const QString &)> &fieldIndex)
{
    const QString e = expression.trimmed();
    if (e.isEmpty())
        invalid(expression);

    QString name;
    qsizetype i = 0;
    const QChar open = e.at(0);
    if (open == u'"' || open == u'`' || open == u'[') {
        const QChar close = open == u'[' ? QChar(u']') : open;
        i = 1;
        for (; i < e.size(); ++i) {
            if (e.at(i) == close) {
                if (close != u']' && i + 1 < e.size() && e.at(i + 1) == close) {
                    name += close;
                    ++i;
                    continue;
                }
                break;
            }
            name += e.at(i);
        }
        if (i >= e.size())
            invalid(expression);
        ++i;
    } else {
        while (i < e.size() && !e.at(i).isSpace() && e.at(i) != u'=')
            name += e.at(i++);
    }

    const QString rest = e.mid(i).trimmed();
    if (rest.compare(u"is null", Qt::CaseInsensitive) == 0
        || rest.simplified().compare(u"is null", Qt::CaseInsensitive) == 0) {
        FIsNull = true;
    } else if (rest.startsWith(u'=')) {
        const QString literal = rest.mid(1).trimmed();
        if (literal.size() < 2 || !literal.startsWith(u'\'') || !literal.endsWith(u'\''))
            invalid(expression);
        const QString body = literal.mid(1, literal.size() - 2);
        for (qsizetype k = 0; k < body.size(); ++k) {
            const QChar c = body.at(k);
            if ((c == u'\'' || c == u'\\') && k + 1 < body.size() && body.at(k + 1) == c) {
                FText += c;
                ++k;
            } else if (c == u'\'') {
                invalid(expression);   // a lone quote ends the literal early
            } else {
                FText += c;
            }
        }
    } else {
        invalid(expression);
    }

    FColumn = fieldIndex(name);
    if (FColumn < 0)
        throw EZDatabaseError(QStringLiteral("Field \"%1\" not found.").arg(name));
}
