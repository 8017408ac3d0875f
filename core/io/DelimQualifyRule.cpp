#include "core/io/DelimQualifyRule.h"

namespace {

// Whether one of `texts` begins where `value` holds a first character of
// one of them (`isFirst`).
template <typename View, typename Texts, typename IsFirst>
bool holdsAny(View value, const Texts &texts, IsFirst isFirst)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (!isFirst(value[i]))
            continue;
        const View rest = value.sliced(i);
        for (const auto &t : texts) {
            if (rest.startsWith(t))
                return true;
        }
    }
    return false;
}

// Whether `value` ends with one of `heads` or begins with one of `tails`.
template <typename View, typename Texts>
bool touchesAny(View value, const Texts &heads, const Texts &tails)
{
    for (const auto &head : heads) {
        if (value.endsWith(head))
            return true;
    }
    for (const auto &tail : tails) {
        if (value.startsWith(tail))
            return true;
    }
    return false;
}

} // namespace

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
    return holdsAny(value, FTexts, [this](QChar c) {
        const char16_t u = c.unicode();
        return u < FLatin1Firsts.size() ? FLatin1Firsts.test(u) : FOtherFirsts.contains(c);
    });
}

bool TDelimQualifyRule::touchesDelimiter(QStringView value) const
{
    return touchesAny(value, FHeads, FTails);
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
    return holdsAny(value, FTexts8, [this](char c) { return FFirsts8.test(static_cast<unsigned char>(c)); });
}

bool TDelimQualifyRule::touchesDelimiterUtf8(QByteArrayView value) const
{
    return touchesAny(value, FHeads8, FTails8);
}
