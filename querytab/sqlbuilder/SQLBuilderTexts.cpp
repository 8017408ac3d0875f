/*
 * Composes the text the SQL builder puts into an editor: pasted keywords and names, sample select,
 * insert and update statements, tips and alias parts. The statement functions insert names exactly
 * as given, so any quoting must be done before the call. Insert and update get their parameter
 * names from BindNamesOf, which cleans each column name with BindNameOf and returns the results in
 * column order. Nothing is remembered between calls, and ToEditorLineBreak is the last step, once
 * the text is complete.
 */
#include "querytab/sqlbuilder/SQLBuilderTexts.h"

#include <QSet>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The whole text has to match, so "order by" is recognised only with a single blank inside and
// none around it.
bool equalsAny(const QString &AText, std::initializer_list<const char *> AWords)
{
    for (const char *word : AWords)
        if (AText.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QString KeywordPasteText(const QString &AKeyword, QChar APrev, bool ASmartFormat, TCaseChange ACase)
{
    QString text = AKeyword;
    if (ASmartFormat) {
        if (equalsAny(AKeyword, {"from", "where", "order by", "and"}))
            text = kCrLf + AKeyword + QLatin1Char(' ');
        else
            text = AKeyword + QLatin1Char(' ');
        // This blank goes in front of a line break already added: "where" typed after "x" gives a
        // blank, CR LF, "where" and a blank. The null character of an empty line is not a blank
        // either, so it also leads to one.
        if (!equalsAny(AKeyword, {"select", "*", "delete", "update", "insert"}) && APrev != u' ')
            text.prepend(QLatin1Char(' '));
    }
    return ApplyCaseChange(ACase, text);
}

QString IdentifierPastePrefix(const QString &AText, QChar APrev, bool ASmartFormat, bool AFromList,
                              bool AAtTextStart)
{
    if (AAtTextStart)
        return QString();
    if (ASmartFormat) {
        if (!AFromList)
            return QString();
        // Control characters (and the null of an empty line) are not in the
        // set, so a comma goes in front after them.
        static const QString kNoComma = QStringLiteral(" &(*+,-./=[|");
        // After "(", "=" or a blank the name follows directly; after a letter, as in a column list
        // being built up, it is preceded by ", ".
        if (APrev.unicode() >= 32 && kNoComma.contains(APrev))
            return QString();
        return QStringLiteral(", ");
    }
    // Without smart format one blank is enough to keep two words apart, and a text that begins
    // with a line break brings its own separation.
    if (APrev == u',' || APrev == u' ' || AText.isEmpty() || AText.startsWith(QLatin1Char('\r')))
        return QString();
    return QStringLiteral(" ");
}

QString BindNameOf(const QString &AColumnName)
{
    QString bind;
    bind.reserve(AColumnName.size());
    // Letters outside ASCII are dropped too, so a name made only of them comes back empty;
    // BindNamesOf gives such a column a name by position.
    for (QChar c : AColumnName) {
        const char16_t u = c.unicode();
        if (u == u'#' || u == u'$' || u == u'_' || (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z')
            || (u >= u'a' && u <= u'z'))
            bind += c;
    }
    return bind;
}

QStringList BindNamesOf(const QStringList &AColumnNames)
{
    QStringList binds;
    binds.reserve(AColumnNames.size());
    QSet<QString> taken;
    // For the columns "1st", "a b", "AB" and one with no usable character, the results are "p1st",
    // "ab", "AB_2" and "p4".
    for (qsizetype i = 0; i < AColumnNames.size(); ++i) {
        QString bind = BindNameOf(AColumnNames.at(i));
        if (bind.isEmpty())
            bind = QStringLiteral("p%1").arg(i + 1);
        else if (!bind.front().isLetter() && bind.front() != u'_')
            bind.prepend(u'p');
        const QString base = bind;
        // Counting always starts from the base, so a third "id" becomes "id_3" and not "id_2_3".
        // The loop also steps over real columns: "id", "id_2", "ID" end as "id", "id_2", "ID_3".
        for (int n = 2; taken.contains(bind.toLower()); ++n)
            bind = base + QStringLiteral("_%1").arg(n);
        taken.insert(bind.toLower());
        binds.append(bind);
    }
    return binds;
}

QString SelectStatementText(const QStringList &ANames, const QString &AObject, const QString &AAlias)
{
    QStringList lines;
    lines.reserve(ANames.size());
    // Each entry carries its own leading line break, so the separator leaves the comma at the end
    // of the line before.
    for (const QString &name : ANames)
        lines.append(kCrLf + QStringLiteral("  ") + name);
    QString text = QStringLiteral("select") + lines.join(QStringLiteral(", ")) + kCrLf + QStringLiteral("from ")
                   + AObject;
    if (!AAlias.isEmpty())
        text += QLatin1Char(' ') + AAlias;
    return text + QLatin1Char(';');
}

QString InsertStatementText(const QStringList &ANames, const QString &AObject)
{
    const QStringList binds = BindNamesOf(ANames);
    // The colon of the first marker is part of the opening literal; the colons of the later ones
    // come from the separator.
    return QStringLiteral("insert into ") + AObject + kCrLf + QStringLiteral("  (") + ANames.join(QStringLiteral(", "))
           + QLatin1Char(')') + kCrLf + QStringLiteral("values") + kCrLf + QStringLiteral("  (:")
           + binds.join(QStringLiteral(", :")) + QStringLiteral(");");
}

QString UpdateStatementText(const QStringList &ANames, const QString &AObject)
{
    const QStringList binds = BindNamesOf(ANames);
    QStringList sets;
    sets.reserve(ANames.size());
    // Indexing both lists with i relies on BindNamesOf returning exactly one entry per name.
    for (qsizetype i = 0; i < ANames.size(); ++i)
        sets.append(kCrLf + QStringLiteral("  ") + ANames.at(i) + QStringLiteral(" = :") + binds.at(i));
    // The dots are not a valid condition, so the statement cannot run as an update of every row
    // before someone edits it.
    return QStringLiteral("update ") + AObject + QStringLiteral(" set") + sets.join(QLatin1Char(',')) + kCrLf
           + QStringLiteral("where ...;");
}

QString NamesWithLineBreaks(const QStringList &ANames)
{
    if (ANames.isEmpty())
        return QString();
    // The separator indents only the names after the first, which is why the first gets its two
    // blanks here.
    return QStringLiteral("  ") + ANames.join(QStringLiteral(",") + kCrLf + QStringLiteral("  "));
}

QString AliasOfColumnName(const QString &AName, const QString &AQuoteDelim)
{
    // A delimiter of "[]" opens with "[" and closes with "]"; a single character serves as both.
    const QChar open = AQuoteDelim.isEmpty() ? QChar(u'"') : AQuoteDelim.front();
    const QChar close = AQuoteDelim.isEmpty() ? QChar(u'"') : AQuoteDelim.back();
    bool quoted = false;
    for (qsizetype i = 0; i < AName.size(); ++i) {
        const QChar c = AName.at(i);
        // Inside quotes only the closing character counts. With the default delimiter, "a.b".c
        // gives "a.b" with its quotes kept, because the first dot is skipped.
        if (quoted ? c == close : c == open)
            quoted = !quoted;
        else if (c == u'.' && !quoted)
            return AName.left(i);
    }
    return QString();
}

QStringList WithoutAliasPrefix(const QStringList &ANames, int APrefixLength)
{
    if (APrefixLength <= 0)
        return ANames;
    QStringList names;
    names.reserve(ANames.size());
    // The names are not checked for the prefix, so all of them must share its length: 2 turns
    // "t.id" into "id".
    for (const QString &name : ANames)
        names.append(name.mid(APrefixLength));
    return names;
}

QString CommentTip(const QString &AComment)
{
    if (AComment.isEmpty())
        return QString();
    // A comment of exactly 500 characters stays whole, while one of 501 shrinks to 493 including
    // the dots.
    if (AComment.size() > 500)
        return QStringLiteral("Comment: ") + AComment.left(490) + QStringLiteral("...");
    return QStringLiteral("Comment: ") + AComment;
}

bool AliasCharAccepted(QChar AChar, bool AEditEmpty)
{
    const char16_t u = AChar.unicode();
    const bool letter = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
    if (AEditEmpty)
        return letter;
    return letter || (u >= u'0' && u <= u'9') || u == u'$' || u == u'_';
}

int KeywordShareFromStored(int AStored)
{
    return AStored < 5 ? 25 : AStored;
}

int ObjectShareFromStored(int AStored)
{
    // 5 and 95 are still accepted as stored; 4 and 96 fall back to the even split.
    return (AStored < 5 || AStored >= 96) ? 50 : AStored;
}

QStringList KeywordGridTexts(const QStringList &AKeywords, TCaseChange ACase)
{
    QStringList texts;
    texts.reserve(AKeywords.size());
    for (const QString &keyword : AKeywords)
        texts.append(ApplyCaseChange(ACase, keyword));
    return texts;
}

QString ToEditorLineBreak(const QString &AText, const QString &ALineBreak)
{
    if (ALineBreak == kCrLf)
        return AText;
    QString text = AText;
    // Only complete CR LF pairs are replaced; a lone CR or LF already in the text stays.
    text.replace(kCrLf, ALineBreak);
    return text;
}
