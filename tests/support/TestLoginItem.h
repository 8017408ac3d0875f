#pragma once

#include "db/LoginItem.h"

#include <QString>

#include <memory>

namespace OLTest {

// A connection profile for a test: its key, protocol, database and login.
inline std::unique_ptr<TLoginItem> MakeLoginItem(const QString &Key, const QString &Protocol, const QString &Database,
                                                 const QString &User = QString(), const QString &Password = QString())
{
    auto item = std::make_unique<TLoginItem>();
    item->SetKeyName(Key);
    item->Protocol = Protocol;
    item->Database = Database;
    item->Username = User;
    item->SetPassword(Password);
    return item;
}

} // namespace OLTest
