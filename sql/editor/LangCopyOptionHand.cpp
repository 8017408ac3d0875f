/*
 * Keeps the copy styles and the name of the current one, and converts text between an editor and
 * the clipboard with that style. Copying goes through LangCopyProgramLines and pasting through
 * LangCopySqlLines, both with the style CurrentLangOpt finds by name. Initialize has to come
 * first: it builds the styles and lets Load put stored values over them. ShowOptionWindow takes
 * edits back from the dialog and passes them to Save. The shared instance sits in programManager,
 * where GetLangCopyManager creates and initialises it on demand.
 */
#include "sql/editor/LangCopyOptionHand.h"

#include "core/app/AppManager.h"
#include "core/gui/DialogPlacement.h"
#include "sql/editor/EditorControl.h"
#include "sql/editor/LangCopyFrm.h"
#include "sql/editor/SynEditHelper.h"

#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QGuiApplication>

namespace {

const QString NotInitialized = QStringLiteral("LangCopy manager not initialized.");
const QString DoubleQuote = QStringLiteral("\"");

// The dialog makes the same test to enable its controls, so both have to agree on which styles can
// be edited.
bool isCustomName(const QString &name)
{
    return name.startsWith(QLatin1String("Custom"), Qt::CaseSensitive);
}

// The break ends each line, the last included: "a" and "b" with "\n" give "a\nb\n", and an empty
// list gives an empty text.
QString joinLines(const QStringList &lines, const QString &lineBreak)
{
    QString out;
    for (const QString &line : lines)
        out += line + lineBreak;
    return out;
}

// A static inside the function is built on the first call, so it does not depend on the start-up
// order of other globals. The reference lets callers replace the pointer itself.
std::unique_ptr<TLangCopyManager> &programManager()
{
    static std::unique_ptr<TLangCopyManager> manager;
    return manager;
}

} // namespace

void TLangCopyManager::Initialize(IOLStoragePtr storage, const QString &key, const QString &section)
{
    if (FInitialized)
        return;
    FStorage = std::move(storage);
    FRegKey = key + QLatin1Char('\\') + section;
    FLangList.clear();
    FLangList.reserve(10);
    FLangList.append({QStringLiteral("Delphi"), QStringLiteral("'"), QStringLiteral(" +"), lceDouble});
    FLangList.append({QStringLiteral("VB/ASP"), DoubleQuote, QStringLiteral(" &_"), lceDouble});
    FLangList.append({QStringLiteral("Javascript/C"), DoubleQuote, QStringLiteral(" +"), lceCStyle});
    FLangList.append({QStringLiteral("PHP Single Quote"), QStringLiteral("'"), QStringLiteral(" ."), lceCStyle});
    FLangList.append({QStringLiteral("PHP Double Quote"), DoubleQuote, QStringLiteral(" ."), lceCStyle});
    // The custom styles start with the values a store without them gives, so
    // that a store that cannot be read leaves the same styles.
    FLangList.append({QStringLiteral("Custom1"), DoubleQuote, QStringLiteral(" ."), lceCStyle});
    FLangList.append({QStringLiteral("Custom2"), DoubleQuote, QStringLiteral(" ."), lceCStyle});
    // Set before Load, which passes it as the default for a missing "LangName".
    FCurrentLangName = QString::fromLatin1(DefaultLangName);
    Load();
    FInitialized = true;
}

// Value names are the style name plus a suffix, such as "Custom1StringDelim". If reading
// "Custom1LineContinuation" raises, Custom1 keeps the delimiter just read and its built-in
// continuation, and Custom2 stays as built. The loaded "LangName" is not compared with the list
// here; CurrentLangOpt does that on use.
void TLangCopyManager::Load()
{
    if (!FStorage)
        return;
    try {
        FCurrentLangName = FStorage->ReadString(FRegKey, QStringLiteral("LangName"), FCurrentLangName);
        for (TLangOptions &lang : FLangList) {
            if (!isCustomName(lang.LangName))
                continue;
            const QString &n = lang.LangName;
            lang.StringDelim = FStorage->ReadString(FRegKey, n + QStringLiteral("StringDelim"), DoubleQuote);
            lang.LineContinuation =
                FStorage->ReadString(FRegKey, n + QStringLiteral("LineContinuation"), QStringLiteral(" ."));
            // Has no starting value, so it may be read only after EscapingFromName has returned
            // true.
            TEscaping escaping;
            if (EscapingFromName(FStorage->ReadString(FRegKey, n + QStringLiteral("Escaping"),
                                                      EscapingName(lceCStyle)),
                                 escaping))
                lang.Escaping = escaping;
        }
    } catch (const Exception &) {
        // An unreadable store leaves the styles and names as far as they were
        // read; the copy commands still work with them.
    }
}

// Writes the current name and, for a custom style, the values of that one style. Changes made to
// another custom style through LangList are not stored by this call.
void TLangCopyManager::Save()
{
    if (!FStorage)
        return;
    FStorage->WriteString(FRegKey, QStringLiteral("LangName"), FCurrentLangName);
    if (!isCustomName(FCurrentLangName))
        return;
    const TLangOptions *lang = FindLang(FCurrentLangName);
    if (!lang)
        return;
    const QString &n = lang->LangName;
    FStorage->WriteString(FRegKey, n + QStringLiteral("StringDelim"), lang->StringDelim);
    FStorage->WriteString(FRegKey, n + QStringLiteral("LineContinuation"), lang->LineContinuation);
    FStorage->WriteString(FRegKey, n + QStringLiteral("Escaping"), EscapingName(lang->Escaping));
}

// The result points into FLangList itself, so it must not be kept across adding or removing
// styles.
TLangOptions *TLangCopyManager::FindLang(const QString &name)
{
    for (TLangOptions &lang : FLangList)
        if (lang.LangName == name)
            return &lang;
    return nullptr;
}

void TLangCopyManager::RequireInitialized() const
{
    if (!FInitialized)
        throw ELangCopyError(NotInitialized);
}

const TLangOptions &TLangCopyManager::CurrentLangOpt()
{
    RequireInitialized();
    TLangOptions *lang = FindLang(FCurrentLangName);
    if (!lang) {
        // The fallback replaces the name in memory only; the store keeps the old one until Save
        // runs. DefaultLangName has to remain the name of a style in the list, because the second
        // lookup is relied on to succeed.
        FCurrentLangName = QString::fromLatin1(DefaultLangName);
        lang = FindLang(FCurrentLangName);
    }
    return *lang;
}

QString TLangCopyManager::CopyText(const QString &text, TSqlScanOptions rules)
{
    return joinLines(LangCopyProgramLines(text, CurrentLangOpt(), rules), QStringLiteral("\n"));
}

QString TLangCopyManager::PasteText(const QString &text)
{
    return joinLines(LangCopySqlLines(text, CurrentLangOpt()), QStringLiteral("\n"));
}

void TLangCopyManager::LanguageCopy(TEditorControl &editor, TSqlScanOptions rules)
{
    // CopyText would raise as well, but checking here stops before the editor's text is fetched.
    RequireInitialized();
    const QString sql = editor.SelAvail() ? editor.SelText() : editor.Text();
    QGuiApplication::clipboard()->setText(CopyText(sql, rules));
}

void TLangCopyManager::LanguagePaste(TEditorControl &editor)
{
    RequireInitialized();
    if (editor.ReadOnly())
        return;
    const QString sql = PasteText(QGuiApplication::clipboard()->text());
    QString text = sql;
    // PasteText ends lines with "\n", so they are changed to the editor's own line break before
    // insertion.
    text.replace(QStringLiteral("\n"), editor.LineBreak());
    editor.SetSelText(text);
    EnsureCaretVisible(editor);
}

void TLangCopyManager::ShowOptionWindow(QWidget *owner)
{
    RequireInitialized();
    TLangCopyForm form(owner);
    form.SetLangList(&FLangList);
    form.SelectLanguage(CurrentLangOpt().LangName);
    CenterFormOnForm(&form, owner, true);
    if (form.exec() != QDialog::Accepted)
        return;
    const QString chosen = form.SelectedLangName();
    // With no language chosen the name is empty and nothing is found, so Save writes the current
    // name unchanged.
    if (TLangOptions *lang = FindLang(chosen)) {
        FCurrentLangName = chosen;
        if (isCustomName(chosen)) {
            lang->StringDelim = form.StringDelimEdit->text();
            lang->LineContinuation = form.LineContinuationEdit->text();
            TEscaping escaping;
            if (EscapingFromName(form.EscapingCombo->currentText(), escaping))
                lang->Escaping = escaping;
        }
    }
    Save();
}

// The pointer stays owned by programManager. Initialisation is tried again on each call until an
// application manager exists, and this also applies to an uninitialised manager put in by
// SetLangCopyManager.
TLangCopyManager *GetLangCopyManager()
{
    auto &manager = programManager();
    if (!manager)
        manager = std::make_unique<TLangCopyManager>();
    if (!manager->Initialized()) {
        if (TOlvarinAppManager *app = GetAppManager())
            manager->Initialize(app->Storage(), app->RegKey(), QStringLiteral("LangCopy"));
    }
    return manager.get();
}

std::unique_ptr<TLangCopyManager> SetLangCopyManager(std::unique_ptr<TLangCopyManager> manager)
{
    // The old manager is moved out first, since assigning over it would destroy it. Passing null
    // is allowed: the next GetLangCopyManager then makes a new one.
    std::unique_ptr<TLangCopyManager> previous = std::move(programManager());
    programManager() = std::move(manager);
    return previous;
}
