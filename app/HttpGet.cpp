/*
 * Fetches one web page as text while the caller waits. The address is checked first, then the
 * request runs in a manager of its own, with a local event loop standing in for the wait. The size
 * limit is applied while data arrives and once more to the finished body. Failures found on the
 * way are raised as EInternetError, with network errors put into words by errorName; text is
 * returned only after the checks have passed.
 */
#include "app/HttpGet.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>

namespace {

// The system's proxy settings for this manager alone, without changing the
// process-wide factory.
class TSystemProxyFactory : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        return systemProxyForQuery(query);
    }
};

[[noreturn]] void raiseInternetError(const QString &what)
{
    throw EInternetError(QStringLiteral("Internet error: ") + what);
}

// Names the failure of a finished reply. An HTTP status of 400 or more goes first, because it says
// more than the network error Qt derives from it: 404 becomes "HTTP status 404 (Not Found)". Lower
// statuses, such as that of a redirect that could not be followed, fall through to the error code,
// and codes without a name here give Qt's own text.
QString errorName(const QNetworkReply &reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() >= 400) {
        const QString reason = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        return reason.isEmpty() ? QStringLiteral("HTTP status %1").arg(status.toInt())
                                : QStringLiteral("HTTP status %1 (%2)").arg(status.toInt()).arg(reason);
    }
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("INTERNET_CANNOT_CONNECT");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("INTERNET_CONNECTION_ABORTED");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("INTERNET_NAME_NOT_RESOLVED");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:   // the transfer time-out cancels the reply
        return QStringLiteral("INTERNET_TIMEOUT");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("INTERNET_SECURITY_CHANNEL_ERROR");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("INTERNET_DISCONNECTED");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("INTERNET_INVALID_PROXY_REQUEST");
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("HTTP_REDIRECT_FAILED");
    case QNetworkReply::ProtocolUnknownError:
        return QStringLiteral("INTERNET_UNRECOGNIZED_SCHEME");
    default:
        return reply.errorString();
    }
}

} // namespace

QString HttpGetText(const QString &Url, int TimeoutMs, bool Resync)
{
    const QUrl url(Url, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid())
        raiseInternetError(QStringLiteral("INTERNET_INVALID_URL"));
    // Only the web: a configured address must not read local files or other
    // resources the network layer could reach.
    if (scheme != u"http" && scheme != u"https")
        raiseInternetError(QStringLiteral("INTERNET_UNRECOGNIZED_SCHEME"));
    // An address can parse as valid and still name no host.
    if (url.host().isEmpty())
        raiseInternetError(QStringLiteral("INTERNET_INVALID_URL"));

    QNetworkAccessManager manager;
    // The manager takes ownership of the factory and deletes it.
    manager.setProxyFactory(new TSystemProxyFactory);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("OlvarinSoftware"));
    request.setRawHeader("Accept", "text/html; charset=UTF-8");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         Resync ? QNetworkRequest::PreferNetwork : QNetworkRequest::AlwaysNetwork);
    // Redirects never leave https; the network layer follows none to a scheme
    // other than http and https.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(TimeoutMs > 0 ? TimeoutMs : kDefaultHttpTimeoutMs);

    // Declared after the manager, so it is deleted before it.
    const std::unique_ptr<QNetworkReply> reply(manager.get(request));
    bool tooLarge = false;
    QNetworkReply *watched = reply.get();
    // A page larger than any version page is no answer; it is not read on.
    const auto refuseAbove = [&tooLarge, watched](qint64 size) {
        // The flag is set before the abort, which itself emits signals, and keeps later ones from
        // aborting again. A size of 65536 still passes, 65537 does not.
        if (size > kMaxHttpPageBytes && !tooLarge) {
            tooLarge = true;
            watched->abort();
        }
    };
    // A missing length header reads as 0 and passes; the progress signal below catches such pages
    // by the bytes received.
    QObject::connect(watched, &QNetworkReply::metaDataChanged, watched, [refuseAbove, watched] {
        refuseAbove(watched->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    });
    QObject::connect(watched, &QNetworkReply::downloadProgress, watched,
                     [refuseAbove](qint64 received, qint64) { refuseAbove(received); });
    // The loop must not start on a finished reply: the signal that ends it would have passed
    // already.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // A quit of the program ends the loop early (or at once): whatever came
    // so far is no page.
    if (!reply->isFinished()) {
        reply->abort();
        raiseInternetError(QStringLiteral("INTERNET_CONNECTION_ABORTED"));
    }
    // Tested before the reply's error: the abort leaves OperationCanceledError, which errorName
    // would report as a time-out.
    if (tooLarge)
        raiseInternetError(QStringLiteral("HTTP_PAGE_TOO_LARGE"));
    if (reply->error() != QNetworkReply::NoError)
        raiseInternetError(errorName(*reply));
    const QByteArray body = reply->readAll();
    // Checks the bytes actually read, whatever the signals reported.
    if (body.size() > kMaxHttpPageBytes)
        raiseInternetError(QStringLiteral("HTTP_PAGE_TOO_LARGE"));
    // Bytes that are not valid UTF-8 become replacement characters instead of raising an error.
    return QString::fromUtf8(body);
}
