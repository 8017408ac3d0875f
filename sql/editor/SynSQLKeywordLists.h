#pragma once

#include "sql/editor/SynHighlighterSQL.h"

#include <QString>

// The highlighter's built-in word list of one dialect and token kind, as one
// comma text of words; empty when the dialect has none of that kind. Only the
// Oracle dialect carries lists. Pure function, thread-safe.
QString SQLDialectKeyWords(TSQLDialect Dialect, TtkTokenKind Kind);
