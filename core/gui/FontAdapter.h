#pragma once

#include "core/options/FontText.h"

#include <QFont>
#include <QFontDatabase>

// The one place where font descriptions of options (core/options/FontText.h) become
// QFonts and back. The character set has no counterpart in Qt and is ignored;
// the colour travels beside the font (core/gui/ColorAdapter.h). UI thread only.

// Family (when not empty), point size (when above 0) and the four styles.
void ApplyFontDesc(const TFontDesc &desc, QFont &font);

TFontDesc FontDescFromQFont(const QFont &font, TColor color = clWindowText);

// A fixed-pitch family that is installed: the face the platform's fixed font
// resolves to when the font database knows it as fixed-pitch, else the first
// installed family with Latin letters that is (a desktop's "monospace" may be
// a face with double-width glyphs, which is not); the platform's face when no
// installed family is fixed-pitch.
QString FixedPitchFamily();

// The family a font of that name really shows in: the name itself when it is
// installed, else FixedPitchFamily() or the platform's general font (the
// stored defaults name faces that many desktops lack).
QString InstalledFamily(const QString &family, QFontDatabase::SystemFont fallback);

// `font` with its family replaced by InstalledFamily; size and styles kept.
QFont InstalledFont(const QFont &font, QFontDatabase::SystemFont fallback);
