#pragma once

#include <QKeyCombination>
#include <QKeySequence>
#include <QString>

// Shortcuts are kept as the class library's 16-bit codes (stored settings hold
// them as decimal text, e.g. 16462 for Ctrl+N): the virtual-key code in the
// low byte plus scShift, scCtrl and scAlt; 0 is no shortcut. This is the one
// place that converts them to and from Qt keys. Pure functions.
//
// Letters, digits, function keys F1 to F24, the navigation and editing keys
// and the numeric keypad have fixed codes. Punctuation keys follow the US
// layout (";" and ":" are one key, and so on); a shifted punctuation
// character maps to its key, which converts back to the unshifted character.
// Keys with no code (and the Meta modifier) give 0.

using TShortCut = quint16;

inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;
inline constexpr TShortCut scNone = 0;

// Virtual-key codes used by name elsewhere.
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F24 = 0x87;

// The virtual-key code of a Qt key (`keypad`: pressed on the numeric keypad),
// or 0.
int VirtualKeyFromQtKey(Qt::Key key, bool keypad = false);

// The Qt key of a virtual-key code, with whether it is a keypad key;
// Qt::Key_unknown for a code without one.
Qt::Key QtKeyFromVirtualKey(int vk, bool *keypad = nullptr);

TShortCut KeyCombinationToShortCut(QKeyCombination combination);
QKeyCombination ShortCutToKeyCombination(TShortCut shortCut);

// Only the first combination of a sequence counts.
TShortCut KeySequenceToShortCut(const QKeySequence &sequence);
QKeySequence ShortCutToKeySequence(TShortCut shortCut);

// The text form ("Ctrl+Shift+F5", "Del"), the same on every machine; empty
// for 0.
QString ShortCutToText(TShortCut shortCut);
