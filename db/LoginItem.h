#pragma once

#include "db/ConnectString.h"
#include "db/access/ZTypes.h"

#include <QLatin1StringView>
#include <QString>

class TOlvarinNVPList;

// One connection profile (a "login item"): everything needed to log on to one
// database, plus what the login list shows of it.
//
// Text form (AsString): a comma text of name=value items (db/NVPList.h),
// written in the order VER ("4"), KEY, PRO, US, PW, CS, CAT, CMT, RO, CLR, SO,
// FAV, AC, IL, AS, DBP, Booleans as "True"/"False". Reading also takes the
// three older layouts: positional ("1,..."), long names ("Version=...") and
// the older product's "QLN=..." form.
//
// Passwords are kept enciphered (core/crypto/Crypt.h) under the profile pass phrase.
// That only keeps them from a casual look: anyone with the program's default
// pass phrase can read them. Never log Password().
//
// A plain value, UI thread; not synchronised.

// The profile fields the login list can show, filter and sort by (ordinals 0..6).
enum TViewItem : int { viKeyName, viFavorite, viProtocol, viUsername, viDatabase, viCategory, viComment };
constexpr int kViewItemCount = 7;

// "Name", "Pin", "Type", "Username", "Database", "Category", "Comment".
QString ViewItemCaption(TViewItem AViewItem);

// A view item's value as the login list shows it: a database field's
// password entries ("PWD=...", "Password=...") with their values masked.
QString ViewItemText(TViewItem AViewItem, const QString &AValue);

// The stored layouts a profile text can be in.
enum class TLoginTextLayout { None, Positional, QLN, Version, Current };

class TLoginItem
{
public:
    TLoginItem() { Clear(); }

    // Every field to its default: texts empty, colour "Default", ReadOnly
    // false, Favorite and SortOrder 0, AutoCommit true, tiReadCommitted.
    void Clear();

    const QString &KeyName() const { return FKeyName; }
    void SetKeyName(const QString &AKeyName) { FKeyName = AKeyName; }

    // The password deciphered under the pass phrase. Raises ECipherError when
    // the stored form is damaged.
    QString Password() const;
    // Enciphers under the pass phrase; an empty text empties the stored form.
    // Raises ECipherError for a character that the stored form cannot hold.
    void SetPassword(const QString &APassword);
    // Whether SetPassword can store APassword: the stored form holds only
    // the characters of Windows-1252.
    static bool CanStorePassword(const QString &APassword);
    // The password of a logon: as SetPassword, but a password the stored form
    // cannot hold is kept as it is, in memory, for this item's logons; the
    // item then stores no password (AsString writes none).
    void SetLoginPassword(const QString &APassword);
    // The stored (enciphered) form, as written to the store.
    const QString &EncryptedPassword() const { return FEncryptedPW; }

    const QString &BGColor() const { return FBGColor; }
    // An empty name stores "Default".
    void SetBGColor(const QString &AColorName);

    // The profile text in the current layout; the password stays enciphered.
    QString AsString() const;
    // Clears the profile and reads a text in any stored layout; a text in no
    // known layout leaves the profile cleared. Raises EConvertError for a
    // Boolean or integer field that does not convert (the profile is then left
    // partly read).
    void SetAsString(const QString &AText);

    // Which layout SetAsString would read AText in.
    static TLoginTextLayout LayoutOf(const QString &AText);

    // viFavorite: Favorite in decimal when above 0, else empty; the other
    // items: the field as it is.
    QString GetViewItemValue(TViewItem AViewItem) const;
    // Key name, user name, database, category and comment as one CSV line (the
    // login list's find searches in it).
    QString GetAsSearchableString() const;

    // The database field split for this profile's protocol (ParseConnectString).
    TConnectStringParts ParseDatabase() const;

    // The pass phrase of stored passwords: a setting of this module,
    // "Q7MINT4OTTERS" unless changed. Both programs must use the same value,
    // or they cannot read each other's passwords. UI thread.
    static QString PassPhrase();
    static void SetPassPhrase(const QString &APassPhrase);

    QString Protocol;
    QString Username;
    QString Database;
    QString Comment;
    QString Category;
    bool ReadOnly = false;
    int Favorite = 0;
    int SortOrder = 0;
    bool AutoCommit = true;
    TZTransactIsolationLevel IsolationLevel = tiReadCommitted;
    QString AutoScript;
    QString DBProps;

private:
    void readPositional(const QString &AText);
    void readQLN(const TOlvarinNVPList &AList);
    void readNamed(const TOlvarinNVPList &AList, const QLatin1StringView *AKeys, bool AReadDBProps);

    QString FKeyName;
    QString FEncryptedPW;
    QString FLoginPW;   // SetLoginPassword's text that the stored form cannot hold
    QString FBGColor;
};
