/*
 * Checks the fetching of web pages and the version check built on it, against a small server on
 * loopback. HttpGetText returns the body as text or raises EInternetError, whose message tells the
 * failures apart. TOLWebCheck fetches its page once, on the first question, keeps the trimmed
 * lines and answers version, date and download address from them. Because the page is kept, a test
 * that changes the server's page needs a new TOLWebCheck to see it. The server answers on the same
 * thread, during the event loop of the request.
 */
#include "app/WebCheck.h"

#include "app/HttpGet.h"
#include "core/format/ConvertError.h"
#include "tests/app/LocalHttpServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Requests to loopback must not be sent to a proxy of the machine's settings.
class WebTest : public ::testing::Test
{
protected:
    OLTest::ScopedEnv FHttp{"http_proxy", QString()};
    OLTest::ScopedEnv FHttps{"https_proxy", QString()};
    OLTest::ScopedEnv FAll{"all_proxy", QString()};
    OLTest::ScopedEnv FHttpUpper{"HTTP_PROXY", QString()};
    LocalHttpServer FServer;
};

// An address on loopback where nothing listens any more.
QString refusedUrl()
{
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
    // Read before close, since a closed server reports port 0. The system chose a free port for
    // listen, and after close a connection to it is refused.
    const quint16 port = server.serverPort();
    server.close();
    return QStringLiteral("http://127.0.0.1:%1/v.htm").arg(port);
}

// Turns the failure into its message so that it can be compared in one line. The text for success
// matches no expected message, so a request that wrongly succeeds fails the comparison. An
// exception of another type passes through and fails the test.
QString httpError(const QString &url, int timeoutMs = 0)
{
    try {
        HttpGetText(url, timeoutMs, false);
    } catch (const EInternetError &e) {
        return e.message();
    }
    return u"<no error>"_s;
}

TEST_F(WebTest, HttpGetTextReadsTheWholeBodyAsUtf8)
{
    QByteArray big;
    // More than 20000 bytes with a two-byte letter in each line: if the body comes in pieces, a
    // cut can fall inside a letter, and decoding piece by piece would spoil it.
    for (int i = 0; big.size() <= 20000; ++i)
        big += "line " + QByteArray::number(i) + " \xC3\xA9\r\n";
    FServer.setPage(u"/big"_s, big);
    FServer.setPage(u"/empty"_s, QByteArray());

    EXPECT_EQ(HttpGetText(FServer.url(u"/big"_s), 5000, false), QString::fromUtf8(big));
    EXPECT_TRUE(FServer.LastRequest.startsWith("GET /big HTTP/1.1\r\n"));
    // The line breaks on both sides make this match a whole header line. LastRequest ends before
    // the blank line and without the last header's line break, so a header sent last would not be
    // found this way.
    EXPECT_TRUE(FServer.LastRequest.contains("\r\nUser-Agent: OlvarinSoftware\r\n")) << FServer.LastRequest.data();
    EXPECT_TRUE(FServer.LastRequest.contains("\r\nAccept: text/html; charset=UTF-8\r\n"));
    EXPECT_EQ(HttpGetText(FServer.url(u"/empty"_s), 0, true), QString());
}

TEST_F(WebTest, HttpGetTextRaisesWhenTheProgramQuitsBeforeTheReply)
{
    // A quit asked for with no loop running makes every local loop return at
    // once: the unfinished reply must not pass for an empty page.
    FServer.setPage(u"/page"_s, "fversion=\"1.2\"\n");
    QCoreApplication::exit(0);
    EXPECT_EQ(httpError(FServer.url(u"/page"_s)), u"Internet error: INTERNET_CONNECTION_ABORTED"_s);
    // The quit is over once the program's own loop has seen it.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    // The timer fires inside exec and ends it; without the timer exec would not return. The
    // request after it shows that loops run normally again.
    QCoreApplication::exec();
    EXPECT_EQ(HttpGetText(FServer.url(u"/page"_s), 5000, false), u"fversion=\"1.2\"\n"_s);
}

TEST_F(WebTest, HttpGetTextRaisesForEveryFailure)
{
    // Silent: the server takes the request and keeps the connection open without a word, so only
    // the time limit of 200 ms passed below can end it.
    FServer.set(u"/slow"_s, LocalHttpServer::Reply{200, "OK", {}, true});
    FServer.set(u"/error"_s, LocalHttpServer::Reply{500, "Internal Server Error", "oops", false});

    EXPECT_EQ(httpError(FServer.url(u"/missing"_s)), u"Internet error: HTTP status 404 (Not Found)"_s);
    EXPECT_EQ(httpError(FServer.url(u"/error"_s)), u"Internet error: HTTP status 500 (Internal Server Error)"_s);
    EXPECT_EQ(httpError(refusedUrl()), u"Internet error: INTERNET_CANNOT_CONNECT"_s);
    EXPECT_EQ(httpError(FServer.url(u"/slow"_s), 200), u"Internet error: INTERNET_TIMEOUT"_s);
    EXPECT_EQ(httpError(u"file:///etc/passwd"_s), u"Internet error: INTERNET_UNRECOGNIZED_SCHEME"_s);
    // The scheme is judged before the host: the file address above has no host either, yet its
    // scheme is what is reported. Here the scheme is fine and the missing host is the error. An
    // empty address has no scheme at all and counts as invalid.
    EXPECT_EQ(httpError(u"http:///v.htm"_s), u"Internet error: INTERNET_INVALID_URL"_s);
    EXPECT_EQ(httpError(u"ftp://127.0.0.1/x"_s), u"Internet error: INTERNET_UNRECOGNIZED_SCHEME"_s);
    EXPECT_EQ(httpError(QString()), u"Internet error: INTERNET_INVALID_URL"_s);
}

TEST_F(WebTest, HttpGetTextReadsABoundedPage)
{
    // The limit itself is still allowed and one byte more is refused. The letter is ASCII, so
    // bytes and characters are equal in number.
    const QByteArray limit(kMaxHttpPageBytes, 'v');
    FServer.setPage(u"/limit"_s, limit);
    FServer.setPage(u"/large"_s, limit + 'v');
    // Without a length, the page is cut off while it comes.
    FServer.set(u"/unsized"_s, LocalHttpServer::Reply{200, "OK", QByteArray(4 * kMaxHttpPageBytes, 'v'), false, {}, true});
    EXPECT_EQ(HttpGetText(FServer.url(u"/limit"_s), 5000, false), QString::fromLatin1(limit));
    EXPECT_EQ(httpError(FServer.url(u"/large"_s)), u"Internet error: HTTP_PAGE_TOO_LARGE"_s);
    // The server sends no Content-Length for this page, so its size cannot be known beforehand and
    // must be counted while reading.
    EXPECT_EQ(httpError(FServer.url(u"/unsized"_s)), u"Internet error: HTTP_PAGE_TOO_LARGE"_s);
}

TEST_F(WebTest, HttpGetTextFollowsRedirectsOnlyToTheWeb)
{
    FServer.setPage(u"/page"_s, "fversion=\"1.2\"\n");
    const auto redirect = [this](const QString &path, const QString &to) {
        // The server puts these header lines into its reply as they are, so the line break at the
        // end is needed.
        FServer.set(path, LocalHttpServer::Reply{302, "Found", {}, false, "Location: " + to.toUtf8() + "\r\n"});
    };
    redirect(u"/moved"_s, FServer.url(u"/page"_s));
    redirect(u"/file"_s, u"file:///etc/passwd"_s);
    redirect(u"/ftp"_s, u"ftp://127.0.0.1/x"_s);
    redirect(u"/data"_s, u"data:text/plain,fversion=9"_s);
    EXPECT_EQ(HttpGetText(FServer.url(u"/moved"_s), 5000, false), u"fversion=\"1.2\"\n"_s);
    // A redirect is held to the same rule as a first address. The data address would even supply a
    // version line if it were followed.
    for (const QString path : {u"/file"_s, u"/ftp"_s, u"/data"_s})
        EXPECT_EQ(httpError(FServer.url(path)), u"Internet error: INTERNET_UNRECOGNIZED_SCHEME"_s) << path.toStdString();
}

TEST(WebCheckPage, ValueFollowsTheKeyAndOneCharacter)
{
    const QStringList page = {
        u"<p>intro</p>"_s,
        u"fversion=\"12.3.10.1\""_s,
        u"fdate: \"15 March 2026\" (stable)"_s,
        u"furl=\"https://example.test/get?a=\"\"b\"\"\""_s,
        u"plain=1.2.3 tail"_s,
        u"open=\"unclosed"_s,
        u"FVERSION=\"9\""_s,
        u"fversion=\"second\""_s,
    };
    // The key must start the line in the same case, and the first such line wins, so the second
    // fversion is not seen. One character after the key is skipped, be it an equals sign or a
    // colon, and blanks before the value go too. A quoted value ends at its closing quote, which
    // drops the word stable, and doubled quotes inside become single ones. Without quotes, or with
    // an unclosed one, the rest of the line is taken as it stands.
    const std::pair<QString, QString> cases[] = {
        {u"fversion"_s, u"12.3.10.1"_s},
        {u"fdate"_s, u"15 March 2026"_s},
        {u"furl"_s, u"https://example.test/get?a=\"b\""_s},
        {u"plain"_s, u"1.2.3 tail"_s},
        {u"open"_s, u"\"unclosed"_s},
        {u"FVERSION"_s, u"9"_s},
        {u"missing"_s, QString()},
        {QString(), QString()},
    };
    for (const auto &[key, value] : cases)
        EXPECT_EQ(TOLWebCheck::GetPageValue(page, key), value) << key.toStdString();
}

TEST(WebCheckPage, OnlyWebAddressesAreDownloadLinks)
{
    const std::pair<QString, bool> cases[] = {
        {u"https://example.test/get/setup.exe"_s, true}, {u"http://example.test/d"_s, true},
        {u"HTTPS://example.test/"_s, true},             {u"file:///usr/bin/xterm"_s, false},
        {u"/usr/bin/xterm"_s, false},                   {u"javascript:alert(1)"_s, false},
        {u"ftp://example.test/f"_s, false},             {u"https:///nohost"_s, false},
        {QString(), false},
    };
    for (const auto &[url, web] : cases)
        EXPECT_EQ(IsWebDownloadURL(url), web) << url.toStdString();
}

TEST_F(WebTest, PageLoadsOnceTrimmedAndSplitIntoLines)
{
    // Blanks and empty lines at both ends go, and the page is split at CR LF as well as at a bare
    // LF.
    FServer.setPage(u"/v.htm"_s, "\r\n  fversion=\"2.0.1\"\r\nfdate=\"2026-12-01\"\nfurl=\"https://x.test/d\"  \r\n\r\n");
    TOLWebCheck check;
    check.WebURL = FServer.url(u"/v.htm"_s);
    EXPECT_EQ(check.GetVersion(), u"2.0.1"_s);
    EXPECT_EQ(check.DataList(),
              (QStringList{u"fversion=\"2.0.1\""_s, u"fdate=\"2026-12-01\""_s, u"furl=\"https://x.test/d\""_s}));
    // The server now offers version 3, but the answers below must still come from the first page.
    FServer.setPage(u"/v.htm"_s, "fversion=\"3\"");
    EXPECT_EQ(check.GetDate(), u"2026-12-01"_s);
    EXPECT_EQ(check.GetDownloadURL(), u"https://x.test/d"_s);
    EXPECT_EQ(check.GetVersion(), u"2.0.1"_s) << "the page is fetched once";
}

TEST_F(WebTest, FailedPageIsNoNewVersion)
{
    FServer.setPage(u"/empty"_s, "  \r\n ");
    // A page of blanks, a 404, a refused connection and an empty address all end the same way: the
    // list holds the one word FAILED, which contains no key, and the comparison says not newer.
    for (const QString &url : {FServer.url(u"/empty"_s), FServer.url(u"/missing"_s), refusedUrl(), QString()}) {
        SCOPED_TRACE(url.toStdString());
        TOLWebCheck check;
        check.WebURL = url;
        EXPECT_LT(check.CompareVersion(u"1.0.0.0"_s), 0);
        EXPECT_EQ(check.DataList(), QStringList{u"FAILED"_s});
        EXPECT_EQ(check.GetVersion(), QString());
    }
}

TEST_F(WebTest, CompareVersionPartByPartAsNumbers)
{
    struct Case
    {
        const char *page;
        QString local;
        int sign;
    };
    const Case cases[] = {
        {"12.3.10.1", u"12.3.9.20"_s, 1},  {"12.3.9.20", u"12.3.10.1"_s, -1}, {"2.0.0.0", u"2.0.0.0"_s, 0},
        {"1.10000", u"1.9999"_s, 1},       {"1.2", u"1.2.0.0"_s, 0},          {"1.2.0.1", u"1.2"_s, 1},
        {"2", u"10"_s, -1},                {"1.0", QString(), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        FServer.setPage(u"/v.htm"_s, QByteArray("fversion=\"") + c.page + "\"\r\n");
        TOLWebCheck check;
        check.WebURL = FServer.url(u"/v.htm"_s);
        const int result = check.CompareVersion(c.local);
        // Reduces the result to -1, 0 or 1, because the sign is what callers may rely on, not the
        // size.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.local.toStdString();
    }

    FServer.setPage(u"/v.htm"_s, "fdate=\"today\"\r\n");
    TOLWebCheck withoutVersion;
    withoutVersion.WebURL = FServer.url(u"/v.htm"_s);
    EXPECT_LT(withoutVersion.CompareVersion(u"1.0"_s), 0) << "a page without a version is never newer";

    FServer.setPage(u"/v.htm"_s, "fversion=\"1.x\"\r\n");
    TOLWebCheck badPage;
    badPage.WebURL = FServer.url(u"/v.htm"_s);
    // A part that is no number raises, unlike a missing version, which counts as not newer. In the
    // local version below, the two dots leave an empty part, which raises too.
    EXPECT_THROW(badPage.CompareVersion(u"1.0"_s), EConvertError);
    FServer.setPage(u"/v.htm"_s, "fversion=\"1.0\"\r\n");
    TOLWebCheck badLocal;
    badLocal.WebURL = FServer.url(u"/v.htm"_s);
    EXPECT_THROW(badLocal.CompareVersion(u"1..0"_s), EConvertError);
}

} // namespace
