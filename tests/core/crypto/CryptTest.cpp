/*
 * Checks the text encryption formats and the primitives they are tested with. The block ciphers
 * and the hash are compared with known answers, the Twofish format with libgcrypt's chaining
 * modes, and the Blowfish format with a chain rebuilt from single block calls. Round trips alone
 * would miss a mistake made the same way in both directions, so fixed results stand beside them.
 * The scrambled format is only read here, from texts worked out by hand.
 */
#include "core/crypto/BlockCipher.h"
#include "core/crypto/Crypt.h"
#include "core/crypto/CryptBFish.h"
#include "core/crypto/Whirlpool0.h"

#include <QBuffer>

#include <gcrypt.h>
#include <gtest/gtest.h>

namespace {

QByteArray hex(const char *digits)
{
    return QByteArray::fromHex(digits);
}

// --- primitives against published vectors ---------------------------------

TEST(BlockCipher, TwofishAndBlowfishKnownAnswers)
{
    // Key and block sizes depend on the algorithm: Twofish takes 32-byte keys and 16-byte blocks
    // here, Blowfish 8-byte keys and 8-byte blocks.
    struct Case { TBlockCipherAlgo algo; const char *key, *plain, *cipher; };
    const Case cases[] = {
        {TBlockCipherAlgo::Twofish256, "0000000000000000000000000000000000000000000000000000000000000000",
         "00000000000000000000000000000000", "57FF739D4DC92C1BD7FC01700CC8216F"},
        {TBlockCipherAlgo::Twofish256, "0123456789ABCDEFFEDCBA987654321000112233445566778899AABBCCDDEEFF",
         "00000000000000000000000000000000", "37527BE0052334B89F0CFCCAE87CFA20"},
        {TBlockCipherAlgo::Twofish256, "248A7F3528B168ACFDD1386E3F51E30C2E2158BC3E5FC714C1EEECA0EA696D48",
         "431058F4DBC7F734DA4F02F04CC4F459", "37FE26FF1CF66175F5DDF4C33B97A205"},
        {TBlockCipherAlgo::Blowfish, "0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {TBlockCipherAlgo::Blowfish, "FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    };
    for (const Case &c : cases) {
        const TBlockCipher cipher(c.algo, hex(c.key));
        QByteArray block = hex(c.plain);
        auto *p = reinterpret_cast<unsigned char *>(block.data());
        // Input and output are the same buffer, so both directions must also work in place.
        cipher.encryptBlock(p, p);
        EXPECT_EQ(block.toHex().toUpper(), QByteArray(c.cipher)) << c.key;
        cipher.decryptBlock(p, p);
        EXPECT_EQ(block, hex(c.plain)) << c.key;
    }
    // Twofish itself allows 24-byte keys, but Twofish256 accepts no such key and must throw
    // instead of padding it.
    EXPECT_THROW(TBlockCipher(TBlockCipherAlgo::Twofish256, QByteArray(24, 'k')), ECipherError);
}

TEST(Whirlpool0, PublishedDigestsOfTheOriginalVersion)
{
    EXPECT_EQ(THashWhirlpool0::hash("").toHex().toUpper(),
              "B3E1AB6EAF640A34F784593F2074416ACCD3B8E62C620175FCA0997B1BA23473"
              "39AA0D79E754C308209EA36811DFA40C1C32F1A2B9004725D987D3635165D3C8");
    EXPECT_EQ(THashWhirlpool0::hash("The quick brown fox jumps over the lazy dog").toHex().toUpper(),
              "4F8F5CB531E3D49A61CF417CD133792CCFA501FD8DA53EE368FED20E5FE0248C"
              "3A0B64F98A6533CEE1DA614C3A8DDEC791FF05FEE6D971D57C1348320F4EB42D");
}

TEST(Whirlpool0, PiecewiseInputGivesTheSameDigest)
{
    QByteArray data;
    // The values wrap at 256, so i = 37 gives 259, stored as 3. The 300 bytes fill four 64-byte
    // Whirlpool blocks and leave 44 over, which brings both whole and partial blocks into play.
    for (int i = 0; i < 300; ++i)
        data.append(char(i * 7));
    const QByteArray whole = THashWhirlpool0::hash(data);
    // The cuts lie on and beside 32 and 64. A cut at 63 leaves one byte missing from the first
    // block, 64 fills it exactly, and 65 carries one byte over into the next.
    for (int cut : {1, 31, 32, 33, 63, 64, 65, 200}) {
        THashWhirlpool0 h;
        h.add(QByteArrayView(data).first(cut));
        h.add(QByteArrayView(data).sliced(cut));
        EXPECT_EQ(h.digest(), whole) << cut;
    }
}

// --- current format ----------------------------------------------------------

// The framing built a second way, from libgcrypt's own chaining modes.
QByteArray referenceCodec(const QByteArray &plain, const QString &key, const QByteArray &nonce)
{
    // The key comes from the codec under test, so this comparison covers the framing and chaining
    // but not the key derivation.
    const QByteArray k = TwofishCodec::keyFromText(key);
    // The 8-byte nonce is filled up with zeros to the 16-byte IV that a Twofish block needs.
    const QByteArray iv = nonce + QByteArray(8, '\0');
    const qsizetype n = plain.size();
    // The length picks the mode: 5 bytes use CFB, 32 bytes plain CBC and 20 bytes CBC with
    // ciphertext stealing. The stealing flag is left off for whole blocks because libgcrypt would
    // swap the last two blocks there as well.
    int mode = GCRY_CIPHER_MODE_CBC;
    unsigned flags = 0;
    if (n < 16)
        mode = GCRY_CIPHER_MODE_CFB;
    else if (n % 16 != 0)
        flags = GCRY_CIPHER_CBC_CTS;
    gcry_cipher_hd_t h = nullptr;
    EXPECT_EQ(gcry_cipher_open(&h, GCRY_CIPHER_TWOFISH, mode, flags), 0u);
    gcry_cipher_setkey(h, k.data(), size_t(k.size()));
    gcry_cipher_setiv(h, iv.data(), size_t(iv.size()));
    // None of the three modes adds padding, so the output is as long as the input.
    QByteArray out(n, '\0');
    EXPECT_EQ(gcry_cipher_encrypt(h, out.data(), size_t(n), plain.data(), size_t(n)), 0u);
    gcry_cipher_close(h);
    // The nonce goes in front in clear, as decryption needs it to rebuild the IV.
    return nonce + out;
}

TEST(TwofishCodec, FramingMatchesStandardModes)
{
    const QByteArray nonce = hex("0102030405060708");
    // The lengths sit below, on and just beside multiples of 16, where the choice of mode changes.
    for (int n : {1, 5, 15, 16, 17, 20, 31, 32, 33, 37, 48}) {
        QByteArray plain;
        for (int i = 0; i < n; ++i)
            plain.append(char('a' + i % 26));
        const QByteArray ours = TwofishCodec::encrypt(plain, QStringLiteral("QuillMarrow"), nonce);
        EXPECT_EQ(ours, referenceCodec(plain, QStringLiteral("QuillMarrow"), nonce)) << n;
        EXPECT_EQ(TwofishCodec::decrypt(ours, QStringLiteral("QuillMarrow")), plain) << n;
    }
}

TEST(Crypt, RoundTripsEveryLengthAndKey)
{
    // Every character, including the umlauts and the euro sign, is one byte in Windows-1252, so n
    // characters give n bytes. The text has 31 characters and is doubled below to reach 40.
    const QString alphabet = QStringLiteral("Grüße, Ölfass & € 10% \"quoted\" ");
    for (const QString &key : {QStringLiteral("QuillMarrow"), QStringLiteral("K7Q2M9X4T1B8Z")}) {
        for (int n = 0; n <= 40; ++n) {
            const QString text = alphabet.repeated(2).left(n);
            const QString cipher = EncryptString(text, key);
            // Two hex digits for each byte of nonce and text: n = 5 gives 2 * (8 + 5) = 26. An
            // empty text stays empty and gets no nonce.
            EXPECT_EQ(cipher.size(), n == 0 ? 0 : 2 * (8 + n)) << n;
            for (QChar c : cipher)
                EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')) << n;
            EXPECT_EQ(DecryptString(cipher, key), text) << n;
            EXPECT_EQ(DecryptHexText(cipher, key), text) << n;
        }
    }
}

TEST(Crypt, EncryptionIsRandomised)
{
    const QString a = EncryptString(QStringLiteral("secret"), QStringLiteral("key"));
    const QString b = EncryptString(QStringLiteral("secret"), QStringLiteral("key"));
    EXPECT_NE(a, b);
    // The nonce travels inside each result, so both can be read although they differ.
    EXPECT_EQ(DecryptString(a, QStringLiteral("key")), DecryptString(b, QStringLiteral("key")));
}

TEST(Crypt, DecryptsFixedCipherTexts)
{
    // Made once with fixed IV seeds, in the layout checked against the
    // standard modes above: a short text, two whole blocks, a stolen block.
    struct Case { const char *cipher; const char *key; const char *plain; };
    // The first 8 bytes of each text are the nonce. The plain texts have 6, 32 and 21 characters,
    // one for each way of chaining.
    const Case cases[] = {
        {"01020304050607086108AC7FFBA1", "QuillMarrow", "secret"},
        {"A0A1A2A3A4A5A6A7CA93A8849A80187844781FA2FA0E8550"
         "D2357BC1D9A877F22EA55257FD517894", "K7Q2M9X4T1B8Z", "Password with exactly 32 chars.."},
        {"F0E0D0C0B0A090808E29C1DBBD253056C79FED4C9A6B39360B83470AD4", "K7Q2M9X4T1B8Z", "twenty-one characters"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecryptString(QString::fromLatin1(c.cipher), QString::fromLatin1(c.key)),
                  QString::fromLatin1(c.plain)) << c.plain;
}

TEST(Crypt, HexReadingStopsAtTheFirstBadPairAndKeepsTheLength)
{
    const QString key = QStringLiteral("QuillMarrow");
    const QString text = QStringLiteral("0123456789abcdef0123456789abcdef");
    // The nonce is random: a last byte that is already 0 would read back
    // unchanged after the damage, so take a cipher text where it is not.
    QString cipher;
    do
        cipher = EncryptString(text, key);
    while (cipher.endsWith(QStringLiteral("00")));
    // "ZZ" takes the place of the last byte's two digits. The text is 32 characters long, so the
    // damage falls in the second of two whole blocks.
    cipher.replace(cipher.size() - 2, 2, QStringLiteral("ZZ"));
    const QString damaged = DecryptString(cipher, key);
    EXPECT_EQ(damaged.size(), text.size());
    EXPECT_EQ(damaged.left(16), text.left(16));   // CBC: only the last block is hit
    // Two different cipher blocks cannot decrypt to the same plain block under one key, so the
    // damage must show.
    EXPECT_NE(damaged, text);
}

TEST(Crypt, RefusesWhatItCannotStoreFaithfully)
{
    // An empty text needs no key and passes through both ways. An empty key is refused only once
    // there is something to encipher.
    EXPECT_EQ(EncryptString(QString(), QString()), QString());
    EXPECT_EQ(DecryptString(QString(), QString()), QString());
    EXPECT_THROW(EncryptString(QStringLiteral("x"), QString()), ECipherError);
    // "0102" is two bytes, too short to hold the 8-byte nonce.
    EXPECT_THROW(DecryptString(QStringLiteral("0102"), QStringLiteral("k")), ECipherError);
    try {
        EncryptString(QStringLiteral("Пароль"), QStringLiteral("key"));
        // Reached only when nothing was thrown. EXPECT_THROW would not do here, because the
        // message is examined as well.
        ADD_FAILURE() << "a text outside Windows-1252 was enciphered";
    } catch (const ECipherError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Windows-1252"))) << e.what();
        // The message must name the code page without repeating the text, which may be a password.
        EXPECT_FALSE(e.message().contains(QStringLiteral("Пароль")));
    }
}

TEST(Crypt, StreamsRoundTrip)
{
    // These 51 bytes make three whole blocks and 3 bytes over, so the stream also goes through
    // stealing.
    QByteArray plainBytes("stream payload of some length, more than two blocks");
    QBuffer plain(&plainBytes);
    plain.open(QIODevice::ReadOnly);
    QByteArray cipherBytes;
    QBuffer cipher(&cipherBytes);
    cipher.open(QIODevice::WriteOnly);
    EncryptStreamTwofish(plain, cipher, QStringLiteral("key"));
    EXPECT_EQ(cipherBytes.size(), plainBytes.size() + 8);

    // Closing and reopening changes the mode to reading and puts the position back at the start.
    cipher.close();
    cipher.open(QIODevice::ReadOnly);
    QByteArray back;
    QBuffer out(&back);
    out.open(QIODevice::WriteOnly);
    DecryptStreamTwofish(cipher, out, QStringLiteral("key"));
    EXPECT_EQ(back, plainBytes);

    QByteArray none;
    QBuffer empty(&none);
    empty.open(QIODevice::ReadOnly);
    QByteArray nothing;
    QBuffer sink(&nothing);
    sink.open(QIODevice::WriteOnly);
    EncryptStreamTwofish(empty, sink, QStringLiteral("key"));
    // An empty stream writes nothing at all, not even a nonce.
    EXPECT_TRUE(nothing.isEmpty());
}

// --- oldest format: the scrambler -------------------------------------------

TEST(UnscrambleText, HandWorkedExamples)
{
    // Seed 0x10, key "AB" used as A, B, A, B, A: covers t > prev, the +255
    // branch (t < prev) and t == prev (255, the old writer's arithmetic).
    struct Case { const char *text, *key; QString plain; };
    // Each byte is XORed with its key character, then the previous cipher byte is subtracted. 0x19
    // ^ 'A' = 0x58, less the seed 0x10, is 0x48, "H". For the fourth, 0x52 ^ 'B' = 0x10 is below
    // the previous 0xA0, so 16 + 255 - 160 = 111, "o". The last, 0x13 ^ 'A' = 0x52, equals its
    // predecessor and gives 255.
    const Case cases[] = {
        {"1019C0A05213", "AB", QStringLiteral("Hi!o\u00FF")},
        {"1019c0a05213", "AB", QStringLiteral("Hi!o\u00FF")},
        {"1019", "AB", QStringLiteral("H")},
        {"1019C", "AB", QStringLiteral("H")},   // an odd digit at the end is not read
        {"", "AB", QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UnscrambleText(QString::fromLatin1(c.text), QString::fromLatin1(c.key)), c.plain) << c.text;
}

TEST(UnscrambleText, RaisesOnBadPairs)
{
    struct Case { const char *text; const char *message; };
    // The first pair after the seed is always read, so a seed alone fails with a bare "$". A bad
    // seed is reported like any other bad pair, with its two characters in the message.
    const Case cases[] = {
        {"10", "'$' is not a valid integer value"},
        {"10ZZ", "'$ZZ' is not a valid integer value"},
        {"G019", "'$G0' is not a valid integer value"},
    };
    for (const Case &c : cases) {
        try {
            UnscrambleText(QString::fromLatin1(c.text), QStringLiteral("AB"));
            ADD_FAILURE() << c.text;
        } catch (const ECipherError &e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        }
    }
}

// --- older format: Blowfish with a derived key -------------------------------

QString blowfishText(const QString &plain, const QString &phrase, const QByteArray &salt)
{
    // Two bytes for each UTF-16 unit, in the machine's byte order and without a terminator.
    const QByteArray bytes(reinterpret_cast<const char *>(plain.utf16()), plain.size() * 2);
    const BlowfishCBCx::TResult enc = BlowfishCBCx::encode(BlowfishCBCx::deriveKey(phrase, salt), bytes);
    // The layout is a 16-byte salt, the cipher text and an 8-byte MAC. The salt has to be stored
    // because the key cannot be derived again without it.
    return QString::fromLatin1((salt + enc.Data + enc.Mac).toHex());
}

TEST(BlowfishCBCx, ChainsLikeCbcAndFeedsBackTheTailByteByByte)
{
    const QByteArray key = hex("00112233445566778899AABBCCDDEEFF");
    const TBlockCipher bf(TBlockCipherAlgo::Blowfish, key);
    // The block is taken by value, so iv and the other inputs stay unchanged for later steps.
    const auto enc = [&bf](QByteArray b) {
        auto *p = reinterpret_cast<unsigned char *>(b.data());
        bf.encryptBlock(p, p);
        return b;
    };
    const auto xorOf = [](QByteArray a, const QByteArray &b) {
        for (qsizetype i = 0; i < a.size(); ++i)
            a[i] = char(a[i] ^ b[i]);
        return a;
    };
    // The starting value is not stored anywhere: it is eight 0xFF bytes enciphered with the key.
    const QByteArray iv = enc(QByteArray(8, '\xFF'));

    const QByteArray block = hex("0001020304050607");
    const BlowfishCBCx::TResult one = BlowfishCBCx::encode(key, block);
    EXPECT_EQ(one.Data, enc(xorOf(block, iv)));
    // After a whole block the feedback is that cipher block, and enciphering it once more gives
    // the MAC.
    EXPECT_EQ(one.Mac, enc(one.Data));

    const BlowfishCBCx::TResult tail = BlowfishCBCx::encode(key, hex("41"));
    // A tail byte is XORed with the first byte of the enciphered feedback, so it needs no padding.
    EXPECT_EQ(tail.Data, QByteArray(1, char(0x41 ^ enc(iv)[0])));
    // The feedback then drops its first byte and takes in the cipher byte, 7 + 1 = 8 bytes, and
    // the MAC is made from that.
    EXPECT_EQ(tail.Mac, enc(iv.mid(1) + tail.Data));

    // Lengths 8 and 16 have no tail, the others leave 1 to 7 bytes. Decoding must arrive at the
    // same MAC, since it depends on the cipher text and the key.
    for (int n = 1; n <= 20; ++n) {
        const QByteArray plain(n, char('a' + n));
        const BlowfishCBCx::TResult e = BlowfishCBCx::encode(key, plain);
        const BlowfishCBCx::TResult d = BlowfishCBCx::decode(key, e.Data);
        EXPECT_EQ(d.Data, plain) << n;
        EXPECT_EQ(d.Mac, e.Mac) << n;
    }
}

TEST(DecryptBlowfishString, ReadsAHandMadeTextAndRejectsEveryDamage)
{
    const QByteArray salt = hex("000102030405060708090A0B0C0D0E0F");
    const QString phrase = QStringLiteral("K7Q2M9X4T1B8Z");
    const QString text = blowfishText(QStringLiteral("Secret pass"), phrase, salt);   // 22 bytes: a tail
    EXPECT_EQ(DecryptBlowfishString(text, phrase), QStringLiteral("Secret pass"));
    EXPECT_EQ(DecryptBlowfishString(text.toUpper(), phrase), QStringLiteral("Secret pass"));

    // The last digit is swapped for one that surely differs, so the damage is real whatever the
    // MAC ends in.
    QString badMac = text;
    badMac[badMac.size() - 1] = badMac.back() == u'0' ? u'1' : u'0';
    const QString cases[] = {
        badMac, text.left(48),                 // 24 bytes: no cipher text
        text.left(50),                                  // 1 byte of cipher text, MAC wrong
        QString(text).replace(0, 1, QStringLiteral("x")),
        text + QStringLiteral("0"),                     // odd number of digits
        QString(),
    };
    // Damage gives an empty string and no exception, unlike UnscrambleText.
    for (const QString &c : cases)
        EXPECT_EQ(DecryptBlowfishString(c, phrase), QString()) << qPrintable(c);
    EXPECT_EQ(DecryptBlowfishString(text, QStringLiteral("wrong phrase")), QString());
}

} // namespace
