#pragma once

#include <QByteArrayView>
#include <QString>

// The texts the text viewer shows for a byte array, one per view. Widget-free
// and stateless; nothing here raises.

enum TTextViewKind {
    tvkText = 0,            // "Text View": UTF-16LE
    tvkTextWithCodes = 1,   // "Text w/ ASCII Codes View"
    tvkHex = 2,             // "HEX View"
    tvkUtf8 = 3,            // "UTF8 View"
    tvkUtf16 = 4,           // "UTF16 View"
    tvkAnsi = 5,            // "Ansi View"
};

// The longest decoded text shown for a BLOB; longer ones are cut and get
// TruncatedSuffix.
inline constexpr qsizetype TextViewBlobCap = 1048576;
inline constexpr QStringView TruncatedSuffix = u" (Truncated)";

// Data as UTF-16LE; an odd last byte is dropped.
QString DecodeUtf16LE(QByteArrayView Data);

// Text cut to TextViewBlobCap characters plus TruncatedSuffix when it is
// longer and SourceIsBlob; otherwise Text itself. A cut never splits a
// surrogate pair.
QString CapViewText(QString Text, bool SourceIsBlob);

// Tabs as "{>>}", CR as "{CR}", LF as "{LF}" followed by CR LF, any other
// control character as U+25A1.
QString TextWithCodes(QStringView Text);

// Two upper-case hexadecimal digits and a blank per byte, CR LF after every
// 16th byte.
QString HexView(QByteArrayView Data);
// The caret offset in HexView's text of the byte at CursorPos.
qsizetype HexViewCaret(qsizetype CursorPos);

// One view's text and where its caret goes. View may come back as tvkHex when
// tvkUtf8 was asked for bytes that are not valid UTF-8.
struct TTextViewContent
{
    TTextViewKind View = tvkText;
    QString Text;
    qsizetype Caret = 0;         // character offset into Text
    bool WrapAllowed = false;    // the view follows the "Wrap" box
};

// CursorPos is a character position in the UTF-16 text (views 0 and 1) or a
// byte offset (the hex view); it is clamped to the content.
TTextViewContent BuildTextView(QByteArrayView Data, TTextViewKind View, bool SourceIsBlob, qsizetype CursorPos);
