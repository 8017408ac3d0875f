/*
 * Runs the editors' text searches through two interchangeable engines, one comparing plain text
 * and one driving PCRE2. SetPattern has to come first: it stores or compiles the pattern that the
 * const methods then apply to whatever text they are given. The regular-expression engine keeps
 * one match block that each match overwrites, even from const methods, so a replacement is
 * expanded by matching the hit again and reading its groups straight afterwards. Both engines
 * share the same whole-word test, which looks only at the characters around a hit.
 */
#include "sql/editor/EditorSearchEngine.h"

// Must stand before the include: pcre2.h maps its generic names to one library width. With 16,
// Qt's UTF-16 buffers go in without conversion and the offsets that come back are QString indices.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

namespace {

// Half of a surrogate pair counts as part of a word, since one unit alone does not tell what
// character the pair is.
bool isWordUnit(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c.isSurrogate();
}

// Tests only the units next to the span; the ends of the text count as boundaries. For "cat" in
// "cat_1 cat", the hit at 0 fails on the "_" at 3, while the hit at 6 passes, with a space before
// it and the end of the text after it.
bool wholeWordAt(QStringView Text, qsizetype Start, qsizetype Length)
{
    const qsizetype end = Start + Length;
    return (Start == 0 || !isWordUnit(Text[Start - 1]))
           && (end >= Text.size() || !isWordUnit(Text[end]));
}

class TPlainSearch : public TEditorSearchEngine
{
public:
    void SetPattern(const QString &Pattern, bool MatchCase, bool WholeWord) override
    {
        FPattern = Pattern;
        FCase = MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
        FWholeWord = WholeWord;
    }

    QList<TSearchHit> FindAll(QStringView Text) const override
    {
        QList<TSearchHit> out;
        // An empty needle would be found at the same index again and again without moving the
        // search on, so the loop below would not end.
        if (FPattern.isEmpty())
            return out;
        qsizetype from = 0;
        while (true) {
            const qsizetype i = Text.indexOf(FPattern, from, FCase);
            if (i < 0)
                break;
            if (!FWholeWord || wholeWordAt(Text, i, FPattern.size())) {
                out.append({int(i), int(FPattern.size())});
                from = i + FPattern.size();
            } else {
                // Steps by one because a hit overlapping the rejected one may still pass. With "a
                // a" in "ba a a", the hit at 1 fails on the "b" before it, but the one at 3 is
                // good; skipping the full length to 4 would lose it.
                from = i + 1;
            }
        }
        return out;
    }

    bool MatchesWhole(QStringView Text) const override
    {
        return !FPattern.isEmpty() && Text.compare(FPattern, FCase) == 0;
    }

    // The word test needs the full Text, as the cut-out span no longer has its neighbours.
    bool MatchesHit(QStringView Text, const TSearchHit &Hit) const override
    {
        return MatchesWhole(Text.mid(Hit.Start, Hit.Length))
               && (!FWholeWord || wholeWordAt(Text, Hit.Start, Hit.Length));
    }

    // Plain replacements are literal: "$1" is inserted as those two characters.
    QString Expand(QStringView, const QString &Replacement) const override { return Replacement; }
    QString ExpandHit(QStringView, const TSearchHit &, const QString &Replacement) const override
    {
        return Replacement;
    }

private:
    QString FPattern;
    Qt::CaseSensitivity FCase = Qt::CaseInsensitive;
    bool FWholeWord = false;
};

struct CodeDeleter
{
    void operator()(pcre2_code *c) const { pcre2_code_free(c); }
};
struct MatchDataDeleter
{
    void operator()(pcre2_match_data *m) const { pcre2_match_data_free(m); }
};

class TRegExSearch : public TEditorSearchEngine
{
public:
    // The old pattern is dropped before compiling, so after an ESearchPatternError the engine
    // holds no pattern and finds nothing instead of searching with the previous one.
    void SetPattern(const QString &Pattern, bool MatchCase, bool WholeWord) override
    {
        FCode.reset();
        FData.reset();
        FWholeWord = WholeWord;
        // PCRE2_UCP makes \w, \d and \b go by Unicode properties, not just ASCII.
        uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_UCP;
        if (!MatchCase)
            options |= PCRE2_CASELESS;
        int error = 0;
        PCRE2_SIZE offset = 0;
        pcre2_code *code =
            pcre2_compile(reinterpret_cast<PCRE2_SPTR>(Pattern.utf16()), PCRE2_SIZE(Pattern.size()),
                          options, &error, &offset, nullptr);
        if (!code) {
            PCRE2_UCHAR message[256];
            pcre2_get_error_message(error, message, 256);
            throw ESearchPatternError(
                QStringLiteral("Invalid regular expression \"%1\": %2 at offset %3.")
                    .arg(Pattern, QString::fromUtf16(reinterpret_cast<const char16_t *>(message)))
                    .arg(qulonglong(offset)));
        }
        pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // an engine without JIT still matches
        FCode.reset(code);
        // Sized from the pattern, the block has one offset pair for the whole match and one for
        // each group; expandLastMatch takes its group limit from that.
        FData.reset(pcre2_match_data_create_from_pattern(code, nullptr));
    }

    QList<TSearchHit> FindAll(QStringView Text) const override
    {
        QList<TSearchHit> out;
        if (!FCode)
            return out;
        PCRE2_SIZE from = 0;
        const PCRE2_SIZE length = PCRE2_SIZE(Text.size());
        // The end of the text is a valid start, so "$" in "ab" gives the hit {2, 0}. For "x*" in
        // "axb" the hits are {0, 0}, {1, 1}, {2, 0} and {3, 0}; then from is 4 and the loop ends.
        while (from <= length) {
            // Passing the whole text with a start offset, not a substring, lets lookbehind, "^"
            // and "\b" see what comes before.
            const int rc = pcre2_match(FCode.get(), reinterpret_cast<PCRE2_SPTR>(Text.utf16()),
                                       length, from, 0, FData.get(), nullptr);
            if (rc < 0)
                break;
            const PCRE2_SIZE *ov = pcre2_get_ovector_pointer(FData.get());
            const PCRE2_SIZE start = ov[0];
            // \K in a lookahead can put the start beyond the end; without the clamp the unsigned
            // end - start would wrap around.
            const PCRE2_SIZE end = std::max(ov[1], start);
            if (!FWholeWord || wholeWordAt(Text, qsizetype(start), qsizetype(end - start)))
                out.append({int(start), int(end - start)});
            // After an empty hit the next search starts one character on.
            from = end > start ? end : end + 1;
        }
        return out;
    }

    // The two anchor options make PCRE2 try other alternatives until one reaches the end: "a|ab"
    // matches the whole of "ab" although FindAll reports just "a". A success leaves its groups in
    // FData for Expand.
    bool MatchesWhole(QStringView Text) const override
    {
        if (!FCode)
            return false;
        const int rc = pcre2_match(FCode.get(), reinterpret_cast<PCRE2_SPTR>(Text.utf16()),
                                   PCRE2_SIZE(Text.size()), 0,
                                   PCRE2_ANCHORED | PCRE2_ENDANCHORED, FData.get(), nullptr);
        return rc >= 0;
    }

    QString Expand(QStringView Text, const QString &Replacement) const override
    {
        if (!MatchesWhole(Text))
            return Replacement;
        return expandLastMatch(Text, Replacement);
    }

    // The subject length stops at the hit's end, so PCRE2_ENDANCHORED pins the match there, while
    // the start offset keeps the earlier text in view.
    bool MatchesHit(QStringView Text, const TSearchHit &Hit) const override
    {
        return FCode
               && pcre2_match(FCode.get(), reinterpret_cast<PCRE2_SPTR>(Text.utf16()),
                              PCRE2_SIZE(Hit.Start + Hit.Length), PCRE2_SIZE(Hit.Start),
                              PCRE2_ANCHORED | PCRE2_ENDANCHORED, FData.get(), nullptr)
                      >= 0
               && (!FWholeWord || wholeWordAt(Text, Hit.Start, Hit.Length));
    }

    QString ExpandHit(QStringView Text, const TSearchHit &Hit,
                      const QString &Replacement) const override
    {
        // The hit again, anchored at both its ends; the text before it stays in view.
        const int rc =
            FCode ? pcre2_match(FCode.get(), reinterpret_cast<PCRE2_SPTR>(Text.utf16()),
                                PCRE2_SIZE(Hit.Start + Hit.Length), PCRE2_SIZE(Hit.Start),
                                PCRE2_ANCHORED | PCRE2_ENDANCHORED, FData.get(), nullptr)
                  : -1;
        // Falls back to matching the hit's text by itself; if that fails too, Expand returns the
        // replacement unexpanded.
        if (rc < 0)
            return Expand(Text.mid(Hit.Start, Hit.Length), Replacement);
        return expandLastMatch(Text, Replacement);
    }

private:
    // Replacement with "$n", "${n}" and "$$" taken from the last match in Text.
    QString expandLastMatch(QStringView Text, const QString &Replacement) const
    {
        // Valid only right after a successful match on this same Text, as the offsets index into
        // it.
        const PCRE2_SIZE *ov = pcre2_get_ovector_pointer(FData.get());
        const uint32_t groups = pcre2_get_ovector_count(FData.get());
        auto group = [&](uint32_t n) -> QString {
            // A group the pattern lacks, or one that took no part in the match, expands to
            // nothing.
            if (n >= groups || ov[2 * n] == PCRE2_UNSET)
                return {};
            return Text.mid(qsizetype(ov[2 * n]), qsizetype(ov[2 * n + 1] - ov[2 * n])).toString();
        };
        QString out;
        for (qsizetype i = 0; i < Replacement.size(); ++i) {
            const QChar c = Replacement.at(i);
            if (c != u'$' || i + 1 >= Replacement.size()) {
                out.append(c);
                continue;
            }
            const QChar n = Replacement.at(i + 1);
            if (n == u'$') {
                out.append(u'$');
                ++i;
            } else if (n.isDigit()) {
                qsizetype j = i + 1;
                uint32_t number = 0;
                // Takes as many digits as follow, so "$12" is group 12, not group 1 and a "2". The
                // limit keeps the number from overflowing: "$12345" reads 1234 and leaves the "5"
                // as text.
                while (j < Replacement.size() && Replacement.at(j).isDigit() && number < 1000)
                    number = number * 10 + uint32_t(Replacement.at(j++).digitValue());
                out.append(group(number));
                i = j - 1;
            } else if (n == u'{') {
                // Braces separate the number from digits after it: "${1}0" is group 1 and then
                // "0". Without a closing brace or a valid number only the "$" is copied here, and
                // the rest follows as ordinary characters, so "${x}" stays as it is.
                const qsizetype close = Replacement.indexOf(u'}', i + 2);
                bool ok = false;
                const uint32_t number =
                    close > 0 ? Replacement.mid(i + 2, close - i - 2).toUInt(&ok) : 0;
                if (ok) {
                    out.append(group(number));
                    i = close;
                } else {
                    out.append(c);
                }
            } else {
                out.append(c);
            }
        }
        return out;
    }

    std::unique_ptr<pcre2_code, CodeDeleter> FCode;
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> FData;
    bool FWholeWord = false;
};

} // namespace

// A new engine of either kind finds nothing until SetPattern is called.
std::unique_ptr<TEditorSearchEngine> TEditorSearchEngine::CreatePlain()
{
    return std::make_unique<TPlainSearch>();
}

std::unique_ptr<TEditorSearchEngine> TEditorSearchEngine::CreateRegEx()
{
    return std::make_unique<TRegExSearch>();
}

// A backslash before a non-alphanumeric character is always literal in PCRE2, so escaping more
// than strictly needed does no harm. "a.b" becomes "a\.b".
QString QuoteRegExMetaChars(const QString &Text)
{
    static const QString meta = QStringLiteral("\\^$.|?*+()[]{}/-#");
    QString out;
    out.reserve(Text.size() * 2);
    for (const QChar c : Text) {
        if (meta.contains(c))
            out.append(u'\\');
        out.append(c);
    }
    return out;
}
