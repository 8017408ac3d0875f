#pragma once

#include "core/app/AppManager.h"
#include "core/app/CmdLineUtils.h"
#include "core/options/BaseOptionHandler.h"
#include "core/settings/MutexUtils.h"
#include "db/LoginListMngr.h"
#include "db/ZConnMngr.h"
#include "db/gui/ConnManagerForms.h"
#include "db/gui/KeyfoldFrmEx.h"
#include "db/gui/LoginListModel.h"
#include "tests/core_gui/ModalHelper.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QToolButton>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

// The options the login forms and the connection manager read, with the
// administrator policies the tests switch on.
class LoginTestOptions : public TBaseOptionHandler
{
public:
    explicit LoginTestOptions(IOLStoragePtr storage)
        : TBaseOptionHandler(std::move(storage), QStringLiteral("\\Software\\Olvarin\\LoginTest"),
                             QStringLiteral("Options"))
    {
        SetupOptions();
    }
    void SetupOptions() override
    {
        AddOption(QStringLiteral("DisconnectTransactionAction"), QStringLiteral("Commit"));
        AddOption(QStringLiteral("ZCacheLobs"), QStringLiteral("0"));
        AddOption(QStringLiteral("NoOptions"), QStringLiteral("0"));
        AddOption(QStringLiteral("limit"), QStringLiteral("0"));
        AddOption(QStringLiteral("NoPasswordSaving"), QStringLiteral("0"));
        AddOption(QStringLiteral("ReadOnly"), QStringLiteral("0"));
    }
    void Set(const QString &name, const QString &value) { SetOption(name, value, true, false); }
};

// A program in registry mode on a hive of the test's own, with the shared
// profile key, a connection manager on it, the forms' user interface and
// scripted message boxes.
class LoginFormsFixture : public ::testing::Test
{
protected:
    LoginFormsFixture()
        : hive("OLVARIN_HKCU", OLTest::makeTempDir() + QStringLiteral("/hkcu.db"))
        , savedCL(ReplaceCLManager(std::make_unique<TOLCLManager>(QStringLiteral("p"),
                                                                   OLTest::makeTempDir() + QStringLiteral("/Skarvel2"))))
    {
    }

    void SetUp() override
    {
        makeApp(programDisplayName);
        options = std::make_unique<LoginTestOptions>(app->Storage());
        manager = std::make_unique<TZConnManager>();
        manager->SetSharedStorage(commonStorage(), kCommonKey);
        manager->SetOptionHandler(options.get());
        forms = std::make_unique<TConnManagerForms>(app.get(), options.get());
        manager->SetUI(forms.get());
    }

    void TearDown() override
    {
        dialog.reset();
        if (manager)
            manager->SetUI(nullptr);
        forms.reset();
        manager.reset();
        options.reset();
        app.reset();
        ReplaceCLManager(std::move(savedCL));
        QCoreApplication::processEvents();
    }

    void makeApp(const QString &displayName)
    {
        TAppRequiredParams params;
        params.FAppType = batOracle;
        params.FAppName = QStringLiteral("Skarvel2");
        params.FAppDisplayName = displayName;
        params.FRegKey = QStringLiteral("\\Software\\Olvarin\\Skarvel2");
        params.FCommonRegKey = kCommonKey;
        app = std::make_unique<TOlvarinAppManager>(params);
    }

    IOLStoragePtr commonStorage() const { return app->CommonStorage() ? app->CommonStorage() : app->Storage(); }

    TLoginListManager &list() { return manager->LoginListManager(); }

    // A profile stored in the shared list (and in the manager's list).
    TLoginItem *addProfile(const QString &name, const QString &protocol, const QString &user,
                           const QString &database, const QString &category = QString(),
                           const QString &password = QString())
    {
        auto item = std::make_unique<TLoginItem>();
        item->SetKeyName(name);
        item->Protocol = protocol;
        item->Username = user;
        item->Database = database;
        item->Category = category;
        item->SetPassword(password);
        return list().AddLoginItem(std::move(item));
    }

    // The login dialog as the dialog path makes it, shown (not modally).
    TKeyfoldFormEx &openDialog()
    {
        dialog = std::make_unique<TKeyfoldFormEx>(nullptr, *app, options.get(), list(), *manager);
        dialog->ProtocolComboBox->addItems(manager->ProtocolMap().Keys());
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        QCoreApplication::processEvents();
        return *dialog;
    }

    // Row texts of one column, in view order.
    QStringList column(int viewItem) const
    {
        QStringList texts;
        for (int row = 0; row < dialog->Model()->rowCount(); ++row)
            texts.append(dialog->Model()->index(row, viewItem).data().toString());
        return texts;
    }

    QString readProgram(const QString &name) { return app->ReadString(QStringLiteral("Login"), name, QString()); }
    QString readCommon(const QString &section, const QString &name)
    {
        return commonStorage()->ReadString(kCommonKey + u'\\' + section, name, QStringLiteral("<none>"));
    }

    // The stored profile texts as a fresh list manager reads them.
    std::unique_ptr<TLoginListManager> storedList()
    {
        auto stored = std::make_unique<TLoginListManager>(commonStorage());
        stored->RegPath = kCommonKey + QStringLiteral("\\List");
        stored->Load();
        return stored;
    }

    const QString kCommonKey = QStringLiteral("\\Software\\Olvarin\\Keyfold");
    // The program whose set-up the fixture makes: its display name decides
    // what a login from the dialog does (a "Tranvex" program forces auto-commit).
    QString programDisplayName = QStringLiteral("Skarvel2");
    OLTest::ScopedEnv hive;
    std::unique_ptr<TOLCLManager> savedCL;
    std::unique_ptr<TOlvarinAppManager> app;
    std::unique_ptr<LoginTestOptions> options;
    OLTest::ScriptedDialogs dialogs;
    std::unique_ptr<TZConnManager> manager;
    std::unique_ptr<TConnManagerForms> forms;
    std::unique_ptr<TKeyfoldFormEx> dialog;
};
