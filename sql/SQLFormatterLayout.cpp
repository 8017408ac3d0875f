/*
 * Lays out one clause at a time as text with CRLF line ends, working on ranges of the source
 * string. List clauses pass through FormatList, which has SplitList cut the range into items and
 * comments, lays out the items with FormatListItem and joins the results. WHERE-like clauses are
 * cut by SplitConditions, which joins use too, and their pieces go through FormatCondition. Both
 * paths hand nested queries back to the statement formatter and CASE expressions to FormatCase,
 * which works on the parts found by SplitCase. The splitters pass over literals and treat comments
 * apart from code, so a comma or keyword inside one does not split the text. A range named from
 * and to includes both ends.
 */
#include "sql/SQLFormatter.h"

#include "sql/SQLFormatterOptions.h"

#include <algorithm>

// The clause layouts of TOSQLFormatter: lists, conditions, joins, set
// operators, WITH clauses, INSERT lists and CASE expressions. Sub-queries go
// back through FormatSelectStatement one nesting level deeper.

namespace {

// Breaks written here are always CR and LF, while the tests on source text look for the LF alone,
// so input with bare LF line ends is recognised too.
const QString CRLF = QStringLiteral("\r\n");

// The no-break space is not in this set; code that must stop at one, such as the CASE prefix
// search in FormatCondition, tests for it separately.
inline bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r';
}

bool isHeadWord(const QList<QStringView> &headWords, QStringView token)
{
    return std::any_of(headWords.begin(), headWords.end(), [token](QStringView w) {
        return token.size() == w.size() && token.compare(w, Qt::CaseInsensitive) == 0;
    });
}

// Appends to a text and keeps track of where its last line starts, so that
// long lists cost no rescans.
class TLineText
{
public:
    // The line start has to be worked out before the piece is added, because it counts from the
    // old length. With "ab" held and CR, LF and two blanks appended, the LF is at 1 in the piece,
    // so the last line starts at 2 + 1 + 1 = 4 and is 6 - 4 = 2 long.
    void append(QStringView piece)
    {
        const qsizetype lf = piece.lastIndexOf(u'\n');
        if (lf >= 0) {
            FLineStart = FText.size() + lf + 1;
            FHasBreak = true;
        }
        FText += piece;
    }
    int lastLineLength() const { return int(FText.size() - FLineStart); }
    bool hasBreak() const { return FHasBreak; }
    const QString &text() const { return FText; }

private:
    QString FText;
    qsizetype FLineStart = 0;
    bool FHasBreak = false;
};

} // namespace

// ---------------------------------------------------------------------------
// Lists

QString TOSQLFormatter::FormatListClause(const QString &s, int from, int to, const QList<QStringView> &headWords,
                                         int indent, int depth)
{
    // Walks the leading head words, copying each with the blanks or comments before it. The first
    // token that is not a head word starts the list, and the rest of the range goes to FormatList
    // in one call. prevEnd is the first character not yet copied.
    QString out;
    int prevEnd = from;
    for (;;) {
        int start = -1;
        const QStringView token = GetNextToken(s, prevEnd, to, start, false, false);
        if (start < 0)
            break;
        if (isHeadWord(headWords, token)) {
            out += QStringView(s).mid(prevEnd, start + token.size() - prevEnd);
            prevEnd = start + int(token.size());
            continue;
        }
        out += QStringView(s).mid(prevEnd, start - prevEnd);
        int step = Options->IndentSize;
        bool onNewLine = false;
        // If the copied text ends in a line break, as after a comment, the indent is written here
        // and onNewLine tells FormatList not to break the line again before its first item.
        if (EndsWithLineBreak(out)) {
            out += Blanks(indent + Options->IndentSize);
            onNewLine = true;
        } else if (Options->ListItemsOnSeparateLines && !Options->StartListItemsOnNewLine) {
            // With indent 0 and "SELECT " already written, the last line is 7 long, so the
            // following items start in column 7.
            step = LastLineLength(out);   // the items line up under the first one
        }
        out += FormatList(s, start, to, LastLineLength(out), indent + step, onNewLine, TListFlavour::Select, depth);
        return out;
    }
    // Only head words: what follows them is blanks or comments.
    if (to - prevEnd + 1 >= 2)
        out += QStringView(s).mid(prevEnd, to - prevEnd + 1);
    return out;
}

// Cuts at commas outside parentheses. With prefixCommas, "a, b" becomes "a" and ",b"; without it,
// "a," and "b". A comment that ends up as an entry of its own has Comment set and keeps its text
// as written, while an item is trimmed and has neither Comment nor Case set.
TOSQLFormatterEntryList TOSQLFormatter::SplitList(const QString &s, int from, int to, bool prefixCommas) const
{
    TOSQLFormatterEntryList entries;
    int depth = 0;
    int itemStart = from;
    // Set once a CASE is met and cleared at the next top-level comma. Meanwhile comments stay
    // inside the item, since FormatCase needs the whole expression and places its comments itself.
    bool caseItem = false;
    // A comma that ended the previous item belongs in front of the next one
    // (prefix mode). Tracked rather than inferred from the entry count, so a
    // comment entry never earns an item a comma the text did not have.
    bool pendingComma = false;
    auto addItem = [&](const QString &trimmed) {
        // The pending comma is written even in front of empty text, so "a,,b" gives "a", "," and
        // ",b" and no comma of the source gets lost.
        if (prefixCommas && pendingComma) {
            entries.append({QStringLiteral(",") + trimmed, {}, {}});
            pendingComma = false;
        } else if (!trimmed.isEmpty()) {
            entries.append({trimmed, {}, {}});
        }
    };
    auto addComment = [&](int start, int end, TOSQLFormatterCommentType type, bool trailing) {
        // A comma before the comment stays pending for the item after it.
        const QString before = TrimItem(QStringView(s).mid(itemStart, start - itemStart));
        if (!before.isEmpty())
            addItem(before);
        TOSQLFormatterCommentInfo info;
        info.CommentType = type;
        info.HasLeadingCRLF = start > 0 && s[start - 1] == u'\n';
        info.HasTrailingCRLF = trailing;
        // The comment may run past the range, so its text is clipped at to. The next item then
        // starts at to + 1 at the latest.
        const int last = std::min(end, to);
        entries.append({s.mid(start, last - start + 1), info, {}});
        itemStart = last + 1;
    };

    int i = from;
    while (i <= to) {
        const QChar c = s[i];
        const int literalEnd = LiteralEnd(s, i);
        if (literalEnd != i) {
            i = literalEnd;
            continue;
        }
        if (IsLineCommentAt(s, i)) {
            const int end = SkipLineComment(s, i);
            // A comment on the text's last line has no line end of its own.
            if (depth == 0 && !caseItem)
                addComment(i, end, fcmtLineComment, end <= to && end < s.size());
            i = end + 1;
            continue;
        }
        if (IsBlockCommentAt(s, i)) {
            const int end = SkipBlockComment(s, i, true);
            const bool leading = i > 0 && s[i - 1] == u'\n';
            const bool trailing = end < s.size() && s[end] == u'\n';
            // Only a block comment next to a line break becomes its own entry. One in the middle
            // of a line stays part of the item's text.
            if (depth == 0 && !caseItem && (leading || trailing))
                addComment(i, end, fcmtBlockComment, trailing);
            i = end + 1;
            continue;
        }
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (c == u',' && depth == 0) {
            if (prefixCommas) {
                const QString trimmed = TrimItem(QStringView(s).mid(itemStart, i - itemStart));
                if (!trimmed.isEmpty() || pendingComma)
                    addItem(trimmed);
                pendingComma = true;
            } else {
                addItem(TrimItem(QStringView(s).mid(itemStart, i - itemStart + 1)));
            }
            itemStart = i + 1;
            caseItem = false;
        } else if (IsWordAt(s, u"CASE", i, to)) {
            caseItem = true;
            i += 4;
            continue;
        }
        ++i;
    }
    // In prefix mode a range that ends in a comma has no text left but still owes that comma,
    // which becomes an entry of its own.
    if (itemStart <= to || pendingComma)
        addItem(TrimItem(QStringView(s).mid(itemStart, std::max(to - itemStart + 1, 0))));
    return entries;
}

// lineLength is what the caller has already written on the line where the list starts, and indent
// is the column for items on later lines. Neither is added to the returned text in front of the
// first item unless a break is written there.
QString TOSQLFormatter::FormatList(const QString &s, int from, int to, int lineLength, int indent, bool onNewLine,
                                   TListFlavour flavour, int depth)
{
    const TSQLFormatterOptions &o = *Options;
    const bool select = flavour == TListFlavour::Select;
    const bool separate = select ? o.ListItemsOnSeparateLines : o.InsertItemsSeparateLines;
    const bool startNew = select ? o.StartListItemsOnNewLine : o.InsertStartItemsOnNewLine;
    // Commas go in front only when items get their own lines; on shared lines they stay behind the
    // items whatever the prefix option says.
    const bool prefix = (select ? o.SelectStatementPrefixCommas : o.InsertStatementPrefixCommas) && separate;
    const TOSQLFormatterEntryList entries = SplitList(s, from, to, prefix);
    const QString pad = Blanks(indent);
    const QString newLinePad = CRLF + pad;

    TLineText out;
    for (qsizetype k = 0; k < entries.size(); ++k) {
        const TOSQLFormatterEntry &e = entries[k];
        if (k == 0) {
            // INSERT lists and lists already on a new line have had their start placed by the
            // caller. For the others, SingleLineWhenOneItem keeps a lone entry on the head word's
            // line; comments count as entries here, so one item plus one comment makes two.
            if (select && !onNewLine) {
                if (o.StartListItemsOnNewLine && (!o.SingleLineWhenOneItem || entries.size() >= 2))
                    out.append(newLinePad);
                else if (e.Comment && e.Comment->HasLeadingCRLF)
                    out.append(newLinePad);
            }
        } else {
            const TOSQLFormatterEntry &prev = entries[k - 1];
            // The separator depends on the previous entry first. A comment that brought its own
            // line end needs just the indent, as another CRLF would leave an empty line.
            if (prev.Comment && prev.Comment->HasTrailingCRLF)
                out.append(pad);
            else if (prev.Comment && prev.Comment->CommentType == fcmtLineComment)
                out.append(newLinePad);   // nothing may follow it on its line
            else if (e.Comment)
                out.append(e.Comment->HasLeadingCRLF ? newLinePad : QStringLiteral(" "));
            else
                out.append(separate ? newLinePad : QStringLiteral(" "));
        }
        if (e.Comment) {
            out.append(TrimLeftBlanks(e.Text));
            continue;
        }
        const int column = out.lastLineLength();
        const QString laid = FormatListItem(e.Text, column, indent, flavour, depth);
        // The caller's text counts only while the result is still on its first line, and not at
        // all when items are set to start on a new line. With lineLength 7, column 0 and an item
        // of 80 characters, the sum is 87, which exceeds a WrapLength of 80 and moves the item
        // down. The item's full laid-out size is counted, including later lines if it has several.
        const int offset = startNew || out.hasBreak() ? 0 : lineLength;
        if (o.WrapListItems && o.WrapLength < column + offset + laid.size()) {
            // No break is added where one is already there: either the text so far ends in one, or
            // the item begins with the CRLF that FormatListItem puts before a sub-query or CASE.
            if (!(EndsWithLineBreak(out.text()) || laid.startsWith(u'\r')))
                out.append(newLinePad);
        }
        out.append(laid);
    }
    return out.text();
}

// Copies the item as it is except for sub-queries and CASE expressions. column is where the item
// will start, and indent is the column used for breaks inside it. emitted marks the first
// character not yet written, so the text between two sub-queries is copied once.
QString TOSQLFormatter::FormatListItem(const QString &item, int column, int indent, TListFlavour flavour, int depth)
{
    const bool separate =
        flavour == TListFlavour::Select ? Options->ListItemsOnSeparateLines : Options->InsertItemsSeparateLines;
    // When items share lines, a sub-query or CASE is moved to a fresh line at indent, unless the
    // item already starts in that column.
    const bool breakFirst = !separate && column != indent;
    const int n = item.size();
    QString out;
    int emitted = 0;
    int i = 0;
    while (i < n) {
        const int literalEnd = LiteralEnd(item, i);
        if (literalEnd != i) {
            i = literalEnd;
            continue;
        }
        if (IsLineCommentAt(item, i)) {
            i = SkipLineComment(item, i) + 1;
            continue;
        }
        if (IsBlockCommentAt(item, i)) {
            i = SkipBlockComment(item, i, false) + 1;
            continue;
        }
        if (item[i] == u'(' && StartsSubQuery(item, i)) {
            out += QStringView(item).mid(emitted, i - emitted);
            const int close = FindClosingParen(item, i + 1);
            // The inner text excludes both parentheses, and its indent is one more than the item's
            // because the opening one takes a column. If no closing parenthesis is found, close is
            // not below n and none is added.
            const QString sub = FormatSelectStatement(item.mid(i + 1, close - i - 1), indent + 1, depth + 1);
            if (breakFirst)
                out += CRLF + Blanks(indent);
            out += u'(';
            out += sub;
            if (close < n)
                out += u')';
            i = close + 1;
            emitted = std::min(i, n);
            continue;
        }
        if (IsWordAt(item, u"CASE", i, n - 1)) {
            if (breakFirst)
                out += CRLF + Blanks(indent);
            // From the first text not yet written (a sub-query before the
            // CASE is already laid out and must not be written twice).
            out += FormatCase(item.mid(emitted), indent);
            // FormatCase takes everything up to the end of the item, so the scan stops here. A
            // sub-query that comes after the CASE word is therefore kept as text inside the CASE
            // parts.
            return out;
        }
        ++i;
    }
    out += QStringView(item).mid(emitted);
    return out;
}

// ---------------------------------------------------------------------------
// Conditions

QString TOSQLFormatter::FormatConditionClause(const QString &s, int from, int to,
                                              const QList<QStringView> &headWords, int indent, int depth)
{
    // Puts the head words on a line of their own and the conditions below, one step further in.
    // With indent 0, IndentSize 2 and AND at the beginning, "WHERE a = 1 AND b = 2" gives "WHERE",
    // then "a = 1" and "AND b = 2", both in column 2.
    int headEnd = from;
    for (;;) {
        int start = -1;
        const QStringView token = GetNextToken(s, headEnd, to, start, false, false);
        if (start < 0 || !isHeadWord(headWords, token))
            break;
        headEnd = start + int(token.size());
    }
    QString out = TrimRightBlanks(QStringView(s).mid(from, headEnd - from)) + CRLF;
    const QStringList conditions = SplitConditions(s, headEnd, to);
    const int conditionIndent = indent + Options->IndentSize;
    // In place: a long WHERE clause must not be copied once per condition.
    auto endWithOneLineBreak = [&out] {
        while (!out.isEmpty() && IsLayoutBlank(out.back()))
            out.chop(1);
        out += CRLF;
    };
    for (qsizetype k = 0; k < conditions.size(); ++k) {
        out += Blanks(conditionIndent);
        out += FormatCondition(TrimLeftBlanks(conditions[k]), conditionIndent, depth);
        if (k + 1 < conditions.size())
            endWithOneLineBreak();
    }
    // A clause that ends in a line break, for instance after a line comment, is cut back to
    // exactly one; a clause without one gets none added.
    if (EndsWithLineBreak(out))
        endWithOneLineBreak();
    return out;
}

// Cuts at AND and OR, passing over parentheses and CASE expressions as a whole. For "a=1 AND b=2"
// the pieces are "a=1 " and "AND b=2" with the operator at the beginning, otherwise "a=1 AND" and
// " b=2". Pieces are not trimmed, but blank ones are left out.
QStringList TOSQLFormatter::SplitConditions(const QString &s, int from, int to) const
{
    QStringList conditions;
    int conditionStart = from;
    bool between = false;
    bool first = true;
    int pos = from;
    auto add = [&](int end) {
        const QString condition = s.mid(conditionStart, end - conditionStart);
        if (!TrimItem(condition).isEmpty())
            conditions.append(condition);
    };
    for (;;) {
        int start = -1;
        // Literals are passed over from the first token on: a first token
        // such as N'a and b' must not end inside its literal.
        const QStringView token = GetNextToken(s, pos, to, start, true, !first);
        if (start < 0)
            break;
        first = false;
        const int end = start + int(token.size());
        if (token.startsWith(u'(')) {
            // Taking the larger value makes sure the scan moves past this token whatever the
            // parenthesis search returns.
            pos = std::max(FindClosingParen(s, start + 1) + 1, end);
            continue;
        }
        if (SameWord(token, u"CASE")) {
            pos = FindCaseEnd(s, end, to) + 1;
            continue;
        }
        pos = end;
        if (SameWord(token, u"BETWEEN")) {
            between = true;
        } else if (SameWord(token, u"AND") && between) {
            // The first AND after BETWEEN belongs to its range and does not split. In "a BETWEEN 1
            // AND 5 AND b = 2" the cut is at the second AND.
            between = false;
        } else if (SameWord(token, u"AND") || SameWord(token, u"OR")) {
            if (Options->AndOrPositionAtBeginning) {
                add(start);
                conditionStart = start;
            } else {
                add(end);
                conditionStart = end;
            }
        }
    }
    add(to + 1);
    return conditions;
}

// Returns the position of the last letter of the matching END, or rangeEnd if there is none. pos
// must lie behind the opening CASE, which is why the count starts at 1: a nested CASE raises it to
// 2, its END lowers it to 1, and the outer END brings it to 0.
int TOSQLFormatter::FindCaseEnd(const QString &s, int pos, int rangeEnd)
{
    int count = 1;
    int p = pos;
    for (;;) {
        int start = -1;
        const QStringView token = GetNextToken(s, p, rangeEnd, start, true, false);
        if (start < 0)
            return rangeEnd;
        if (IsWordAt(s, u"CASE", start, rangeEnd))
            ++count;
        else if (IsWordAt(s, u"END", start, rangeEnd) && --count == 0)
            return start + int(token.size()) - 1;
        p = start + int(token.size());
    }
}

// Copies the condition, moving sub-queries and CASE expressions to their own lines. The caller has
// already written the indent of the first line.
QString TOSQLFormatter::FormatCondition(const QString &condition, int indent, int depth)
{
    const QString pad = Blanks(indent);
    const int n = condition.size();
    QString out;
    // Three values steer the breaks. pendingStart is the first character not yet written, before
    // says that something precedes the nested part, so it goes one step further in, and lineFlag
    // says that the current line holds text and must be ended first. A comment that ends its line
    // clears lineFlag but not before.
    int pendingStart = 0;
    bool before = false;
    bool lineFlag = false;
    int i = 0;
    while (i < n) {
        const int literalEnd = LiteralEnd(condition, i);
        if (literalEnd != i) {
            i = literalEnd;
            continue;
        }
        const bool lineComment = IsLineCommentAt(condition, i);
        if (lineComment || IsBlockCommentAt(condition, i)) {
            const int end = lineComment ? SkipLineComment(condition, i) : SkipBlockComment(condition, i, true);
            const bool ownLine = lineComment || (end < n && condition[end] == u'\n');
            if (!ownLine) {
                i = end + 1;
                continue;
            }
            if (i > pendingStart)
                before = true;
            out += QStringView(condition).mid(pendingStart, std::min(end + 1, n) - pendingStart);
            if (end + 1 < n)   // the rest of the condition goes on the next line
                out += pad;
            lineFlag = false;
            i = end + 1;
            pendingStart = std::min(i, n);
            continue;
        }
        if (condition[i] == u'(' && StartsSubQuery(condition, i)) {
            if (i > pendingStart) {
                out += QStringView(condition).mid(pendingStart, i - pendingStart);
                before = lineFlag = true;
            }
            // For "x IN (SELECT 1)" with indent 2 and IndentSize 2, "x IN " is written first, the
            // parenthesis follows on the next line in column 4, and the sub-query is laid out at 2
            // + 2 + 1 = 5.
            const int step = before ? Options->IndentSize : 0;
            const int close = FindClosingParen(condition, i + 1);
            const QString sub =
                FormatSelectStatement(condition.mid(i + 1, close - i - 1), indent + step + 1, depth + 1);
            if (lineFlag)
                out += CRLF + pad;
            out += Blanks(step) + u'(' + sub;
            if (close < n)
                out += u')';
            i = close + 1;
            pendingStart = std::min(i, n);
            continue;
        }
        if (IsWordAt(condition, u"CASE", i, n - 1)) {
            // Characters joined to CASE without a blank, such as an opening parenthesis, move to
            // the new line with it. In "a = (CASE ..." the prefix is one character, so with indent
            // 2 and step 2 the CASE is laid out at 2 + 1 + 2 = 5.
            int prefixStart = i;
            while (prefixStart > pendingStart && !isBlank(condition[prefixStart - 1])
                   && condition[prefixStart - 1].unicode() != 0xA0)
                --prefixStart;
            if (prefixStart > pendingStart) {
                out += QStringView(condition).mid(pendingStart, prefixStart - pendingStart);
                before = lineFlag = true;
            }
            const int step = before ? Options->IndentSize : 0;
            const int caseEnd = FindCaseEnd(condition, i + 4, n - 1);
            const QStringView prefix = QStringView(condition).mid(prefixStart, i - prefixStart);
            const QString laid = FormatCase(condition.mid(i, caseEnd - i + 1), indent + int(prefix.size()) + step);
            if (lineFlag)
                out += CRLF + pad;
            out += Blanks(step);
            out += prefix;
            out += laid;
            i = caseEnd + 1;
            pendingStart = std::min(i, n);
            continue;
        }
        ++i;
    }
    out += QStringView(condition).mid(pendingStart);
    return out;
}

// ---------------------------------------------------------------------------
// Joins, set operators, WITH, INSERT lists

QString TOSQLFormatter::FormatJoinClause(const QString &s, int from, int to, int indent) const
{
    // The first line gets one IndentSize and ends at ON; indent counts only for the condition
    // lines, which start two steps beyond it. Conditions are split as in a WHERE clause but not
    // passed to FormatCondition, so a sub-query in them keeps its source layout.
    QString out = Blanks(Options->IndentSize);
    int pos = from;
    int onEnd = -1;
    for (;;) {
        int start = -1;
        const QStringView token = GetNextToken(s, pos, to, start, true, true);
        if (start < 0)
            break;
        pos = start + int(token.size());
        if (SameWord(token, u"ON")) {
            onEnd = pos;
            break;
        }
    }
    // A join without ON, such as a CROSS JOIN, is copied whole.
    if (onEnd < 0) {
        out += QStringView(s).mid(from, to - from + 1);
        return out;
    }
    out += QStringView(s).mid(from, onEnd - from);
    if (TrimItem(QStringView(s).mid(onEnd, to - onEnd + 1)).isEmpty())
        return out;
    out += CRLF;
    const QString pad = Blanks(indent + 2 * Options->IndentSize);
    const QStringList conditions = SplitConditions(s, onEnd, to);
    for (qsizetype k = 0; k < conditions.size(); ++k) {
        if (k > 0)
            out += CRLF;
        out += pad + TrimLeftBlanks(conditions[k]);
    }
    return out;
}

// The text ends with a fresh line already indented, ready for the statement that follows the
// operator.
QString TOSQLFormatter::FormatSetOperator(const QString &s, int from, int to, int indent)
{
    return Blanks(indent) + s.mid(from, to - from + 1) + CRLF + Blanks(indent);
}

// Splits the WITH entries as a list and lays out what follows AS in each, ending the entries with
// a line break. An entry in which no AS is found is laid out whole.
QString TOSQLFormatter::FormatWithClause(const QString &s, int from, int to, int indent, int depth)
{
    int headEnd = from;
    for (;;) {
        int start = -1;
        const QStringView token = GetNextToken(s, headEnd, to, start, false, false);
        if (start < 0 || !SameWord(token, u"WITH"))
            break;
        headEnd = start + int(token.size());
    }
    // One blank after WITH is copied with it, because SplitList trims the items and the first one
    // would otherwise touch the word.
    if (headEnd <= to && isBlank(s[headEnd]))
        ++headEnd;
    QString out = s.mid(from, headEnd - from);
    const bool prefix = Options->ListItemsOnSeparateLines && Options->SelectStatementPrefixCommas;
    const TOSQLFormatterEntryList entries = SplitList(s, headEnd, to, prefix);
    for (const TOSQLFormatterEntry &e : entries) {
        if (e.Comment) {
            out += TrimLeftBlanks(e.Text);
            EndLine(out);
            continue;
        }
        int asEnd = -1;
        for (int pos = 0;;) {
            int start = -1;
            const QStringView token = GetNextToken(e.Text, pos, e.Text.size() - 1, start, true, true);
            if (start < 0)
                break;
            pos = start + int(token.size());
            if (SameWord(token, u"AS")) {
                asEnd = pos;
                break;
            }
        }
        if (asEnd >= 0) {
            // The blank after AS stays with it: the layout of the rest trims
            // its start and would join its first word to AS.
            while (asEnd < e.Text.size() && IsLayoutBlank(e.Text[asEnd]))
                ++asEnd;
            out += QStringView(e.Text).left(asEnd);
            out += FormatListItem(e.Text.mid(asEnd), 0, indent + Options->IndentSize, TListFlavour::Select, depth);
        } else {
            out += FormatListItem(e.Text, 0, indent + Options->IndentSize, TListFlavour::Select, depth);
        }
        out += CRLF;
    }
    return out;
}

// Copies the text up to the first opening parenthesis and lays out the rest as a list. Without a
// parenthesis the range comes back unchanged.
QString TOSQLFormatter::FormatInsertList(const QString &s, int from, int to, int depth)
{
    int open = -1;
    for (int pos = from;;) {
        int start = -1;
        const QStringView token = GetNextToken(s, pos, to, start, true, false);
        if (start < 0)
            break;
        if (token.startsWith(u'(')) {
            open = start;
            break;
        }
        pos = start + int(token.size());
    }
    if (open < 0)
        return s.mid(from, to - from + 1);
    const int indentSize = Options->IndentSize;
    QString out = s.mid(from, open - from);
    int lineLength = 0;
    int itemIndent = 0;
    if (EndsWithLineBreak(out) || Options->InsertStartItemsOnNewLine) {
        if (!EndsWithLineBreak(out))
            out += CRLF;
        // With IndentSize 2 the line holds two blanks and the parenthesis, so both the used length
        // and the item column are 3, and later items line up under the first.
        out += Blanks(indentSize) + u'(';
        lineLength = itemIndent = indentSize + 1;
    } else {
        out += u'(';
        lineLength = LastLineLength(out);
        // Items on separate lines align behind the parenthesis; items sharing lines wrap back to a
        // single indent step.
        itemIndent = Options->InsertItemsSeparateLines ? lineLength : indentSize;
    }
    // A ")" that ends the clause inside a comment or literal closes nothing.
    bool closes = s[to] == u')' && to > open;
    for (int i = open + 1; closes && i < to;) {
        int after = LiteralEnd(s, i);
        if (after == i && IsLineCommentAt(s, i))
            after = SkipLineComment(s, i) + 1;
        else if (after == i && IsBlockCommentAt(s, i))
            after = SkipBlockComment(s, i, false) + 1;
        // A literal or comment that reaches beyond to covers the last character, so that
        // parenthesis is only text. The list then runs to the end of the range and no closing
        // parenthesis is added.
        closes = after <= to;
        i = after == i ? i + 1 : after;
    }
    out += FormatList(s, open + 1, closes ? to - 1 : to, lineLength, itemIndent, false, TListFlavour::Insert, depth);
    if (closes)
        out += u')';
    return out;
}

// ---------------------------------------------------------------------------
// CASE expressions

TOSQLFormatterEntryList TOSQLFormatter::SplitCase(const QString &text)
{
    // Cuts the text at CASE, WHEN, ELSE and END, at whatever nesting, and leaves the depth to
    // FormatCase. THEN does not start a part and stays with its WHEN. Entries carry either Comment
    // or Case, and FormatCase relies on that to tell them apart.
    TOSQLFormatterEntryList parts;
    const int n = text.size();
    int partStart = 0;
    TOSQLFormatterCaseSubclauseType kind = fcaseCaseSubclause;
    auto closePart = [&](int end) {
        const QString part = TrimItem(QStringView(text).mid(partStart, end - partStart));
        if (!part.isEmpty()) {
            TOSQLFormatterCaseInfo info;
            info.CaseSubclauseType = kind;
            parts.append({part, {}, info});
        }
    };
    auto startPart = [&](int at, TOSQLFormatterCaseSubclauseType newKind) {
        // The part must be closed before the start and kind change, since closePart reads the old
        // values of both.
        closePart(at);
        partStart = at;
        kind = newKind;
    };

    int i = 0;
    while (i < n) {
        const int literalEnd = LiteralEnd(text, i);
        if (literalEnd != i) {
            i = literalEnd;
            continue;
        }
        const bool lineComment = IsLineCommentAt(text, i);
        if (lineComment || IsBlockCommentAt(text, i)) {
            const int end = lineComment ? SkipLineComment(text, i) : SkipBlockComment(text, i, true);
            const bool leading = i > 0 && text[i - 1] == u'\n';
            const bool trailing = lineComment || (end < n && text[end] == u'\n');
            if (!lineComment && !leading && !trailing) {
                i = end + 1;   // an inline block comment stays inside its part
                continue;
            }
            closePart(i);
            TOSQLFormatterCommentInfo info;
            info.CommentType = lineComment ? fcmtLineComment : fcmtBlockComment;
            info.HasLeadingCRLF = leading;
            info.HasTrailingCRLF = trailing;
            // The comment keeps its line end, so nothing is laid out after it
            // on its line.
            parts.append({TrimLeftBlanks(QStringView(text).mid(i, std::min(end + 1, n) - i)), info, {}});
            i = end + 1;
            partStart = std::min(i, n);
            // Text after a comment still belongs to the subclause that the comment interrupted, so
            // it is marked as a continuation and not as a new line of the CASE.
            kind = fcaseContinuedSubclause;
            continue;
        }
        if (IsWordAt(text, u"CASE", i, n - 1)) {
            // Before the first CASE no part is closed, so in "x + CASE" the leading text stays in
            // one part with the word.
            if (!parts.isEmpty())
                startPart(i, fcaseCaseSubclause);
            i += 4;
            continue;
        }
        if (IsWordAt(text, u"WHEN", i, n - 1) || IsWordAt(text, u"ELSE", i, n - 1)) {
            startPart(i, SameWord(QStringView(text).mid(i, 4), u"WHEN") ? fcaseWhenSubclause : fcaseElseSubclause);
            i += 4;
            continue;
        }
        if (IsWordAt(text, u"END", i, n - 1)) {
            startPart(i, fcaseEndSubclause);
            i += 4;
            continue;
        }
        ++i;
    }
    closePart(n);
    return parts;
}

// indent is the column where the first CASE stands; the caller has already moved there, so no
// blanks are written before it. level is the column for the next subclause and returns to indent
// when the outermost CASE ends.
QString TOSQLFormatter::FormatCase(const QString &text, int indent) const
{
    const int step = Options->IndentSize;
    const TOSQLFormatterEntryList parts = SplitCase(text);
    QString out;
    int level = indent;
    auto spaceUnlessBlank = [&out] {
        if (!out.isEmpty() && !isBlank(out.back()))
            out += u' ';
    };
    for (const TOSQLFormatterEntry &part : parts) {
        if (part.Comment) {
            if (part.Comment->HasLeadingCRLF) {
                EndLine(out);
                out += Blanks(level);
            } else {
                spaceUnlessBlank();
            }
            out += part.Text;
            continue;
        }
        switch (part.Case->CaseSubclauseType) {
        case fcaseCaseSubclause:
            // A level other than indent means that a CASE is still open, so this one is nested.
            // With indent 0 and step 2, the outer CASE is in column 0 and its WHEN in 2, the inner
            // CASE in 4 and its WHEN in 6.
            if (level != indent) {
                EndLine(out);
                level += step;
                out += Blanks(level);
            } else {
                // A second CASE after the first one's END continues its line;
                // a blank keeps the two apart.
                spaceUnlessBlank();
            }
            out += part.Text;
            level += step;
            break;
        case fcaseWhenSubclause:
        case fcaseElseSubclause:
            EndLine(out);
            out += Blanks(level) + part.Text;
            break;
        case fcaseEndSubclause:
            EndLine(out);
            // END steps back to the column of its own CASE, then once more to the level of the
            // enclosing WHEN: from 6 the inner END goes to 4 and the level to 2. For the outer END
            // the level would become -2, and the lower bound keeps it at indent, which the test
            // for a nested CASE depends on.
            level -= step;
            out += Blanks(level) + part.Text;
            level = std::max(level - step, indent);
            break;
        case fcaseContinuedSubclause:
            // A comment with its own line end leaves the text at the start of a line, where the
            // indent is still due; after other comments a blank is enough.
            if (out.endsWith(u'\n'))
                out += Blanks(level);
            else
                spaceUnlessBlank();
            out += part.Text;
            break;
        }
    }
    return out;
}
