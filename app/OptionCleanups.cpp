/*
 * Tidies the text of single option fields, each function taking the text and returning what the
 * field should hold.
 */
#include "app/OptionCleanups.h"

#include "core/options/ValConvert.h"
#include "core/text/CaseUtils.h"
#include "core/text/DelimitedText.h"
#include "core/text/SplitUtils.h"
#include "core/text/TextUtils.h"

QString CleanFolderField(const QString &Text)
{
    QString folder = TrimControlChars(Text);
    // Empty stays empty, since a slash added to it would name the root folder.
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString CleanExtensionField(const QString &Text)
{
    return ApplyCaseChange(ccUpper, TrimChars(Text, u".,", tsBoth));
}

QString CleanFavoritesFiltersField(const QString &Text)
{
    const QString cleaned = ApplyCaseChange(ccUpper, RemoveChars(Text, u" *?")).replace(u';', u',');
    QStringList entries;
    SplitAndTrim(cleaned, u',', entries);
    QStringList extensions;
    for (const QString &entry : std::as_const(entries)) {
        // Without a dot lastIndexOf gives -1, so mid(0) keeps the whole entry; "TAR.GZ" gives
        // "GZ".
        const QString extension = entry.mid(entry.lastIndexOf(u'.') + 1);
        if (!extension.isEmpty())
            extensions.append(extension);
    }
    return StringsToCommaText(extensions);
}

QString CleanTypingPopupDelayField(const QString &Text)
{
    int value = 0;
    // Valid text comes back as typed, not rewritten from the parsed value.
    return ValStrToInt(Text, value) ? Text : QStringLiteral("250");
}
