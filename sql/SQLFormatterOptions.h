#pragma once

#include "core/text/CaseUtils.h"
#include "core/options/OptionsBase.h"

// The SQL formatter's options (sql/SQLFormatter.h), kept as a stored options
// object: every field below is declared with its default and its value name,
// and a value equal to its default is deleted from the store instead of being
// written. The main window keeps one instance on the settings key
// "<application key>\SQLFormatterOptions"; the options dialog's live sample
// and its defaults button use detached instances (no store).
//
// Value names are those the program has always used, so several carry an
// "SQLFormatter" prefix and several do not. UI thread only.
class TSQLFormatterOptions : public TStoredOptionsBase
{
public:
    // `storage` may be null (a detached object: defaults only, never stored).
    explicit TSQLFormatterOptions(IOLStoragePtr storage = nullptr, const QString &key = QString());

    // Read by callers that reformat a whole script (an empty line before every
    // formatted statement but the first); the formatter itself ignores it.
    bool EmptyLineBetweenStatements = true;
    int IndentSize = 2;                     // blanks per indentation step
    bool WrapListItems = true;              // wrap list items that pass WrapLength
    int WrapLength = 80;                    // right margin for wrapping
    bool StartListItemsOnNewLine = true;    // SELECT, UPDATE, DELETE lists
    bool ListItemsOnSeparateLines = true;
    bool SelectStatementPrefixCommas = false;   // only with ListItemsOnSeparateLines
    bool SingleLineWhenOneItem = false;
    bool InsertStartItemsOnNewLine = true;  // INSERT column and value lists
    bool InsertItemsSeparateLines = true;
    bool InsertStatementPrefixCommas = false;   // only with InsertItemsSeparateLines
    bool AndOrPositionAtBeginning = false;
    TCaseChange KeywordCaseChange = ccUnchanged;
    TCaseChange OtherCaseChange = ccUnchanged;
};
