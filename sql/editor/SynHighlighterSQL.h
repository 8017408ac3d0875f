#pragma once

#include "core/options/ColorNames.h"

#include <QFlags>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

// Token kinds of the SQL highlighter, in their stored order (0 to 19).
enum TtkTokenKind {
    tkComment,
    tkDatatype,
    tkDefaultPackage,
    tkException,
    tkFunction,
    tkIdentifier,
    tkKey,
    tkNull,
    tkNumber,
    tkSpace,
    tkPLSQL,
    tkSQLPlus,
    tkString,
    tkSymbol,
    tkTableName,
    tkUnknown,
    tkVariable,
    tkConditionalComment,
    tkDelimitedIdentifier,
    tkQString,
};

// What a line hands on to the next: an open block comment, string literal,
// quoted name or alternative-quoting (q'…') string.
enum TRangeState { rsUnknown, rsComment, rsString, rsConditionalComment, rsDString, rsQString };

enum TSQLDialect {
    sqlStandard,
    sqlInterbase6,
    sqlMSSQL7,
    sqlMySQL,
    sqlOracle,
    sqlSybase,
    sqlIngres,
    sqlMSSQL2K,
    sqlPostgres,
    sqlNexus,
};

enum TFontStyle { fsBold = 0x1, fsItalic = 0x2, fsUnderline = 0x4, fsStrikeOut = 0x8 };
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFontStyles)

class TSynOzSQLSyn;

// How one kind of token is drawn: colours as the class library keeps them
// (clNone: the editor's own colour) and a font style. A change notifies the
// owning highlighter, which tells its editors to redraw.
class TSynHighlighterAttributes
{
public:
    TSynHighlighterAttributes(TSynOzSQLSyn *Owner, const QString &Name,
                              const QString &FriendlyName, TFontStyles DefaultStyle);

    const QString &Name() const { return FName; }                  // stored name
    const QString &FriendlyName() const { return FFriendlyName; }  // shown to users

    TColor Foreground() const { return FForeground; }
    TColor Background() const { return FBackground; }
    TFontStyles Style() const { return FStyle; }
    void SetForeground(TColor Value);
    void SetBackground(TColor Value);
    void SetStyle(TFontStyles Value);

    // Colours and style of the other attribute (names stay).
    void Assign(const TSynHighlighterAttributes &Source);

private:
    void changed();

    TSynOzSQLSyn *FOwner;
    QString FName;
    QString FFriendlyName;
    TColor FForeground = clNone;
    TColor FBackground = clNone;
    TFontStyles FStyle;
};

// The SQL syntax highlighter: cuts one line at a time into tokens and tells
// each token's kind and attribute, carrying block comments, string literals,
// quoted names and q'…' strings from line to line through an integer range
// state that the editor keeps per line.
//
// Scanning: SetRange (the state at the end of the previous line, or
// ResetRange for the first line), SetLine, then Next until GetEol; after the
// last token GetRange is the state to store at this line's end. Token
// positions and lengths are UTF-16 code-unit indexes into the line (0-based
// here; callers add 1 for editor columns). Lines are given without their line
// ends. Letter case is ignored for keywords.
//
// Words are classified through one dictionary (lower-case word -> kind), built
// from the dialect's word lists, the table names and the function names, less
// the words to ignore; it is rebuilt whenever one of those changes, after
// which Changed() is emitted so that every editor using the highlighter
// restyles. One lookup per identifier.
//
// The range integer: the TRangeState in the low 16 bits and, for rsQString
// only, the q-string's closing character in the high 16 bits.
//
// Only the Oracle dialect has word lists; the other dialects scan by their own
// rules but know no keywords.
//
// Ownership and threads: one object is shared by many editors; each editor's
// lexer (sql/editor/SQLLexer.h) scans through it, one line at a time, on the
// UI thread. It holds the scan state of the line being scanned only.
class TSynOzSQLSyn : public QObject
{
    Q_OBJECT

public:
    explicit TSynOzSQLSyn(QObject *Parent = nullptr);
    ~TSynOzSQLSyn() override;

    static constexpr int AttributeCount = 17;

    // "Olvarin SQL" and "OlvarinSQL".
    static QString GetFriendlyLanguageName();
    static QString GetLanguageName();
    // "SQL Files (*.sql)|*.sql"
    static QString DefaultFilterText();
    QString DefaultFilter() const { return FDefaultFilter; }
    void SetDefaultFilter(const QString &Value) { FDefaultFilter = Value; }

    // Attributes and dialect of Source.
    void Assign(const TSynOzSQLSyn &Source);

    TSQLDialect SQLDialect() const { return FDialect; }
    void SetSQLDialect(TSQLDialect Value);

    // The dialect's word list of that kind as a comma text, or empty.
    QString GetKeyWords(int TokenKind) const;

    // True when the word (letter case ignored) is in the dictionary as a data
    // type, default package, exception, function, reserved word or PL/SQL word.
    bool IsKeyword(const QString &Word) const;

    // The dictionary's kind of a word, letter case ignored; tkIdentifier when
    // it has none.
    TtkTokenKind KeywordKind(QStringView Word) const;

    // ASCII letters, digits and "_", the dialect's own name characters, and any
    // other Unicode letter or decimal digit (a code point, so astral letters
    // count).
    bool IsIdentChar(char32_t Ch) const;

    // Extra words of kind tkTableName / tkFunction; an assignment rebuilds the
    // dictionary.
    const QStringList &TableNames() const { return FTableNames; }
    void SetTableNames(const QStringList &Value);
    const QStringList &FunctionNames() const { return FFunctionNames; }
    void SetFunctionNames(const QStringList &Value);
    // Dialect words kept out of the dictionary: sorted, duplicates ignored,
    // letter case ignored.
    const QStringList &WordsToIgnore() const { return FWordsToIgnore; }
    void SetWordsToIgnore(const QStringList &Value);
    // All three lists at once, with one rebuild.
    void SetAddedWords(const QStringList &TableNames, const QStringList &FunctionNames,
                       const QStringList &WordsToIgnore);

    // A short sample script of the dialect (empty for sqlNexus).
    QString SampleSource() const;

    // ---- Attributes (index order = creation order = the lexer's style numbers)
    TSynHighlighterAttributes *Attribute(int Index) const;
    int AttributeIndex(const TSynHighlighterAttributes *Attr) const;
    // 0 comment, 1 identifier, 2 reserved word, 3 string, 4 space, 5 symbol;
    // null for any other index.
    TSynHighlighterAttributes *GetDefaultAttribute(int Index) const;
    // The attribute a token kind is drawn with; null for tkNull.
    TSynHighlighterAttributes *AttributeOfKind(TtkTokenKind Kind) const;

    TSynHighlighterAttributes *CommentAttri() const { return FAttributes[0].get(); }
    TSynHighlighterAttributes *ConditionalCommentAttri() const { return FAttributes[1].get(); }
    TSynHighlighterAttributes *DataTypeAttri() const { return FAttributes[2].get(); }
    TSynHighlighterAttributes *DefaultPackageAttri() const { return FAttributes[3].get(); }
    TSynHighlighterAttributes *DelimitedIdentifierAttri() const { return FAttributes[4].get(); }
    TSynHighlighterAttributes *ExceptionAttri() const { return FAttributes[5].get(); }
    TSynHighlighterAttributes *FunctionAttri() const { return FAttributes[6].get(); }
    TSynHighlighterAttributes *IdentifierAttri() const { return FAttributes[7].get(); }
    TSynHighlighterAttributes *KeyAttri() const { return FAttributes[8].get(); }
    TSynHighlighterAttributes *NumberAttri() const { return FAttributes[9].get(); }
    TSynHighlighterAttributes *PLSQLAttri() const { return FAttributes[10].get(); }
    TSynHighlighterAttributes *SpaceAttri() const { return FAttributes[11].get(); }
    TSynHighlighterAttributes *SQLPlusAttri() const { return FAttributes[12].get(); }
    TSynHighlighterAttributes *StringAttri() const { return FAttributes[13].get(); }
    TSynHighlighterAttributes *SymbolAttri() const { return FAttributes[14].get(); }
    TSynHighlighterAttributes *TableNameAttri() const { return FAttributes[15].get(); }
    TSynHighlighterAttributes *VariableAttri() const { return FAttributes[16].get(); }

    // ---- Scanning (see the class comment)
    void SetLine(const QString &Line);
    void Next();
    bool GetEol() const { return FRun >= FLine.size(); }
    int GetRange() const;
    void SetRange(int Value);
    void ResetRange();
    TtkTokenKind GetTokenID() const { return FTokenID; }
    TtkTokenKind GetTokenKind() const { return FTokenID; }
    TSynHighlighterAttributes *GetTokenAttribute() const { return AttributeOfKind(FTokenID); }
    int GetTokenPos() const { return int(FTokenPos); }
    int GetTokenLen() const { return int(FRun - FTokenPos); }
    QString GetToken() const { return FLine.mid(FTokenPos, FRun - FTokenPos); }

signals:
    // The dictionary was rebuilt: words may now be drawn differently.
    void Changed();
    // An attribute's colours or style changed.
    void AttributesChanged();

private:
    friend class TSynHighlighterAttributes;

    void rebuildDictionary();
    QChar at(qsizetype i) const { return i < FLine.size() ? FLine.at(i) : QChar(); }
    char32_t codePointAt(qsizetype i, int *units) const;
    bool isIdentAt(qsizetype i, int *units) const;
    bool twoHyphensAt(qsizetype i) const;
    void toLineEnd(TtkTokenKind Kind);
    void blockComment();
    void stringBody(QChar Quote, bool BackslashEscapes);
    void qStringBody();
    void identifier();
    void number();

    QString FDefaultFilter;
    TSQLDialect FDialect = sqlStandard;
    QHash<QString, TtkTokenKind> FKeywords;
    mutable QString FLookupKey;  // reused buffer for lower-cased lookups
    QStringList FTableNames;
    QStringList FFunctionNames;
    QStringList FWordsToIgnore;
    std::array<std::unique_ptr<TSynHighlighterAttributes>, AttributeCount> FAttributes;

    // Scan state
    QString FLine;
    qsizetype FRun = 0;
    qsizetype FTokenPos = 0;
    TtkTokenKind FTokenID = tkUnknown;
    TRangeState FRange = rsUnknown;
    QChar FCurrentQStringDelimiter;  // the closer of the q-string in progress
};
