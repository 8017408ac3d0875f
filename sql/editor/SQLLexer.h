#pragma once

#include <Qsci/qscilexercustom.h>

#include <QPointer>

class TEditorControl;
class TSynOzSQLSyn;

// The QScintilla lexer of one editor, drawing its text with a shared SQL
// highlighter (sql/editor/SynHighlighterSQL.h). The control needs one lexer
// per editor; the rules (word dictionary, attributes, dialect) stay in the
// highlighter, so one change there reaches every editor.
//
// Styling: whole lines, from the first line the control asks for, each line
// starting from the range state stored at the end of the line before
// (SCI_SETLINESTATE); nothing before the changed line is scanned again. A
// rebuilt dictionary marks the whole text unstyled, and the control restyles
// what it shows. Style numbers are the highlighter's attribute indexes;
// NoAttributeStyle draws tokens without attribute (tkNull) plainly.
//
// Colours and fonts: a style takes its attribute's colours where they are set
// and the editor's own colours and font otherwise, with the attribute's font
// style; the editor calls ApplyStyles when its colours or font change.
//
// UI thread only. Owned by its editor; the highlighter must outlive it or be
// unset from the editor first.
class TSQLLexer : public QsciLexerCustom
{
    Q_OBJECT

public:
    static constexpr int NoAttributeStyle = 17;

    TSQLLexer(TSynOzSQLSyn *Highlighter, TEditorControl *Editor);
    ~TSQLLexer() override;

    const char *language() const override;
    QString description(int Style) const override;
    void styleText(int Start, int End) override;

    // Sets every style's colours and font from the attributes and the editor.
    void ApplyStyles();

private:
    void restyleAll();

    QPointer<TSynOzSQLSyn> FHighlighter;
    TEditorControl *FEditor;
};
