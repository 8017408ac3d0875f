#pragma once

#include <QString>

// The clean-ups the options dialog applies to a field when it is left, as
// pure functions of the field's text. Thread-safe.

// Folder fields ("AutoSaveDir", "DefaultSpoolDir", "DefaultScriptDir",
// "FavoritesRoot"): trimmed and, when not empty, ending in "/".
QString CleanFolderField(const QString &Text);

// "FilterFileExtension" and "WorkspaceExtension": dots and commas trimmed from
// both ends, upper-cased (".kwf" gives "KWF").
QString CleanExtensionField(const QString &Text);

// "FavoritesFilters": blanks, "*" and "?" removed, upper-cased, ";" read as
// ","; each entry trimmed and cut to the part after its last "."; empty entries
// dropped; written back as comma text ("*.sql; *.txt" gives "SQL,TXT").
QString CleanFavoritesFiltersField(const QString &Text);

// "TypingPopupDelay": kept when it is an integer (the options' integer rules),
// else "250".
QString CleanTypingPopupDelayField(const QString &Text);
