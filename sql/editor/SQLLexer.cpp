/*
 * Turns the tokens of a shared SQL highlighter into Scintilla style bytes, and the highlighter's
 * attributes into the control's colours and fonts. The control calls styleText for a span; it
 * feeds the highlighter one line at a time and carries the scanner's state from line to line
 * through the control's line states. The highlighter's signals lead either to a new scan
 * (restyleAll) or to new colours alone (ApplyStyles). The highlighter serves several editors, so
 * its state is set anew for each line and nothing is expected to remain in it between calls.
 */
#include "sql/editor/SQLLexer.h"

#include "core/gui/ColorAdapter.h"
#include "sql/editor/EditorControl.h"
#include "sql/editor/SynHighlighterSQL.h"

#include <QByteArray>

namespace {

// Bytes the character at s[i] takes in UTF-8, and how many UTF-16 units it is.
inline int utf8Bytes(const QChar *s, qsizetype i, qsizetype n, int *units)
{
    const char16_t c = s[i].unicode();
    *units = 1;
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    // A surrogate pair is one character: D83D DE00 gives 4 bytes and 2 units, while U+20AC gives 3
    // bytes and 1 unit.
    if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1].unicode())) {
        *units = 2;
        return 4;
    }
    return 3;
}

} // namespace

TSQLLexer::TSQLLexer(TSynOzSQLSyn *Highlighter, TEditorControl *Editor)
    : QsciLexerCustom(Editor), FHighlighter(Highlighter), FEditor(Editor)
{
    connect(Highlighter, &TSynOzSQLSyn::Changed, this, &TSQLLexer::restyleAll);
    connect(Highlighter, &TSynOzSQLSyn::AttributesChanged, this, &TSQLLexer::ApplyStyles);
}

TSQLLexer::~TSQLLexer() = default;

const char *TSQLLexer::language() const
{
    return "OlvarinSQL";
}

QString TSQLLexer::description(int Style) const
{
    if (Style == NoAttributeStyle)
        return QStringLiteral("Default");
    // QScintilla takes an empty description as the mark of an unused style, so a style that is
    // drawn needs a name here.
    if (FHighlighter)
        if (const auto *attr = FHighlighter->Attribute(Style))
            return attr->FriendlyName();
    return {};
}

void TSQLLexer::ApplyStyles()
{
    // The QPointer turns null when the highlighter is destroyed; the styles then keep their last
    // look.
    if (!FHighlighter)
        return;
    const QColor background = FEditor->EditorColor();
    const QColor foreground = FEditor->FontColor();
    const QFont base = FEditor->EditorFont();
    const QPalette palette = FEditor->palette();
    // The bound is inclusive, so the style for tokens without attribute is set up too.
    for (int style = 0; style <= NoAttributeStyle; ++style) {
        const TSynHighlighterAttributes *attr = FHighlighter->Attribute(style);
        QColor fore = foreground;
        QColor back = background;
        QFont font = base;
        if (attr) {
            const QColor f = TColorToQColor(attr->Foreground(), palette);
            const QColor b = TColorToQColor(attr->Background(), palette);
            if (f.isValid())
                fore = f;
            if (b.isValid())
                back = b;
            // The four flags are set either way, so a bold editor font is drawn bold only where
            // the attribute asks for it.
            font.setBold(attr->Style().testFlag(fsBold));
            font.setItalic(attr->Style().testFlag(fsItalic));
            font.setUnderline(attr->Style().testFlag(fsUnderline));
            font.setStrikeOut(attr->Style().testFlag(fsStrikeOut));
        }
        setColor(fore, style);
        setPaper(back, style);
        setFont(font, style);
    }
    setDefaultColor(foreground);
    setDefaultPaper(background);
    setDefaultFont(base);
}

void TSQLLexer::restyleAll()
{
    // Marking the text unstyled makes the control restyle what it shows,
    // and the rest when it comes into view.
    FEditor->SendScintilla(QsciScintillaBase::SCI_STARTSTYLING, 0ul, 0l);
    FEditor->viewport()->update();
}

void TSQLLexer::styleText(int Start, int End)
{
    if (!FHighlighter)
        return;
    using B = QsciScintillaBase;
    TEditorControl *ed = FEditor;
    const long docLength = ed->SendScintilla(B::SCI_GETLENGTH);
    const long firstLine = ed->SendScintilla(B::SCI_LINEFROMPOSITION, (unsigned long)Start);
    const long lastLine = ed->SendScintilla(B::SCI_LINEFROMPOSITION,
                                            (unsigned long)std::min<long>(End, docLength));
    const int spaceStyle = FHighlighter->AttributeIndex(FHighlighter->SpaceAttri());
    char kindStyle[tkQString + 1];
    // Looked up once per call rather than per token. The table ends at tkQString, which therefore
    // has to stay the highest token kind.
    for (int k = 0; k <= tkQString; ++k) {
        const auto *attr = FHighlighter->AttributeOfKind(TtkTokenKind(k));
        kindStyle[k] = char(attr ? FHighlighter->AttributeIndex(attr) : NoAttributeStyle);
    }

    TSynOzSQLSyn &syn = *FHighlighter;
    int range = firstLine > 0 ? int(ed->SendScintilla(B::SCI_GETLINESTATE,
                                                      (unsigned long)(firstLine - 1)))
                              : 0;
    // Goes back to the line's start, since whole lines are scanned and their style bytes are sent
    // from there.
    const long styleStart = ed->SendScintilla(B::SCI_POSITIONFROMLINE, (unsigned long)firstLine);
    ed->SendScintilla(B::SCI_STARTSTYLING, (unsigned long)styleStart, 0x1fl);

    QByteArray styles;
    QString text;
    for (long line = firstLine; line <= lastLine; ++line) {
        const long ls = ed->SendScintilla(B::SCI_POSITIONFROMLINE, (unsigned long)line);
        const long le = ed->SendScintilla(B::SCI_GETLINEENDPOSITION, (unsigned long)line);
        const long next = line + 1 < ed->SendScintilla(B::SCI_GETLINECOUNT)
                              ? ed->SendScintilla(B::SCI_POSITIONFROMLINE, (unsigned long)(line + 1))
                              : docLength;
        const char *bytes = reinterpret_cast<const char *>(
            ed->SendScintilla(B::SCI_GETRANGEPOINTER, (unsigned long)ls, long(le - ls)));
        text = QString::fromUtf8(bytes, le - ls);

        // Covers the line break as well: for "ab" and CRLF at position 10, le is 12 and next is
        // 14, so four bytes are sent and the last two keep the space style.
        styles.fill(char(spaceStyle), next - ls);
        char *out = styles.data();
        syn.SetRange(range);
        syn.SetLine(text);
        const QChar *s = text.constData();
        const qsizetype n = text.size();
        long bytePos = 0;
        qsizetype unit = 0;
        while (!syn.GetEol()) {
            syn.Next();
            const qsizetype tokenEnd = syn.GetTokenPos() + syn.GetTokenLen();
            const char style = kindStyle[syn.GetTokenID()];
            // Tokens are measured in UTF-16 units but styles in bytes: a quoted é is 3 units and 4
            // bytes. The byte bound keeps the writes within the line's text.
            while (unit < tokenEnd && bytePos < le - ls) {
                int units = 1;
                const int len = utf8Bytes(s, unit, n, &units);
                for (int k = 0; k < len && bytePos < le - ls; ++k)
                    out[bytePos++] = style;
                unit += units;
            }
        }
        range = syn.GetRange();
        // A later call that starts on the following line reads its starting state from here.
        ed->SendScintilla(B::SCI_SETLINESTATE, (unsigned long)line, long(range));
        // Moves the styling position on by the bytes sent, so the next line's styles follow
        // without another SCI_STARTSTYLING.
        ed->SendScintilla(B::SCI_SETSTYLINGEX, uintptr_t(styles.size()),
                          static_cast<const char *>(styles.constData()));
    }
}
