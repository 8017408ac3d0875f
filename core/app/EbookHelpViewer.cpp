/*
 * Shows help by starting a separate program with an argument that names the page. The display
 * methods reduce their request to a topic, a context number or no argument at all, and pass it
 * through launch to FLauncher, which by default is LaunchHelpFile. Errors from that launcher reach
 * the caller as exceptions.
 */
#include "core/app/EbookHelpViewer.h"

#include "platform/Exception.h"

#include <QFileInfo>
#include <QProcess>

namespace {

constexpr int HelpContextCommand = 15;

} // namespace

// raiseOnError governs only a failed start: an empty or missing file name raises in either case.
// With it off, a failed start returns false.
bool LaunchHelpFile(const QString &fileName, const QStringList &parameters, const QString &directory,
                    bool raiseOnError)
{
    if (fileName.isEmpty())
        throw Exception(QStringLiteral("Help system not available."));
    if (!QFileInfo::exists(fileName))
        throw Exception(QStringLiteral("Help file not found."));
    QProcess process;
    process.setProgram(fileName);
    process.setArguments(parameters);
    process.setWorkingDirectory(directory);
    // The detached program outlives both this local QProcess and the application, and nothing
    // waits for it to end.
    if (process.startDetached())
        return true;
    if (raiseOnError) {
        // The name keeps its letter case: on this platform case tells files apart.
        throw Exception(QStringLiteral("Error starting: %1\r\n%2.").arg(directory + fileName, process.errorString()));
    }
    return false;
}

TEBookHelpViewer::TEBookHelpViewer()
    : FLauncher([](const QString &helpFile, const QStringList &arguments) {
          LaunchHelpFile(helpFile, arguments, QString(), true);
      })
{
}

QStringList TEBookHelpViewer::GetHelpStrings(const QString &helpString) const
{
    return {GetViewerName() + QStringLiteral(": ") + helpString};
}

// The topic "intro" gives "index.html?intro.htm"; the text is inserted as it is, without any
// escaping.
QString TEBookHelpViewer::TopicArgument(const QString &topic)
{
    // On Windows this argument travelled in double quotes on the command
    // line; an argument list needs no quoting.
    return QStringLiteral("index.html?") + topic + QStringLiteral(".htm");
}

QString TEBookHelpViewer::ContextArgument(int contextId)
{
    return QStringLiteral("index.html?contextid=") + QString::number(contextId);
}

void TEBookHelpViewer::launch(const QStringList &arguments)
{
    // The empty name makes GetHelpFile answer with FHelpFile, so the file names handed to the
    // display methods have no effect on what is opened.
    FLauncher(GetHelpFile(QString()), arguments);
}

void TEBookHelpViewer::ShowTableOfContents()
{
    launch({});
}

void TEBookHelpViewer::ShowHelp(const QString &helpString)
{
    launch({TopicArgument(helpString)});
}

void TEBookHelpViewer::DisplayTopic(const QString &topic)
{
    ShowHelp(topic);
}

// Both arguments are ignored and the contents page is shown, unlike the overload with one
// argument, which opens the topic.
void TEBookHelpViewer::DisplayTopic(const QString &, const QString &)
{
    ShowTableOfContents();
}

void TEBookHelpViewer::DisplayHelpByContext(int contextId, const QString &)
{
    launch({ContextArgument(contextId)});
}

void TEBookHelpViewer::DisplaySearch(const QString &)
{
    ShowTableOfContents();
}

void TEBookHelpViewer::DisplayIndex(const QString &)
{
    ShowTableOfContents();
}

bool TEBookHelpViewer::CallWinHelp(const QString &, int, int)
{
    ShowTableOfContents();
    return true;
}

// The result is 0 for every command, whether or not help was shown, so it tells the caller
// nothing.
int TEBookHelpViewer::CallEBookHelp(const QString &helpFileName, int command, int data)
{
    // Text popups (14), closing all windows (18), link lookups (19) and
    // synchronising have no counterpart in a separate help program.
    if (command == HelpContextCommand)
        DisplayHelpByContext(data, helpFileName);
    return 0;
}

QString TEBookHelpViewer::GetHelpFile(const QString &name) const
{
    return name.isEmpty() ? FHelpFile : name;
}

TEBookHelpViewer &HelpViewer()
{
    static TEBookHelpViewer viewer;
    return viewer;
}
