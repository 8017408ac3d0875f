#pragma once

#include "platform/Exception.h"

#include <QString>

// One HTTP GET whose body is wanted as text: the program's only use of the
// web (the version page).

// A failed request; the message is "Internet error: " + what failed
// ("INTERNET_CANNOT_CONNECT", "INTERNET_TIMEOUT", "HTTP status 404 (Not
// Found)", ...).
class EInternetError : public Exception
{
public:
    using Exception::Exception;
};

// The time limit used for a time-out of 0.
inline constexpr int kDefaultHttpTimeoutMs = 30000;
// The largest page read; a larger one is no answer.
inline constexpr qint64 kMaxHttpPageBytes = 64 * 1024;

// The body of a GET of Url (http or https only), decoded from UTF-8, read
// whole. The request says agent "OlvarinSoftware" and "Accept: text/html;
// charset=UTF-8", goes through the system's proxy settings and follows
// redirects to http or https that do not leave https (one to another scheme
// fails with "INTERNET_UNRECOGNIZED_SCHEME"). A body above kMaxHttpPageBytes is not read on and
// fails with "HTTP_PAGE_TOO_LARGE". TimeoutMs limits the time without any
// data moving (0: kDefaultHttpTimeoutMs, so a request never hangs forever);
// Resync lets a cache answer when the page has not changed, otherwise the
// page always comes from the server.
//
// Synchronous: it runs a local event loop that excludes user input until the
// reply is finished, so call it on a thread with a QCoreApplication and be
// ready for timers and posted events of that thread to run meanwhile.
// Raises EInternetError for another scheme, a connection or transfer failure,
// and an HTTP error status; never returns partial data.
QString HttpGetText(const QString &Url, int TimeoutMs, bool Resync);
