#pragma once

#include "platform/Exception.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <memory>

// A bad regular expression: the message names the pattern, the reason and
// the offset where compiling stopped.
class ESearchPatternError : public Exception
{
public:
    using Exception::Exception;
};

// One hit of a search in a text: 0-based UTF-16 start and length.
struct TSearchHit
{
    int Start = 0;
    int Length = 0;
    friend bool operator==(const TSearchHit &, const TSearchHit &) = default;
};

// The two search engines of the editors: a plain text search and a PCRE2
// regular-expression search. Both search one text (an editor line) at a time.
//
// Hits never overlap; after an empty hit the next search starts one
// character further, so a pattern that matches empty text never loops. A
// whole-word search keeps only hits with no letter, digit or "_" just before
// their start and just after their end. Letter case: ignored unless asked;
// the regular-expression engine folds by Unicode rules.
//
// Regular expressions are PCRE2 on UTF-16 text (Perl syntax, UTF mode;
// text with a lone surrogate is still searched). Replacements expand "$n",
// "${n}" and "$$".
//
// An engine is used by one thread at a time; SetPattern may raise
// ESearchPatternError (the regular-expression engine).
class TEditorSearchEngine
{
public:
    virtual ~TEditorSearchEngine() = default;

    virtual void SetPattern(const QString &Pattern, bool MatchCase, bool WholeWord) = 0;
    // Every hit in Text, in text order.
    virtual QList<TSearchHit> FindAll(QStringView Text) const = 0;
    // True when the whole of Text is one hit (empty text only for a pattern
    // that matches empty text).
    virtual bool MatchesWhole(QStringView Text) const = 0;
    // True when the span Hit of Text is itself a hit: the pattern matches all
    // of it, with the text before it in view, and a whole-word search finds
    // no word character just outside it.
    virtual bool MatchesHit(QStringView Text, const TSearchHit &Hit) const = 0;
    // The replacement of the hit that is the whole of Text (see MatchesWhole).
    virtual QString Expand(QStringView Text, const QString &Replacement) const = 0;
    // The replacement of a hit FindAll gave in Text, its groups taken with the
    // text around the hit in view (lookbehind, "\b").
    virtual QString ExpandHit(QStringView Text, const TSearchHit &Hit,
                              const QString &Replacement) const = 0;

    // A plain engine and a PCRE2 engine.
    static std::unique_ptr<TEditorSearchEngine> CreatePlain();
    static std::unique_ptr<TEditorSearchEngine> CreateRegEx();
};

// The pattern text quoted so that a regular expression matches it literally.
QString QuoteRegExMetaChars(const QString &Text);
