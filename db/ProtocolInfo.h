#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

// One supported database type: the driver protocol it connects with, whether
// it loads a vendor client library the user may have to point to, the stored
// library paths and the protocol-wide driver properties.
//
// DriverFile32 and DriverFile64 are tried in that order whatever they name;
// the client-library question stores its answer in DriverFile64. Properties
// are comma text of name=value pairs. Modified is set by whoever changes a
// path or property; only modified entries are saved, and saving does not
// clear it. A plain value; not synchronised.
class TProtocolInfo
{
public:
    TProtocolInfo(const QString &AZeosName, bool AIsNative, const QString &ASampleDrivers);
    // A copy of all fields (the options dialog edits such copies).
    explicit TProtocolInfo(const TProtocolInfo &AProtocolInfo) = default;
    TProtocolInfo &operator=(const TProtocolInfo &) = default;

    QString ZeosName;
    bool IsNative = false;
    QString DriverFile32;
    QString DriverFile64;
    QString Properties;
    bool Modified = false;
    // The usual library file names, for messages ("libpq.so.5").
    QString SampleDriverFiles;
};

// Display name -> protocol entry. Names compare ignoring case; entries keep
// the order in which they were added, which is the order the login dialog
// lists them in. Owns its entries. A plain value of its owner; UI thread.
class TProtocolMap
{
public:
    // The nine database types of both programs, in their display order.
    static std::unique_ptr<TProtocolMap> CreateDefault();

    // False, nothing added, when the name is already there.
    bool Add(const QString &ADisplayName, std::unique_ptr<TProtocolInfo> AInfo);
    // Null when the name is not a key.
    TProtocolInfo *Find(const QString &ADisplayName) const;
    bool ContainsKey(const QString &ADisplayName) const { return Find(ADisplayName) != nullptr; }

    int Count() const { return int(FItems.size()); }
    // The display name as it was added, and its entry, by position.
    const QString &KeyAt(int AIndex) const { return FItems.at(size_t(AIndex)).first; }
    TProtocolInfo &At(int AIndex) const { return *FItems.at(size_t(AIndex)).second; }
    QStringList Keys() const;

private:
    std::vector<std::pair<QString, std::unique_ptr<TProtocolInfo>>> FItems;
};
