/*
 * Pins down the text form of a login profile, a comma-separated line that is written in one layout
 * and read in several, chosen by how the text starts. Tests feed text through SetAsString, mostly
 * by way of fromText, and compare the fields, which fieldsOf flattens into one string so that a
 * mismatch names the field. Passwords from older layouts are expected to end up readable through
 * Password() like current ones. The pass phrase is static and shared by all profiles, so a test
 * that changes it has to put it back.
 */
#include "db/LoginItem.h"

#include "core/format/ConvertError.h"
#include "core/crypto/BlockCipher.h"
#include "core/crypto/Crypt.h"
#include "tests/db/LoginTextFixtures.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Every field of a profile as one line, for comparisons that name the field.
QString fieldsOf(const TLoginItem &item)
{
    // The password enters in its enciphered form, so a password kept only for the logon does not
    // show here. Flags appear as 1 or 0, which the expected strings further down rely on.
    return QStringList{
        QStringLiteral("key=") + item.KeyName(), QStringLiteral("pro=") + item.Protocol,
        QStringLiteral("us=") + item.Username, QStringLiteral("pw=") + item.EncryptedPassword(),
        QStringLiteral("cs=") + item.Database, QStringLiteral("cat=") + item.Category,
        QStringLiteral("cmt=") + item.Comment, QStringLiteral("ro=%1").arg(item.ReadOnly),
        QStringLiteral("clr=") + item.BGColor(), QStringLiteral("so=%1").arg(item.SortOrder),
        QStringLiteral("fav=%1").arg(item.Favorite), QStringLiteral("ac=%1").arg(item.AutoCommit),
        QStringLiteral("il=%1").arg(int(item.IsolationLevel)), QStringLiteral("as=") + item.AutoScript,
        QStringLiteral("dbp=") + item.DBProps,
    }.join(u'|');
}

// Starts from a new profile each time, so nothing carries over between texts. A conversion error
// passes through to the caller.
TLoginItem fromText(const QString &text)
{
    TLoginItem item;
    item.SetAsString(text);
    return item;
}

} // namespace

TEST(LoginItem, ADefaultProfileIsWrittenInOrderWithoutQuotes)
{
    TLoginItem item;
    item.SetKeyName(QStringLiteral("a"));
    // These are also the defaults for a new profile: AutoCommit on, isolation level 2 and the
    // colour name "Default". Items with empty values are still written.
    EXPECT_EQ(item.AsString(), QStringLiteral("VER=4,KEY=a,PRO=,US=,PW=,CS=,CAT=,CMT=,RO=False,CLR=Default,"
                                              "SO=0,FAV=0,AC=True,IL=2,AS=,DBP="));
    // The quotes go around the whole item, name included, and not around the value alone.
    item.SetKeyName(QStringLiteral("Prod, EU"));
    EXPECT_EQ(item.AsString(), QStringLiteral("VER=4,\"KEY=Prod, EU\",PRO=,US=,PW=,CS=,CAT=,CMT=,RO=False,"
                                              "CLR=Default,SO=0,FAV=0,AC=True,IL=2,AS=,DBP="));
}

TEST(LoginItem, TextRoundTripKeepsEveryField)
{
    // The values hold the characters the format itself uses: commas and quotes in the key and
    // password, line ends in the comment, and an equals sign in the user name. US=app=user must
    // therefore be split at its first equals sign only.
    TLoginItem full;
    full.SetKeyName(QStringLiteral("Prod \"main\", EU"));
    full.Protocol = QStringLiteral("PostgreSQL");
    full.Username = QStringLiteral("app=user");
    full.SetPassword(QStringLiteral("s3cr,et\"pw"));
    full.Database = QStringLiteral("//srv:5432/sales;app");
    full.Category = QStringLiteral("PRODUCTION");
    full.Comment = QStringLiteral("first line, with comma\r\nsecond \"quoted\" line\n");
    full.ReadOnly = true;
    full.SetBGColor(QStringLiteral("Light Red"));
    full.SortOrder = 12;
    full.Favorite = 1;
    full.AutoCommit = false;
    full.IsolationLevel = tiSerializable;
    full.AutoScript = QStringLiteral("set search_path = app; select 1");
    full.DBProps = QStringLiteral("application_name=Olvarin\r\nconnect_timeout=5");

    TLoginItem blank;
    blank.SetKeyName(QStringLiteral("ID"));   // the first item is quoted for the "ID" rule, not this one

    // Numbers below zero must keep their sign in both directions.
    TLoginItem negative;
    negative.SetKeyName(QStringLiteral("n"));
    negative.SortOrder = -3;
    negative.Favorite = -1;
    negative.IsolationLevel = tiNone;

    // Fields and text are both compared, since a profile could read back equal and still be
    // written differently the second time.
    for (const TLoginItem *item : {&full, &blank, &negative}) {
        const TLoginItem back = fromText(item->AsString());
        EXPECT_EQ(fieldsOf(back), fieldsOf(*item));
        EXPECT_EQ(back.AsString(), item->AsString());
    }
    EXPECT_EQ(fromText(full.AsString()).Password(), QStringLiteral("s3cr,et\"pw"));
}

TEST(LoginItem, MinimalTextsTakeTheDefaults)
{
    // Item names are matched ignoring case, VER may stand anywhere and may be empty, and an item
    // with an unknown name is passed over instead of raising.
    for (const char *text : {"VER=4,KEY=a", "ver=4,key=a", "KEY=a,VER=", "VER=4,KEY=a,FUTURE=x"}) {
        const TLoginItem item = fromText(QString::fromLatin1(text));
        EXPECT_EQ(item.KeyName(), QStringLiteral("a")) << text;
        EXPECT_TRUE(item.AutoCommit) << text;
        EXPECT_EQ(item.IsolationLevel, tiReadCommitted) << text;
        EXPECT_EQ(item.BGColor(), QStringLiteral("Default")) << text;
        EXPECT_FALSE(item.ReadOnly) << text;
        EXPECT_EQ(item.Favorite, 0) << text;
    }
    // An empty colour counts as a missing one, unlike an empty RO or FAV, which raises.
    const TLoginItem noColor = fromText(QStringLiteral("VER=4,KEY=a,CLR="));
    EXPECT_EQ(noColor.BGColor(), QStringLiteral("Default"));
}

TEST(LoginItem, TextsInNoKnownLayoutLeaveTheProfileCleared)
{
    TLoginItem item;
    item.SetKeyName(QStringLiteral("old"));
    item.Comment = QStringLiteral("old");
    // The first text meets a profile filled with "old" values, so clearing has to happen even for
    // an empty text. The others each miss a layout narrowly: no VER item, a first item of 10 or 1x
    // instead of 1, or a 1 in quotes.
    for (const char *text : {"", "KEY=a,PRO=Oracle", "10,Prod,scott", "1x,Prod", "\"1\",Prod", "nameless,items"}) {
        item.SetAsString(QString::fromLatin1(text));
        EXPECT_EQ(fieldsOf(item), fieldsOf(TLoginItem())) << text;
        EXPECT_EQ(TLoginItem::LayoutOf(QString::fromLatin1(text)), TLoginTextLayout::None) << text;
    }
}

TEST(LoginItem, BooleansAndNumbersReadInEveryAcceptedFormAndRaiseOtherwise)
{
    struct Good { const char *items; bool readOnly; int favorite; int isolation; };
    // RO takes the words in any case or a number, where anything but zero is true, so -1 and 2.5
    // both set it. FAV takes a sign, and IL runs from 0 to 4.
    const Good good[] = {
        {"RO=true,FAV=1,IL=0", true, 1, 0},     {"RO=FALSE,FAV=-2,IL=4", false, -2, 4},
        {"RO=1,FAV=+3,IL=3", true, 3, 3},       {"RO=0,FAV=0,IL=1", false, 0, 1},
        {"RO=-1,FAV=7,IL=2", true, 7, 2},       {"RO=2.5,FAV=0,IL=2", true, 0, 2},
    };
    for (const Good &c : good) {
        const TLoginItem item = fromText(QStringLiteral("VER=4,KEY=k,") + QString::fromLatin1(c.items));
        EXPECT_EQ(item.ReadOnly, c.readOnly) << c.items;
        EXPECT_EQ(item.Favorite, c.favorite) << c.items;
        EXPECT_EQ(int(item.IsolationLevel), c.isolation) << c.items;
    }
    // IL=5 and IL=-1 lie just outside the accepted range, and the last number is too large for a
    // 32-bit integer. An empty number or flag is an error and does not fall back to the default.
    for (const char *bad : {"RO=maybe", "RO=", "AC=yes", "SO=x", "FAV=1.5", "FAV=", "IL=5", "IL=-1", "SO=99999999999"}) {
        TLoginItem item;
        EXPECT_THROW(item.SetAsString(QStringLiteral("VER=4,KEY=k,") + QString::fromLatin1(bad)), EConvertError)
            << bad;
    }
}

TEST(LoginItem, PositionalLayoutMapsItsTwelveItems)
{
    const QString current = EncryptString(QStringLiteral("tiger"), TLoginItem::PassPhrase());
    // Items count from 0, so the leading 1 is item 0, the name item 1, the RO mark item 8, the
    // current password item 10 and the colour item 11.
    const TLoginItem item = fromText(QStringLiteral("1,Prod,scott,,db1,ignored,CAT,remark,RO,ignored,%1,Light Red").arg(current));
    EXPECT_EQ(item.Protocol, QStringLiteral("Oracle"));
    EXPECT_EQ(item.KeyName(), QStringLiteral("Prod"));
    EXPECT_EQ(item.Username, QStringLiteral("scott"));
    EXPECT_EQ(item.Database, QStringLiteral("db1"));
    EXPECT_EQ(item.Category, QStringLiteral("CAT"));
    EXPECT_EQ(item.Comment, QStringLiteral("remark"));
    EXPECT_TRUE(item.ReadOnly);
    EXPECT_EQ(item.BGColor(), QStringLiteral("Light Red"));
    EXPECT_EQ(item.EncryptedPassword(), current);   // kept as it is
    EXPECT_EQ(item.Password(), QStringLiteral("tiger"));

    // Item 8 sets ReadOnly only when exactly "RO"; missing items stay cleared.
    const TLoginItem shortItem = fromText(QStringLiteral("1,Test,u,,db2,,,,ro"));
    EXPECT_FALSE(shortItem.ReadOnly);
    EXPECT_EQ(shortItem.BGColor(), QStringLiteral("Default"));
    EXPECT_EQ(shortItem.EncryptedPassword(), QString());
    // A lone 1 is enough to select this layout.
    EXPECT_EQ(TLoginItem::LayoutOf(QStringLiteral("1")), TLoginTextLayout::Positional);
}

TEST(LoginItem, PositionalBlowfishPasswordsBecomeTheCurrentForm)
{
    const QString old = LoginTextFixtures::blowfishPassword(QStringLiteral("Wälder pass"));
    // Here the password stands in item 3 in its older form. It must come out enciphered anew, so
    // the stored text differs from the input while the plain password, umlaut included, is the
    // same.
    const TLoginItem item = fromText(QStringLiteral("1,Prod,scott,%1,db1").arg(old));
    EXPECT_NE(item.EncryptedPassword(), QString());
    EXPECT_NE(item.EncryptedPassword(), old);
    EXPECT_EQ(item.Password(), QStringLiteral("Wälder pass"));

    // Item 10 wins over item 3; a password the current form cannot hold, or one
    // that does not decipher, leaves the profile without a password.
    const QString current = EncryptString(QStringLiteral("newer"), TLoginItem::PassPhrase());
    EXPECT_EQ(fromText(QStringLiteral("1,P,u,%1,d,,,,,,%2").arg(old, current)).Password(), QStringLiteral("newer"));
    // Neither of these two texts raises: the rest of the profile is still worth loading. The QLN
    // layout differs, as a damaged password there is an error.
    const QString unstorable = LoginTextFixtures::blowfishPassword(QStringLiteral("日本"));
    EXPECT_EQ(fromText(QStringLiteral("1,P,u,%1,d").arg(unstorable)).EncryptedPassword(), QString());
    EXPECT_EQ(fromText(QStringLiteral("1,P,u,BADBAD,d")).EncryptedPassword(), QString());
}

TEST(LoginItem, LongNameLayoutMapsByTheReaderTablePositions)
{
    const QString pw = EncryptString(QStringLiteral("pw"), TLoginItem::PassPhrase());
    const TLoginItem item = fromText(
        QStringLiteral("Version=3,KeyName=Old,Protocol=MySQL,Username=root,Password=%1,Database=//h/d,"
                       "Category=TEST,Comment=c,ReadOnlyFlag=True,SortOrder=4,TabColor=Light Blue,"
                       "AutoCommit=False,IsolationLevel=4,AutoScript=use d,Favorite=1,DBProps=x=1")
            .arg(pw));
    // SortOrder, TabColor and Favorite stand in another order in the text than in fieldsOf, so a
    // shifted position would show. DBProps is given as x=1, yet dbp is expected empty: this layout
    // does not carry it over.
    EXPECT_EQ(fieldsOf(item), QStringLiteral("key=Old|pro=MySQL|us=root|pw=%1|cs=//h/d|cat=TEST|cmt=c|ro=1|"
                                             "clr=Light Blue|so=4|fav=1|ac=0|il=4|as=use d|dbp=")
                                  .arg(pw));
    const TLoginItem defaults = fromText(QStringLiteral("Version=3,KeyName=D"));
    EXPECT_TRUE(defaults.AutoCommit);
    EXPECT_EQ(defaults.IsolationLevel, tiReadCommitted);
    EXPECT_EQ(defaults.BGColor(), QStringLiteral("Default"));
    // The first item decides, so a later VER=4 does not turn the text into the current layout.
    EXPECT_EQ(TLoginItem::LayoutOf(QStringLiteral("Version=3,KeyName=D,VER=4")), TLoginTextLayout::Version);
}

TEST(LoginItem, OlderProductLayoutIsAnOleDbProfileWithAScrambledPassword)
{
    const QString pw = LoginTextFixtures::scrambledPassword("Sesam 1!");
    // This text names no protocol; the layout itself implies OleDB. The second equals sign in CS
    // belongs to the value.
    const TLoginItem item = fromText(
        QStringLiteral("QLN=Legacy,UN=sa,PW=%1,CS=Data Source=srv,CAT=OLD,CMT=from QLN,RO=0,CLR=Light Green").arg(pw));
    EXPECT_EQ(item.KeyName(), QStringLiteral("Legacy"));
    EXPECT_EQ(item.Protocol, QStringLiteral("OleDB"));
    EXPECT_EQ(item.Username, QStringLiteral("sa"));
    EXPECT_EQ(item.Database, QStringLiteral("Data Source=srv"));
    EXPECT_EQ(item.Category, QStringLiteral("OLD"));
    EXPECT_EQ(item.Comment, QStringLiteral("from QLN"));
    EXPECT_FALSE(item.ReadOnly);
    EXPECT_EQ(item.BGColor(), QStringLiteral("Light Green"));
    EXPECT_EQ(item.Password(), QStringLiteral("Sesam 1!"));

    TLoginItem bad;
    EXPECT_THROW(bad.SetAsString(QStringLiteral("QLN=NoRO,UN=sa")), EConvertError);   // RO is required
    // The message is needed here as well as the throw, hence the try block; ADD_FAILURE catches
    // the case where nothing is raised.
    try {
        bad.SetAsString(QStringLiteral("QLN=BadPw,RO=1,PW=5AZZ"));
        ADD_FAILURE();
    } catch (const EConvertError &e) {
        EXPECT_FALSE(e.message().contains(QStringLiteral("ZZ")));   // no part of the stored password
    }
}

TEST(LoginItem, PasswordsAreKeptEncipheredUnderThePassPhraseSetting)
{
    TLoginItem item;
    item.SetPassword(QStringLiteral("top secret"));
    // Neither the stored form nor the written line may show the plain text.
    EXPECT_FALSE(item.EncryptedPassword().contains(QStringLiteral("secret")));
    EXPECT_FALSE(item.AsString().contains(QStringLiteral("secret")));
    EXPECT_EQ(item.Password(), QStringLiteral("top secret"));
    // Deciphering with a literal instead of PassPhrase() fixes the default phrase: if the default
    // changed, passwords already stored under it could no longer be read.
    EXPECT_EQ(DecryptString(item.EncryptedPassword(), QStringLiteral("Q7MINT4OTTERS")), QStringLiteral("top secret"));

    // The setting is static, so it is saved first and put back afterwards; otherwise later tests
    // would encipher under the site's phrase.
    const QString before = TLoginItem::PassPhrase();
    TLoginItem::SetPassPhrase(QStringLiteral("SITE2PHRASE99"));
    TLoginItem site;
    site.SetPassword(QStringLiteral("top secret"));
    EXPECT_EQ(DecryptString(site.EncryptedPassword(), QStringLiteral("SITE2PHRASE99")), QStringLiteral("top secret"));
    TLoginItem::SetPassPhrase(before);

    // An empty password is stored as an empty text and is not enciphered.
    item.SetPassword(QString());
    EXPECT_EQ(item.EncryptedPassword(), QString());
    EXPECT_EQ(item.Password(), QString());
}

TEST(LoginItem, ALoginPasswordTheStoredFormCannotHoldIsKeptForTheLogonOnly)
{
    const QString unstorable = QStringLiteral("\u043F\u0430\u0440\u043E\u043B\u044C");
    // The limit is about the characters: Cyrillic letters do not fit the stored form, while é and
    // the euro sign do.
    EXPECT_FALSE(TLoginItem::CanStorePassword(unstorable));
    EXPECT_TRUE(TLoginItem::CanStorePassword(QStringLiteral("caf\u00E9 \u20AC")));

    TLoginItem item;
    item.SetKeyName(QStringLiteral("p"));
    EXPECT_THROW(item.SetPassword(unstorable), ECipherError);
    item.SetPassword(QStringLiteral("old"));
    // SetPassword refuses this password, but SetLoginPassword accepts it in memory. The earlier
    // "old" must go at the same time, or the next save would write a password that no longer
    // matches the one in use.
    item.SetLoginPassword(unstorable);
    EXPECT_EQ(item.Password(), unstorable);
    EXPECT_EQ(item.EncryptedPassword(), QString());
    EXPECT_EQ(fromText(item.AsString()).Password(), QString());   // never written
    // A storable one is stored as SetPassword stores it, and replaces the kept one.
    item.SetLoginPassword(QStringLiteral("caf\u00E9"));
    EXPECT_FALSE(item.EncryptedPassword().isEmpty());
    EXPECT_EQ(fromText(item.AsString()).Password(), QStringLiteral("caf\u00E9"));
    // The kept password has to be dropped by an empty SetPassword and by Clear alike, so it is set
    // again before each of them.
    item.SetLoginPassword(unstorable);
    item.SetPassword(QString());
    EXPECT_EQ(item.Password(), QString());
    item.SetLoginPassword(unstorable);
    item.Clear();
    EXPECT_EQ(item.Password(), QString());
}

TEST(LoginItem, ViewValuesCaptionsAndSearchText)
{
    TLoginItem item;
    item.SetKeyName(QStringLiteral("id, prod"));
    item.Protocol = QStringLiteral("MySQL");
    item.Username = QStringLiteral("root");
    item.Database = QStringLiteral("//h/\"d\"");
    item.Category = QStringLiteral("TEST");
    item.Comment = QStringLiteral("c");
    // Both arrays follow the numbering of TViewItem from 0, so a new view item needs an entry at
    // the same place in each. The pin is blank here because Favorite is 0; a pinned profile shows
    // its number.
    const char *captions[] = {"Name", "Pin", "Type", "Username", "Database", "Category", "Comment"};
    const char *values[] = {"id, prod", "", "MySQL", "root", "//h/\"d\"", "TEST", "c"};
    for (int v = 0; v < kViewItemCount; ++v) {
        EXPECT_EQ(ViewItemCaption(TViewItem(v)), QString::fromLatin1(captions[v]));
        EXPECT_EQ(item.GetViewItemValue(TViewItem(v)), QString::fromLatin1(values[v]));
    }
    item.Favorite = 2;
    EXPECT_EQ(item.GetViewItemValue(viFavorite), QStringLiteral("2"));
    // Type and pin are left out of the search text. Values with a comma or a quote are wrapped and
    // their quotes doubled, as in the written layout.
    EXPECT_EQ(item.GetAsSearchableString(), QStringLiteral("\"id, prod\",root,\"//h/\"\"d\"\"\",TEST,c"));
}
