#pragma once

// Vertical alignment of the data cells of an HTML export (stored as 0..3).
enum THTMLVAlignOption { hvaoDefault, hvaoTop, hvaoMiddle, hvaoBottom };

// Where a spreadsheet export puts the query text (stored as 0..3).
enum TIncludeSQLOption { isNone, isAboveData, isBelowData, isNextSheet };
