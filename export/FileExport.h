#pragma once

#include "export/BaseExport.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class TEncoding;
class TOLBufferedWriter;

// Base of every writer that writes a text file: one buffered writer of
// 32768 bytes per file, the encoding of every character and its byte-order
// mark first.
//
// The named file is replaced only when the whole export succeeded: the
// output goes to a new file that takes the name at the end. Any exception
// (from the grid, the encoder or the disk) drops the new file, leaves an
// existing file of that name as it was and reaches the caller. A file that
// cannot be created raises EFCreateError; a failed write or completion
// raises EWriteError.
//
// Text the encoding cannot hold (only ANSI, which is Windows-1252, can fail)
// stops the export with EEncodingError; for a cell the message names its
// display row (0 for the headings), its column and the character.
class TFileExport : public TBaseExport
{
public:
    TFileExport();
    ~TFileExport() override;

    // One of the shared encoding instances (never freed); ANSI by default.
    const TEncoding *Encoding;

protected:
    // Pieces of a line that came from grid cells: the texts of `Texts` are
    // the cells of row `Row` in the columns `Cols` (same order, same count).
    struct TLineCells
    {
        int Row = 0;
        const std::vector<int> *Cols = nullptr;
        const QStringList *Texts = nullptr;
    };

    // Opens OLBufferedWriter on `filename`, writes the preamble, runs `body`
    // and completes the file (see the class comment for failures).
    void WriteFile(const QString &filename, const std::function<void()> &body);

    // Writes the encoding's byte-order mark, when it has one.
    void WritePreamble();
    // Encodes `text`, followed by `delimiter` when `addDelimiter` is set, and
    // hands the bytes to the writer. Raises EEncodingError as the encoder does.
    void WriteText(const QString &text, bool addDelimiter = false, const QString &delimiter = QString());
    // As WriteText for a line holding grid cells: when a character cannot be
    // encoded, the first cell of `cells` (in the given order) that holds one
    // is named in the error.
    void WriteCellsText(const QString &text, std::initializer_list<TLineCells> cells);

    // Open only while WriteFile runs.
    std::unique_ptr<TOLBufferedWriter> OLBufferedWriter;

private:
    void WriteBytes(const QByteArray &bytes);
};

// The message for the character `ch` (a whole surrogate pair when it is one)
// of a cell that ANSI cannot hold.
QString UnencodableCellMessage(int row, int col, QStringView ch);
