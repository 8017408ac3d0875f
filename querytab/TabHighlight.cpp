/*
 * Turns a tab's highlighting settings into editor state, either removing the highlighter or making
 * sure one is present and then restyling its attributes.
 */
#include "querytab/TabHighlight.h"

#include "sql/editor/EditorControl.h"
#include "sql/editor/SynEditHelper.h"
#include "sql/editor/SynHighlighterSQL.h"

void ApplyTabHighlighting(TEditorControl &Editor, const TTabHighlightSettings &Settings)
{
    if (!Settings.Enabled) {
        Editor.SetHighlighter(nullptr);
        return;
    }
    if (!Editor.Highlighter())
        AssignSQLHighlighter(Editor);
    TSynOzSQLSyn *h = Editor.Highlighter();
    auto apply = [](TSynHighlighterAttributes *Attr, TColor Color, unsigned Style) {
        if (!Attr)
            return;
        Attr->SetForeground(Color);
        // The mask keeps the four style bits and drops higher ones: 0x13 becomes 3, bold and
        // italic.
        Attr->SetStyle(TFontStyles::fromInt(int(Style & 0xF)));
    };
    apply(h->KeyAttri(), Settings.KeywordColor, Settings.KeywordStyle);
    apply(h->CommentAttri(), Settings.CommentColor, Settings.CommentStyle);
    apply(h->StringAttri(), Settings.StringColor, Settings.StringStyle);
}
