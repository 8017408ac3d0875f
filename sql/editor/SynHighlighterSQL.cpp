/*
 * Splits SQL text into typed tokens, one line at a time, by the lexical rules of the chosen
 * dialect, and maps each token kind to a drawing attribute. A scan gives the range with SetRange
 * or ResetRange, the text with SetLine, then calls Next until the line is used up. A comment or
 * string left open at the line's end stays in FRange, which GetRange packs into an int for the
 * next line's SetRange. Words are looked up in one lower-case dictionary, FKeywords, rebuilt
 * whenever the dialect or the added words change. Attribute objects report changes through their
 * owner's AttributesChanged signal, the dictionary through Changed.
 */
#include "sql/editor/SynHighlighterSQL.h"

#include "sql/editor/SynSQLKeywordLists.h"

#include <QSet>

#include <algorithm>

// ---- TSynHighlighterAttributes

TSynHighlighterAttributes::TSynHighlighterAttributes(TSynOzSQLSyn *Owner, const QString &Name,
                                                     const QString &FriendlyName,
                                                     TFontStyles DefaultStyle)
    : FOwner(Owner), FName(Name), FFriendlyName(FriendlyName), FStyle(DefaultStyle)
{
}

void TSynHighlighterAttributes::SetForeground(TColor Value)
{
    if (FForeground != Value) {
        FForeground = Value;
        changed();
    }
}

void TSynHighlighterAttributes::SetBackground(TColor Value)
{
    if (FBackground != Value) {
        FBackground = Value;
        changed();
    }
}

void TSynHighlighterAttributes::SetStyle(TFontStyles Value)
{
    if (FStyle != Value) {
        FStyle = Value;
        changed();
    }
}

// Copies colours and style but not the two names, and notifies once even when nothing differs,
// where the single setters stay silent for an equal value.
void TSynHighlighterAttributes::Assign(const TSynHighlighterAttributes &Source)
{
    FForeground = Source.FForeground;
    FBackground = Source.FBackground;
    FStyle = Source.FStyle;
    changed();
}

// The signal belongs to the highlighter, so listeners connect there and not to single attributes;
// an attribute without an owner changes silently.
void TSynHighlighterAttributes::changed()
{
    if (FOwner)
        emit FOwner->AttributesChanged();
}

// ---- TSynOzSQLSyn

namespace {

struct AttributeDefault
{
    const char *name;
    const char *friendlyName;
    TFontStyles style;
};

// The row order is the attribute numbering: the constructor fills FAttributes in this order and
// AttrIndex holds positions in it. A row inserted or moved here means changing AttrIndex too, or
// kinds are drawn with a neighbour's attribute.
const AttributeDefault AttributeDefaults[TSynOzSQLSyn::AttributeCount] = {
    {"Comment", "Comment", fsItalic},
    {"ConditionalComment", "Conditional Comment", fsItalic},
    {"DataType", "Data Type", {}},
    {"DefaultPackages", "Default Packages", {}},
    {"DelimitedIdentifier", "Delimited Identifier", {}},
    {"Exception", "Exception", {}},
    {"Function", "Function", {}},
    {"Identifier", "Identifier", {}},
    {"ReservedWord", "Reserved Word", fsBold},
    {"Number", "Number", {}},
    {"PLSQL-ReservedWord", "PL/SQL Reserved Word", {}},
    {"Space", "Space", {}},
    {"SQLPlus-Command", "SQL*Plus Command", {}},
    {"String", "String", {}},
    {"Symbol", "Symbol", {}},
    {"TableName", "Table Name", {}},
    {"Variable", "Variable", {}},
};

// Rows of AttributeDefaults that the code picks by name. For example, aiKey = 8 is the
// "ReservedWord" row, the only one that starts out bold.
enum AttrIndex {
    aiComment = 0,
    aiConditionalComment = 1,
    aiIdentifier = 7,
    aiKey = 8,
    aiNumber = 9,
    aiSpace = 11,
    aiString = 13,
    aiSymbol = 14,
    aiVariable = 16,
};

// Mask for the upper half of a range value, where SetRange finds the closing character of a
// q-quoted string: one UTF-16 unit, sixteen bits.
constexpr char16_t MaxQStringCloser = 0xFFFF;

// Lowers unit by unit, so the length stays that of Word, and reuses Buffer to spare an allocation
// per word. The result shares Buffer's data. A key already stored in the dictionary is not
// overwritten by the next call, since resizing or writing a shared QString detaches it first. Word
// must not be a view of Buffer itself.
QString foldLower(QStringView Word, QString &Buffer)
{
    Buffer.resize(Word.size());
    QChar *out = Buffer.data();
    for (qsizetype i = 0; i < Word.size(); ++i)
        out[i] = Word[i].toLower();
    return Buffer;
}

} // namespace

// The attributes are created before any other call can use them, since the lookups dereference
// FAttributes without a null test. The dictionary is built at once, so the object can scan without
// further set-up.
TSynOzSQLSyn::TSynOzSQLSyn(QObject *Parent) : QObject(Parent)
{
    for (int i = 0; i < AttributeCount; ++i) {
        const AttributeDefault &attr = AttributeDefaults[i];
        FAttributes[i] = std::make_unique<TSynHighlighterAttributes>(
            this, QString::fromLatin1(attr.name), QString::fromLatin1(attr.friendlyName),
            attr.style);
    }
    FDefaultFilter = DefaultFilterText();
    rebuildDictionary();
}

TSynOzSQLSyn::~TSynOzSQLSyn() = default;

QString TSynOzSQLSyn::GetFriendlyLanguageName()
{
    return QStringLiteral("Olvarin SQL");
}

QString TSynOzSQLSyn::GetLanguageName()
{
    return QStringLiteral("OlvarinSQL");
}

QString TSynOzSQLSyn::DefaultFilterText()
{
    return QStringLiteral("SQL Files (*.sql)|*.sql");
}

// Takes over attributes, filter and dialect. The added table names, function names and ignored
// words are not copied: this object keeps its own, and they go into the dictionary again if the
// dialect changes.
void TSynOzSQLSyn::Assign(const TSynOzSQLSyn &Source)
{
    if (&Source == this)
        return;
    {
        // Each attribute's Assign would emit AttributesChanged on this object; blocking them
        // leaves one signal for the whole copy. The inner scope must end before the emit below, or
        // that one would be swallowed as well.
        const QSignalBlocker block(this);
        for (int i = 0; i < AttributeCount; ++i)
            FAttributes[i]->Assign(*Source.FAttributes[i]);
        FDefaultFilter = Source.FDefaultFilter;
    }
    emit AttributesChanged();
    SetSQLDialect(Source.FDialect);
}

// The dialect is stored before the rebuild because the rebuild reads it twice over: for the word
// lists and, through IsIdentChar, for where each word in them ends. An unchanged dialect costs
// nothing and emits nothing.
void TSynOzSQLSyn::SetSQLDialect(TSQLDialect Value)
{
    if (FDialect == Value)
        return;
    FDialect = Value;
    rebuildDictionary();
}

// Numbers outside tkComment to tkQString give an empty string, so the cast below is made only
// within that span.
QString TSynOzSQLSyn::GetKeyWords(int TokenKind) const
{
    if (TokenKind < tkComment || TokenKind > tkQString)
        return {};
    return SQLDialectKeyWords(FDialect, TtkTokenKind(TokenKind));
}

// Added function names count as keywords, since they carry tkFunction. Table names, SQL*Plus
// commands and words that start a comment do not.
bool TSynOzSQLSyn::IsKeyword(const QString &Word) const
{
    switch (KeywordKind(Word)) {
    case tkDatatype:
    case tkDefaultPackage:
    case tkException:
    case tkFunction:
    case tkKey:
    case tkPLSQL:
        return true;
    default:
        return false;
    }
}

// Ignores letter case; a word not in the dictionary is tkIdentifier. Although const, it writes the
// shared FLookupKey, so calls on one object must not overlap.
TtkTokenKind TSynOzSQLSyn::KeywordKind(QStringView Word) const
{
    const auto it = FKeywords.constFind(foldLower(Word, FLookupKey));
    return it == FKeywords.constEnd() ? tkIdentifier : it.value();
}

// Decides both where a word ends while scanning and how the keyword lists are split, so a
// character added here changes the dictionary too. In the Oracle dialect "emp$id" is one word; in
// MySQL it gives "emp", an unknown "$" and "id". Beyond ASCII, letters and decimal digits count in
// every dialect.
bool TSynOzSQLSyn::IsIdentChar(char32_t Ch) const
{
    if ((Ch >= 'a' && Ch <= 'z') || (Ch >= 'A' && Ch <= 'Z') || (Ch >= '0' && Ch <= '9')
        || Ch == '_')
        return true;
    switch (Ch) {
    case '#':
    case '$':
        return FDialect == sqlOracle || FDialect == sqlNexus;
    case '@':
        return FDialect == sqlMSSQL7 || FDialect == sqlMSSQL2K;
    case '-':
        return FDialect == sqlStandard;
    case '!':
    case '^':
    case '{':
    case '}':
    case '~':
        return FDialect == sqlNexus;
    default:
        break;
    }
    if (Ch < 0x80)
        return false;
    return QChar::isLetter(Ch) || QChar::category(Ch) == QChar::Number_DecimalDigit;
}

// A name that is also a word of the dialect keeps the dialect's kind, unless that word is among
// the words to ignore.
void TSynOzSQLSyn::SetTableNames(const QStringList &Value)
{
    FTableNames = Value;
    rebuildDictionary();
}

void TSynOzSQLSyn::SetFunctionNames(const QStringList &Value)
{
    FFunctionNames = Value;
    rebuildDictionary();
}

namespace {

// std::unique drops only neighbours, so the sort must use the same case-blind comparison. From
// "Date", "abs", "DATE" come "abs" and one of the two spellings; which one is not fixed, as
// std::sort is not stable. The caller's list is untouched.
QStringList sortedCaseInsensitiveUnique(const QStringList &Words)
{
    QStringList out = Words;
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    out.erase(std::unique(out.begin(), out.end(),
                          [](const QString &a, const QString &b) {
                              return a.compare(b, Qt::CaseInsensitive) == 0;
                          }),
              out.end());
    return out;
}

} // namespace

void TSynOzSQLSyn::SetWordsToIgnore(const QStringList &Value)
{
    FWordsToIgnore = sortedCaseInsensitiveUnique(Value);
    rebuildDictionary();
}

// Sets all three lists with a single rebuild and a single Changed signal, where the separate
// setters would cause three of each.
void TSynOzSQLSyn::SetAddedWords(const QStringList &TableNames, const QStringList &FunctionNames,
                                 const QStringList &WordsToIgnore)
{
    FTableNames = TableNames;
    FFunctionNames = FunctionNames;
    FWordsToIgnore = sortedCaseInsensitiveUnique(WordsToIgnore);
    rebuildDictionary();
}

// Fills the dictionary in order of precedence, the first entry for a word winning: the dialect's
// lists by rising kind, then table names, then function names. Every call ends with Changed, since
// any token on display may now have another kind.
void TSynOzSQLSyn::rebuildDictionary()
{
    FKeywords.clear();
    QSet<QString> ignore;
    // The words to ignore hold back only the dialect's own words. A word that is both ignored and
    // an added function name still enters, as tkFunction.
    for (const QString &w : std::as_const(FWordsToIgnore))
        ignore.insert(w.toLower());

    QString key;
    for (int kind = tkComment; kind <= tkConditionalComment; ++kind) {
        const QString list = GetKeyWords(kind);
        qsizetype i = 0;
        while (i < list.size()) {
            if (!IsIdentChar(list.at(i).unicode())) {  // separators between words
                ++i;
                continue;
            }
            const qsizetype start = i;
            while (i < list.size() && IsIdentChar(list.at(i).unicode()))
                ++i;
            foldLower(QStringView(list).mid(start, i - start), key);
            if (!ignore.contains(key) && !FKeywords.contains(key))
                FKeywords.insert(key, TtkTokenKind(kind));
        }
    }
    for (const QString &w : std::as_const(FTableNames)) {
        foldLower(w, key);
        if (!key.isEmpty() && !FKeywords.contains(key))
            FKeywords.insert(key, tkTableName);
    }
    for (const QString &w : std::as_const(FFunctionNames)) {
        foldLower(w, key);
        if (!key.isEmpty() && !FKeywords.contains(key))
            FKeywords.insert(key, tkFunction);
    }
    emit Changed();
}

// Gives a short text in the current dialect; for sqlNexus it is empty, so a caller must cope with
// having nothing to show.
QString TSynOzSQLSyn::SampleSource() const
{
    switch (FDialect) {
    case sqlStandard:
    case sqlPostgres:
        return QStringLiteral("-- ANSI SQL sample source\n"
                              "SELECT name, salary\n"
                              "  FROM employee\n"
                              " WHERE salary > 1000\n"
                              " ORDER BY name;\n");
    case sqlInterbase6:
        return QStringLiteral("/* Interbase sample source */\n"
                              "SET TERM !! ;\n"
                              "CREATE PROCEDURE add_one (n INTEGER) RETURNS (r INTEGER)\n"
                              "AS BEGIN r = n + 1; SUSPEND; END !!\n"
                              "SET TERM ; !!\n");
    case sqlMSSQL7:
        return QStringLiteral("/* SQL Server 7 example source */\n"
                              "SELECT @@VERSION, [name] FROM sysobjects\n"
                              "WHERE xtype = 'U'\n");
    case sqlMySQL:
        return QStringLiteral("/* MySQL sample source*/\n"
                              "SELECT `name`, COUNT(*) FROM `orders`\n"
                              "# grouped by customer\n"
                              "GROUP BY `name`;\n");
    case sqlOracle:
        return QStringLiteral("PROMPT Oracle sample source\n"
                              "DECLARE\n"
                              "  v_count NUMBER := 0;\n"
                              "BEGIN\n"
                              "  /* count the employees */\n"
                              "  SELECT COUNT(*) INTO v_count FROM emp WHERE deptno = :dept;\n"
                              "  DBMS_OUTPUT.PUT_LINE('Employees: ' || v_count);\n"
                              "EXCEPTION\n"
                              "  WHEN NO_DATA_FOUND THEN NULL; -- nothing to report\n"
                              "END;\n"
                              "/\n");
    case sqlSybase:
        return QStringLiteral("/* SyBase example source */\n"
                              "SELECT name FROM sysobjects WHERE type = 'U'\n"
                              "go\n");
    case sqlIngres:
        return QStringLiteral("/* Ingres example source */\n"
                              "SELECT name FROM iitables WHERE table_owner = 'ingres';\n");
    case sqlMSSQL2K:
        return QStringLiteral("/* SQL Server2000 example source */\n"
                              "SELECT TOP 10 [name] FROM sysobjects\n"
                              "WHERE xtype = 'U'\n");
    case sqlNexus:
        return {};
    }
    return {};
}

TSynHighlighterAttributes *TSynOzSQLSyn::Attribute(int Index) const
{
    return Index >= 0 && Index < AttributeCount ? FAttributes[Index].get() : nullptr;
}

// The reverse of Attribute, comparing addresses and not contents: null or an attribute of another
// highlighter gives -1, even if it looks the same.
int TSynOzSQLSyn::AttributeIndex(const TSynHighlighterAttributes *Attr) const
{
    for (int i = 0; i < AttributeCount; ++i)
        if (FAttributes[i].get() == Attr)
            return i;
    return -1;
}

// Index is a numbering of its own, not a table row: 3 gives the string attribute, which is row 13,
// while Attribute(3) gives "Default Packages". Numbers outside 0 to 5 give null.
TSynHighlighterAttributes *TSynOzSQLSyn::GetDefaultAttribute(int Index) const
{
    switch (Index) {
    case 0:
        return FAttributes[aiComment].get();
    case 1:
        return FAttributes[aiIdentifier].get();
    case 2:
        return FAttributes[aiKey].get();
    case 3:
        return FAttributes[aiString].get();
    case 4:
        return FAttributes[aiSpace].get();
    case 5:
        return FAttributes[aiSymbol].get();
    default:
        return nullptr;
    }
}

// The word kinds from data types to table names share the aiKey attribute and the quoted kinds
// share aiString, so recolouring one of these changes the whole group. tkNull has no attribute;
// callers must expect null.
TSynHighlighterAttributes *TSynOzSQLSyn::AttributeOfKind(TtkTokenKind Kind) const
{
    switch (Kind) {
    case tkComment:
        return FAttributes[aiComment].get();
    case tkDatatype:
    case tkDefaultPackage:
    case tkException:
    case tkFunction:
    case tkKey:
    case tkPLSQL:
    case tkSQLPlus:
    case tkTableName:
        return FAttributes[aiKey].get();
    case tkIdentifier:
    case tkUnknown:
        return FAttributes[aiIdentifier].get();
    case tkNumber:
        return FAttributes[aiNumber].get();
    case tkSpace:
        return FAttributes[aiSpace].get();
    case tkString:
    case tkDelimitedIdentifier:
    case tkQString:
        return FAttributes[aiString].get();
    case tkSymbol:
        return FAttributes[aiSymbol].get();
    case tkVariable:
        return FAttributes[aiVariable].get();
    case tkConditionalComment:
        return FAttributes[aiConditionalComment].get();
    case tkNull:
        return nullptr;
    }
    return nullptr;
}

// ---- Scanning

int TSynOzSQLSyn::GetRange() const
{
    int value = int(FRange);
    if (FRange == rsQString)
        value |= int(FCurrentQStringDelimiter.unicode()) << 16;
    return value;
}

// Undoes GetRange. Low halves above rsQString fall back to rsUnknown, so a foreign number cannot
// bring the scanner into an undefined state. The shift is done unsigned so that a closer with its
// top bit set comes back unchanged.
void TSynOzSQLSyn::SetRange(int Value)
{
    const int low = Value & 0xFFFF;
    FRange = low <= rsQString ? TRangeState(low) : rsUnknown;
    FCurrentQStringDelimiter =
        FRange == rsQString ? QChar(char16_t((unsigned(Value) >> 16) & MaxQStringCloser)) : QChar();
}

void TSynOzSQLSyn::ResetRange()
{
    FRange = rsUnknown;
    FCurrentQStringDelimiter = QChar();
}

// Leaves FRange alone on purpose: a comment or string still open from the line before continues
// here. To scan a line on its own, call ResetRange as well.
void TSynOzSQLSyn::SetLine(const QString &Line)
{
    FLine = Line;
    FRun = 0;
    FTokenPos = 0;
}

// Sets units to the length of the character, 2 for a valid surrogate pair and otherwise 1, so that
// callers step over whole characters. An unpaired half is returned as it stands.
char32_t TSynOzSQLSyn::codePointAt(qsizetype i, int *units) const
{
    const QChar c = at(i);
    if (c.isHighSurrogate() && i + 1 < FLine.size() && FLine.at(i + 1).isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(c, FLine.at(i + 1));
    }
    *units = 1;
    return c.unicode();
}

// At the end of the line it gives false with units 0, which ends the callers' loops without moving
// FRun.
bool TSynOzSQLSyn::isIdentAt(qsizetype i, int *units) const
{
    if (i >= FLine.size()) {
        *units = 0;
        return false;
    }
    const QChar c = FLine.at(i);
    if (c.isLowSurrogate()) {  // a stray half of a pair stays inside the word
        *units = 1;
        return true;
    }
    return IsIdentChar(codePointAt(i, units));
}

bool TSynOzSQLSyn::twoHyphensAt(qsizetype i) const
{
    return at(i) == u'-' && at(i + 1) == u'-';
}

// Stops before CR, LF or NUL, so that Next makes separate tokens of them. FRange is not set, so a
// line comment never reaches into the next line.
void TSynOzSQLSyn::toLineEnd(TtkTokenKind Kind)
{
    FTokenID = Kind;
    while (FRun < FLine.size()) {
        const QChar c = FLine.at(FRun);
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            break;
        ++FRun;
    }
}

void TSynOzSQLSyn::blockComment()
{
    FTokenID = FRange == rsConditionalComment ? tkConditionalComment : tkComment;
    while (FRun < FLine.size()) {
        const QChar c = FLine.at(FRun);
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            return;
        if (c == u'*' && at(FRun + 1) == u'/') {
            FRun += 2;
            FRange = rsUnknown;
            return;
        }
        ++FRun;
    }
}

// Expects FRun past the opening quote, or the opening quote would end the string at once. A
// doubled quote needs no special case: 'it''s' becomes the two tokens 'it' and 's', both drawn
// alike. Without a closing quote FRange stays set and the string goes on in the next line.
void TSynOzSQLSyn::stringBody(QChar Quote, bool BackslashEscapes)
{
    while (FRun < FLine.size()) {
        const QChar c = FLine.at(FRun);
        if (c == Quote && !(BackslashEscapes && FRun > 0 && FLine.at(FRun - 1) == u'\\')) {
            ++FRun;
            FRange = rsUnknown;
            return;
        }
        ++FRun;
    }
}

// Ends only where the closer is directly followed by a single quote, so quotes inside the body do
// not count: in q'[it's]' the one after "it" is passed over and "]'" ends the token.
// FCurrentQStringDelimiter holds the closer, not the opening character.
void TSynOzSQLSyn::qStringBody()
{
    FTokenID = tkQString;
    while (FRun < FLine.size()) {
        if (FLine.at(FRun) == FCurrentQStringDelimiter && at(FRun + 1) == u'\'') {
            FRun += 2;
            FRange = rsUnknown;
            FCurrentQStringDelimiter = QChar();
            return;
        }
        ++FRun;
    }
}

// A point belongs to the number unless a second one follows: "1.5" is one token, while "1..10"
// gives 1, two point symbols and 10, which keeps ranges in PL/SQL loops readable.
void TSynOzSQLSyn::number()
{
    FTokenID = tkNumber;
    ++FRun;
    while (FRun < FLine.size()) {
        const QChar c = FLine.at(FRun);
        if (c == u'.') {
            if (at(FRun + 1) == u'.')
                break;
        } else if (c == u'-') {
            // A line comment right after a number stays a comment.
            if (at(FRun + 1) == u'-')
                break;
        } else if (!(c >= u'0' && c <= u'9')) {
            break;
        }
        ++FRun;
    }
}

// Scans a word and looks it up, after first trying an Oracle q-quoted string, whose opening would
// otherwise be read as a word "q" and a plain string.
void TSynOzSQLSyn::identifier()
{
    if (FDialect == sqlOracle && (at(FRun) == u'q' || at(FRun) == u'Q') && at(FRun + 1) == u'\''
        && FRun + 2 < FLine.size()) {
        const QChar delimiter = FLine.at(FRun + 2);
        QChar closer = delimiter;
        // The four opening brackets are closed by their partners; any other character closes
        // itself, as in q'!text!'.
        switch (delimiter.unicode()) {
        case u'(': closer = u')'; break;
        case u'<': closer = u'>'; break;
        case u'[': closer = u']'; break;
        case u'{': closer = u'}'; break;
        default: break;
        }
        FRange = rsQString;
        FCurrentQStringDelimiter = closer;
        FRun += 3;
        qStringBody();
        return;
    }
    // The first character is taken untested, as Next has already judged it. Two hyphens end the
    // word even in the standard dialect, where a hyphen is a word character; otherwise "a--b"
    // would swallow the comment.
    int units = 1;
    codePointAt(FRun, &units);
    FRun += units;
    while (isIdentAt(FRun, &units) && !twoHyphensAt(FRun))
        FRun += units;
    FTokenID = KeywordKind(QStringView(FLine).mid(FTokenPos, FRun - FTokenPos));
    // The dialect's lists can hold words that open a comment; such a word takes the rest of the
    // line with it.
    if (FTokenID == tkComment)
        toLineEnd(tkComment);
}

// Scans one token from FRun: afterwards the token spans FTokenPos to FRun and FTokenID is its
// kind. An open range is continued before the character is looked at, since a quote or hyphen
// inside it has no meaning of its own. At the line's end the token is empty and FTokenID keeps its
// last value.
void TSynOzSQLSyn::Next()
{
    FTokenPos = FRun;
    if (FRun >= FLine.size())
        return;

    const QChar c = FLine.at(FRun);
    const bool lineEndChar = c == u'\r' || c == u'\n' || c == QChar(0);

    switch (FRange) {
    case rsComment:
    case rsConditionalComment:
        // blockComment does not move at a line-end character, so calling it here would give an
        // empty token for ever. The character goes through the switch below as a token of its own,
        // with the comment still open.
        if (!lineEndChar) {
            blockComment();
            return;
        }
        break;
    case rsString:
        FTokenID = tkString;
        // No line-end test is needed: a string body takes line ends in as part of the token and so
        // always advances.
        stringBody(u'\'', FDialect == sqlMySQL);
        return;
    case rsDString:
        FTokenID = tkDelimitedIdentifier;
        stringBody(u'"', false);
        return;
    case rsQString:
        qStringBody();
        return;
    case rsUnknown:
        break;
    }

    const char16_t ch = c.unicode();
    // Takes one character and at most one of the followers, so ">=" and "||" are single tokens.
    // "<" is handled apart because "<<=" has three characters.
    auto symbol = [this](std::initializer_list<char16_t> followers) {
        FTokenID = tkSymbol;
        ++FRun;
        for (char16_t f : followers)
            if (at(FRun) == QChar(f)) {
                ++FRun;
                return;
            }
    };

    switch (ch) {
    case 0:
        FTokenID = tkNull;
        ++FRun;
        return;
    case u'\r':
        FTokenID = tkSpace;
        ++FRun;
        // CR LF is one token, not two line ends.
        if (at(FRun) == u'\n')
            ++FRun;
        return;
    case u'\n':
        FTokenID = tkSpace;
        ++FRun;
        return;
    case u'!':
    case u'%':
    case u'*':
    case u'^':
        symbol({u'='});
        return;
    case u'&':
        symbol({u'&', u'='});
        return;
    case u'+':
        symbol({u'+', u'='});
        return;
    case u'|':
        symbol({u'=', u'|'});
        return;
    case u'=':
        symbol({u'=', u'>'});
        return;
    case u'>':
        symbol({u'=', u'>'});
        return;
    case u'<':
        FTokenID = tkSymbol;
        ++FRun;
        if (at(FRun) == u'=') {
            ++FRun;
        } else if (at(FRun) == u'<') {
            ++FRun;
            if (at(FRun) == u'=')
                ++FRun;
        }
        return;
    case u'(':
    case u')':
    case u',':
    case u'.':
    case u';':
    case u'?':
    case u']':
    case u'{':
    case u'}':
    case u'~':
        FTokenID = tkSymbol;
        ++FRun;
        return;
    case u'-':
        // MySQL wants a blank after the two hyphens: there "5--1" gives 5, two minus symbols and
        // 1, while the other dialects start a comment.
        if (at(FRun + 1) == u'-' && (FDialect != sqlMySQL || at(FRun + 2) == u' ')) {
            toLineEnd(tkComment);
        } else {
            FTokenID = tkSymbol;
            ++FRun;
        }
        return;
    case u'/':
        if (at(FRun + 1) == u'*') {
            FRange = FDialect == sqlMySQL && at(FRun + 2) == u'!' ? rsConditionalComment
                                                                   : rsComment;
            FRun += 2;
            blockComment();
        } else if (at(FRun + 1) == u'=') {
            FTokenID = tkSymbol;
            FRun += 2;
        } else if (at(FRun + 1) == u'/' && FDialect == sqlNexus) {
            toLineEnd(tkComment);
        } else {
            FTokenID = tkSymbol;
            ++FRun;
        }
        return;
    case u'#':
        if (FDialect == sqlMySQL) {
            toLineEnd(tkComment);
        } else {
            FTokenID = tkUnknown;
            ++FRun;
        }
        return;
    case u'\'':
        FTokenID = tkString;
        FRange = rsString;
        ++FRun;
        stringBody(u'\'', FDialect == sqlMySQL);
        return;
    case u'"':
        FTokenID = tkDelimitedIdentifier;
        FRange = rsDString;
        ++FRun;
        stringBody(u'"', false);
        return;
    case u'`':
    case u'[': {
        // Backquotes mark names in MySQL only, square brackets in the two SQL Server dialects
        // only.
        const bool quoted = ch == u'`' ? FDialect == sqlMySQL
                                       : FDialect == sqlMSSQL7 || FDialect == sqlMSSQL2K;
        if (!quoted) {
            FTokenID = ch == u'`' ? tkUnknown : tkSymbol;
            ++FRun;
            return;
        }
        const QChar closer = ch == u'`' ? QChar(u'`') : QChar(u']');
        FTokenID = tkDelimitedIdentifier;
        ++FRun;
        // In "[a]]b]" the doubled bracket is skipped as a pair and the last one ends the
        // six-character token. FRange is not touched, so an unclosed name stops at the end of the
        // text given to SetLine.
        while (FRun < FLine.size()) {
            if (FLine.at(FRun) == closer) {
                if (at(FRun + 1) == closer) {  // doubled: part of the name
                    FRun += 2;
                    continue;
                }
                ++FRun;
                return;
            }
            ++FRun;
        }
        return;
    }
    case u':':
    case u'@':
        // In SQL Server a word like @@VERSION is looked up whole, with both signs, so that it can
        // be found as a keyword; "@" is a word character in those dialects.
        if (ch == u'@' && at(FRun + 1) == u'@'
            && (FDialect == sqlMSSQL7 || FDialect == sqlMSSQL2K)) {
            identifier();
            return;
        }
        // ":" starts a variable only in Oracle and Ingres, as in ":dept"; "@" does so in every
        // dialect but MySQL and Oracle.
        if ((ch == u'@' && (FDialect == sqlMySQL || FDialect == sqlOracle))
            || (ch == u':' && FDialect != sqlOracle && FDialect != sqlIngres)) {
            FTokenID = tkSymbol;
            ++FRun;
            return;
        }
        {
            FTokenID = tkVariable;
            ++FRun;
            int units = 1;
            while (isIdentAt(FRun, &units))
                FRun += units;
        }
        return;
    default:
        break;
    }

    // Blanks and control characters are gathered into one token, stopping before CR, LF and NUL,
    // which have their own cases above.
    if (ch <= 0x20) {
        FTokenID = tkSpace;
        do {
            ++FRun;
        } while (FRun < FLine.size() && FLine.at(FRun).unicode() <= 0x20 && FLine.at(FRun) != u'\r'
                 && FLine.at(FRun) != u'\n' && FLine.at(FRun) != QChar(0));
        return;
    }
    // Tested before words, although IsIdentChar accepts digits: a digit can continue a word but
    // not begin one, so "2abc" is the number 2 and the word "abc".
    if (ch >= u'0' && ch <= u'9') {
        number();
        return;
    }
    if ((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || ch == u'_') {
        identifier();
        return;
    }
    if (c.isLowSurrogate()) {
        FTokenID = tkUnknown;
        ++FRun;
        return;
    }
    // Here units may be 2, so a character outside the basic plane that is no letter becomes one
    // unknown token and is not cut between its surrogates.
    int units = 1;
    if (QChar::isLetter(codePointAt(FRun, &units))) {
        identifier();
        return;
    }
    FTokenID = tkUnknown;
    FRun += units;
}
