#pragma once

#include "core/options/FontText.h"

#include <QFont>

// The one place where font descriptions of options (core/options/FontText.h) become
// QFonts and back. The character set has no counterpart in Qt and is ignored;
// the colour travels beside the font (core/gui/ColorAdapter.h). UI thread only.

// Family (when not empty), point size (when above 0) and the four styles.
void ApplyFontDesc(const TFontDesc &desc, QFont &font);

TFontDesc FontDescFromQFont(const QFont &font, TColor color = clWindowText);
