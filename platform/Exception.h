#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Root of every exception the project raises. It carries the user-facing
// message as a QString; what() gives the same text in UTF-8.
// Expected failures (a bad file, a refused login, an SQL error) travel as
// subclasses of this; broken invariants go through OL_ASSERT instead.
class Exception : public std::exception
{
public:
    explicit Exception(const QString &message);

    const QString &message() const noexcept { return FMessage; }
    const char *what() const noexcept override { return FUtf8.constData(); }

protected:
    void setMessage(const QString &message);

private:
    QString FMessage;
    QByteArray FUtf8;
};
