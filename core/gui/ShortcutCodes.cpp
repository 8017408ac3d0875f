#include "core/gui/ShortcutCodes.h"

namespace {

struct TKeyRow
{
    int Vk;
    Qt::Key Key;
    bool Keypad;
};

// Keys whose code is not their character. The first row of a code is the
// one that code converts back to.
constexpr TKeyRow KeyTable[] = {
    {0x08, Qt::Key_Backspace, false},
    {0x09, Qt::Key_Tab, false},
    {0x09, Qt::Key_Backtab, false},
    {0x0C, Qt::Key_Clear, false},
    {0x0D, Qt::Key_Return, false},
    {0x0D, Qt::Key_Enter, true},
    {0x0D, Qt::Key_Enter, false},
    {0x13, Qt::Key_Pause, false},
    {0x14, Qt::Key_CapsLock, false},
    {0x1B, Qt::Key_Escape, false},
    {0x20, Qt::Key_Space, false},
    {0x21, Qt::Key_PageUp, false},
    {0x22, Qt::Key_PageDown, false},
    {0x23, Qt::Key_End, false},
    {0x24, Qt::Key_Home, false},
    {0x25, Qt::Key_Left, false},
    {0x26, Qt::Key_Up, false},
    {0x27, Qt::Key_Right, false},
    {0x28, Qt::Key_Down, false},
    {0x2C, Qt::Key_Print, false},
    {0x2D, Qt::Key_Insert, false},
    {0x2E, Qt::Key_Delete, false},
    {0x2F, Qt::Key_Help, false},
    {0x5D, Qt::Key_Menu, false},
    {0x6A, Qt::Key_Asterisk, true},
    {0x6B, Qt::Key_Plus, true},
    {0x6D, Qt::Key_Minus, true},
    {0x6E, Qt::Key_Period, true},
    {0x6E, Qt::Key_Comma, true},
    {0x6F, Qt::Key_Slash, true},
    {0x90, Qt::Key_NumLock, false},
    {0x91, Qt::Key_ScrollLock, false},
    // Punctuation, US layout: the unshifted character first.
    {0xBA, Qt::Key_Semicolon, false},
    {0xBA, Qt::Key_Colon, false},
    {0xBB, Qt::Key_Equal, false},
    {0xBB, Qt::Key_Plus, false},
    {0xBC, Qt::Key_Comma, false},
    {0xBC, Qt::Key_Less, false},
    {0xBD, Qt::Key_Minus, false},
    {0xBD, Qt::Key_Underscore, false},
    {0xBE, Qt::Key_Period, false},
    {0xBE, Qt::Key_Greater, false},
    {0xBF, Qt::Key_Slash, false},
    {0xBF, Qt::Key_Question, false},
    {0xC0, Qt::Key_QuoteLeft, false},
    {0xC0, Qt::Key_AsciiTilde, false},
    {0xDB, Qt::Key_BracketLeft, false},
    {0xDB, Qt::Key_BraceLeft, false},
    {0xDC, Qt::Key_Backslash, false},
    {0xDC, Qt::Key_Bar, false},
    {0xDD, Qt::Key_BracketRight, false},
    {0xDD, Qt::Key_BraceRight, false},
    {0xDE, Qt::Key_Apostrophe, false},
    {0xDE, Qt::Key_QuoteDbl, false},
    // Shifted digits (US layout) are their digit's key.
    {0x31, Qt::Key_Exclam, false},
    {0x32, Qt::Key_At, false},
    {0x33, Qt::Key_NumberSign, false},
    {0x34, Qt::Key_Dollar, false},
    {0x35, Qt::Key_Percent, false},
    {0x36, Qt::Key_AsciiCircum, false},
    {0x37, Qt::Key_Ampersand, false},
    {0x38, Qt::Key_Asterisk, false},
    {0x39, Qt::Key_ParenLeft, false},
    {0x30, Qt::Key_ParenRight, false},
};

} // namespace

int VirtualKeyFromQtKey(Qt::Key key, bool keypad)
{
    if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9)
        return 0x60 + (key - Qt::Key_0);
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return int(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + (key - Qt::Key_F1);
    // A keypad key without a keypad row is the main keyboard's key.
    for (bool pad : {keypad, false})
        for (const TKeyRow &r : KeyTable)
            if (r.Key == key && r.Keypad == pad)
                return r.Vk;
    return 0;
}

Qt::Key QtKeyFromVirtualKey(int vk, bool *keypad)
{
    if (keypad)
        *keypad = false;
    if ((vk >= 0x30 && vk <= 0x39) || (vk >= 0x41 && vk <= 0x5A))
        return Qt::Key(vk);
    if (vk >= 0x60 && vk <= 0x69) {
        if (keypad)
            *keypad = true;
        return Qt::Key(Qt::Key_0 + (vk - 0x60));
    }
    if (vk >= VK_F1 && vk <= VK_F24)
        return Qt::Key(Qt::Key_F1 + (vk - VK_F1));
    for (const TKeyRow &r : KeyTable)
        if (r.Vk == vk) {
            if (keypad)
                *keypad = r.Keypad;
            return r.Key;
        }
    return Qt::Key_unknown;
}

TShortCut KeyCombinationToShortCut(QKeyCombination combination)
{
    const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
    if (mods.testFlag(Qt::MetaModifier))
        return scNone;
    const int vk = VirtualKeyFromQtKey(combination.key(), mods.testFlag(Qt::KeypadModifier));
    if (vk == 0)
        return scNone;
    TShortCut sc = TShortCut(vk);
    // Qt reports Shift+Tab as its own key.
    if (mods.testFlag(Qt::ShiftModifier) || combination.key() == Qt::Key_Backtab)
        sc |= scShift;
    if (mods.testFlag(Qt::ControlModifier))
        sc |= scCtrl;
    if (mods.testFlag(Qt::AltModifier))
        sc |= scAlt;
    return sc;
}

QKeyCombination ShortCutToKeyCombination(TShortCut shortCut)
{
    bool keypad = false;
    const Qt::Key key = QtKeyFromVirtualKey(shortCut & 0xFF, &keypad);
    if (key == Qt::Key_unknown)
        return QKeyCombination(Qt::Key_unknown);
    Qt::KeyboardModifiers mods;
    if (shortCut & scShift)
        mods |= Qt::ShiftModifier;
    if (shortCut & scCtrl)
        mods |= Qt::ControlModifier;
    if (shortCut & scAlt)
        mods |= Qt::AltModifier;
    if (keypad)
        mods |= Qt::KeypadModifier;
    return QKeyCombination(mods, key);
}

TShortCut KeySequenceToShortCut(const QKeySequence &sequence)
{
    return sequence.isEmpty() ? scNone : KeyCombinationToShortCut(sequence[0]);
}

QKeySequence ShortCutToKeySequence(TShortCut shortCut)
{
    const QKeyCombination c = ShortCutToKeyCombination(shortCut);
    return c.key() == Qt::Key_unknown ? QKeySequence() : QKeySequence(c);
}

QString ShortCutToText(TShortCut shortCut)
{
    return ShortCutToKeySequence(shortCut).toString(QKeySequence::PortableText);
}
