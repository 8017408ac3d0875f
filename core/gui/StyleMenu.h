#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QMenu;

// The three visual themes. Users see and store the theme name ("LocalSettings"
// value "ThemeName"); the program knows the style name, which also stays the
// id of the Qt look: "Windows" is the plain Fusion look, "Luna" Fusion with a
// light palette, "Charcoal Dark Slate" Fusion with a dark palette.
// UI thread only.

// Called with the chosen style name; set wasChanged once the style is applied.
using TStyleClickedEvent = std::function<void(const QString &styleName, bool &wasChanged)>;

class TOLStyleSimpleMenu
{
public:
    // The style of the theme name (case counts); "Windows" for any other text.
    static QString GetStyleNameFromThemeName(const QString &themeName);
    // The theme name of the style name (case counts); "Windows Default" else.
    static QString GetThemeNameFromStyleName(const QString &styleName);
    // The theme names in menu order.
    static QStringList ThemeNames();

    // Fills `styleMenu` with one checkable entry per theme, the active one
    // checked. Choosing the active theme does nothing; choosing another calls
    // `styleClicked`, and the entry becomes the checked one only when the
    // callback reports the style changed. Replaces the menu's earlier entries.
    static void CreateStyleMenu(QMenu *styleMenu, TStyleClickedEvent styleClicked);

    // The active style's name ("Windows" until another is activated).
    static QString ActiveStyleName();
    // Gives the application the look of the style and makes it the active
    // one; false (nothing changed) for a name outside the table.
    static bool ActivateStyle(const QString &styleName);

    static bool ThemeIsNone();
    static bool ThemeIsLight();
    static bool ThemeIsDark();
};
