/*
 * Carries the option values into the main window, its editors and the program-wide settings.
 * ApplyOptions is the centre: RunOptionsDialog and ChangeTheme both end in it, and it reads the
 * handler through small functions that return plain structs for the window. EditorViewToggled and
 * IconSizeChosen work the other way round, storing a choice made in the window and applying it at
 * once. The option handler is the shared state, so a value has to be set there before anything
 * that reads it runs.
 */
#include "app/options/ApplyOptions.h"

#include "app/AppFormats.h"
#include "app/options/OptionsDlgEx.h"
#include "core/dialogs/Dialogs.h"
#include "core/format/FormatSettings.h"
#include "core/gui/StyleMenu.h"
#include "core/options/BaseOptionHandler.h"
#include "core/text/CaseUtils.h"
#include "db/ZConnMngr.h"
#include "sql/editor/EditorControl.h"
#include "sql/editor/SynEditHelper.h"

#include <QApplication>
#include <QDir>
#include <QToolBar>

#include <algorithm>

namespace {

const QString ShowBookmarks = QStringLiteral("ShowBookmarks");
const QString ShowLineNumbers = QStringLiteral("ShowLineNumbers");
const QString ShowChangeTracker = QStringLiteral("ShowChangeTracker");
const QString ShowIndentGuides = QStringLiteral("ShowIndentGuides");
const QString ShowSpecialChars = QStringLiteral("ShowSpecialChars");

bool anyModified(const TBaseOptionHandler &options, std::initializer_list<const char *> names)
{
    return std::any_of(names.begin(), names.end(),
                       [&](const char *name) { return options.GetOptionModifiedFlag(QLatin1String(name)); });
}

// The hourglass for the length of a scope.
class TWaitCursor
{
public:
    TWaitCursor()
    {
        // The override cursor needs a QApplication. Without one nothing is set, and FSet keeps the
        // destructor from restoring a cursor that was never pushed.
        if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            FSet = true;
        }
    }
    ~TWaitCursor()
    {
        if (FSet)
            QApplication::restoreOverrideCursor();
    }
    // A copy would restore the cursor a second time and take an outer scope's cursor off Qt's
    // stack.
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;

private:
    bool FSet = false;
};

} // namespace

QStringList AddedKeywordList(const TBaseOptionHandler &options)
{
    QStringList items;
    options.FillListOption(QStringLiteral("AddedKeywords"), items);
    QStringList words;
    for (const QString &item : std::as_const(items)) {
        // The first spelling met is the one kept: "Foo", "bar", "FOO" gives "Foo", "bar" here and
        // "bar", "Foo" after the sort.
        const bool seen = std::any_of(words.cbegin(), words.cend(), [&](const QString &w) {
            return w.compare(item, Qt::CaseInsensitive) == 0;
        });
        if (!seen)
            words.append(item);
    }
    std::stable_sort(words.begin(), words.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return words;
}

TEditorViewOptions EditorViewOptions(const TBaseOptionHandler &options)
{
    TEditorViewOptions view;
    view.Bookmarks = options.GetBooleanOption(ShowBookmarks);
    view.LineNumbers = options.GetBooleanOption(ShowLineNumbers);
    view.ChangeTracker = options.GetBooleanOption(ShowChangeTracker);
    view.IndentGuides = options.GetBooleanOption(ShowIndentGuides);
    view.SpecialChars = options.GetBooleanOption(ShowSpecialChars);
    return view;
}

TTabRowLook TabRowLook(const TBaseOptionHandler &options)
{
    TTabRowLook look;
    const QString style = options.GetOption(QStringLiteral("TabStyle"));
    // The comparison is exact, letter case included; "slanted sides" would leave the default
    // shape.
    if (style == u"Notched Right Side")
        look.Shape = TTabShape::Notched;
    else if (style == u"Slanted sides")
        look.Shape = TTabShape::Slanted;
    look.Stacked = options.GetBooleanOption(QStringLiteral("ShowTabsStacked"));
    look.OnTop = options.GetBooleanOption(QStringLiteral("TabsOnTop"));
    return look;
}

int MaxRecentEntries(const TBaseOptionHandler &options)
{
    return options.GetIntegerOption(QStringLiteral("MaxMRUFiles"), 9);
}

QString ApplyWorkspaceExtension(TBaseOptionHandler &options)
{
    const QString name = QStringLiteral("WorkspaceExtension");
    // The default goes into the handler and not just into the result, because FavoritesSetup reads
    // the option again. Nothing is written to storage here.
    if (options.GetOption(name).isEmpty())
        options.SetOption(name, QStringLiteral("KWF"));
    return u'.' + ApplyCaseChange(ccUpper, options.GetOption(name));
}

TFavoritesSetup FavoritesSetup(const TBaseOptionHandler &options)
{
    TFavoritesSetup setup;
    setup.Root = options.GetOption(QStringLiteral("FavoritesRoot"));
    setup.Filters = options.GetOption(QStringLiteral("FavoritesFilters"));
    // An empty option would give just "."; callers run ApplyWorkspaceExtension first, which fills
    // it.
    setup.WorkspaceExtension = u'.' + ApplyCaseChange(ccUpper, options.GetOption(QStringLiteral("WorkspaceExtension")));
    return setup;
}

int IconSizePixels(int iconSize)
{
    switch (iconSize) {
    case 0: return 16;
    case 1: return 24;
    case 2: return 32;
    // Zero doubles as the mark for an unknown size, which the callers test before they touch a
    // toolbar.
    default: return 0;
    }
}

void ApplyOptions(IOptionsWindow &window, TBaseOptionHandler &options, bool atStartup)
{
    // The object needs its name: an unnamed temporary would be destroyed at once and the hourglass
    // with it.
    const TWaitCursor wait;
    SetHighlighterAddedKeywords(AddedKeywordList(options));
    window.SetViewToggles(EditorViewOptions(options));
    window.PullOptionsOfEveryTab();

    // The flags are read before ApplyWorkspaceExtension, which may set one of these options
    // itself, so its repair cannot influence the test.
    const bool favouritesChanged =
        anyModified(options, {"FavAsDefault", "FavoritesRoot", "FavoritesFilters", "WorkspaceExtension"});
    window.SetWorkspaceExtension(ApplyWorkspaceExtension(options));
    if (atStartup || favouritesChanged)
        window.SetupFavorites(FavoritesSetup(options));
    // This is outside the change test: with the option on and a root given, the current directory
    // is set again on every call, after a theme change too.
    if (options.GetBooleanOption(QStringLiteral("FavAsDefault"))) {
        // A relative root is taken against the current directory.
        const QString root = options.GetOption(QStringLiteral("FavoritesRoot"));
        if (!root.isEmpty())
            QDir::setCurrent(root);
    }

    const QString autoSaveDir = options.GetOption(QStringLiteral("AutoSaveDir"));
    // The folder is compared by value, not by its modified flag. At start-up the call is made even
    // when both are empty, since SetAutoSaveDir also makes the file name.
    if (atStartup || autoSaveDir != window.AutoSaveDir())
        window.SetAutoSaveDir(autoSaveDir);

    if (atStartup || anyModified(options, {"DefaultDataDateFormat", "DefaultDataTimeFormat"})) {
        const TFormatSettings derived = DeriveProgramFormatSettings(options);
        // FormatSettings() gives a reference, so this assignment replaces the settings of the
        // whole program. The connection manager may not exist, in which case only these change.
        FormatSettings() = derived;
        if (TZConnManager *connections = GetConnManager())
            connections->SetDefaultFormats(derived.ShortDateFormat, derived.LongTimeFormat);
    }

    window.SetTabRow(TabRowLook(options));
    if (atStartup || anyModified(options, {"MaxMRUFiles"}))
        window.BindRecentLists(MaxRecentEntries(options));
    // Later changes of the icon size take effect through IconSizeChosen, so only start-up has to
    // bring the stored one to the toolbars. A stored 7 maps to 0 pixels and runs no action.
    if (atStartup) {
        const int iconSize = options.GetIntegerOption(QStringLiteral("IconSize"), 1);
        if (IconSizePixels(iconSize) > 0)
            window.RunIconSizeAction(iconSize);
    }
    SetKeywordPasteCase(options.GetOption(QStringLiteral("KeywordCasePastes")));
    SetTablePasteCase(options.GetOption(QStringLiteral("TableCasePastes")));
    window.UpdateDockColor();
}

void ApplyEditorViewOptions(TEditorControl &editor, const TBaseOptionHandler &options)
{
    const TEditorViewOptions view = EditorViewOptions(options);
    SetEditorGutter(editor, view.Bookmarks, view.LineNumbers, view.ChangeTracker);
    // One option drives both blanks and line ends, which the editor switches separately.
    editor.setWhitespaceVisibility(view.SpecialChars ? QsciScintilla::WsVisible : QsciScintilla::WsInvisible);
    editor.setEolVisibility(view.SpecialChars);
    editor.setIndentationGuides(view.IndentGuides);
}

void EditorViewToggled(IOptionsWindow &window, TBaseOptionHandler &options, const QString &optionName,
                       bool checked)
{
    // The option must be set before the loop, because ApplyEditorViewOptions reads all five
    // toggles back from the handler. If the write to storage raises, the editors are not reached
    // and keep their old look.
    options.SetOption(optionName, checked);
    options.WriteSingleOptionToStorage(optionName);
    for (TEditorControl *editor : window.Editors())
        if (editor)
            ApplyEditorViewOptions(*editor, options);
}

int IconSizeChosen(TBaseOptionHandler &options, int iconSize, const QList<QToolBar *> &toolbars)
{
    const int pixels = IconSizePixels(iconSize);
    // An unknown size leaves before anything changes: 3 returns 0, with no toolbar resized and no
    // option stored.
    if (pixels == 0)
        return 0;
    SetToolbarImages(toolbars, pixels);
    options.SetOption(QStringLiteral("IconSize"), QString::number(iconSize));
    options.WriteSingleOptionToStorage(QStringLiteral("IconSize"));
    return pixels;
}

void SetToolbarImages(const QList<QToolBar *> &toolbars, int pixels)
{
    for (QToolBar *bar : toolbars) {
        // A toolbar without the "Tag" property reads as 0 and therefore takes part.
        if (!bar || bar->property("Tag").toInt() == -1)
            continue;
        const QVariant customizable = bar->property("Customizable");
        // An absent property also converts to false, so isValid has to tell it from a real false;
        // a toolbar without it counts as customizable.
        if (customizable.isValid() && !customizable.toBool())
            continue;
        bar->setIconSize(QSize(pixels, pixels));
    }
}

bool ChangeTheme(IOptionsWindow &window, TBaseOptionHandler &options, const QString &styleName)
{
    // Both refusals come before the style is activated, so a refused change leaves the look
    // untouched. A busy tab is reported first, and only one message appears.
    if (window.AnyTabBusy()) {
        ShowMessageDialog(QStringLiteral("Theme can not be changed while a script is running.."), mtWarning, mbOK,
                          mbOK);
        return false;
    }
    if (window.AnyTabInEditMode()) {
        ShowMessageDialog(QStringLiteral("Theme can not be changed while any tab is in edit mode."), mtWarning, mbOK,
                          mbOK);
        return false;
    }
    // An empty name never reaches ActivateStyle. Failure here returns false without a message,
    // unlike the two refusals above.
    if (styleName.isEmpty() || !TOLStyleSimpleMenu::ActivateStyle(styleName))
        return false;
    // This has to follow the activation, since UpdateDockColor takes its colour from the active
    // style.
    ApplyOptions(window, options, false);
    window.RefreshSQLBuilder();
    return true;
}

bool RunOptionsDialog(IOptionsWindow &window, TBaseOptionHandler &options, QWidget *parent, bool builderPage)
{
    // Without builderPage the handler's CurrentPageName is left as it stands.
    if (builderPage)
        options.CurrentPageName = QStringLiteral("SQLBuilder");
    if (!ShowOptionsDialog(options, parent))
        return false;
    ApplyOptions(window, options, false);
    return true;
}

void RefreshFavorites(IOptionsWindow &window, TBaseOptionHandler &options)
{
    // The order matters: this call fills an empty extension that FavoritesSetup then reads.
    window.SetWorkspaceExtension(ApplyWorkspaceExtension(options));
    window.SetupFavorites(FavoritesSetup(options));
}
