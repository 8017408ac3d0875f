#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

// Small helpers shared by the core tests.
namespace CoreTest {

// Writes `bytes` to `path` (replacing it) and returns the path.
inline QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
    return path;
}

// The bytes of a file, or "<missing>" when it cannot be read.
inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The messages of an unclosed quote.
inline const QString kUnterminatedSingle = QStringLiteral("Unterminated single-quoted string");
inline const QString kUnterminatedDouble = QStringLiteral("Unterminated double-quoted string");
inline const QString kUnterminatedQualified = QStringLiteral("Unterminated qualified string");

} // namespace CoreTest
