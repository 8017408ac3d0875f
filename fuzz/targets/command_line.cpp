// The command line: arguments turned into one text and parsed again give the
// switches and files that the arguments themselves give, and the text never
// counts as broken. Arguments that have no written form (see
// QuoteCommandLineArgument) are left out of the property.
#include "fuzz/FuzzTarget.h"

#include "core/app/CmdLineUtils.h"

namespace {

const QString kExe = QStringLiteral("/opt/olvarin/skarvel2");

bool hasWrittenForm(const QString &argument)
{
    if (argument.startsWith(u'"'))
        return false;
    if (argument.size() < 2 || !(argument.startsWith(u'-') || argument.startsWith(u'/')))
        return true;
    // A switch name holding a blank or control character has none either.
    for (const QChar c : argument) {
        if (c == u':' || c == u'"')
            break;
        if (c.unicode() <= 32)
            return false;
    }
    return true;
}

QStringList outcome(const TOLCLManager &manager)
{
    return QStringList{FuzzShow(manager.GetParamNames()), FuzzShow(manager.GetParamValues()),
                       FuzzShow(manager.CLFileList)};
}

} // namespace

OL_FUZZ_TARGET(command_line)
{
    TFuzzInput input(data, size);
    QStringList arguments{kExe};
    while (!input.atEnd()) {
        const QString argument = input.textToNul();
        if (!hasWrittenForm(argument))
            return;
        arguments << argument;
    }
    const QString text = CommandLineFromArguments(arguments);
    const TOLCLManager parsed(text, kExe);
    const TOLCLManager direct = TOLCLManager::FromArguments(arguments, kExe);
    FUZZ_CHECK(!parsed.CLError && !direct.CLError, FuzzShow(arguments) + QStringLiteral(" as ") + FuzzShow(text));
    FUZZ_CHECK(outcome(parsed) == outcome(direct), FuzzShow(arguments) + QStringLiteral(" as ") + FuzzShow(text)
                                                        + QStringLiteral(" gives ") + FuzzShow(outcome(parsed))
                                                        + QStringLiteral(", not ") + FuzzShow(outcome(direct)));
}
