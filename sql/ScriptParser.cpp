/*
 * Cuts a script into statement records by walking its text once from start to end. Each round of
 * Parse skips blanks and comments, then either takes a delimiter change, which alters how later
 * statements are cut, or adds a record and asks findStatementEnd where it stops. StatementEndIn
 * uses the same search on a loose piece of text, so both agree on where a statement ends. The scan
 * works with pointers and 0-based offsets, while the records hold 1-based positions, which the
 * getters turn back into text. The syntax and GO flags are read during the parse, so they must be
 * set before the text.
 */
#include "sql/ScriptParser.h"

#include "core/text/TextUtils.h"
#include "platform/Exception.h"
#include "sql/GenSQLUtils.h"
#include "platform/SoftAssert.h"

namespace {

const QString kDefaultDelimiter = QStringLiteral(";");
const QString kLineBreak = QStringLiteral("\r\n");

inline bool isLineEnd(QChar c)
{
    return c == u'\r' || c == u'\n';
}

// Past the line end at p (CR LF counts as one).
const QChar *passLineBreak(const QChar *p, const QChar *e)
{
    // Needs p < e; the p + 1 < e test keeps a CR that is the last character from reading past the
    // end.
    return (*p == u'\r' && p + 1 < e && p[1] == u'\n') ? p + 2 : p + 1;
}

// The G of a line that begins with GO (not followed by a name character),
// searched from `from` outside comments and literals. A GO at `from` itself
// does not count: the line end before it lies outside the search.
const QChar *findGoLine(const QChar *from, const QChar *e, TSqlScanOptions extra)
{
    const QChar *p = from;
    while (const QChar *go = FindSqlToken(p, e, u"GO", extra | scSkipComments | scNoIdentAfter)) {
        // go > from is tested first, so go[-1] never reads before the search range. In "SELECT 1
        // GO" a blank precedes the GO, so the search goes on behind it.
        if (go > from && isLineEnd(go[-1]))
            return go;
        p = go + 2;
    }
    return nullptr;
}

int lineNumberAt(const QString &text, qsizetype offset)
{
    int line = 1;
    for (qsizetype i = 0; i < offset; ++i) {
        if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n')))
            ++line;
    }
    return line;
}

// The MySQL client's DELIMITER argument: the first word of the rest of the
// line, one pair of enclosing quotes removed.
QString mySqlDelimiterArgument(const QChar *p, const QChar *lineEnd)
{
    while (p < lineEnd && IsSqlBlank(*p))
        ++p;
    // Blanks inside a closed pair of quotes are kept, so 'a b' gives a b. A quote without a
    // partner on the line falls through to the plain word search and stays part of the delimiter.
    // An empty pair gives an empty string, which Parse rejects.
    if (p < lineEnd && (*p == u'\'' || *p == u'"' || *p == u'`')) {
        for (const QChar *q = p + 1; q < lineEnd; ++q) {
            if (*q == *p)
                return QString(p + 1, q - p - 1);
        }
    }
    const QChar *q = p;
    while (q < lineEnd && !IsSqlBlank(*q))
        ++q;
    return QString(p, q - p);
}

// A delimiter change's text without its comments; a "$" in it is the
// delimiter, not a dollar quote.
QString delimiterText(const QChar *text, const QChar *end)
{
    return NormalizeSqlText(QString(text, end - text), snNoDollarQuotes);
}

bool isWord(QStringView word, QStringView upper)
{
    // The sizes are compared first because a prefix test alone would take ENDING for END.
    return word.size() == upper.size() && StartsWithPCharIgnoreCase(word.data(), word.data() + word.size(), upper);
}

// The next run of name characters outside comments, literals and quoted names
// before e; p moves past it. Empty at e.
QStringView nextWord(const QChar *&p, const QChar *e, TSqlScanOptions rules)
{
    while (p < e) {
        const QChar *token = FindSqlToken(p, e, {}, rules | scSkipComments | scSkipSingleQuoted | scSkipDoubleQuoted);
        if (!token)
            break;
        const QChar *end = token;
        while (end < e && IsSqlIdentChar(*end))
            ++end;
        // When the token found is no name character, p still moves on by one, so the loop cannot
        // stand still.
        p = end == token ? token + 1 : end;
        if (end != token)
            return QStringView(token, end);
    }
    p = e;
    return {};
}

// PostgreSQL's client sends CREATE [OR REPLACE] FUNCTION or PROCEDURE with a
// body written as BEGIN ATOMIC ... END whole: a ";" inside that body ends no
// statement (CASE ... END pairs nest in it). The statement's words are walked
// once, each call going on from where the previous one stopped.
class AtomicBodyWalk
{
public:
    AtomicBodyWalk(const QChar *start, TSqlScanOptions rules)
        : FPos(start)
        , FRules(rules)
    {
    }

    // Whether a BEGIN ATOMIC body is open at Until (a ";" after the last one asked about).
    bool OpenAt(const QChar *Until)
    {
        // For CREATE FUNCTION f() BEGIN ATOMIC SELECT 1; END; the first ";" is reached with FDepth
        // 1, so it is open. The second call goes on from there, reads END, drops to 0 and reports
        // the statement's real end. The callers' ";" lies outside comments and literals under the
        // same rules, so stopping the walk there cuts none of them in half.
        while (FState != State::NoRoutine) {
            const QStringView word = nextWord(FPos, Until, FRules);
            if (word.isEmpty())
                break;
            step(word);
        }
        return FDepth > 0;
    }

private:
    enum class State { Start, AfterCreate, AfterOr, AfterReplace, Routine, NoRoutine };

    static bool isRoutine(QStringView word) { return isWord(word, u"FUNCTION") || isWord(word, u"PROCEDURE"); }

    void step(QStringView word)
    {
        switch (FState) {
        case State::Start:
            // Any other first word settles the answer at once: OpenAt then stops reading words for
            // this statement.
            FState = isWord(word, u"CREATE") ? State::AfterCreate : State::NoRoutine;
            break;
        case State::AfterCreate:
            FState = isWord(word, u"OR") ? State::AfterOr : isRoutine(word) ? State::Routine : State::NoRoutine;
            break;
        case State::AfterOr:
            FState = isWord(word, u"REPLACE") ? State::AfterReplace : State::NoRoutine;
            break;
        case State::AfterReplace:
            FState = isRoutine(word) ? State::Routine : State::NoRoutine;
            break;
        case State::Routine:
            if (FDepth == 0) {
                // FAfterBegin still speaks of the previous word here and is renewed only
                // afterwards, so ATOMIC counts only directly behind BEGIN.
                if (FAfterBegin && isWord(word, u"ATOMIC"))
                    FDepth = 1;
                FAfterBegin = isWord(word, u"BEGIN");
            } else if (isWord(word, u"BEGIN") || isWord(word, u"CASE")) {
                ++FDepth;
            } else if (isWord(word, u"END")) {
                // This branch is reached only while FDepth is above 0, so the depth cannot turn
                // negative.
                --FDepth;
            }
            break;
        case State::NoRoutine:
            break;
        }
    }

    const QChar *FPos;
    const TSqlScanOptions FRules;
    State FState = State::Start;
    bool FAfterBegin = false;
    // Open blocks, the ATOMIC body itself counting as 1; a CASE inside it raises this to 2 until
    // its END.
    int FDepth = 0;
};

} // namespace

TScriptParser::TScriptParser()
    : FCurrentDelimiter(kDefaultDelimiter)
{
}

void TScriptParser::SetScriptText(const QString &Text)
{
    // Cleared before Parse, which sets it again only on its last lines, so an exception on the way
    // leaves it false.
    FParsed = false;
    FScriptText = Text;
    Parse();
}

void TScriptParser::Clear()
{
    FStatementList.clear();
}

void TScriptParser::Parse()
{
    FStatementList.clear();
    FParseStopwatch.start();
    QString delimiter = kDefaultDelimiter;
    bool lineMode = false;
    if (FAutoGoMode) {
        // The leading line break is what marks line mode in a stored delimiter: StatementEndIn has
        // only the string to go by and tests for this prefix.
        delimiter = kLineBreak + QStringLiteral("GO");
        lineMode = true;
    }
    const TSqlScanOptions extra = ScanRules();
    const QChar *const base = FScriptText.constData();
    const QChar *const e = base + FScriptText.size();
    const qsizetype length = FScriptText.size();

    const QChar *pos = base;
    while (pos < e) {
        // Null means that only blanks and comments are left, so trailing comments add no
        // statement.
        const QChar *start = SkipSqlBlanks(pos, e, extra);
        if (!start)
            break;
        const QChar *next = nullptr;

        const bool delimiterCommand = StartsWithPCharIgnoreCase(start, e, u"DELIMITER ");
        if (delimiterCommand || StartsWithPCharIgnoreCase(start, e, u"SET TERM ")) {
            // 10 and 9 are the lengths of "DELIMITER " and "SET TERM " with their blank. As the
            // blank is part of the match, a bare DELIMITER before a line break is read as an
            // ordinary statement.
            const QChar *text = start + (delimiterCommand ? 10 : 9);
            QString newDelimiter;
            // Under the MySQL rules the whole line belongs to the change and the old delimiter is
            // not looked for. The line break stays for the next round, which skips it as a blank.
            if (FMySqlSyntax && delimiterCommand) {
                const QChar *lineEnd = text;
                while (lineEnd < e && !isLineEnd(*lineEnd))
                    ++lineEnd;
                newDelimiter = mySqlDelimiterArgument(text, lineEnd);
                next = lineEnd;
            } else {
                // The change ends at the old delimiter or at the line end, whichever comes first.
                // In "SET TERM ^ ;" with ";" in force, the text before the ";" names the new
                // delimiter and scanning goes on behind the ";".
                const QChar *end = FindSqlKeyword(text, e, delimiter, false, false, false,
                                                  extra | scStopAtLineEnd | scNoDollarQuotes);
                if (!end)
                    break; // the rest of the script belongs to the change
                if (isLineEnd(*end)) {
                    newDelimiter = delimiterText(text, end);
                    next = passLineBreak(end, e);
                } else if (end == text) {
                    // The old delimiter stands right behind the command, as in "DELIMITER ;" while
                    // ";" is in force. It is then the name itself; taking the text before it would
                    // give an empty delimiter and the exception below.
                    newDelimiter = delimiter;
                    next = end + delimiter.size();
                } else {
                    newDelimiter = delimiterText(text, end);
                    next = end + delimiter.size();
                }
            }
            if (newDelimiter.isEmpty()) {
                throw Exception(QStringLiteral("The delimiter change on line %1 names no delimiter.")
                                    .arg(lineNumberAt(FScriptText, start - base)));
            }
            // GO in any letter case switches to line mode. Under the MySQL rules it stays a plain
            // delimiter that is searched for anywhere in the text.
            if (newDelimiter.compare(u"GO", Qt::CaseInsensitive) == 0 && !FMySqlSyntax) {
                delimiter = kLineBreak + newDelimiter;
                lineMode = true;
            } else {
                delimiter = newDelimiter;
                lineMode = false;
            }
        } else {
            TScriptStatement statement;
            statement.Index = int(FStatementList.size());
            statement.StartPos = pos - base + 1;
            statement.FirstCharPos = start - base + 1;
            statement.CurrentDelim = delimiter;
            // Added before the search, so a scanner error leaves the statement in the list. The
            // reference taken next holds only until the following push_back.
            FStatementList.push_back(statement);
            TScriptStatement &added = FStatementList.back();

            const QChar *found = findStatementEnd(start, e, delimiter, lineMode);
            if (!found) {
                added.EndPos = added.LastCharPos = length;
                break;
            }
            if (!lineMode) {
                // For "a;b" the ";" is at offset 1: EndPos is 1, LastCharPos is 2, and the next
                // statement gets StartPos 3.
                added.EndPos = found - base;
                added.LastCharPos = found - base + delimiter.size();
                next = found + delimiter.size();
            } else {
                const QChar *go = found;
                // Steps back over the line break before GO, two characters for CR LF, else one.
                // For "a\r\nGO\r\nb" GO is at offset 3, so EndPos becomes 1 and LastCharPos 5. The
                // next StartPos is 6, the line break after GO, and b has FirstCharPos 8.
                const QChar *lineBreak = (go - 2 >= start && go[-1] == u'\n' && go[-2] == u'\r') ? go - 2 : go - 1;
                added.EndPos = lineBreak - base;
                const QChar *goLineEnd = go;
                // Whatever follows GO on its line, such as a number, counts as part of the
                // delimiter and reaches no statement.
                while (goLineEnd < e && !isLineEnd(*goLineEnd))
                    ++goLineEnd;
                added.LastCharPos = goLineEnd - base;
                if (goLineEnd >= e)
                    break;
                next = goLineEnd;
            }
        }
        // Every round must end beyond pos, or the loop would read the same text forever.
        OL_ASSERT(next && next > pos, break);
        pos = next;
    }
    FCurrentDelimiter = kDefaultDelimiter;
    FParsed = true;
    FParseMilliseconds = FParseStopwatch.elapsed();
}

TSqlScanOptions TScriptParser::ScanRules() const
{
    if (FMySqlSyntax)
        return scMySqlSyntax;
    return FPostgreSqlSyntax ? TSqlScanOptions(scPostgreSqlSyntax) : TSqlScanOptions();
}

const QChar *TScriptParser::findStatementEnd(const QChar *Start, const QChar *E, const QString &Delimiter,
                                             bool LineMode) const
{
    TSqlScanOptions rules = ScanRules();
    // Quotes in the free text of PROMPT, PAUSE and HOST are mostly
    // apostrophes: only a literal closed on its own line hides a delimiter.
    const bool freeText = IsFreeTextCommandAt(Start, E);
    if (freeText)
        rules |= scLineLiterals;
    if (LineMode)
        return findGoLine(Start, E, rules | scSkipSingleQuoted | scSkipDoubleQuoted);
    // With a delimiter that begins with a double quote, skipping quoted names would swallow the
    // delimiter itself, so that skip is left out.
    const TSqlScanOptions options = rules | scSkipComments | scSkipSingleQuoted
        | (Delimiter.startsWith(u'"') ? TSqlScanOptions() : TSqlScanOptions(scSkipDoubleQuoted));
    const QChar *found = FindSqlToken(Start, E, Delimiter, options);
    if (found && !freeText && !FMySqlSyntax && Delimiter == kDefaultDelimiter) {
        AtomicBodyWalk body(Start, ScanRules());
        // Each ";" inside an open body is passed over and the search resumes one character later,
        // which fits because the delimiter here is a single character. If the body never closes,
        // found ends as null and the statement runs to the end of the text.
        while (found && body.OpenAt(found))
            found = FindSqlToken(found + 1, E, Delimiter, options);
    }
    return found;
}

qsizetype TScriptParser::StatementEndIn(QStringView Text, const QString &Delimiter) const
{
    const QChar *const b = Text.data();
    const QChar *const e = b + Text.size();
    const bool lineMode = Delimiter.startsWith(kLineBreak);
    const QChar *start = SkipSqlBlanks(b, e, ScanRules());
    if (!start)
        return -1;
    const QChar *found = findStatementEnd(start, e, Delimiter, lineMode);
    if (!found)
        return -1;
    // The same step back over CR LF or a single line end as in Parse, here as a 0-based offset
    // into Text.
    if (lineMode)
        return (found - 2 >= start && found[-1] == u'\n' && found[-2] == u'\r') ? found - 2 - b : found - 1 - b;
    return found - b;
}

const TScriptStatement *TScriptParser::GetStatement(int Index) const
{
    if (Index < 0 || Index >= StatementCount())
        return nullptr;
    // The pointer leads into the list, so it is valid only until the next SetScriptText or Clear.
    return &FStatementList[size_t(Index)];
}

QString TScriptParser::GetStatementText(int Index) const
{
    const TScriptStatement *s = GetStatement(Index);
    // EndPos lies before FirstCharPos when nothing stands before the delimiter. In "a;;" the
    // second statement has FirstCharPos 3 and EndPos 2. A statement left open by a scanner error
    // has EndPos 0 and gives empty text too.
    if (!s || s->EndPos < s->FirstCharPos)
        return {};
    return FScriptText.mid(s->FirstCharPos - 1, s->EndPos - s->FirstCharPos + 1);
}

QString TScriptParser::GetStatementPreamble(int Index) const
{
    const TScriptStatement *s = GetStatement(Index);
    if (!s)
        return {};
    return FScriptText.mid(s->StartPos - 1, s->FirstCharPos - s->StartPos);
}

qsizetype TScriptParser::GetStatementStartIndex(int Index) const
{
    const TScriptStatement *s = GetStatement(Index);
    // Positions start at 1, so 0 cannot be mistaken for a real one.
    return s ? s->FirstCharPos : 0;
}

QString TScriptParser::GetStatementDelim(int Index) const
{
    const TScriptStatement *s = GetStatement(Index);
    return s ? s->CurrentDelim : QString();
}

int TScriptParser::GetStatementIndex(qsizetype CharIndex) const
{
    // The list is in text order, so the first match is the nearest. For "a;b;" index 2, right
    // after the first ";", gives statement 0, and index 3 gives statement 1.
    for (const TScriptStatement &s : FStatementList) {
        if (s.LastCharPos >= CharIndex)
            return s.Index;
    }
    return -1;
}

bool TScriptParser::IsAGoScript(const QString &AScript) const
{
    // Judges the text passed in, not the stored script, but under the parser's current syntax
    // flags.
    const TSqlScanOptions extra = ScanRules() | scSkipSingleQuoted | scSkipDoubleQuoted;
    const QChar *const p = AScript.constData();
    const QChar *const e = p + AScript.size();
    const TSqlScanOptions rules = ScanRules();
    return findGoLine(p, e, extra) && !FindSqlKeyword(p, e, u"DELIMITER", false, true, true, rules)
        && !FindSqlKeyword(p, e, u"SET TERM", false, true, true, rules);
}
