#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QIODevice;

// Names the kind of file a byte buffer holds from its leading bytes: lower-case
// names such as "png", "pdf", "docx", "xls"; the empty text means unknown.
// Nothing here raises. Thread-safe (no state).

// True for exactly "jpg", "png", "gif", "bmp", "ico" and "tif".
bool IsImageFileExt(const QString &Ext);

// The offset of the first occurrence of Pattern in Buffer, -1 when absent; an
// empty pattern is found at 0.
qsizetype FindBytes(QByteArrayView Pattern, QByteArrayView Buffer);

// Empty for fewer than 5 bytes or data it does not recognise.
QString DetectFileTypeFromBytes(QByteArrayView Buffer);

// Reads up to ByteCount bytes from position 0 of Stream (the position moves)
// and names them; empty when nothing could be read.
QString DetectFileTypeFromStream(QIODevice &Stream, qint64 ByteCount);
