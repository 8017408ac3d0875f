/*
 * Turns a command line, given as text or as a list of arguments, into a map of switches and a list
 * of files. Both routes end in parse, which takes ready tokens: text is cut by SplitCommandLine,
 * while a list is quoted argument by argument and not split again. Quoting and parsing share
 * isSwitchToken, so both take the same view of what a switch is. The manager of the whole program
 * is built on first use and can be swapped.
 */
#include "core/app/CmdLineUtils.h"

#include "core/text/CaseUtils.h"
#include "core/text/TextUtils.h"
#include "platform/ProgramFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

constexpr QChar kQuote = u'"';

bool isSeparator(QChar c)
{
    return c.unicode() <= 32;
}

// The switches of both programs. Listed once for both, as "/" is only a switch
// prefix for names a user can mean; a missing name only means that its "/"
// form is taken for a file.
const QStringList &knownSwitchNames()
{
    static const QStringList names = {
        QStringLiteral("REGISTRY"), QStringLiteral("PORTABLE"), QStringLiteral("LOG"),
        QStringLiteral("LOGDEBUG"), QStringLiteral("SQLLOG"), QStringLiteral("NOTHEME"),
        QStringLiteral("DEBUG"), QStringLiteral("M"), QStringLiteral("T"), QStringLiteral("U"),
        QStringLiteral("P"), QStringLiteral("E"), QStringLiteral("A"), QStringLiteral("X"),
        QStringLiteral("NPU"), QStringLiteral("B"), QStringLiteral("F"), QStringLiteral("S"),
        QStringLiteral("RO"), QStringLiteral("NPWS"), QStringLiteral("NPWC"), QStringLiteral("NO"),
        QStringLiteral("LIMIT"), QStringLiteral("NB"), QStringLiteral("HWUMI"), QStringLiteral("RIDO"),
        QStringLiteral("NPV"), QStringLiteral("NOUNICODE"), QStringLiteral("NOUNIOCI"),
    };
    return names;
}

QString upper(const QString &text)
{
    return ApplyCaseChange(ccUpper, text);
}

// A lookup name without its leading "-" and "/" characters, upper-cased.
QString lookupName(const QString &name)
{
    qsizetype i = 0;
    while (i < name.size() && (name[i] == u'-' || name[i] == u'/'))
        ++i;
    return upper(name.mid(i));
}

// The word after "/" runs up to ":" or a quote, not to the next "/". So "/log:x" yields "log", a
// known name, while "/log/a.txt" yields "log/a.txt" and stays a file. The existence check takes
// the whole token. A lone "-" passes here, so callers test the length first.
bool isSwitchToken(const QString &token)
{
    if (token.startsWith(u'-'))
        return true;
    if (!token.startsWith(u'/'))
        return false;
    qsizetype end = 1;
    while (end < token.size() && token[end] != u':' && token[end] != kQuote)
        ++end;
    return IsKnownSwitchName(token.mid(1, end - 1)) && !QFileInfo::exists(token);
}

bool needsQuotes(QStringView text)
{
    return text.isEmpty()
           || std::any_of(text.begin(), text.end(), [](QChar c) { return isSeparator(c) || c == kQuote; });
}

QStringList processArguments()
{
    if (QCoreApplication::instance())
        return QCoreApplication::arguments();
    QFile file(QStringLiteral("/proc/self/cmdline"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The kernel ends each argument with a zero byte. The last one is cut off, as split would
    // otherwise add an empty argument at the end; empty arguments in the middle are kept.
    QByteArray bytes = file.readAll();
    if (bytes.endsWith('\0'))
        bytes.chop(1);
    QStringList arguments;
    for (const QByteArray &argument : bytes.split('\0'))
        arguments.append(QFile::decodeName(argument));
    return arguments;
}

std::unique_ptr<TOLCLManager> &globalManager()
{
    static std::unique_ptr<TOLCLManager> manager;
    return manager;
}

} // namespace

QStringList SplitCommandLine(const QString &CommandLine)
{
    QStringList tokens;
    const qsizetype n = CommandLine.size();
    qsizetype p = 0;
    for (;;) {
        // Blanks and empty quote pairs may alternate before a token, so both are skipped until
        // neither is found. An empty quoted argument therefore yields no token: the text a "" b
        // gives just a and b.
        for (;;) {
            while (p < n && isSeparator(CommandLine[p]))
                ++p;
            if (p + 1 < n && CommandLine[p] == kQuote && CommandLine[p + 1] == kQuote)
                p += 2;
            else
                break;
        }
        if (p >= n)
            break;
        const qsizetype start = p;
        while (p < n && !isSeparator(CommandLine[p])) {
            if (CommandLine[p] == kQuote) {
                // A quoted run is jumped over in one step, and a missing closing quote takes the
                // rest of the text. Doubled inner quotes need no special case: the first closes
                // the run and the second opens the next, so in "a ""b c""" the blanks stay inside
                // one token.
                const qsizetype close = CommandLine.indexOf(kQuote, p + 1);
                p = close < 0 ? n : close + 1;
            } else {
                ++p;
            }
        }
        tokens.append(CommandLine.mid(start, p - start));
    }
    return tokens;
}

QString QuoteCommandLineArgument(const QString &Argument)
{
    // A switch gets quotes around its value only, since a quote before the "-" would make the
    // token a file. "-p:x y" becomes -p:"x y", and "-p:" with an empty value stays as it is.
    if (Argument.size() > 1 && isSwitchToken(Argument)) {
        const qsizetype colon = Argument.indexOf(u':');
        const qsizetype quote = Argument.indexOf(kQuote);
        if (quote >= 0 && (colon < 0 || quote < colon)) {
            // The quote stands for the ":" and opens the value, whose quotes
            // are removed: written with a ":" and quoted again, the value's
            // quotes can never take in the arguments that follow.
            const QString value = UnquoteText(Argument.mid(quote), kQuote);
            return Argument.left(quote) + u':' + (needsQuotes(value) && !value.isEmpty() ? QuotedStr(value, kQuote) : value);
        }
        if (colon < 0)
            return Argument;
        const QString value = Argument.mid(colon + 1);
        return needsQuotes(value) && !value.isEmpty() ? Argument.left(colon + 1) + QuotedStr(value, kQuote) : Argument;
    }
    return needsQuotes(Argument) ? QuotedStr(Argument, kQuote) : Argument;
}

QString CommandLineFromArguments(const QStringList &Arguments)
{
    QStringList tokens;
    tokens.reserve(Arguments.size());
    for (const QString &argument : Arguments)
        tokens.append(QuoteCommandLineArgument(argument));
    return tokens.join(u' ');
}

bool IsKnownSwitchName(const QString &Name)
{
    return knownSwitchNames().contains(upper(Name));
}

// The text is first parsed by the other constructor, which does nothing for an empty one; the
// object is then replaced by one built from the process's arguments. FromArguments uses the
// two-argument constructor, so the calls do not go round in circles.
TOLCLManager::TOLCLManager(const QString &CmdLineStr)
    : TOLCLManager(CmdLineStr, QString())
{
    if (CmdLineStr.isEmpty())
        *this = FromArguments(processArguments());
}

TOLCLManager::TOLCLManager(const QString &CmdLineStr, const QString &ExeFilePath)
    : FCommandLineString(CmdLineStr)
{
    setExe(ExeFilePath);
    CLError = CmdLineStr.count(kQuote) % 2 != 0;
    parse(SplitCommandLine(CmdLineStr));
}

TOLCLManager TOLCLManager::FromArguments(const QStringList &Arguments, const QString &ExeFilePath)
{
    // The empty text only sets up the executable's name and folder here; the command line and its
    // switches are filled in below.
    TOLCLManager manager(QString(), ExeFilePath);
    manager.FCommandLineString = CommandLineFromArguments(Arguments);
    QStringList tokens;
    // An empty first argument is kept, because parse drops the token at index 0 as the program.
    // For the list "", "a.sql" the file would otherwise be lost.
    for (const QString &argument : Arguments) {
        // An empty argument names nothing; its quoted form is skipped when
        // the text is split.
        if (!argument.isEmpty() || tokens.isEmpty())
            tokens.append(QuoteCommandLineArgument(argument));
    }
    // The tokens are taken as they are rather than split from the text again,
    // so that the few arguments without a quoted form keep their meaning here.
    manager.parse(tokens);
    manager.CLError = manager.FCommandLineString.count(kQuote) % 2 != 0;
    return manager;
}

// absolutePath ends without "/" except for the root folder, hence the test before one is added.
void TOLCLManager::setExe(const QString &exeFilePath)
{
    const QFileInfo exe(exeFilePath.isEmpty() ? ProgramFilePath() : exeFilePath);
    MyExeName = exe.fileName();
    MyExePath = exe.absolutePath();
    if (!MyExePath.endsWith(u'/'))
        MyExePath += u'/';
}

void TOLCLManager::parse(const QStringList &tokens)
{
    // Index 0 is the program's own token and is never looked at.
    for (qsizetype i = 1; i < tokens.size(); ++i) {
        const QString &token = tokens[i];
        if (token.size() < 2)
            continue;
        if (isSwitchToken(token))
            parseSwitch(token);
        else
            CLFileList.append(UnquoteText(token, kQuote));
    }
}

void TOLCLManager::parseSwitch(QString token)
{
    qsizetype colon = token.indexOf(u':');
    const qsizetype quote = token.indexOf(kQuote);
    // A quote before any ":" gets a ":" put in front of it, so that both spellings go through the
    // same cut: -p"x y" becomes -p:"x y" and is stored as P with the value x y. A ":" inside the
    // quotes then no longer counts as the separator.
    if (quote >= 0 && (colon < 0 || quote < colon)) {
        token.insert(quote, u':');
        colon = quote;
    }
    const QString name = upper(colon < 0 ? token.mid(1) : token.mid(1, colon - 1));
    ParamDict.insert(name, colon < 0 ? QString() : UnquoteText(token.mid(colon + 1), kQuote));
}

bool TOLCLManager::CLParamExists(const QString &CLParamName) const
{
    return ParamDict.contains(lookupName(CLParamName));
}

QString TOLCLManager::CLParamValue(const QString &CLParamName) const
{
    return ParamDict.value(lookupName(CLParamName));
}

// Uses the same name form as the lookups, so the switch is found again. Only the map changes:
// CommandLineString() keeps the text that was parsed, here and in DeleteCLParam.
void TOLCLManager::AddCLParam(const QString &CLParamName, const QString &CLParamValue)
{
    ParamDict.insert(lookupName(CLParamName), CLParamValue);
}

void TOLCLManager::DeleteCLParam(const QString &CLParamName)
{
    ParamDict.remove(lookupName(CLParamName));
}

QStringList TOLCLManager::GetParamNames() const
{
    return ParamDict.keys();
}

QStringList TOLCLManager::GetParamValues() const
{
    // QMap gives keys and values in key order and holds one value per name, so entry i here
    // belongs to entry i of GetParamNames.
    return ParamDict.values();
}

// The reference is good only as long as this manager lives. After ReplaceCLManager the old object
// belongs to the caller and goes when the returned pointer is dropped, so fetch it anew rather
// than keep it.
TOLCLManager &CLManager()
{
    std::unique_ptr<TOLCLManager> &manager = globalManager();
    if (!manager)
        manager = std::make_unique<TOLCLManager>();
    return *manager;
}

std::unique_ptr<TOLCLManager> ReplaceCLManager(std::unique_ptr<TOLCLManager> manager)
{
    std::swap(globalManager(), manager);
    return manager;
}
