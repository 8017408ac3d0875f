// The quoted-run primitives on any text: what they step over lies in the text
// and is what the reading forms return; a run built by quoting any text (inner
// quotes doubled), a comment, a line and an alternative-quoting literal built
// around text that cannot close them end exactly where they were built to.
#include "fuzz/FuzzTarget.h"

#include "core/text/QuotedRuns.h"
#include "platform/Exception.h"

namespace {

const QChar *end(const QString &text)
{
    return text.constData() + text.size();
}

// The primitives on the text at every position: the results stay in range.
void stepEverywhere(const QString &text)
{
    const QChar *b = text.constData();
    const QChar *e = end(text);
    for (const QChar *p = b; p < e; ++p) {
        const QString where = FuzzShow(text) + QStringLiteral(" at %1").arg(p - b);
        try {
            const QChar *after = SkipSQLStringLiteral(p, e);
            FUZZ_CHECK(after >= p && after <= e, where);
            const QChar *q = p;
            FUZZ_CHECK(ReadSQLStringLiteral(q, e) == QString(p, after - p) && q == after, where);
        } catch (const Exception &) {
        }
        try {
            const QChar *after = SkipQuotedRun(p, e, *p);
            FUZZ_CHECK(after > p && after <= e, where);
        } catch (const Exception &) {
        }
        const QChar *line = PassLineEnd(p, e);
        FUZZ_CHECK(line > p && line <= e, where);
        if (*p == u'/' && p + 1 < e && p[1] == u'*') {
            try {
                const QChar *q = p;
                const QString comment = ReadBlockComment(q, e);
                FUZZ_CHECK(q > p && q <= e && comment == QString(p, q - p) && comment.endsWith(u"*/"), where);
            } catch (const Exception &) {
            }
        }
    }
}

} // namespace

OL_FUZZ_TARGET(quoted_runs)
{
    TFuzzInput input(data, size);
    const QChar quote = QChar(char16_t(u"'\"`[]q\"'"[input.pick(8)]));
    const QString inner = input.textToNul();
    const QString tail = input.restText();
    stepEverywhere(inner + tail);

    // Any text quoted with its quotes doubled is one run.
    QString doubled = inner;
    doubled.replace(quote, QString(2, quote));
    const QString run = quote + doubled + quote;
    // A quote right after the run would double its closing quote.
    const QString quoted = run + (tail.startsWith(quote) ? QStringLiteral(" ") + tail : tail);
    FUZZ_CHECK(SkipQuotedRun(quoted.constData(), end(quoted), quote) == quoted.constData() + run.size(),
               FuzzShow(quoted));

    // A block comment closes at the first star-slash after its opener.
    QString body = inner;
    body.replace(QStringLiteral("*/"), QStringLiteral("* /"));
    if (body.endsWith(u'*'))
        body += u' ';
    const QString comment = QStringLiteral("/*") + body + QStringLiteral("*/");
    const QString commented = comment + tail;
    FUZZ_CHECK(PassBlockComment(commented.constData(), end(commented)) == commented.constData() + comment.size(),
               FuzzShow(commented));

    // A line ends at its first line end, CR LF counting as one.
    QString line = inner;
    line.replace(u'\r', u' ').replace(u'\n', u' ');
    const QString lines = line + QStringLiteral("\r\n") + tail;
    FUZZ_CHECK(PassLineEnd(lines.constData(), end(lines)) == lines.constData() + line.size() + 2, FuzzShow(lines));

    // An alternative-quoting literal whose text holds no closer followed by a quote.
    QString qText = inner;
    qText.replace(QStringLiteral("]'"), QStringLiteral("] '"));
    if (qText.endsWith(u']'))
        qText += u' ';
    const QString literal = QStringLiteral("q'[") + qText + QStringLiteral("]'");
    const QString literalText = literal + tail;
    FUZZ_CHECK(SkipSQLStringLiteral(literalText.constData(), end(literalText))
                   == literalText.constData() + literal.size(),
               FuzzShow(literalText));
}
