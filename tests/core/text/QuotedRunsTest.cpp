/*
 * Checks the scanners that pass over quoted strings, Oracle q-literals, block comments and line
 * ends in SQL text. The pointer forms return where the run stops, and returning the start means
 * that there was no run; the read forms move the caller's pointer and hand back the text; the
 * index forms move a 1-based position. A quoted run or comment that is still open at the end of
 * the text raises an exception whose message tells the kind. The tables compare both results
 * through scan(), which turns them into an Outcome.
 */
#include "core/text/QuotedRuns.h"

#include "platform/Exception.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The result of one scan: the text passed over, or the error raised.
struct Outcome
{
    // Empty when the routine found no run and also when it raised; the error text tells the two
    // apart.
    QString passed;
    QString error;
};

using PointerScan = std::function<const QChar *(const QChar *, const QChar *)>;

// Runs a pointer routine at `start` (0-based) of `text`.
Outcome scan(const QString &text, qsizetype start, const PointerScan &routine)
{
    const QChar *b = text.constData();
    const QChar *p = b + start;
    try {
        const QChar *end = routine(p, b + text.size());
        // The end pointer lies one past the run, so a routine that stays at the start gives an
        // empty text.
        return {QString(p, end - p), {}};
    } catch (const Exception &e) {
        return {{}, e.message()};
    }
}

// A reference is just bound here and the string is read when a test runs, so the order in which
// source files initialise their globals does not matter.
const QString &kSingle = CoreTest::kUnterminatedSingle;
const QString &kDouble = CoreTest::kUnterminatedDouble;
const QString &kQualified = CoreTest::kUnterminatedQualified;
const QString kQ = QStringLiteral("Unterminated Oracle q' type string.");
const QString kComment = QStringLiteral("Unterminated /* */ style comment.");

TEST(QuotedRuns, SkipQuotedRun)
{
    struct Case { QString text; qsizetype start; char16_t quote; QString passed; QString error; };
    // In "''''" the outer quotes enclose one doubled quote, so all four characters are passed.
    // Other delimiters, such as "|", follow the same doubling rule but raise the message for
    // qualified names. The last case is put together with QChar(0), because a plain literal would
    // be cut at the zero character; the scan must go on past it.
    const Case cases[] = {
        {"'abc' x", 0, u'\'', "'abc'", {}},
        {"'a''b' x", 0, u'\'', "'a''b'", {}},            // doubled quote kept, run goes on
        {"''''", 0, u'\'', "''''", {}},
        {"''", 0, u'\'', "''", {}},
        {"\"a\"\"b\".c", 0, u'"', "\"a\"\"b\"", {}},
        {"x'abc'", 0, u'\'', "", {}},                    // not on the quote: no run
        {"", 0, u'\'', "", {}},
        {"|a||b|c", 0, u'|', "|a||b|", {}},
        {"'abc", 0, u'\'', {}, kSingle},
        {"'abc''", 0, u'\'', {}, kSingle},                // the last pair is a doubled quote
        {"\"abc", 0, u'"', {}, kDouble},
        {"|abc", 0, u'|', {}, kQualified},
        {QString("'a") + QChar(0) + "b' tail", 0, u'\'', QString("'a") + QChar(0) + "b'", {}},
    };
    for (const Case &c : cases) {
        const Outcome o = scan(c.text, c.start, [&](const QChar *p, const QChar *e) {
            return SkipQuotedRun(p, e, c.quote);
        });
        EXPECT_EQ(o.passed, c.passed) << c.text.toStdString();
        EXPECT_EQ(o.error, c.error) << c.text.toStdString();
    }
    // An empty range of null pointers is valid input and comes back unchanged.
    EXPECT_EQ(SkipQuotedRun(nullptr, nullptr, u'\''), nullptr);
}

TEST(QuotedRuns, SqlStringLiterals)
{
    struct Case { QString text; qsizetype start; QString passed; QString error; };
    // The prefixes N, Q and NQ work in either case and belong to the passed text. A q-literal
    // closes at its closing delimiter followed directly by a quote: in "NQ'(a)b)'" the first ")"
    // is followed by "b" and is passed over. An open N literal raises the message for single
    // quotes, an open q-literal its own.
    const Case cases[] = {
        {"'it''s' || x", 0, "'it''s'", {}},
        {"N'x' y", 0, "N'x'", {}},
        {"n'x' y", 0, "n'x'", {}},
        {"q'{a}b'}' z", 0, "q'{a}b'}'", {}},             // "}" then "b" does not close
        {"q'!x!' tail'", 0, "q'!x!'", {}},
        {"nq'[x]' y", 0, "nq'[x]'", {}},
        {"NQ'(a)b)' y", 0, "NQ'(a)b)'", {}},
        {"Q'<a>' y", 0, "Q'<a>'", {}},
        {"q'aba' y", 0, "q'aba'", {}},                     // closer is the delimiter itself
        {"q'aa'", 0, "q'aa'", {}},                         // empty: the closer follows the delimiter
        {"q'a'", 0, {}, kQ},                               // the search starts after the delimiter
        {"Nx", 0, "", {}},                                 // N not followed by a quote
        {"NQx'", 0, "", {}},
        {"Q x", 0, "", {}},
        {"select", 0, "", {}},
        {"", 0, "", {}},
        {"N", 0, "", {}},
        {"x 'a'", 2, "'a'", {}},
        {"'abc", 0, {}, kSingle},
        {"N'abc", 0, {}, kSingle},
        {"q'{abc}", 0, {}, kQ},
        {"q'{abc'", 0, {}, kQ},
        {"q'", 0, {}, kQ},                                 // ends right after q'
        {"nq'", 0, {}, kQ},
        {"q'x", 0, {}, kQ},
    };
    for (const Case &c : cases) {
        const Outcome o = scan(c.text, c.start, SkipSQLStringLiteral);
        EXPECT_EQ(o.passed, c.passed) << c.text.toStdString();
        EXPECT_EQ(o.error, c.error) << c.text.toStdString();
    }
}

TEST(QuotedRuns, QQuotedLiteralFromTheQ)
{
    // q'{a}b'}': the first "}" is followed by "b", so the literal runs to "}'".
    const QString text = QStringLiteral("q'{a}b'}' rest");
    EXPECT_EQ(scan(text, 0, SkipQQuotedLiteral).passed, QStringLiteral("q'{a}b'}'"));
    // A q-literal whose text ends inside the opener raises instead of reading on.
    const QString cut = QStringLiteral("xq'");
    EXPECT_EQ(scan(cut, 1, SkipQQuotedLiteral).error, kQ);
}

TEST(QuotedRuns, ReadFormsAdvanceThePosition)
{
    const QString text = QStringLiteral("'a''b'N'c'\"d\"\"e\"x");
    const QChar *b = text.constData();
    const QChar *e = b + text.size();
    const QChar *p = b;
    EXPECT_EQ(ReadSQLStringLiteral(p, e), QStringLiteral("'a''b'"));
    EXPECT_EQ(ReadSQLStringLiteral(p, e), QStringLiteral("N'c'"));
    EXPECT_EQ(ReadSQLStringLiteral(p, e), QString());   // a double quote is no literal
    // The two literals take 6 and 4 characters. The third read found no literal and must leave the
    // position where it was.
    EXPECT_EQ(p - b, 10);
    EXPECT_EQ(ReadQuotedRun(p, e, u'"'), QStringLiteral("\"d\"\"e\""));
    EXPECT_EQ(ReadQuotedRun(p, e, u'"'), QString());
    // The double-quoted run took 6 more characters, so the pointer stands on the final "x", and
    // the failed read before this did not move it.
    EXPECT_EQ(p - b, text.size() - 1);

    // The read forms change the pointer they are given, so they need a variable here and not a
    // bare nullptr.
    const QChar *none = nullptr;
    EXPECT_EQ(ReadQuotedRun(none, nullptr, u'\''), QString());
    EXPECT_EQ(ReadSQLStringLiteral(none, nullptr), QString());
    EXPECT_EQ(ReadBlockComment(none, nullptr), QString());
    EXPECT_EQ(ReadToLineEnd(none, nullptr), QString());
}

TEST(QuotedRuns, BlockComments)
{
    struct Case { QString text; QString passed; QString error; };
    const Case cases[] = {
        {"/* a */ b", "/* a */", {}},
        {"/**/x", "/**/", {}},
        {"/***/x", "/***/", {}},
        {"/* a * / b */", "/* a * / b */", {}},
        {"/*/ x */ y", "/*/ x */", {}},
        {"/*/", {}, kComment},                            // the search starts at the third character
        {"/*", {}, kComment},
        {"/* a", {}, kComment},
        {"/* a *", {}, kComment},
    };
    for (const Case &c : cases) {
        const Outcome o = scan(c.text, 0, PassBlockComment);
        EXPECT_EQ(o.passed, c.passed) << c.text.toStdString();
        EXPECT_EQ(o.error, c.error) << c.text.toStdString();

        // The read form has to give the same text and the same error as the pointer form. When it
        // raises, the text stays empty, as the table expects.
        const QChar *p = c.text.constData();
        QString read, error;
        try {
            read = ReadBlockComment(p, p + c.text.size());
        } catch (const Exception &e) {
            error = e.message();
        }
        EXPECT_EQ(read, c.passed) << c.text.toStdString();
        EXPECT_EQ(error, c.error) << c.text.toStdString();
    }
}

TEST(QuotedRuns, LineEnds)
{
    // CR LF, LF and a lone CR each end a line; CR LF counts as one.
    struct Case { QString text; qsizetype start; QString line; };
    // The line end belongs to the passed text, and just the first one is taken: "-- a\n\r\nb"
    // stops after the LF. A CR as the last character must end the line without a look past the end
    // of the text.
    const Case cases[] = {
        {"-- a\r\nb", 0, "-- a\r\n"},
        {"-- a\nb", 0, "-- a\n"},
        {"-- a\rb", 0, "-- a\r"},
        {"-- a\r\rb", 0, "-- a\r"},
        {"-- a\n\r\nb", 0, "-- a\n"},
        {"-- a", 0, "-- a"},
        {"a\r", 0, "a\r"},
        {"\r\n", 0, "\r\n"},
        {"ab", 2, ""},                                    // at the end
        {"", 0, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(scan(c.text, c.start, PassLineEnd).passed, c.line) << c.text.toStdString();

        const QChar *b = c.text.constData();
        const QChar *p = b + c.start;
        EXPECT_EQ(ReadToLineEnd(p, b + c.text.size()), c.line) << c.text.toStdString();
        // The position has moved by exactly the text returned, line end included, so that repeated
        // calls walk through the lines.
        EXPECT_EQ(p - b, c.start + c.line.size()) << c.text.toStdString();
    }
}

TEST(QuotedRuns, IndexForms)
{
    struct Case { QString text; qsizetype pos; qsizetype comment; qsizetype line; };
    // comment / line: the position after SkipBlockCommentAt / SkipToLineEndAt;
    // -1 stands for the comment error.
    const Case cases[] = {
        {"a /* b */ c", 3, 10, 0},
        {"a /* b */ c", 5, 10, 0},                        // after the opener
        {"/*/ x */", 1, 9, 0},                            // on the opener: "/*/" does not close
        {"/*/", 1, -1, 0},
        {"x */", 1, 5, 0},
        {"ab\r\ncd", 1, -1, 5},
        {"ab\ncd\r\n", 4, -1, 8},
        {"ab\rcd", 1, -1, 4},
        {"ab\r\n", 4, -1, 5},
        {"ab", 3, -1, 0},
    };
    for (const Case &c : cases) {
        qsizetype pos = c.pos;
        QString error;
        try {
            SkipBlockCommentAt(c.text, pos);
        } catch (const Exception &e) {
            error = e.message();
        }
        if (c.comment < 0)
            EXPECT_EQ(error, kComment) << c.text.toStdString();
        else
            EXPECT_EQ(pos, c.comment) << c.text.toStdString();

        // The comment scan may have moved the position, so the line scan starts again from the
        // case's own.
        pos = c.pos;
        SkipToLineEndAt(c.text, pos);
        EXPECT_EQ(pos, c.line) << c.text.toStdString();
    }

    // An empty text leaves the position alone, here even one far outside it, and raises no comment
    // error.
    qsizetype pos = 7;
    SkipBlockCommentAt(QString(), pos);
    SkipToLineEndAt(QString(), pos);
    EXPECT_EQ(pos, 7);
}

} // namespace
