#pragma once

#include <QString>

#include <cstdint>
#include <initializer_list>

// What the find and replace dialog collects: its mode, what it shows, and the
// user's choices of the last request. Widget-free; pure values.

enum TFRMode { frmFind, frmReplace };

enum TFindDisplayOption { frdoShowAcrossTabs, frdoShowWrap, frdoShowMultiline, frdoShowResults };

// The user's choices. Stored by name (FindUserChoicesToString), so the names
// and their order are part of the settings format.
enum TFindUserChoice {
    frucDown,
    frucUp,
    frucWrap,
    frucMatchCase,
    frucWholeWordOnly,
    frucRegEx,
    frucAcrossTabs,
    frucFindAction,
    frucReplaceAction,
    frucReplaceAllAction,
};

// A set of enumeration members held as bits (bit = ordinal).
template <typename E>
class TEnumSet
{
public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> Members)
    {
        for (E m : Members)
            FBits |= bit(m);
    }
    static constexpr TEnumSet fromBits(uint16_t Bits)
    {
        TEnumSet s;
        s.FBits = Bits;
        return s;
    }

    constexpr bool contains(E Member) const { return (FBits & bit(Member)) != 0; }
    constexpr bool isEmpty() const { return FBits == 0; }
    constexpr uint16_t bits() const { return FBits; }
    constexpr TEnumSet &operator+=(E Member) { FBits |= bit(Member); return *this; }
    constexpr TEnumSet &operator-=(E Member) { FBits &= uint16_t(~bit(Member)); return *this; }
    constexpr TEnumSet operator+(E Member) const { TEnumSet s = *this; s += Member; return s; }
    constexpr TEnumSet operator-(E Member) const { TEnumSet s = *this; s -= Member; return s; }
    friend constexpr bool operator==(TEnumSet, TEnumSet) = default;

private:
    static constexpr uint16_t bit(E Member) { return uint16_t(1u << unsigned(Member)); }
    uint16_t FBits = 0;
};

using TFindDisplayOptions = TEnumSet<TFindDisplayOption>;

// Held in 16 bits; bits 10 to 15 stay 0.
class TFindUserChoices : public TEnumSet<TFindUserChoice>
{
public:
    using TEnumSet::TEnumSet;
    constexpr TFindUserChoices(TEnumSet<TFindUserChoice> Set) : TEnumSet(Set) {}

    bool AcrossTabs() const { return contains(frucAcrossTabs); }
    // Forward when frucDown is set or frucUp is not (an empty set searches forward).
    bool IsForward() const { return contains(frucDown) || !contains(frucUp); }
    bool MatchCase() const { return contains(frucMatchCase); }
    bool RegEx() const { return contains(frucRegEx); }
    bool Up() const { return contains(frucUp); }
    bool WholeWord() const { return contains(frucWholeWordOnly); }
    bool Wrap() const { return contains(frucWrap); }
};

// The member names in ascending bit order joined by ",": "frucDown,frucWrap".
// Empty for an empty set.
QString FindUserChoicesToString(TFindUserChoices Choices);
// Each ","-separated part that is a member's name adds that member; other
// parts are ignored.
TFindUserChoices StringToFindUserChoices(const QString &Text);
