#pragma once

#include "core/log/Logger.h"
#include "core/log/LoggerSub.h"
#include "core/options/BaseOptionHandler.h"
#include "core/settings/SQLiteStaticStorage.h"
#include "db/ConnManagerUI.h"
#include "db/LoginListMngr.h"
#include "db/ZConnMngr.h"
#include "db/access/ZConnection.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestLoginItem.h"
#include "tests/support/TestServers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

// The two options the connection manager reads, on a store of the test's own.
class ConnTestOptions : public TBaseOptionHandler
{
public:
    explicit ConnTestOptions(IOLStoragePtr storage)
        : TBaseOptionHandler(std::move(storage), QStringLiteral("\\Software\\Olvarin\\Test"), QStringLiteral("Options"))
    {
        SetupOptions();
    }
    void SetupOptions() override
    {
        AddOption(QStringLiteral("DisconnectTransactionAction"), QStringLiteral("Ask"));
        AddOption(QStringLiteral("ZCacheLobs"), QStringLiteral("0"));
    }
};

// A user interface that records the client-library question and the login
// dialog and answers them as the test says.
class RecordingUI : public IConnManagerUI
{
public:
    bool AskDriverFile(const QString &AMessage, const QString &AOurProtocol, const QString &,
                       QString &ADriverFile) override
    {
        ++driverQuestions;
        driverMessage = AMessage;
        driverProtocol = AOurProtocol;
        driverStartFile = ADriverFile;
        if (!driverAnswer.isEmpty())
            ADriverFile = driverAnswer;
        return !driverAnswer.isEmpty();
    }
    bool DialogLogin(TZConnManager &, const QString &ALoginKey, const QString &) override
    {
        ++dialogLogins;
        dialogKey = ALoginKey;
        return false;
    }
    void Beep() override { ++beeps; }

    int driverQuestions = 0;
    QString driverMessage;
    QString driverProtocol;
    QString driverStartFile;
    QString driverAnswer;   // empty: the user cancels
    int dialogLogins = 0;
    QString dialogKey;
    int beeps = 0;
};

// A connection manager on a private shared store, with its own options, a
// recording UI and scripted message boxes; the main log goes to a private
// file the test can read.
class ConnMngrFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = OLTest::makeTempDir();
        storage = std::make_shared<TSQLiteStorage>(dir, QStringLiteral("OlvarinShared"));
        options = std::make_unique<ConnTestOptions>(storage);
        manager = std::make_unique<TZConnManager>();
        manager->SetSharedStorage(storage, kCommonKey);
        manager->SetOptionHandler(options.get());
        manager->SetUI(&ui);
        StartLogging(dir, QStringLiteral("main"), QStringLiteral(".txt"));
    }

    void TearDown() override
    {
        manager.reset();
        processEvents();
        FinalizeLogging();
    }

    static void processEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

    // Stores a profile in the shared list and returns its key.
    QString addProfile(const QString &key, const QString &protocol, const QString &database,
                       const QString &user = QString(), const QString &password = QString())
    {
        TLoginListManager list(storage);
        list.Load();
        return list.AddLoginItem(OLTest::MakeLoginItem(key, protocol, database, user, password))->KeyName();
    }

    // Stores a profile `key` of `protocol` on the test server `server` whose
    // sessions start with `autoScript`, logs on with it and returns its key.
    QString logOnTo(const TestServer &server, const QString &key, const QString &protocol,
                    const QString &autoScript = QString())
    {
        const QString stored = addProfile(key, protocol, server.address(), server.user, server.password);
        editProfile(stored, [&](TLoginItem &item) { item.AutoScript = autoScript; });
        manager->Login(stored);
        processEvents();
        EXPECT_TRUE(manager->Connected());
        return stored;
    }

    // Changes a stored profile.
    template <typename F>
    void editProfile(const QString &key, F change)
    {
        TLoginListManager list(storage);
        list.Load();
        TLoginItem *item = list.GetLoginItem(key);
        ASSERT_NE(item, nullptr);
        change(*item);
        list.SaveModifiedItem(key, item);
    }

    // The main log's text so far.
    QString logText() const
    {
        if (ILog *log = MainLog())
            log->Flush();
        QString text;
        for (const QString &name : QDir(dir).entryList({QStringLiteral("main_*")})) {
            QFile f(QDir(dir).filePath(name));
            if (f.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(f.readAll());
        }
        return text;
    }

    const QString kCommonKey = QStringLiteral("\\Software\\Olvarin\\Keyfold");
    QString dir;
    IOLStoragePtr storage;
    std::unique_ptr<ConnTestOptions> options;
    RecordingUI ui;
    OLTest::ScriptedDialogs dialogs;
    std::unique_ptr<TZConnManager> manager;
};
