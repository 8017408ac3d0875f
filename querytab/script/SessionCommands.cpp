/*
 * Parses the arguments of the tab's session commands into small structs and words the messages
 * that go with them. Nothing is executed and no state is kept: a caller passes the whole
 * statement, command word included, and acts on the result. Most parsers work on text or words
 * without comments, while PAUSE and PROMPT take the raw statement because their text is free.
 * Malformed ACCEPT, WHENEVER and FETCH commands raise EScriptError with seError; procedure calls
 * and VARIABLE raise a plain Exception.
 */
#include "querytab/script/SessionCommands.h"

#include "querytab/script/ScriptDispatch.h"
#include "querytab/script/ScriptError.h"

#include "core/format/DateTimeFormat.h"
#include "core/format/NumberParse.h"
#include "core/text/SplitUtils.h"
#include "core/text/TextUtils.h"
#include "db/ZConnTypes.h"
#include "sql/GenSQLUtils.h"

#include <initializer_list>

namespace {

QString stripComments(const QString &statement)
{
    return StripSqlComments(statement, true, false, false);
}

// The text after the first word, trimmed.
QString afterFirstWord(const QString &text)
{
    return TrimControlChars(TextAfterLeadingWord(TrimControlChars(text), TCharSet()));
}

// The text of [from, to) without its first word, trimmed.
QString clauseText(const QString &text, qsizetype from, qsizetype to)
{
    return afterFirstWord(text.mid(from, to - from));
}

// 0-based offset of the first word from index 2 on that abbreviates the
// keyword, or -1; the command word and the name are never clauses.
qsizetype clauseOffset(const TSqlWordList &words, QStringView keyword, int minLength)
{
    for (qsizetype i = 2; i < words.size(); ++i) {
        if (IsAbbreviationOf(words[i].Text, keyword, minLength))
            return words[i].Offset;
    }
    return -1;
}

// The smallest of the offsets that lie after `from`, or `end`.
qsizetype nextClause(qsizetype from, std::initializer_list<qsizetype> offsets, qsizetype end)
{
    qsizetype result = end;
    for (qsizetype o : offsets) {
        // A clause that is absent has offset -1 and so never passes the first test; callers can
        // hand over their offsets unchecked.
        if (o > from && o < result)
            result = o;
    }
    return result;
}

// Splits at commas outside single-quoted parts.
QStringList splitArguments(QStringView text)
{
    // A doubled apostrophe flips the flag twice and so stays inside its literal: 'a,b',c gives two
    // parts. Empty text gives one empty part, not none.
    QStringList parts;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\'')
            quoted = !quoted;
        else if (text[i] == u',' && !quoted) {
            parts.append(text.mid(start, i - start).toString());
            start = i + 1;
        }
    }
    parts.append(text.mid(start).toString());
    return parts;
}

bool isBlank(QChar c)
{
    // Covers tabs, line breaks and the other control characters as well as the space.
    return c.unicode() <= 0x20;
}

QString textAfterFirstBlank(const QString &statement)
{
    for (qsizetype i = 0; i < statement.size(); ++i) {
        if (isBlank(statement[i]))
            return TrimControlChars(statement.mid(i));
    }
    // A statement without a blank comes back whole, command word included.
    return statement;
}

} // namespace

// ---- ACCEPT

TAcceptCommand ParseAcceptCommand(const QString &Statement)
{
    // The word offsets found below count within this stripped text, so the clauses must be cut
    // from it and not from Statement.
    const QString text = stripComments(Statement);
    TSqlWordList words;
    SplitStatementWords(text, words, 0, true);
    if (words.size() < 2)
        throw EScriptError(QStringLiteral("Incomplete Accept command:"), seError);

    TAcceptCommand c;
    c.Name = words[1].Text;
    const qsizetype defaultAt = clauseOffset(words, u"DEFAULT", 3);
    const qsizetype promptAt = clauseOffset(words, u"PROMPT", 6);
    const qsizetype noPromptAt = clauseOffset(words, u"NOPROMPT", 4);
    const qsizetype hideAt = clauseOffset(words, u"HIDE", 4);
    const qsizetype end = text.size();
    // Each clause runs up to the nearest later one, so their order is free. In "ACCEPT x DEFAULT 5
    // PROMPT Enter x HIDE" the offsets are 9, 19 and 34: the default is cut from 9 to 19 and gives
    // "5", the prompt from 19 to 34 and gives "Enter x".
    if (promptAt >= 0)
        c.PromptText = clauseText(text, promptAt, nextClause(promptAt, {defaultAt, hideAt}, end));
    if (defaultAt >= 0)
        c.DefaultValue = clauseText(text, defaultAt, nextClause(defaultAt, {promptAt, noPromptAt, hideAt}, end));
    c.NoPrompt = noPromptAt >= 0;
    c.Hide = hideAt >= 0;
    return c;
}

QString AcceptPromptCaption()
{
    return QStringLiteral("Accept prompt variable value");
}

QString AcceptCanceledText()
{
    return QStringLiteral("User canceled Accept command:");
}

// ---- CONNECT

TConnectCommand ParseConnectCommand(const QString &Statement)
{
    // Asking for three words makes both indexes valid; a missing argument raises no error here and
    // is left to the caller.
    const QStringList words = SplitStatementWordsArray(Statement, 3, false);
    return {StripQuotes(words[1]), StripQuotes(words[2])};
}

// ---- EXECUTE, CALL, EXECR, CALLR

void ParseExecCommand(const QString &Statement, bool ReturnsDataSet, TSProcInfo &SProcInfo)
{
    // Clears whatever an earlier call left in a reused struct. When the function raises at its
    // end, the struct has already been changed.
    SProcInfo = TSProcInfo();
    QString call = afterFirstWord(stripComments(Statement));

    // Only an "=" ahead of the argument list and outside quotes names a result
    // variable; one inside an argument ('a=b') is the argument's.
    QChar quote;
    for (qsizetype i = 0; i < call.size(); ++i) {
        const QChar c = call[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'(') {
            break;
        } else if (c == u'=') {
            // For ":r = f(1)" the result variable becomes "r", with or without the colon, and the
            // rest, " f(1)", is parsed as the call.
            QString name = TrimControlChars(call.left(i));
            if (name.startsWith(u':'))
                name.remove(0, 1);
            SProcInfo.ResultVarName = TrimControlChars(name);
            call = call.mid(i + 1);
            break;
        }
    }

    // Taking the first opening and the last closing parenthesis keeps inner ones within the
    // arguments: p(f(1), 2) yields "f(1)" and "2".
    const qsizetype open = call.indexOf(u'(');
    const qsizetype close = call.lastIndexOf(u')');
    if (open >= 0 && close > open) {
        const QStringView inner = QStringView(call).mid(open + 1, close - open - 1);
        // Needed because splitArguments returns one part even for empty text; without the test p()
        // would get one empty parameter.
        if (!TrimControlChars(inner.toString()).isEmpty()) {
            for (const QString &part : splitArguments(inner))
                SProcInfo.ParamVarList.append(StripQuotes(TrimControlChars(part)));
        }
        // Holds one null value per parameter, so both lists have the same length and can be
        // indexed together.
        SProcInfo.ParamVarValues = QVariantList(SProcInfo.ParamVarList.size());
        // Leaves only the name; anything behind the closing parenthesis is dropped too.
        call.truncate(open);
    }
    SProcInfo.ProcName = TrimControlChars(call);
    SProcInfo.ReturnsDataSet = ReturnsDataSet;
    if (SProcInfo.ProcName.isEmpty())
        throw Exception(QStringLiteral("Stored procedure name not found in EXEC/CALL statement."));
}

// ---- VARIABLE and PRINT

TVariableCommand ParseVariableCommand(const QString &Statement)
{
    QString text = afterFirstWord(stripComments(Statement));
    if (text.startsWith(u':'))
        text = TrimControlChars(text.mid(1));

    TVariableCommand c;
    // The blank at the end of each prefix keeps "IN " from matching INOUT or a variable called
    // INDEX1, so the order of the entries does not matter. A direction word with nothing after it
    // is read as a name, since the trimmed text no longer ends in a blank.
    static const struct { const char16_t *prefix; TParamType direction; } prefixes[] = {
        {u"IN ", ptInput}, {u"OUT ", ptOutput}, {u"INOUT ", ptInputOutput}, {u"RES ", ptResult}};
    for (const auto &p : prefixes) {
        if (text.startsWith(QStringView(p.prefix), Qt::CaseInsensitive)) {
            c.Direction = p.direction;
            text = TrimControlChars(text.mid(QStringView(p.prefix).size()));
            break;
        }
    }

    const qsizetype equals = text.indexOf(u'=');
    // An equals sign makes an assignment only if it stands before the first quote; one inside a
    // quoted value does not count.
    qsizetype firstQuote = -1;
    for (qsizetype i = 0; i < text.size() && firstQuote < 0; ++i) {
        if (text[i] == u'\'' || text[i] == u'"')
            firstQuote = i;
    }
    TSqlWordList words;
    if (equals >= 0 && (firstQuote < 0 || equals < firstQuote)) {
        // Turning the sign into a blank lets the word count tell the forms apart. "n number=5"
        // becomes "var n number 5", four words: declare and set. "n=5" becomes "var n 5", three
        // words: set only. The 4 added to the index is the length of "var ". A missing value, or
        // an unquoted one with blanks, changes the count and can end in the exception.
        QString assignment = QStringLiteral("var ") + text;
        assignment[4 + equals] = u' ';
        SplitQuotedWords(assignment, words);
        if (words.size() == 4) {
            c.Action = vaDeclareAndSet;
            c.TypeName = words[2].Text;
        } else if (words.size() == 3) {
            c.Action = vaSetValue;
        } else {
            throw Exception(QStringLiteral("Badly formed var statement."));
        }
        c.Name = words[1].Text;
        c.Value = StripQuotes(words.last().Text);
        return c;
    }

    // Without an assignment the number of words alone selects the action: none lists all, one
    // shows that variable, two declare it.
    SplitQuotedWords(text, words);
    switch (words.size()) {
    case 0:
        c.Action = vaShowAll;
        break;
    case 1:
        c.Name = words[0].Text;
        // CLEARALL is reserved in any case of letters, so a variable of that name cannot be shown
        // this way.
        c.Action = c.Name.compare(u"CLEARALL", Qt::CaseInsensitive) == 0 ? vaClearAll : vaShowOne;
        break;
    case 2:
        c.Action = vaDeclare;
        c.Name = words[0].Text;
        c.TypeName = words[1].Text;
        break;
    default:
        throw Exception(QStringLiteral("Badly formed var statement."));
    }
    return c;
}

QString BindVarTimeLine(const QDateTime &Now)
{
    // The leading dashes make the line an SQL comment.
    return QStringLiteral("-- ") + FormatDateTime(QStringLiteral("mm/dd/yyyy hh:nn:ss am/pm"), Now);
}

QString BindVarLine(const QString &Name, const QString &TypeName, const QString &Value)
{
    return Name + u' ' + UpperCaseCommandWord(TypeName) + QStringLiteral(" = ") + Value;
}

QString BindVarListLine(const QString &Name, const QString &TypeName, const QString &Value)
{
    return Name + QStringLiteral(": ") + UpperCaseCommandWord(TypeName) + QStringLiteral(" = ") + Value;
}

QString BindVarNotDeclaredText(const QString &Name)
{
    return QStringLiteral("Bind var \"%1\" has not been declared.").arg(Name);
}

QString NoBindVarsDeclaredText()
{
    return QStringLiteral("No bind variables have been declared.");
}

// ---- WHENEVER

TWheneverAction ParseWheneverCommand(const QString &Statement)
{
    const QStringList words = SplitStatementWordsArray(Statement, 5, true);
    // Checked before the condition, so a command with too few words raises even when it is not
    // about SQLERROR.
    if (words[2].isEmpty())
        throw EScriptError(QStringLiteral("WHENEVER statement should have at least three parts:"), seError);
    if (words[1].compare(u"SQLERROR", Qt::CaseInsensitive) != 0)
        return waNone;
    // Any third word other than CONTINUE means exit; it is not compared with EXIT.
    return words[2].compare(u"CONTINUE", Qt::CaseInsensitive) == 0 ? waContinue : waExit;
}

// ---- FETCH

TFetchCommand ParseFetchCommand(const QString &Statement)
{
    const QStringList words = SplitStatementWordsArray(Statement, 3, true);
    if (words[1].isEmpty())
        throw EScriptError(QStringLiteral("Incomplete fetch command:"), seError);
    TFetchCommand c;
    c.Only = words[2].compare(u"ONLY", Qt::CaseInsensitive) == 0;
    const QString &what = words[1];
    int count = 0;
    // The keywords are tried before the number. A word that is neither leaves Kind and Count at
    // the defaults of TFetchCommand and raises nothing.
    if (what.compare(u"NEXTRS", Qt::CaseInsensitive) == 0 || what.compare(u"NEXTDS", Qt::CaseInsensitive) == 0) {
        c.Kind = fkNextResultSet;
    } else if (what.compare(u"ALL", Qt::CaseInsensitive) == 0) {
        c.Kind = fkAll;
        c.Count = -1;
    } else if (TryStrToInt(what, count)) {
        c.Kind = fkCount;
        c.Count = count;
    }
    return c;
}

QString NextRecordsetNotFoundText()
{
    return QStringLiteral("Next recordset not found.");
}

// ---- PAUSE, PROMPT

QString PauseText(const QString &Statement)
{
    // The raw statement is used, so comment signs and a closing semicolon remain part of the text
    // shown.
    return textAfterFirstBlank(Statement);
}

QString PromptText(const QString &Statement)
{
    QString text = Statement;
    // Removes one semicolon, and only as the very last character: "PROMPT Done;" gives "Done",
    // "PROMPT Done;;" gives "Done;".
    if (text.endsWith(u';'))
        text.chop(1);
    return textAfterFirstBlank(text);
}

QString UserCanceledScriptText()
{
    // Spelled with a small c, unlike RunCancelledText, so the two texts do not compare equal.
    return QStringLiteral("User canceled script.");
}
