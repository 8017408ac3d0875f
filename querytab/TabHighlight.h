#pragma once

#include "core/options/ColorNames.h"

class TEditorControl;

// The highlighting options of a query tab's editor. Styles are sets of the
// bold (1), italic (2), underline (4) and strike-out (8) bits.
struct TTabHighlightSettings
{
    bool Enabled = true;
    TColor KeywordColor = clNone;
    TColor CommentColor = clNone;
    TColor StringColor = clNone;
    unsigned KeywordStyle = 0;
    unsigned CommentStyle = 0;
    unsigned StringStyle = 0;
};

// Enabled: the editor gets the shared SQL highlighter (when it has none) and
// the highlighter's keyword, comment and string attributes take the colours
// and styles; the highlighter is shared, so every editor showing it changes.
// Disabled: the editor shows plain text. UI thread only.
void ApplyTabHighlighting(TEditorControl &Editor, const TTabHighlightSettings &Settings);
