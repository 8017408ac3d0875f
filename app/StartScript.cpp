/*
 * Sorts the command line into a plan: a start script with its arguments, or files to open. The
 * caller picks the base folder with StartBaseFolder and passes it in the input; the disk is not
 * touched here, since existence is asked through the callback. The remaining helpers turn a plan's
 * fields into text.
 */
#include "app/StartScript.h"

#include "core/app/WinUtils.h"
#include "core/text/TextUtils.h"

QString StartBaseFolder(const QString &DefaultScriptDir, bool FavAsDefault, const QString &FavoritesRoot,
                        const QString &CurrentDir)
{
    if (!DefaultScriptDir.isEmpty())
        return DefaultScriptDir;
    if (FavAsDefault && !FavoritesRoot.isEmpty())
        return FavoritesRoot;
    return CurrentDir;
}

TStartScriptPlan ResolveStartScript(const TStartScriptInput &Input, const std::function<bool(const QString &)> &Exists)
{
    TStartScriptPlan plan;
    QString start = Input.StartSwitch;
    QStringList files = Input.FileList;
    // Only the first file argument is looked at, and it replaces the switch: with x.sql from the
    // switch and @y.sql first in the list, y.sql is the start script.
    if (!files.isEmpty() && files.first().startsWith(u'@')) {
        start = StripQuotes(files.first().mid(1));
        files.removeFirst();
    }
    if (!start.isEmpty()) {
        for (const QString &f : files)
            plan.StartArgList.append(StripQuotes(f));
        // Emptied so that the loop below does not also list the script's arguments as files to
        // open.
        files.clear();
        const QString absolute = MakeAbsolutePath(start, Input.BaseFolder);
        if (Exists(absolute))
            plan.StartFile = absolute;
        else
            plan.MissingStartFile = absolute;
    }
    for (const QString &f : files)
        plan.FileList.append(MakeAbsolutePath(f, Input.BaseFolder));
    return plan;
}

QString BuildArgsDefineText(const QStringList &Args)
{
    QStringList quoted;
    quoted.reserve(Args.size());
    for (const QString &a : Args) {
        QString inner = a;
        // Doubling comes before the outer pair is added: a"b becomes "a""b".
        inner.replace(u'"', QStringLiteral("\"\""));
        quoted.append(u'"' + inner + u'"');
    }
    return quoted.join(u' ').trimmed();
}

QString MissingStartFileMessage(const QString &FileName)
{
    return QStringLiteral("Commandline Start file: ") + FileName + QStringLiteral("\r\nCould not be found.");
}
