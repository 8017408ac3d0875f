/*
 * Holds the table that targets register in by name, and turns a failed check into an abort or an
 * exception depending on the build. FuzzShow renders the texts quoted in those failure messages.
 */
#include "fuzz/FuzzTarget.h"

#include <cstdio>
#include <cstdlib>

std::map<std::string, TFuzzFunction> &FuzzTargets()
{
    // Built on the first call, so a registration from another file's static initialiser finds the
    // map ready whatever the initialisation order.
    static std::map<std::string, TFuzzFunction> targets;
    return targets;
}

bool RegisterFuzzTarget(const char *name, TFuzzFunction function)
{
    FuzzTargets()[name] = function;
    return true;
}

void FuzzFail(const char *condition, const char *file, int line, const QString &detail)
{
    const QString message = QStringLiteral("%1:%2: %3 does not hold: %4")
                                .arg(QString::fromUtf8(file))
                                .arg(line)
                                .arg(QString::fromUtf8(condition), detail);
#ifdef OL_FUZZ_LIBFUZZER
    std::fprintf(stderr, "\n%s\n", message.toUtf8().constData());
    std::abort();
#else
    throw TFuzzFailure(message.toStdString());
#endif
}

QString FuzzShow(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        // Two hex digits suffice, as every escaped value is below 0xA0: a TAB becomes \x09.
        if (c.unicode() < 32 || c == u'\\' || c == u'"' || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + u'"';
}

QString FuzzShow(const QStringList &list)
{
    QStringList shown;
    for (const QString &text : list)
        shown.append(FuzzShow(text));
    return u'[' + shown.join(QStringLiteral(", ")) + u']';
}
