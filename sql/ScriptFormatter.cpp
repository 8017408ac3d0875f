#include "sql/ScriptFormatter.h"

#include "platform/Exception.h"
#include "sql/SQLFormatter.h"
#include "sql/ScriptParser.h"

namespace {

// True when the text between two statements ends with an empty line: two line
// breaks of any style (CR LF, LF, lone CR) once blanks are taken out.
bool endsWithEmptyLine(QString Gap)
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
    return breaks >= 2;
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
    Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Text.replace(u'\r', u'\n');
    if (LineBreak != u"\n")
        Text.replace(QStringLiteral("\n"), LineBreak);
    return Text;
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
        QString formatted;
        if (!Formatter.FormatSQLStatement(original, formatted, true) || !Formatter.ValidateFormatting(original, formatted))
            continue;
        const QString tail = parsed.mid(end, st->LastCharPos - end);
        QString body = WithLineBreak(trimRightBlanks(formatted), LineBreak);
        if (!keepsItsEnd(Parser, *st, body, tail)) {
            // A line comment at the end would take the delimiter in.
            body += LineBreak;
            if (!keepsItsEnd(Parser, *st, body, tail))
                continue;
        }
        bool emptyLineBefore = true;
        if (i > 0) {
            const TScriptStatement *prev = Parser.GetStatement(i - 1);
            const qsizetype gapBegin = prev ? qMin(prev->LastCharPos, begin) : 0;
            emptyLineBefore = endsWithEmptyLine(Script.mid(gapBegin, begin - gapBegin));
        }
        if (EmptyLineBetween && i > 0 && !emptyLineBefore)
            body.prepend(LineBreak);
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
