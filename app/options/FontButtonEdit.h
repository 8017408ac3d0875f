#pragma once

#include "core/options/FontText.h"

#include <QFontDatabase>
#include <QLineEdit>

class QAction;

// An edit that shows a font as "<size> pt. <face>" and chooses it with a
// button that opens the font dialog (through the dialog service). Typing is
// switched off. A face that is not installed shows as the platform font that
// stands in for it (Fallback), while its stored text keeps the name until
// another font is chosen. Its text form, SelectedFontString, is the stored form of
// font options (core/options/FontText.h): face, size, style set, colour and
// character set as comma text. The character set means nothing to Qt and is
// kept as a number. UI thread only.
class TRzFontButtonEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TRzFontButtonEdit(QWidget *parent = nullptr);

    // Arial, 10 points, no style, clWindowText, character set 1 at first.
    const TFontDesc &SelectedFont() const { return FSelectedFont; }
    void SetSelectedFont(const TFontDesc &font);

    QString SelectedFontString() const;
    // Applies the fields present, in order; the first field that does not
    // convert stops the reading silently: the fields before it stay applied
    // and the text is not updated.
    void SetSelectedFontString(const QString &text);

    // The edit's own font takes the selected face, style and colour (not its
    // size).
    bool ShowTextAsFont() const { return FShowTextAsFont; }
    void SetShowTextAsFont(bool value);

    // The font dialog offers the effects (default on).
    bool ShowEffects = true;

    // The platform font shown for a face that is not installed (general by
    // default; the editor's font takes the fixed-pitch one).
    QFontDatabase::SystemFont Fallback() const { return FFallback; }
    void SetFallback(QFontDatabase::SystemFont value);
    // The face the selected font really shows in.
    QString ShownFamily() const;

    // The button: the font dialog with the selected font; OK takes its font.
    void ChooseFont();
    QAction *ButtonAction() const { return FButton; }

signals:
    void FontChanged();

private:
    void UpdateFontText();

    TFontDesc FSelectedFont;
    bool FShowTextAsFont = false;
    QFontDatabase::SystemFont FFallback = QFontDatabase::GeneralFont;
    QAction *FButton;
};
