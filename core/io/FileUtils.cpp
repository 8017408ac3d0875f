/*
 * Saves and loads whole files in memory and makes up new file names. Saving goes through a
 * buffered writer that puts the new file in place only at Close(), so an exception before that
 * leaves the old one. Loading settles the encoding first, by mark, caller's choice or content, and
 * then decodes what follows the mark.
 */
#include "core/io/FileUtils.h"

#include "core/text/ConvertUtils.h"
#include "core/io/EncodingMngr.h"
#include "core/io/FileErrors.h"
#include "core/io/StreamUtils.h"
#include "core/text/TextUtils.h"

#include <QFile>
#include <QUuid>

#include <limits>

void SaveStringToFile(const QString &Text, const QString &FileName, const TEncoding *Encoding)
{
    if (!Encoding)
        Encoding = TEncoding::ANSI();
    // Encoded before the file is touched: text the encoding cannot hold leaves
    // no trace.
    const QByteArray bytes = Encoding->encode(Text);
    TOLBufferedWriter writer(FileName, false, 65536);
    writer.Write(Encoding->preamble());
    writer.Write(bytes);
    writer.Close();
}

void SaveBytesToFile(QByteArrayView Bytes, const QString &FileName, bool OwnerOnly)
{
    TOLBufferedWriter writer(FileName, false, 65536, OwnerOnly);
    writer.Write(Bytes);
    writer.Close();
}

QString LoadStringFromFile(const QString &FileName, const TEncoding *&Encoding, bool Exact)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(FileName, file.errorString());
    if (file.size() > std::numeric_limits<qint32>::max())
        throw Exception(QStringLiteral("File is too large to load into a string."));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EReadError(FileName, file.errorString());

    // Stays 0 when no mark is found, so the slice below is then the whole file.
    int markLength = 0;
    QString text;
    if (const TEncoding *marked = DetectBOM(bytes, &markLength)) {
        Encoding = marked;
    } else if (!Encoding) {
        // UTF-8 only when it decodes exactly (encoded surrogates pass the
        // classification but not the decoder); "ANSI" reads any byte.
        if (ClassifyUTF8Buffer(bytes) != 2 && TEncoding::UTF8NoBOM()->tryDecode(bytes, text)) {
            // The test has already filled text by an exact decode, so this return also satisfies
            // Exact.
            Encoding = TEncoding::UTF8NoBOM();
            return text;
        }
        Encoding = TEncoding::ANSI();
    }
    const QByteArrayView body = QByteArrayView(bytes).sliced(markLength);
    if (!Exact)
        return Encoding->decode(body);
    // Encoding is already set here, so a caller that catches the error finds its pointer changed.
    if (!Encoding->tryDecode(body, text))
        throw EEncodingError(QStringLiteral("The file %1 holds bytes that are not valid %2; "
                                            "they would be lost by saving it.")
                                 .arg(FileName, EncodingToName(Encoding)));
    return text;
}

QString MakeUniqueFileName(const QString &Folder, const QString &Prefix, const QString &Extension)
{
    const QUuid guid = QUuid::createUuid();
    // A null GUID would repeat the same name, so the result is empty and callers must check for
    // it. Nothing here looks at the disk: uniqueness rests on the GUID alone.
    if (guid.isNull())
        return QString();
    QString name = Prefix + GuidToHex32(guid);
    const QString extension = TrimChars(Extension, u".", tsBoth);
    if (!extension.isEmpty())
        name += u'.' + extension;
    // Without this return an empty folder would give "/name", a path in the root.
    if (Folder.isEmpty())
        return name;
    return Folder.endsWith(u'/') ? Folder + name : Folder + u'/' + name;
}
