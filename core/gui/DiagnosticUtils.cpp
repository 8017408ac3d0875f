#include "core/gui/DiagnosticUtils.h"

#include "core/app/AppManager.h"
#include "core/app/BytesInfo.h"
#include "core/app/CmdLineUtils.h"
#include "core/app/InfVer.h"
#include "platform/Exception.h"

#include <QFont>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QStringList>
#include <QSysInfo>

#include <cmath>
#include <functional>

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

// A block: heading, empty line, the lines `fill` adds; an error ends it with
// its message.
QString block(const QString &heading, const std::function<void(QStringList &)> &fill)
{
    QStringList lines{heading, QString()};
    try {
        fill(lines);
    } catch (const std::exception &e) {
        const auto *own = dynamic_cast<const Exception *>(&e);
        lines.append(QStringLiteral("  ") + (own ? own->message() : QString::fromUtf8(e.what())));
    }
    return lines.join(kLineEnd) + kLineEnd;
}

QString versionLine(const QString &displayName)
{
    try {
        TInfoVersion info;
        info.Execute();
        const QString version = info.FileVersion() + QStringLiteral(" (") + info.BitnessString() + u')';
        if (!info.ReleaseDate().isEmpty())
            return QStringLiteral("  %1 Version: %2 - %3").arg(displayName, version, info.ReleaseDate());
        return QStringLiteral("  %1 Version: %2").arg(displayName, version);
    } catch (const std::exception &) {
        return QStringLiteral("  Error reading version");
    }
}

int screenDpi(const QScreen *screen)
{
    return int(std::lround(screen->logicalDotsPerInch() * screen->devicePixelRatio()));
}

} // namespace

QString GetProgramInfoText(const TOlvarinAppManager &AppManager, const QString &DisplayName)
{
    return block(QStringLiteral("Program Information:"), [&](QStringList &lines) {
        lines.append(versionLine(DisplayName));
#if defined(__SANITIZE_ADDRESS__)
        lines.append(QStringLiteral("  Memory Leak Checking: On"));
#endif
        lines.append(QStringLiteral("  Exe File: ") + CLManager().MyExePath + CLManager().MyExeName);
        const TPortableMode mode = AppManager.PortableMode();
        if ((mode == bpmHome || mode == bpmCustom) && !AppManager.StorageDir().isEmpty())
            lines.append(QStringLiteral("  Storage Location: ") + AppManager.StorageDir());
        switch (mode) {
        case bpmHome: lines.append(QStringLiteral("  Portable App Mode: Home")); break;
        case bpmLocal: lines.append(QStringLiteral("  Portable App Mode: Local")); break;
        case bpmCustom: lines.append(QStringLiteral("  Portable App Mode: Custom")); break;
        case bpmRegistry: break;
        }
    });
}

QString GetOSInfoText()
{
    return block(QStringLiteral("Operating System Information:"), [](QStringList &lines) {
        lines.append(QStringLiteral("  ") + QSysInfo::prettyProductName());
        if (!qEnvironmentVariableIsEmpty("SSH_CONNECTION"))
            lines.append(QStringLiteral("  Terminal Services Remote Connection Detected"));
        const QLocale locale = QLocale::system();
        lines.append(QStringLiteral("  Windows Language: %1 (%2)")
                         .arg(QLocale::languageToString(locale.language()),
                              QLocale::territoryToString(locale.territory())));
        // "ANSI" text is Windows-1252 on every system here.
        lines.append(QStringLiteral("  Windows ANSI Code Page: 1252"));
        lines.append(QStringLiteral("  Memory Used    : %1").arg(ByteSizeToText(GetMemoryUsed(), false)));
        lines.append(QStringLiteral("  Memory Reserved: %1").arg(ByteSizeToText(GetMemoryReserved(), false)));
    });
}

QString GetScreenInfoText()
{
    return block(QStringLiteral("Screen/Monitor Information:"), [](QStringList &lines) {
        const QList<QScreen *> screens = QGuiApplication::screens();
        const QScreen *primary = QGuiApplication::primaryScreen();
        lines.append(QStringLiteral("  Number of screens: %1").arg(screens.size()));
        if (primary)
            lines.append(QStringLiteral("  Screen DPI: %1").arg(screenDpi(primary)));
        int number = 0;
        for (const QScreen *screen : screens)
            lines.append(MonitorInfoLine(++number, screenDpi(screen), screen->geometry(), screen == primary));
    });
}

QString GetFontInfoText(const QFont &Font)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? int(std::lround(screen->logicalDotsPerInch())) : 96;
    const double points = Font.pointSizeF() > 0 ? Font.pointSizeF() : Font.pixelSize() * 72.0 / dpi;
    const int pixels = Font.pixelSize() > 0 ? Font.pixelSize() : int(std::lround(points * dpi / 72.0));
    QString text = QStringLiteral("%1 (%2pt %3px %4dpi)").arg(Font.family()).arg(std::lround(points)).arg(pixels).arg(dpi);
    if (Font.bold() || Font.italic() || Font.underline() || Font.strikeOut()) {
        text += QStringLiteral(" [");
        if (Font.bold())
            text += QStringLiteral(" Bold");
        if (Font.italic())
            text += QStringLiteral(" Italic");
        text += QStringLiteral(" ]");
    }
    return text;
}

int MonitorScalePercent(int Dpi)
{
    return Dpi * 100 / 96;
}

QString MonitorInfoLine(int Number, int Dpi, const QRect &Bounds, bool Primary)
{
    QString line = QStringLiteral("  Monitor %1: DPI: %2 (%3%): (%4,%5,%6,%7)")
                       .arg(Number)
                       .arg(Dpi)
                       .arg(MonitorScalePercent(Dpi))
                       .arg(Bounds.left())
                       .arg(Bounds.top())
                       .arg(Bounds.width())
                       .arg(Bounds.height());
    if (Primary)
        line += QStringLiteral(" Primary");
    return line;
}
