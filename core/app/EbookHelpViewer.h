#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The program's help is a separate help program beside the executable; every
// help request starts a new instance of it with one argument naming the page.
// UI thread only.

// File names of the two programs' help programs (beside their executables).
inline constexpr const char *SkarvelHelpProgram = "Skarvel2_Help";
inline constexpr const char *TranvexHelpProgram = "TranvexVuntal2_Help";

// Starts `fileName` with `parameters` (no shell, no quoting needed) in
// `directory` (empty: the current one). Raises Exception "Help system not
// available." for an empty name, "Help file not found." for a missing file,
// and, when `raiseOnError`, "Error starting: <directory><file>\r\n<reason>."
// when the start fails. Returns whether the program started.
bool LaunchHelpFile(const QString &fileName, const QStringList &parameters, const QString &directory,
                    bool raiseOnError);

// Turns help requests (contents, topic, keyword, context number) into starts
// of the help program. The program is the help file set with SetHelpFile.
class TEBookHelpViewer
{
public:
    // How a request starts the help program; tests replace it.
    using TLauncher = std::function<void(const QString &helpFile, const QStringList &arguments)>;

    TEBookHelpViewer();

    // The application's help file (the help manager's setting in the original framework).
    void SetHelpFile(const QString &fileName) { FHelpFile = fileName; }
    void SetLauncher(TLauncher launcher) { FLauncher = std::move(launcher); }

    QString GetViewerName() const { return {}; }
    int UnderstandsKeyword(const QString &) const { return 1; }
    QStringList GetHelpStrings(const QString &helpString) const;
    bool CanShowTableOfContents() const { return true; }
    bool UnderstandsTopic(const QString &) const { return true; }
    bool UnderstandsContext(int, const QString &) const { return true; }

    // Each request raises the messages of LaunchHelpFile.
    void ShowTableOfContents();
    void ShowHelp(const QString &helpString);
    void DisplayTopic(const QString &topic);
    void DisplayTopic(const QString &topic, const QString &anchor);
    void DisplayHelpByContext(int contextId, const QString &helpFileName = QString());
    void DisplaySearch(const QString &topic);
    void DisplayIndex(const QString &topic);
    // The old help-call entry points: the first always shows the contents and
    // returns true; the second handles command 15 (help by context, `data`
    // the number) and ignores every other command; it returns 0.
    bool CallWinHelp(const QString &helpFileName, int command, int data);
    int CallEBookHelp(const QString &helpFileName, int command, int data);

    // `name` when non-empty, else the application's help file.
    QString GetHelpFile(const QString &name) const;

    // The argument of a topic page and of a context page (one argument each).
    static QString TopicArgument(const QString &topic);
    static QString ContextArgument(int contextId);

private:
    void launch(const QStringList &arguments);

    QString FHelpFile;
    TLauncher FLauncher;
};

// The one viewer of the process.
TEBookHelpViewer &HelpViewer();
