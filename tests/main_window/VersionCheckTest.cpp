#include "MainWindowFixture.h"

#include "app/VersionCheck.h"
#include "core/gui/ShellExecute.h"

#include "tests/app/LocalHttpServer.h"

#include <QTimer>
#include <QUrl>

using namespace OLTest;

namespace {

// Records what would have been opened; opens nothing.
struct TOpenerSpy
{
    TOpenerSpy()
    {
        SetDesktopOpener([this](const QUrl &url) {
            Opened.append(url.toString());
            return true;
        });
    }
    ~TOpenerSpy() { SetDesktopOpener({}); }
    QStringList Opened;
};

// A quit an earlier test asked for with no loop running would end every
// local loop at once; the program's own loop takes it.
class VersionCheckTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
};

} // namespace

TEST_F(VersionCheckTest, CheckForUpdatesAgainstALocalVersionPage)
{
    LocalHttpServer server;
    server.setPage(QStringLiteral("/install/skarvel2-64.htm"),
                   "<p>fversion=\"12.3.10.1\"</p>\n<p>fdate=\"2026-11-30\"</p>\n"
                   "<p>furl=\"https://downloads.example.org/skarvel2-setup.tar.gz\"</p>\n");
    server.setPage(QStringLiteral("/same.htm"), "fversion=\"12.3.9.20\"\nfdate=\"2026-01-01\"\n");
    server.setPage(QStringLiteral("/local-link.htm"),
                   "fversion=\"99.0\"\nfdate=\"2027-01-01\"\nfurl=\"file:///usr/bin/xterm\"\n");
    TOpenerSpy opener;
    const QString question = QStringLiteral("Current Version: 12.3.9.20 - 2026-06-01\r\n"
                                            "New Version: 12.3.10.1 - 2026-11-30\r\n\r\n"
                                            "Download new version using your default browser?\r\n");
    TVersionCheckRequest request{server.url(QStringLiteral("/install/skarvel2-64.htm")), QStringLiteral("12.3.9.20"),
                                 QStringLiteral("2026-06-01"), 5000};

    // Newer: the Yes/No box; No opens nothing, Yes opens the download link.
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrNo, question);
        CheckForNewVersion(request);
        ASSERT_EQ(dialogs.Asked().size(), 1);
        EXPECT_EQ(dialogs.Asked().at(0).Message().Buttons, TMsgDlgButtons(mbYes) | mbNo);
    }
    EXPECT_TRUE(opener.Opened.isEmpty());
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrYes, question);
        CheckForNewVersion(request);
    }
    EXPECT_EQ(opener.Opened, QStringList{QStringLiteral("https://downloads.example.org/skarvel2-setup.tar.gz")});

    // Equal, a missing page and a refused connection: no new version.
    for (const QString &url : {server.url(QStringLiteral("/same.htm")), server.url(QStringLiteral("/missing.htm")),
                               QStringLiteral("http://127.0.0.1:1/x.htm")}) {
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrOk, QStringLiteral("No new version found."));
        CheckForNewVersion(TVersionCheckRequest{url, QStringLiteral("12.3.9.20"), QString(), 5000});
    }

    // A download link that is no web address is refused, not opened.
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrYes);
        dialogs.AnswerMessage(mrOk, QStringLiteral("The version page's download address is not a web address:\r\n"
                                                   "file:///usr/bin/xterm"));
        CheckForNewVersion(TVersionCheckRequest{server.url(QStringLiteral("/local-link.htm")),
                                                QStringLiteral("1.0"), QString(), 5000});
    }
    EXPECT_EQ(opener.Opened.size(), 1);

    // No address set: the check says so and asks nothing of the web.
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrOk, QStringLiteral("No version page is set: enter its address in the program options."));
        CheckForNewVersion(TVersionCheckRequest{QStringLiteral("  "), QStringLiteral("1.0"), QString(), 5000});
    }
}

TEST_F(VersionCheckTest, CheckForUpdatesActionReadsTheOptionAndTheProgramsVersion)
{
    LocalHttpServer server;
    server.setPage(QStringLiteral("/v.htm"), "fversion=\"0.0.0.1\"\n");
    setOption(QStringLiteral("VersionCheckURL"), server.url(QStringLiteral("/v.htm")));
    auto form = makeWindow();
    ScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrOk, QStringLiteral("No new version found."));
    form->Action(QStringLiteral("HelpCheckUpdatesAction"))->trigger();
    EXPECT_TRUE(server.LastRequest.startsWith("GET /v.htm"));
}
