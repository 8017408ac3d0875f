/*
 * Shows a font as text in a read-only edit and lets the user replace it through the font dialog.
 * The stored description is kept apart from the face on screen: the setters change the description
 * or a display setting and then call UpdateFontText, which rebuilds the text, may restyle the edit
 * itself, and emits FontChanged.
 */
#include "app/options/FontButtonEdit.h"

#include "core/dialogs/DialogService.h"
#include "core/gui/ColorAdapter.h"
#include "core/gui/FontAdapter.h"
#include "core/text/DelimitedText.h"

#include <QAction>
#include <QStyle>

TRzFontButtonEdit::TRzFontButtonEdit(QWidget *parent) : QLineEdit(parent)
{
    FSelectedFont = {QStringLiteral("Arial"), 10, 0, clWindowText, 1};
    setReadOnly(true);
    FButton = addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView), QLineEdit::TrailingPosition);
    FButton->setToolTip(QStringLiteral("Choose font"));
    connect(FButton, &QAction::triggered, this, &TRzFontButtonEdit::ChooseFont);
    UpdateFontText();
}

void TRzFontButtonEdit::SetSelectedFont(const TFontDesc &font)
{
    FSelectedFont = font;
    UpdateFontText();
}

QString TRzFontButtonEdit::SelectedFontString() const
{
    return FontDescToText(FSelectedFont);
}

void TRzFontButtonEdit::SetSelectedFontString(const QString &text)
{
    // Only five fields exist, so surplus items are not counted. With three items present, a result
    // of two means that the third did not convert, and the method leaves without FontChanged.
    const qsizetype present = qMin<qsizetype>(CommaTextToStrings(text).size(), 5);
    if (ApplyFontText(text, FSelectedFont) < present)
        return;
    UpdateFontText();
}

void TRzFontButtonEdit::SetShowTextAsFont(bool value)
{
    FShowTextAsFont = value;
    UpdateFontText();
}

void TRzFontButtonEdit::SetFallback(QFontDatabase::SystemFont value)
{
    FFallback = value;
    UpdateFontText();
}

QString TRzFontButtonEdit::ShownFamily() const
{
    return InstalledFamily(FSelectedFont.Name, FFallback);
}

void TRzFontButtonEdit::ChooseFont()
{
    // The dialog starts at the face really shown.
    TFontDesc shown = FSelectedFont;
    shown.Name = ShownFamily();
    TFontDialogRequest request;
    request.FontText = FontDescToText(shown);
    request.ShowEffects = ShowEffects;
    request.Owner = window();
    QString chosen;
    if (!DialogService().FontDialog(request, chosen))
        return;
    // The answer is laid over a copy of the stored font, not of the shown one, so a field the
    // answer lacks keeps its stored value.
    TFontDesc font = FSelectedFont;
    ApplyFontText(chosen, font);
    SetSelectedFont(font);
}

void TRzFontButtonEdit::UpdateFontText()
{
    // The family goes in last, so a percent sign in it is not taken for a place marker.
    setText(QStringLiteral("%1 pt. %2").arg(FSelectedFont.Size).arg(ShownFamily()));
    if (FShowTextAsFont) {
        QFont shown = font();
        TFontDesc face = FSelectedFont;
        face.Name = ShownFamily();
        face.Size = 0;   // the edit keeps its own size
        ApplyFontDesc(face, shown);
        setFont(shown);
        QPalette colours = palette();
        const QColor text = TColorToQColor(FSelectedFont.Color, colours);
        if (text.isValid())
            colours.setColor(QPalette::Text, text);
        setPalette(colours);
    }
    emit FontChanged();
}
