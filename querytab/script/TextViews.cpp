/*
 * Builds the text, caret and wrap flag of one viewer page from raw bytes. BuildTextView picks the
 * decoder for the requested view, and decoded text passes through CapViewText before it is shown
 * or expanded. The text, codes and hex views map the cursor into the text they produce; the other
 * views leave the caret at 0.
 */
#include "querytab/script/TextViews.h"

#include "platform/AnsiCodePage.h"

#include <QStringDecoder>

namespace {

bool isControl(char16_t c)
{
    // Covers the C0 range, DEL and the C1 range. Tab, CR and LF fall in it too, so TextWithCodes
    // handles them before it asks.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool decodeUtf8Strictly(QByteArrayView data, QString &text)
{
    // Stateless makes an incomplete sequence at the end of the data an error instead of state kept
    // for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy result and the assignment runs it, so hasError() means something
    // only afterwards.
    text = decoder.decode(data);
    return !decoder.hasError();
}

} // namespace

QString DecodeUtf16LE(QByteArrayView Data)
{
    const qsizetype units = Data.size() / 2;
    QString text(units, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    const auto *in = reinterpret_cast<const unsigned char *>(Data.data());
    // Joining the bytes by hand gives the same result on any host byte order and needs no aligned
    // input: 3D D8 becomes 0xD83D.
    for (qsizetype i = 0; i < units; ++i)
        out[i] = char16_t(in[2 * i] | (in[2 * i + 1] << 8));
    return text;
}

QString CapViewText(QString Text, bool SourceIsBlob)
{
    if (!SourceIsBlob || Text.size() <= TextViewBlobCap)
        return Text;
    // If the last kept unit is a high surrogate, its low half lies just past the cut, so the cut
    // moves back by one.
    qsizetype cut = TextViewBlobCap;
    if (QChar::isHighSurrogate(Text.at(cut - 1).unicode()))
        --cut;
    Text.truncate(cut);
    Text += TruncatedSuffix;
    return Text;
}

QString TextWithCodes(QStringView Text)
{
    QString shown;
    shown.reserve(Text.size() + Text.size() / 8);
    for (QChar ch : Text) {
        switch (ch.unicode()) {
        case u'\t':
            shown += u"{>>}";
            break;
        case u'\r':
            shown += u"{CR}";
            break;
        case u'\n':
            shown += u"{LF}\r\n";
            break;
        default:
            shown += isControl(ch.unicode()) ? QChar(0x25A1) : ch;
            break;
        }
    }
    return shown;
}

QString HexView(QByteArrayView Data)
{
    static const char digits[] = "0123456789ABCDEF";
    QString text;
    text.reserve(Data.size() * 3 + (Data.size() / 16) * 2);
    for (qsizetype i = 0; i < Data.size(); ++i) {
        const auto b = static_cast<unsigned char>(Data[i]);
        text += QLatin1Char(digits[b >> 4]);
        text += QLatin1Char(digits[b & 0x0F]);
        text += u' ';
        if ((i + 1) % 16 == 0)
            text += u"\r\n";
    }
    return text;
}

qsizetype HexViewCaret(qsizetype CursorPos)
{
    // A full line takes 16 * 3 + 2 = 50 characters, so byte 17 starts at 17 * 3 + 2 = 53. This
    // must follow any change to the layout in HexView.
    return CursorPos * 3 + (CursorPos / 16) * 2;
}

TTextViewContent BuildTextView(QByteArrayView Data, TTextViewKind View, bool SourceIsBlob, qsizetype CursorPos)
{
    TTextViewContent content;
    content.View = View;
    CursorPos = qMax<qsizetype>(0, CursorPos);
    switch (View) {
    case tvkText:
        content.Text = CapViewText(DecodeUtf16LE(Data), SourceIsBlob);
        content.Caret = qMin(CursorPos, content.Text.size());
        content.WrapAllowed = true;
        break;
    case tvkTextWithCodes: {
        const QString text = CapViewText(DecodeUtf16LE(Data), SourceIsBlob);
        content.Text = TextWithCodes(text);
        // Each character expands independently of its neighbours, so the expanded length of the
        // text before the cursor is the caret offset. With the cursor at 2 in "a", tab, "b" it is
        // 1 + 4 = 5.
        content.Caret = TextWithCodes(QStringView(text).left(qMin(CursorPos, text.size()))).size();
        content.WrapAllowed = true;
        break;
    }
    case tvkHex:
        content.Text = HexView(Data);
        content.Caret = qMin(HexViewCaret(qMin(CursorPos, Data.size())), content.Text.size());
        break;
    case tvkUtf8: {
        QString text;
        // Invalid bytes restart as the hex view, where CursorPos counts as a byte offset.
        if (!decodeUtf8Strictly(Data, text))
            return BuildTextView(Data, tvkHex, SourceIsBlob, CursorPos);
        content.Text = CapViewText(std::move(text), SourceIsBlob);
        break;
    }
    case tvkUtf16:
        content.Text = CapViewText(DecodeUtf16LE(Data), SourceIsBlob);
        break;
    case tvkAnsi:
        content.Text = CapViewText(AnsiCodePage::decode(Data), SourceIsBlob);
        break;
    }
    return content;
}
