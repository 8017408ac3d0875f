#pragma once

#include "core/settings/StorageInterface.h"
#include "platform/Exception.h"
#include "sql/LangCopyOptionTypes.h"

#include <QList>
#include <QString>

#include <memory>

class QWidget;
class TEditorControl;

// Raised by every operation of the manager but construction and Initialize
// while it is not initialised ("LangCopy manager not initialized.").
class ELangCopyError : public Exception
{
public:
    using Exception::Exception;
};

// Copies SQL of an editor to the clipboard as string literals of a
// programming language, and pastes such text back as SQL, in one of seven
// styles: "Delphi", "VB/ASP", "Javascript/C", "PHP Single Quote", "PHP Double
// Quote" (fixed), "Custom1" and "Custom2" (edited in the options dialog and
// stored). Only styles whose name starts with "Custom" (letter case counts)
// are editable or stored.
//
// Settings, string values under key + "\" + section: "LangName" (the current
// style; "PHP Double Quote" when absent or unknown) and per custom style N the
// values N + "StringDelim", N + "LineContinuation" and N + "Escaping" (an
// escaping name; an unknown one leaves the style's escaping). A store that
// raises while loading leaves the defaults; writing errors of the store reach
// the caller of ShowOptionWindow.
//
// UI thread only (clipboard, editor, dialog).
class TLangCopyManager
{
public:
    static constexpr const char *DefaultLangName = "PHP Double Quote";

    TLangCopyManager() = default;
    TLangCopyManager(const TLangCopyManager &) = delete;
    TLangCopyManager &operator=(const TLangCopyManager &) = delete;

    // Keeps the store (may be null: nothing is read or written), builds the
    // seven styles and loads the stored values. Once only: a second call does
    // nothing.
    void Initialize(IOLStoragePtr storage, const QString &key, const QString &section);
    bool Initialized() const { return FInitialized; }

    // The styles in their fixed order; the options dialog edits the custom ones in place.
    QList<TLangOptions> &LangList() { return FLangList; }
    // The style of that name (exact), null when none.
    TLangOptions *FindLang(const QString &name);
    QString CurrentLangName() const { return FCurrentLangName; }
    void SetCurrentLangName(const QString &value) { FCurrentLangName = value; }
    // The current style; an unknown current name first becomes "PHP Double Quote".
    const TLangOptions &CurrentLangOpt();
    // The key the values are stored under.
    QString RegKey() const { return FRegKey; }

    // The editor's selection (its whole text when nothing is selected) as
    // literals of the current style on the clipboard, one line each; its
    // literals and comments read under `rules`, the session's engine's
    // (see LangCopyCloseLineComments).
    void LanguageCopy(TEditorControl &editor, TSqlScanOptions rules = {});
    // The clipboard's program text back as SQL in place of the editor's
    // selection (or at the caret), the caret scrolled into view. Nothing
    // happens to a read-only editor.
    void LanguagePaste(TEditorControl &editor);
    // The options dialog, modal, centred on `owner`. OK makes the chosen style
    // current, takes a custom style's edited values and stores them; Cancel
    // changes nothing.
    void ShowOptionWindow(QWidget *owner);

    // The clipboard text LanguageCopy makes of `text`, and the SQL
    // LanguagePaste makes of program text `text` (lines each ended by "\n").
    QString CopyText(const QString &text, TSqlScanOptions rules = {});
    QString PasteText(const QString &text);

private:
    void RequireInitialized() const;
    void Load();
    void Save();

    bool FInitialized = false;
    IOLStoragePtr FStorage;
    QString FRegKey;
    QList<TLangOptions> FLangList;
    QString FCurrentLangName;
};

// The program's one manager: made here when none was set, and initialised on
// first use with the application manager's store, its key and the section
// "LangCopy" (left uninitialised while there is no application manager).
TLangCopyManager *GetLangCopyManager();
// Makes `manager` the program's (start-up and tests); returns the one before.
std::unique_ptr<TLangCopyManager> SetLangCopyManager(std::unique_ptr<TLangCopyManager> manager);
