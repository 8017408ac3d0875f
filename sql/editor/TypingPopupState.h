#pragma once

#include "sql/editor/TypingPopupSource.h"
#include "sql/editor/TypingPopupTypes.h"

#include <QString>
#include <QStringList>

#include <memory>

class TZTableDictionary;

// Where the caret stands when a completion popup opens: the caret line, the
// caret column, the column where the word at the caret (or the selection)
// begins, the selected text, and whether a "." triggered the popup. Columns
// are 1-based.
struct TPopupCaretContext
{
    QString LineText;
    int CharIndex = 1;
    int StartIndex = 1;
    QString SelectedText;
    bool DotTrigger = false;
};

// The completion popup without its window: reading the context at the caret,
// loading a list from the session, filtering it while the user types, moving
// between schemas, tables and columns, and building the text that accepting
// pastes. The popup form (TTypingPopupForm) shows what this holds.
//
// LastSchema, LastTable and LastLoginCounter carry over from one popup to the
// next until a login happens, so a popup without context opens where the last
// one was left.
//
// Errors: a failing list load is caught; SetListType then returns false and
// keeps what was loaded. Nothing here raises.
//
// Threads: UI thread (the source talks to the session). The source is not
// owned and must outlive the state.
class TTypingPopupState
{
public:
    explicit TTypingPopupState(ITypingPopupSource *ASource = nullptr);
    ~TTypingPopupState();

    ITypingPopupSource *Source() const { return FSource; }
    void SetSource(ITypingPopupSource *ASource) { FSource = ASource; }

    // Reads the context before the caret and loads the list it calls for.
    // True when the popup should show: false without a connection, after a
    // number and a dot (1.), after a dotted name and a dot unless forced, and
    // when the list could not be loaded.
    bool Setup(const TPopupCaretContext &AContext, bool AIsForcedPopup);
    // Loads the list of a type; false only when loading failed. An empty
    // Columns list loads the Tables instead.
    bool SetListType(TPopupListType AType);

    // The user typed a character (appended to CurrentString) or Backspace
    // (its last character removed); MatchingList follows.
    void TypeChar(QChar AChar);
    void DeleteLastChar();
    // Empties CurrentString and shows the whole list (the popup is shown).
    void ResetTyped();

    // Schemas <- Tables <- Columns. False when there is no step back or the
    // load failed.
    bool GoBack();
    // With the selected entry: Schemas -> its Tables, Tables -> its Columns.
    // False when nothing was loaded.
    bool GoForward(const QString &ASelectedEntry);

    // The text that replaces the word at the caret when the entries (in list
    // order) are accepted; updates LastSchema and LastTable.
    QString AcceptText(const QStringList &ASelectedEntries);

    // The entry to select after a load: the first beginning with the
    // editor's selected text when there is one, else for Schemas the first
    // beginning with CurrentSchema and for Tables with CurrentObject; -1 for
    // none (the first entry stays selected).
    int PreselectIndex(const QString &ASelectedText) const;

    TPopupListType CurrentListType() const { return FCurrentListType; }
    const QStringList &SourceItemsList() const { return FSourceItemsList; }
    const QStringList &MatchingList() const { return FMatchingList; }
    const QString &CurrentString() const { return FCurrentString; }
    const QString &CurrentCatalog() const { return FCurrentCatalog; }
    const QString &CurrentSchema() const { return FCurrentSchema; }
    const QString &CurrentObject() const { return FCurrentObject; }
    const QString &ContextWord() const { return FContextWord; }
    bool ContextTriggerDot() const { return FContextTriggerDot; }
    const QString &NewTempAliasString() const { return FNewTempAliasString; }
    const QString &LastSchema() const { return FLastSchema; }
    const QString &LastTable() const { return FLastTable; }
    int LastLoginCounter() const { return FLastLoginCounter; }

private:
    bool setup(const TPopupCaretContext &AContext, bool AIsForcedPopup);
    void loadList(TPopupListType AType);
    void loadTables();
    void loadColumns();
    QString sessionSchema() const;

    ITypingPopupSource *FSource;
    QStringList FSourceItemsList;
    QStringList FMatchingList;
    QString FCurrentString;
    TPopupListType FCurrentListType = pltTables;
    QString FCurrentCatalog;
    QString FCurrentSchema;
    QString FCurrentObject;
    QString FContextWord;
    bool FContextTriggerDot = false;
    QString FNewTempAliasString;
    int FLastLoginCounter = 0;
    QString FLastSchema;
    QString FLastTable;
    std::unique_ptr<TZTableDictionary> FLastTableList;
};
