#pragma once

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <rtl/ustring.hxx>

#include <QString>

// How a Calc export reaches the office suite.
struct TCalcOfficeAccess
{
    // The office's UNO pipe: letters, digits, "_", "." and "-" only.
    QString PipeName;
    // Started when no office answers on the pipe: a program name looked up
    // on the PATH, or a path. Empty: never start one.
    QString Program = QStringLiteral("soffice");
    // Start the office without any window.
    bool Headless = false;
    // How long a started office is given to answer on the pipe.
    int StartWaitMs = 20000;
};

// A connection to an office suite over a UNO bridge on a named pipe.
//
// The constructor connects to an office listening on the pipe; when none
// answers it starts Program with that pipe to accept on ("--headless" with
// Headless) and tries again every quarter second until StartWaitMs has passed.
// Raises EExportError "Open Office Calc/Libre Office Calc not found." when no
// office can be reached, and a message naming the pipe when its socket (in
// /tmp, where the office's runtime puts it) is not a socket of this user's:
// another user's office is never talked to.
//
// The bridge lives as long as this object; the destructor releases it and
// never raises. The calls through it are synchronous and block for as long as
// the office takes. One thread at a time; the UI thread in the program.
class TCalcOffice
{
public:
    explicit TCalcOffice(const TCalcOfficeAccess &access);
    ~TCalcOffice();
    TCalcOffice(const TCalcOffice &) = delete;
    TCalcOffice &operator=(const TCalcOffice &) = delete;

    // The pipe name of the user's own office: "OlvarinCalc_" and the user id.
    static QString DefaultPipeName();
    // The socket the office's runtime makes for a pipe name of this user.
    static QString PipeSocketPath(const QString &pipeName);
    // The office program that would be started for `program` (as in
    // TCalcOfficeAccess::Program): its path, or empty when there is none.
    static QString FindProgram(const QString &program);
    // The office's desktop and component context, on the office's side.
    const css::uno::Reference<css::frame::XDesktop2> &Desktop() const { return FDesktop; }
    const css::uno::Reference<css::uno::XComponentContext> &Context() const { return FRemote; }
    // True when this connection started the office.
    bool StartedOffice() const { return FStarted; }

private:
    void Connect(const TCalcOfficeAccess &access);
    void Release() noexcept;

    css::uno::Reference<css::uno::XComponentContext> FLocal;
    css::uno::Reference<css::uno::XComponentContext> FRemote;
    css::uno::Reference<css::frame::XDesktop2> FDesktop;
    bool FStarted = false;
};

// Text between Qt and the office: both hold UTF-16.
inline rtl::OUString ToOUString(const QString &text)
{
    return rtl::OUString(reinterpret_cast<const sal_Unicode *>(text.utf16()), sal_Int32(text.size()));
}

inline QString FromOUString(const rtl::OUString &text)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text.getStr()), text.getLength());
}

// The message of an exception of the office.
QString UnoErrorText(const css::uno::Exception &error);
