#include "core/io/DelimQualifyRule.h"

TDelimQualifyRule::TDelimQualifyRule(const QString &fieldDelimiter, QChar qualifier, const QString &recordDelimiter)
{
    addText(fieldDelimiter);
    if (!qualifier.isNull())
        addText(QString(qualifier));
    if (recordDelimiter.contains(u'\r') || recordDelimiter.contains(u'\n')) {
        // Readers take any line end for the end of a record.
        addText(QStringLiteral("\r"));
        addText(QStringLiteral("\n"));
    }
    addText(recordDelimiter);
    // An empty value lets the delimiters around it touch: it needs the
    // qualifier when two field delimiters, or a field delimiter and the
    // record delimiter, hold the record delimiter anywhere but at its place.
    if (!recordDelimiter.isEmpty() && !fieldDelimiter.isEmpty())
        FQualifyEmpty = (fieldDelimiter + fieldDelimiter).contains(recordDelimiter)
            || (fieldDelimiter + recordDelimiter).indexOf(recordDelimiter) < fieldDelimiter.size();
    // A part that holds one of the texts is found inside the value anyway.
    for (const QString &delimiter : {fieldDelimiter, recordDelimiter}) {
        for (qsizetype k = 1; k < delimiter.size(); ++k) {
            const QString head = delimiter.left(k);
            const QString tail = delimiter.right(k);
            if (!holdsText(head) && !FHeads.contains(head))
                FHeads << head;
            if (!holdsText(tail) && !FTails.contains(tail))
                FTails << tail;
        }
    }
    for (const QString &text : std::as_const(FTexts)) {
        FTexts8 << text.toUtf8();
        FFirsts8.set(static_cast<unsigned char>(FTexts8.back().front()));
    }
    for (const QString &head : std::as_const(FHeads))
        FHeads8 << head.toUtf8();
    for (const QString &tail : std::as_const(FTails))
        FTails8 << tail.toUtf8();
}

void TDelimQualifyRule::addText(const QString &text)
{
    if (text.isEmpty() || FTexts.contains(text))
        return;
    FTexts << text;
    const char16_t first = text.front().unicode();
    if (first < FLatin1Firsts.size())
        FLatin1Firsts.set(first);
    else if (!FOtherFirsts.contains(text.front()))
        FOtherFirsts += text.front();
}

bool TDelimQualifyRule::NeedsQualifier(QStringView value, bool wholeRecord) const
{
    if (value.isEmpty())
        return wholeRecord || FQualifyEmpty;
    return holdsText(value) || touchesDelimiter(value);
}

bool TDelimQualifyRule::holdsText(QStringView value) const
{
    const qsizetype n = value.size();
    const char16_t *chars = value.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = chars[i];
        if (c < FLatin1Firsts.size() ? !FLatin1Firsts.test(c) : !FOtherFirsts.contains(QChar(c)))
            continue;
        const QStringView rest = value.sliced(i);
        for (const QString &t : FTexts) {
            if (rest.startsWith(t))
                return true;
        }
    }
    return false;
}

bool TDelimQualifyRule::touchesDelimiter(QStringView value) const
{
    for (const QString &head : FHeads) {
        if (value.endsWith(head))
            return true;
    }
    for (const QString &tail : FTails) {
        if (value.startsWith(tail))
            return true;
    }
    return false;
}

// A text of whole characters lies in well-formed UTF-8 at a byte only where
// it lies in the UTF-16 form at that character, so comparing bytes gives
// the answers of the UTF-16 forms.
bool TDelimQualifyRule::NeedsQualifierUtf8(QByteArrayView value, bool wholeRecord) const
{
    if (value.isEmpty())
        return wholeRecord || FQualifyEmpty;
    return holdsTextUtf8(value) || touchesDelimiterUtf8(value);
}

bool TDelimQualifyRule::holdsTextUtf8(QByteArrayView value) const
{
    const qsizetype n = value.size();
    const auto *bytes = reinterpret_cast<const unsigned char *>(value.data());
    for (qsizetype i = 0; i < n; ++i) {
        if (!FFirsts8.test(bytes[i]))
            continue;
        const QByteArrayView rest = value.sliced(i);
        for (const QByteArray &t : FTexts8) {
            if (rest.startsWith(t))
                return true;
        }
    }
    return false;
}

bool TDelimQualifyRule::touchesDelimiterUtf8(QByteArrayView value) const
{
    for (const QByteArray &head : FHeads8) {
        if (value.endsWith(head))
            return true;
    }
    for (const QByteArray &tail : FTails8) {
        if (value.startsWith(tail))
            return true;
    }
    return false;
}
