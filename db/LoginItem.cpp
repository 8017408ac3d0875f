/*
 * Keeps one connection profile and converts it to and from a single line of comma-separated text.
 * Writing produces one layout; reading first finds out which of several layouts the text has,
 * resets the item and hands the text or its parsed list to the matching reader. Stored passwords
 * are held encrypted under a pass phrase shared by the whole process, so that phrase has to be in
 * place before passwords are set, read or converted from older forms. A password that cannot be
 * stored lives unencrypted in the object and is left out of the text.
 */
#include "db/LoginItem.h"

#include "core/crypto/BlockCipher.h"
#include "core/format/ConvertError.h"
#include "core/crypto/Crypt.h"
#include "core/crypto/CryptBFish.h"
#include "core/text/DelimitedText.h"
#include "core/format/NumberParse.h"
#include "core/text/SplitUtils.h"
#include "core/text/TextUtils.h"
#include "db/NVPList.h"
#include "db/access/ZConnection.h"
#include "platform/AnsiCodePage.h"

namespace {

QString &passPhraseSetting()
{
    // A function-local static exists from its first use, so initialisers in other source files can
    // call this too. The reference lets SetPassPhrase replace the value for all items at once.
    static QString passPhrase = QStringLiteral("Q7MINT4OTTERS");
    return passPhrase;
}

const QString kDefaultColor = QStringLiteral("Default");
const QString kTrue = QStringLiteral("True");
const QString kFalse = QStringLiteral("False");

// Positions in the reader's key tables. The long-name layout maps by these
// positions, which differ from the order in which the text is written.
enum TKeyIndex { kVer, kKey, kPro, kUs, kPw, kCs, kCat, kCmt, kRo, kSo, kClr, kAc, kIl, kAs, kFav, kDbp, kKeyCount };

// Indexed by TKeyIndex, as is kLongKeys, so a new key needs an entry at the same position in the
// enum and in both tables. Position 5 (kCs), for example, is "CS" here and "Database" there.
const QLatin1StringView kCurrentKeys[kKeyCount] = {
    QLatin1StringView("VER"), QLatin1StringView("KEY"), QLatin1StringView("PRO"), QLatin1StringView("US"),
    QLatin1StringView("PW"),  QLatin1StringView("CS"),  QLatin1StringView("CAT"), QLatin1StringView("CMT"),
    QLatin1StringView("RO"),  QLatin1StringView("SO"),  QLatin1StringView("CLR"), QLatin1StringView("AC"),
    QLatin1StringView("IL"),  QLatin1StringView("AS"),  QLatin1StringView("FAV"), QLatin1StringView("DBP"),
};

const QLatin1StringView kLongKeys[kKeyCount] = {
    QLatin1StringView("Version"),        QLatin1StringView("KeyName"),    QLatin1StringView("Protocol"),
    QLatin1StringView("Username"),       QLatin1StringView("Password"),   QLatin1StringView("Database"),
    QLatin1StringView("Category"),       QLatin1StringView("Comment"),    QLatin1StringView("ReadOnlyFlag"),
    QLatin1StringView("SortOrder"),      QLatin1StringView("TabColor"),   QLatin1StringView("AutoCommit"),
    QLatin1StringView("IsolationLevel"), QLatin1StringView("AutoScript"), QLatin1StringView("Favorite"),
    QLatin1StringView("DBProps"),
};

bool sameAscii(QStringView a, QStringView b)
{
    // Equal sizes turn the match at position 1 into a comparison of the whole texts.
    return a.size() == b.size() && SubStrAtPosIgnoreCase(a, b, 1);
}

bool textToBool(const QString &text)
{
    if (sameAscii(text, kTrue))
        return true;
    if (sameAscii(text, kFalse))
        return false;
    double number = 0;
    // Numbers are accepted as well: "0" is false, "-1" and "1" are true.
    if (TryStrToFloat(text, number))
        return number != 0;
    throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
}

QString boolToText(bool value)
{
    return value ? kTrue : kFalse;
}

TZTransactIsolationLevel textToIsolationLevel(const QString &text)
{
    const int level = StrToInt(text);
    // Checked before the cast, which would turn an out-of-range number into an enum value without
    // any error.
    if (level < tiNone || level > tiSerializable)
        throw EConvertError(QStringLiteral("'%1' is not a valid isolation level").arg(text));
    return TZTransactIsolationLevel(level);
}

// An older password form, deciphered, in the current form; kept only when the
// current form gives the same text back (else the profile has no password).
QString toCurrentPasswordForm(const QString &plain)
{
    if (plain.isEmpty())
        return {};
    try {
        const QString cipher = EncryptString(plain, passPhraseSetting());
        // Deciphering again catches characters that the encrypted form could not carry; without
        // the comparison an altered password would be kept.
        return DecryptHexText(cipher, passPhraseSetting()) == plain ? cipher : QString();
    } catch (const ECipherError &) {
        // A cipher failure costs only the password, so the rest of an old profile still loads.
        return {};
    }
}

} // namespace

QString ViewItemCaption(TViewItem AViewItem)
{
    switch (AViewItem) {
    case viKeyName: return QStringLiteral("Name");
    case viFavorite: return QStringLiteral("Pin");
    case viProtocol: return QStringLiteral("Type");
    case viUsername: return QStringLiteral("Username");
    case viDatabase: return QStringLiteral("Database");
    case viCategory: return QStringLiteral("Category");
    case viComment: return QStringLiteral("Comment");
    }
    return {};
}

QString ViewItemText(TViewItem AViewItem, const QString &AValue)
{
    // The database field may hold a whole ODBC or OLE DB string, so it alone goes through
    // MaskConnectionSecrets. GetViewItemValue returns the same field as stored.
    return AViewItem == viDatabase ? MaskConnectionSecrets(AValue) : AValue;
}

QString TLoginItem::PassPhrase()
{
    return passPhraseSetting();
}

void TLoginItem::SetPassPhrase(const QString &APassPhrase)
{
    // Items that already hold an encrypted password are not encrypted again; Password() will try
    // the new phrase on their old text.
    passPhraseSetting() = APassPhrase;
}

// SetAsString starts from these values, so they are also the defaults for whatever a layout does
// not carry. A positional text, for example, leaves AutoCommit on and SortOrder at 0.
void TLoginItem::Clear()
{
    FKeyName.clear();
    FEncryptedPW.clear();
    FLoginPW.clear();
    FBGColor = kDefaultColor;
    Protocol.clear();
    Username.clear();
    Database.clear();
    Comment.clear();
    Category.clear();
    ReadOnly = false;
    Favorite = 0;
    SortOrder = 0;
    AutoCommit = true;
    IsolationLevel = tiReadCommitted;
    AutoScript.clear();
    DBProps.clear();
}

QString TLoginItem::Password() const
{
    // The unencrypted password goes first. SetPassword and SetLoginPassword each empty the other's
    // field, so at most one of the two is filled.
    if (!FLoginPW.isEmpty())
        return FLoginPW;
    return DecryptString(FEncryptedPW, passPhraseSetting());
}

void TLoginItem::SetPassword(const QString &APassword)
{
    // An empty password is stored as empty text and not as a cipher of nothing. Encrypting comes
    // before FLoginPW is cleared, so if it throws, the item keeps its previous password.
    FEncryptedPW = APassword.isEmpty() ? QString() : EncryptString(APassword, passPhraseSetting());
    FLoginPW.clear();
}

bool TLoginItem::CanStorePassword(const QString &APassword)
{
    QByteArray ansi;
    // A negative result means that the whole text could be encoded in the ANSI code page.
    return AnsiCodePage::encode(APassword, ansi) < 0;
}

void TLoginItem::SetLoginPassword(const QString &APassword)
{
    if (CanStorePassword(APassword)) {
        SetPassword(APassword);
        return;
    }
    // AsString writes FEncryptedPW alone, so clearing it keeps an earlier password from being
    // saved in place of this one. The new password lasts as long as the object holds it.
    FEncryptedPW.clear();
    FLoginPW = APassword;
}

void TLoginItem::SetBGColor(const QString &AColorName)
{
    FBGColor = AColorName.isEmpty() ? kDefaultColor : AColorName;
}

QString TLoginItem::AsString() const
{
    TOlvarinNVPList list;
    // layoutOf recognises this layout by the name VER, so the entry must stay for the text to be
    // readable again.
    list.SetValue(QStringLiteral("VER"), QStringLiteral("4"));
    list.SetValue(QStringLiteral("KEY"), FKeyName);
    list.SetValue(QStringLiteral("PRO"), Protocol);
    list.SetValue(QStringLiteral("US"), Username);
    list.SetValue(QStringLiteral("PW"), FEncryptedPW);
    list.SetValue(QStringLiteral("CS"), Database);
    list.SetValue(QStringLiteral("CAT"), Category);
    list.SetValue(QStringLiteral("CMT"), Comment);
    list.SetValue(QStringLiteral("RO"), boolToText(ReadOnly));
    list.SetValue(QStringLiteral("CLR"), FBGColor);
    list.SetValue(QStringLiteral("SO"), QString::number(SortOrder));
    list.SetValue(QStringLiteral("FAV"), QString::number(Favorite));
    list.SetValue(QStringLiteral("AC"), boolToText(AutoCommit));
    // Saved as the enum's number, so renumbering TZTransactIsolationLevel would change the meaning
    // of stored profiles.
    list.SetValue(QStringLiteral("IL"), QString::number(int(IsolationLevel)));
    list.SetValue(QStringLiteral("AS"), AutoScript);
    list.SetValue(QStringLiteral("DBP"), DBProps);
    return list.GetCommaList();
}

namespace {

// The layout of a text; for the named layouts `list` receives the text's items
// as the reader takes them (merged by name).
TLoginTextLayout layoutOf(const QString &text, TOlvarinNVPList &list)
{
    if (text.isEmpty())
        return TLoginTextLayout::None;
    // The positional layout has no names, so it is tested before the text is loaded as a list of
    // them. The first item must be exactly "1": "1,abc" is Positional, "12,abc" is None.
    if (text.startsWith(u'1')) {
        const QStringList items = DelimitedTextToStrings(text, u',', u'"', true);
        return items.value(0) == u"1" ? TLoginTextLayout::Positional : TLoginTextLayout::None;
    }
    list.LoadFromCommaList(text, false);
    // The order decides for a text with several of these names: QLN wins over Version, and Version
    // over VER.
    if (list.NameExists(QStringLiteral("QLN")))
        return TLoginTextLayout::QLN;
    if (list.NameExists(kLongKeys[kVer]))
        return TLoginTextLayout::Version;
    if (list.NameExists(kCurrentKeys[kVer]))
        return TLoginTextLayout::Current;
    return TLoginTextLayout::None;
}

} // namespace

TLoginTextLayout TLoginItem::LayoutOf(const QString &AText)
{
    TOlvarinNVPList list;
    return layoutOf(AText, list);
}

void TLoginItem::SetAsString(const QString &AText)
{
    // An empty or unrecognised text leaves the item at its defaults. When a reader throws, the
    // fields it had already assigned stay set.
    Clear();
    TOlvarinNVPList list;
    switch (layoutOf(AText, list)) {
    case TLoginTextLayout::None:
        break;
    case TLoginTextLayout::Positional:
        readPositional(AText);
        break;
    case TLoginTextLayout::QLN:
        readQLN(list);
        break;
    case TLoginTextLayout::Version:
        readNamed(list, kLongKeys, false);
        break;
    case TLoginTextLayout::Current:
        readNamed(list, kCurrentKeys, true);
        break;
    }
}

void TLoginItem::readPositional(const QString &AText)
{
    // QStringList::value gives an empty string past the end, so a text with fewer items still
    // loads and its last fields stay empty.
    const QStringList items = DelimitedTextToStrings(AText, u',', u'"', true);
    Protocol = QStringLiteral("Oracle");
    FKeyName = items.value(1);
    Username = items.value(2);
    Database = items.value(4);
    Category = items.value(6);
    Comment = items.value(7);
    // Only the exact text "RO" makes the profile read-only; here the flag is not a boolean as in
    // the named layouts.
    ReadOnly = items.value(8) == u"RO";
    SetBGColor(items.value(11));
    const QString current = items.value(10);
    const QString oldest = items.value(3);
    // Item 10 is already in the current form and is taken as it is. Item 3 is used only when item
    // 10 is empty, and has to be deciphered and encrypted anew.
    if (!current.isEmpty())
        FEncryptedPW = current;
    else if (!oldest.isEmpty())
        FEncryptedPW = toCurrentPasswordForm(DecryptBlowfishString(oldest, passPhraseSetting()));
}

void TLoginItem::readQLN(const TOlvarinNVPList &AList)
{
    FKeyName = AList.GetValue(QStringLiteral("QLN"));
    // Set to a fixed value because the protocol is not read from this layout.
    Protocol = QStringLiteral("OleDB");
    Username = AList.GetValue(QStringLiteral("UN"));
    Database = AList.GetValue(QStringLiteral("CS"));
    Category = AList.GetValue(QStringLiteral("CAT"));
    Comment = AList.GetValue(QStringLiteral("CMT"));
    ReadOnly = textToBool(AList.GetValue(QStringLiteral("RO")));
    SetBGColor(AList.GetValue(QStringLiteral("CLR"), kDefaultColor));
    QString plain;
    try {
        plain = UnscrambleText(AList.GetValue(QStringLiteral("PW")), passPhraseSetting());
    } catch (const ECipherError &) {
        // The cipher's own message quotes part of the stored password.
        throw EConvertError(QStringLiteral("The stored password is not in the expected form."));
    }
    FEncryptedPW = toCurrentPasswordForm(plain);
}

void TLoginItem::readNamed(const TOlvarinNVPList &AList, const QLatin1StringView *AKeys, bool AReadDBProps)
{
    // The fallback covers names the text lacks, so a profile without an AC entry loads with
    // AutoCommit on.
    const auto value = [&](int index, const QString &fallback = QString()) {
        return AList.GetValue(AKeys[index], fallback);
    };
    FKeyName = value(kKey);
    Protocol = value(kPro);
    Username = value(kUs);
    // Copied without deciphering, so a wrong pass phrase does not show while loading but when
    // Password() is called.
    FEncryptedPW = value(kPw);
    Database = value(kCs);
    Category = value(kCat);
    Comment = value(kCmt);
    ReadOnly = textToBool(value(kRo, kFalse));
    SortOrder = StrToInt(value(kSo, QStringLiteral("0")));
    SetBGColor(value(kClr, kDefaultColor));
    AutoCommit = textToBool(value(kAc, kTrue));
    IsolationLevel = textToIsolationLevel(value(kIl, QStringLiteral("2")));
    AutoScript = value(kAs);
    Favorite = StrToInt(value(kFav, QStringLiteral("0")));
    // The long-name layout is read without this field, which then stays empty from Clear() even
    // though kLongKeys has a name for it.
    if (AReadDBProps)
        DBProps = value(kDbp);
}

QString TLoginItem::GetViewItemValue(TViewItem AViewItem) const
{
    switch (AViewItem) {
    case viKeyName: return FKeyName;
    // Zero or less means not pinned and shows as blank; 3 shows as "3".
    case viFavorite: return Favorite > 0 ? QString::number(Favorite) : QString();
    case viProtocol: return Protocol;
    case viUsername: return Username;
    case viDatabase: return Database;
    case viCategory: return Category;
    case viComment: return Comment;
    }
    return {};
}

QString TLoginItem::GetAsSearchableString() const
{
    // Protocol and password are left out, so a search cannot match on either.
    QStringList fields{FKeyName, Username, Database, Category, Comment};
    return StringListToCSVLine(fields, -1, false);
}

TConnectStringParts TLoginItem::ParseDatabase() const
{
    // For a protocol without a rule of its own, "//db1:1521/orcl;hr" gives host db1, port 1521,
    // database orcl and schema hr. "//db1" has no "/" after the server and raises
    // EConnectStringError, which passes to the caller.
    return ParseConnectString(Protocol, Database);
}
