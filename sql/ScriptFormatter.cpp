#include "sql/ScriptFormatter.h"

#include "core/text/QuotedRuns.h"
#include "platform/Exception.h"
#include "sql/GenSQLUtils.h"
#include "sql/SQLFormatter.h"
#include "sql/ScriptParser.h"

namespace {

// How many line breaks (up to two, of any style: CR LF, LF, lone CR) end the
// text between two statements once blanks are taken out; two make an empty
// line.
int trailingLineBreaks(QString Gap)
{
    Gap.remove(u'\t');
    Gap.remove(u' ');
    Gap.remove(QChar(0xA0));
    int breaks = 0;
    qsizetype i = Gap.size();
    while (i > 0 && breaks < 2) {
        if (Gap.at(i - 1) == u'\n') {
            --i;
            if (i > 0 && Gap.at(i - 1) == u'\r')
                --i;
        } else if (Gap.at(i - 1) == u'\r') {
            --i;
        } else {
            break;
        }
        ++breaks;
    }
    return breaks;
}

// Blanks only: any other control character is part of the statement.
QString trimRightBlanks(QString Text)
{
    qsizetype end = Text.size();
    while (end > 0 && (Text.at(end - 1) == u' ' || (Text.at(end - 1) >= u'\t' && Text.at(end - 1) <= u'\r')))
        --end;
    Text.truncate(end);
    return Text;
}

// Whether the layout, which knows the standard quoting and comments only,
// reads Text as the MySQL client does: no "#" comment, backquoted name,
// backslash escape, versioned code or hint (/*!, /*M!, /*+) and no "--"
// that the client takes for code.
bool layoutReadsAsMySql(const QString &Text)
{
    if (Text.contains(u'#') || Text.contains(u'`') || Text.contains(u'\\') || Text.contains(QStringLiteral("/*!"))
        || Text.contains(QStringLiteral("/*+")) || Text.contains(QStringLiteral("/*M!")))
        return false;
    for (qsizetype i = Text.indexOf(QStringLiteral("--")); i >= 0; i = Text.indexOf(QStringLiteral("--"), i + 1)) {
        if (i + 2 < Text.size() && Text[i + 2].unicode() > 0x20)
            return false;
    }
    return true;
}

// Text formatted and validated, with LineBreak as line end and the blanks
// at its end removed; false when the formatter refuses it.
bool layOut(TOSQLFormatter &Formatter, const QString &Text, const QString &LineBreak, QString &Result)
{
    QString formatted;
    if (!Formatter.FormatSQLStatement(Text, formatted, true) || !Formatter.ValidateFormatting(Text, formatted))
        return false;
    Result = WithLineBreak(trimRightBlanks(formatted), LineBreak);
    return true;
}

// Whether Body, put where the statement stood, still ends where it did: at the
// delimiter that follows it (Tail, the text from its end through the
// delimiter), or nowhere when none followed.
bool keepsItsEnd(const TScriptParser &Parser, const TScriptStatement &Statement, const QString &Body,
                 const QString &Tail)
{
    const bool delimited = Statement.LastCharPos > Statement.EndPos;
    try {
        const qsizetype end = Parser.StatementEndIn(QString(Body + Tail), Statement.CurrentDelim);
        return delimited ? end == Body.size() : end < 0;
    } catch (const Exception &) {
        return false;
    }
}

} // namespace

QString WithLineBreak(QString Text, const QString &LineBreak)
{
    QString out;
    out.reserve(Text.size() + Text.size() / 16);
    const QChar *const b = Text.constData();
    const QChar *const e = b + Text.size();
    for (const QChar *p = b; p < e;) {
        const QChar c = *p;
        if (c == u'\r' || c == u'\n') {
            out += LineBreak;
            p += (c == u'\r' && p + 1 < e && p[1] == u'\n') ? 2 : 1;
            continue;
        }
        const QChar *after = p;
        if (c == u'-' && p + 1 < e && p[1] == u'-') {
            // Quotes in a line comment open nothing; its line end is layout.
            while (after < e && *after != u'\r' && *after != u'\n')
                ++after;
        } else if (c == u'/' && p + 1 < e && p[1] == u'*') {
            // A block comment stays as written, line ends and all.
            const qsizetype close = Text.indexOf(QStringLiteral("*/"), p + 2 - b);
            after = close < 0 ? e : b + close + 2;
        } else {
            // A literal's line ends are part of its value.
            try {
                after = c == u'"' ? SkipQuotedRun(p, e, c) : SkipSQLStringLiteral(p, e);
                if (after == p && c == u'$')
                    after = SkipDollarQuotedLiteral(p, e, b);
            } catch (const Exception &) {
                after = e;
            }
        }
        if (after == p)
            ++after;
        out.append(p, after - p);
        p = after;
    }
    return out;
}

QList<TScriptFormatEdit> FormatScriptStatements(TScriptParser &Parser, const QString &Script,
                                                TOSQLFormatter &Formatter, bool EmptyLineBetween,
                                                const QString &LineBreak)
{
    QList<TScriptFormatEdit> edits;
    // The line break after the script closes a line comment on its last line.
    const QString parsed = Script + QStringLiteral("\r\n");
    Parser.Clear();
    try {
        Parser.SetScriptText(parsed);
    } catch (const Exception &) {
        // An unclosed literal or comment: the statements found before it are
        // whole; the one being searched (its EndPos 0) is left alone below.
    }
    const qsizetype textLength = Script.size();
    for (int i = Parser.StatementCount() - 1; i >= 0; --i) {
        const TScriptStatement *st = Parser.GetStatement(i);
        if (!st || st->EndPos <= 0 || st->FirstCharPos <= 0 || st->EndPos < st->FirstCharPos)
            continue;
        const qsizetype begin = st->FirstCharPos - 1;
        const qsizetype end = qMin(st->EndPos, textLength);
        if (begin >= end)
            continue;
        const QString original = Script.mid(begin, end - begin);
        if (Parser.MySqlSyntax() && !layoutReadsAsMySql(original))
            continue;
        // The layout reads comments and literals by the plain rules.
        if (Parser.PostgreSqlSyntax() && HoldsPostgreSqlForms(original))
            continue;
        // The laid-out text in the editor's line breaks, laid out again until
        // it lays out as itself: a line end of another style counts in the
        // layout's line lengths.
        QString body;
        if (!layOut(Formatter, original, LineBreak, body))
            continue;
        bool settled = false;
        for (int round = 0; round < TOSQLFormatter::MaxLayoutRounds && !settled; ++round) {
            QString again;
            settled = !layOut(Formatter, body, LineBreak, again) || again == body;
            if (!settled)
                body = std::move(again);
        }
        if (!settled || !Formatter.ValidateFormatting(original, body))
            continue;
        const QString tail = parsed.mid(end, st->LastCharPos - end);
        if (!keepsItsEnd(Parser, *st, body, tail)) {
            // A line comment at the end would take the delimiter in.
            body += LineBreak;
            if (!keepsItsEnd(Parser, *st, body, tail))
                continue;
        }
        if (EmptyLineBetween && i > 0) {
            // As many line breaks as it takes to make an empty line (a
            // statement right after the previous one's delimiter needs two),
            // so that formatting again adds none.
            const TScriptStatement *prev = Parser.GetStatement(i - 1);
            const qsizetype gapBegin = prev ? qMin(prev->LastCharPos, begin) : 0;
            // (A line feed put after a lone carriage return makes one line
            // break with it, so the breaks are counted with the gap.)
            const QString gap = Script.mid(gapBegin, begin - gapBegin);
            QString breaks;
            while (trailingLineBreaks(gap + breaks) < 2)
                breaks += LineBreak;
            body.prepend(breaks);
        }
        if (body != original)
            edits.append({begin, end, body});
    }
    return edits;
}

QString ApplyScriptFormatEdits(QString Script, const QList<TScriptFormatEdit> &Edits)
{
    for (const TScriptFormatEdit &edit : Edits)
        Script.replace(edit.Begin, edit.End - edit.Begin, edit.Text);
    return Script;
}
