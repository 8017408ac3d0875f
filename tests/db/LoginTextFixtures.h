#pragma once

#include "core/crypto/CryptBFish.h"
#include "db/LoginItem.h"

#include <QByteArray>
#include <QString>

// Profile passwords in the two older stored forms, made under the profile pass
// phrase, for the tests of the older profile layouts.
namespace LoginTextFixtures {

// The Blowfish form of the positional layout (salt, cipher text, code).
inline QString blowfishPassword(const QString &plain)
{
    const QByteArray salt = QByteArray::fromHex("0F0E0D0C0B0A09080706050403020100");
    const QByteArray bytes(reinterpret_cast<const char *>(plain.utf16()), plain.size() * 2);
    const BlowfishCBCx::TResult enc =
        BlowfishCBCx::encode(BlowfishCBCx::deriveKey(TLoginItem::PassPhrase(), salt), bytes);
    return QString::fromLatin1((salt + enc.Data + enc.Mac).toHex().toUpper());
}

// The scrambled form of the older product's layout: a seed pair, then one
// pair per character, each chained to the previous pair and the key.
inline QString scrambledPassword(const QByteArray &ansiPlain)
{
    const QByteArray key = TLoginItem::PassPhrase().toLatin1();
    int prev = 0x5A;
    QString out = QStringLiteral("5A");
    for (qsizetype i = 0; i < ansiPlain.size(); ++i) {
        const int p = static_cast<unsigned char>(ansiPlain[i]);
        const int t1 = p + prev <= 255 && p > 0 ? p + prev : p + prev - 255;
        const int cur = t1 ^ static_cast<unsigned char>(key[i % key.size()]);
        out += QStringLiteral("%1").arg(cur, 2, 16, QLatin1Char('0')).toUpper();
        prev = cur;
    }
    return out;
}

} // namespace LoginTextFixtures
