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

// The family a font of that name really shows in: the name itself when it is
// installed, else the platform's fixed-pitch or general font (the stored
// defaults name faces that many desktops lack).
QString InstalledFamily(const QString &family, QFontDatabase::SystemFont fallback);

// `font` with its family replaced by InstalledFamily; size and styles kept.
QFont InstalledFont(const QFont &font, QFontDatabase::SystemFont fallback);
