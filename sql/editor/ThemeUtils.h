#pragma once

class QWidget;

// How a control is drawn under the active visual theme: 0 no custom theme
// (the plain system look), 1 a light theme, 2 a dark theme (by whether the
// control's edit colour, the base colour of the palette the application gives
// the control, is dark). UI thread only.
int GetSynEditStyleKind(const QWidget *Control);
