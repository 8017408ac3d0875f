#pragma once

#include "sql/editor/TypingPopupTypes.h"

#include <QString>
#include <QStringList>

// The completion popup's list arithmetic: which entries match what the user
// typed, what an entry stands for, and the text that accepting entries
// pastes. Pure functions; any thread; cost linear in the list.

// The separator between a table name and its kind in the Tables list.
inline constexpr char16_t kPopupSuffixSeparator[] = u"  -- ";

// The Tables list's entry for a (quoted) table name: the name, followed by
// "  -- {view}" when the table type contains "VIEW", or by "  -- {synonym}"
// when it contains "SYNONYM" (letter case ignored).
QString PopupTableEntry(const QString &AName, const QString &ATableType);

// What an entry names: its text before "  -- ", trimmed.
QString PopupEntryName(const QString &AEntry);

// The entries that begin with ATyped (letter case ignored); when none does,
// those that contain it anywhere. All entries for an empty ATyped. Source
// order is kept; the kind suffix of an entry takes part in the comparison.
QStringList FilterPopupEntries(const QStringList &ASource, const QString &ATyped);

// Index of the first entry beginning with APrefix (letter case ignored); -1
// when APrefix is empty or no entry does.
int PopupPreselectIndex(const QStringList &AEntries, const QString &APrefix);

// The accepted names joined: the first alone, each further one after ", "
// and, for the Columns list after a context word, after the word and "."
// (so e. with a, b and c gives "a, e.b, e.c").
QString JoinAcceptedNames(const QStringList &ANames, TPopupListType AListType, const QString &AContextWord);
