#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

// The command line: switches with optional values, and file arguments.
//
// A command line is one text, split into tokens at characters with the codes
// 0 to 32; a double quote opens a quoted run up to the next double quote (or
// the end) in which blanks do not split, and the quotes stay in the token.
// Pairs of adjacent double quotes before a token are skipped. The first token
// (the program) and every token of one character are ignored.
//
// A token that begins with "-" is a switch. One that begins with "/" is a
// switch only when the word after the "/" (up to ":" or a double quote) is a
// switch name of the programs (IsKnownSwitchName) and the token is not an
// existing path, so "/home/u/a.sql" stays a file. Every other token is a file
// argument, kept with one level of double quotes removed (UnquoteText).
//
// A switch is "-name" or "-name:value"; a double quote before any ":" counts
// as the ":" ("-p"x y"" is "-p:"x y""). Names are kept upper-cased (per code
// unit, the same under every locale), values with one level of double quotes
// removed; a later switch of a name replaces the value of an earlier one.
// Lookups take a name with or without its leading "-" and "/" characters (all
// are removed) and in any letter case; a switch written "--x" is kept as "-X"
// and is found by none of them.
//
// The program receives its arguments as a list: FromArguments quotes each
// argument that needs it (CommandLineFromArguments) so that the text, parsed
// again, gives back the same switches and files; that text is what a second
// start hands over. CLError says that the parsed text holds an odd number of
// double quotes, which a text built from arguments never does.
//
// The command line can hold passwords ("-p"): it is never written to a log.
//
// Parsing never fails. An object is read-only after construction except for
// AddCLParam / DeleteCLParam; one thread at a time.
class TOLCLManager
{
public:
    // Parses CmdLineStr, or the process's own arguments when it is empty. The
    // executable is the running one.
    explicit TOLCLManager(const QString &CmdLineStr = QString());
    // Parses CmdLineStr (nothing when empty) for an executable at ExeFilePath.
    TOLCLManager(const QString &CmdLineStr, const QString &ExeFilePath);

    // Parses a list of arguments, the first being the program. With an empty
    // ExeFilePath the executable is the running one.
    static TOLCLManager FromArguments(const QStringList &Arguments, const QString &ExeFilePath = QString());

    bool CLParamExists(const QString &CLParamName) const;
    // The switch's value; empty when it is missing or has none.
    QString CLParamValue(const QString &CLParamName) const;
    // Adds or replaces a switch (the name normalised as in the lookups).
    void AddCLParam(const QString &CLParamName, const QString &CLParamValue);
    void DeleteCLParam(const QString &CLParamName);
    // The stored names (upper case, sorted) and their values in the same order.
    QStringList GetParamNames() const;
    QStringList GetParamValues() const;

    // The text that was parsed.
    const QString &CommandLineString() const { return FCommandLineString; }

    QStringList CLFileList;   // file arguments in command-line order, unquoted
    QString MyExeName;        // file name of the executable
    QString MyExePath;        // its folder, with a trailing "/"
    bool CLError = false;     // the parsed text holds an odd number of double quotes

private:
    void setExe(const QString &exeFilePath);
    void parse(const QStringList &tokens);
    void parseSwitch(QString token);

    QString FCommandLineString;
    QMap<QString, QString> ParamDict;
};

// The tokens of a command line, quotes kept (the program's token included).
QStringList SplitCommandLine(const QString &CommandLine);

// One argument as a token that SplitCommandLine and the switch and file rules
// give back unchanged: a file argument holding a blank, a control character
// or a double quote is put in double quotes (inner ones doubled); of a switch
// only the value after the ":" is. A switch whose double quote comes before
// any ":" ("-p"x y"") is written with the ":" and its value with one level of
// quotes removed, quoted again when it needs it ("-p:"x y""). An argument that
// begins with a double quote, or a switch name holding a blank, has no such
// form.
QString QuoteCommandLineArgument(const QString &Argument);

// The arguments as one command line (QuoteCommandLineArgument of each,
// joined by blanks).
QString CommandLineFromArguments(const QStringList &Arguments);

// Whether Name (letter case ignored, no prefix) is a switch of either
// program, so that "/" + Name is taken for a switch.
bool IsKnownSwitchName(const QString &Name);

// The program's command-line manager, built on first use from the process's
// arguments (QCoreApplication::arguments() once the application object
// exists, else the kernel's record of them). UI thread.
TOLCLManager &CLManager();

// Puts `manager` in place of the program's one and returns the one before (for
// tests; null puts back a manager of the process's arguments on next use).
std::unique_ptr<TOLCLManager> ReplaceCLManager(std::unique_ptr<TOLCLManager> manager);
