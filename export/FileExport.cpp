/*
 * Brackets the writing of a text file: WriteFile opens the buffered writer, puts the encoding's
 * preamble first, runs the body handed in by a derived writer and closes the file. The body sends
 * its text through WriteText or WriteCellsText, which encode a whole string before a byte of it is
 * handed on.
 */
#include "export/FileExport.h"

#include "core/io/EncodingMngr.h"
#include "core/io/StreamUtils.h"
#include "platform/SoftAssert.h"

namespace {

constexpr int ExportBufferSize = 0x8000;

} // namespace

QString UnencodableCellMessage(int row, int col, QStringView ch)
{
    // A surrogate pair is joined to one code first, so D83D DE00 shows as U+1F600; shorter codes
    // are padded to four digits, 3A9 to U+03A9.
    const char32_t code = ch.size() == 2 ? QChar::surrogateToUcs4(ch[0], ch[1]) : ch[0].unicode();
    return QStringLiteral("Row %1, column %2: the character \"%3\" (U+%4) cannot be written in ANSI "
                          "(Windows-1252). Choose a Unicode encoding.")
        .arg(QString::number(row), QString::number(col), ch.toString(),
             QString::number(uint(code), 16).toUpper().rightJustified(4, u'0'));
}

TFileExport::TFileExport()
    : Encoding(TEncoding::ANSI())
{
}

TFileExport::~TFileExport() = default;

void TFileExport::WriteFile(const QString &filename, const std::function<void()> &body)
{
    // Checked before the writer exists, so an exception here leaves no file begun.
    CheckReady();
    OLBufferedWriter = std::make_unique<TOLBufferedWriter>(filename, false, ExportBufferSize);
    try {
        WritePreamble();
        body();
        OLBufferedWriter->Close();
    } catch (...) {
        // Without Close the new file is dropped and the old one stays.
        OLBufferedWriter.reset();
        throw;
    }
    OLBufferedWriter.reset();
}

void TFileExport::WriteBytes(const QByteArray &bytes)
{
    OL_ASSERT(OLBufferedWriter, return);
    OLBufferedWriter->Write(bytes);
}

void TFileExport::WritePreamble()
{
    OL_ASSERT(OLBufferedWriter, return);
    const QByteArray preamble = Encoding->preamble();
    if (!preamble.isEmpty())
        WriteBytes(preamble);
}

void TFileExport::WriteText(const QString &text, bool addDelimiter, const QString &delimiter)
{
    OL_ASSERT(OLBufferedWriter, return);
    WriteBytes(Encoding->encode(addDelimiter ? text + delimiter : text));
}

void TFileExport::WriteCellsText(const QString &text, std::initializer_list<TLineCells> cells)
{
    OL_ASSERT(OLBufferedWriter, return);
    QByteArray bytes;
    try {
        bytes = Encoding->encode(text);
    } catch (const EEncodingError &) {
        // Only a failed line pays for this search cell by cell. Texts must not be longer than
        // Cols, since the index of a text picks its column number.
        for (const TLineCells &part : cells) {
            for (qsizetype i = 0; i < part.Texts->size(); ++i) {
                const QStringView ch = FirstUnencodable(part.Texts->at(i), *Encoding);
                if (!ch.isEmpty())
                    throw EEncodingError(UnencodableCellMessage(part.Row, (*part.Cols)[size_t(i)], ch));
            }
        }
        throw;   // the writer's own text (a title, a name), not a cell
    }
    WriteBytes(bytes);
}
