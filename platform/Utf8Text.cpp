#include "platform/Utf8Text.h"

QString Utf8ValueText(QByteArrayView bytes)
{
    static constexpr char mark[] = "\xEF\xBB\xBF";
    if (!bytes.startsWith(QByteArrayView(mark, 3)))
        return QString::fromUtf8(bytes);
    qsizetype marks = 0;
    while (bytes.sliced(3 * marks).startsWith(QByteArrayView(mark, 3)))
        ++marks;
    return QString(marks, QChar(0xFEFF)) + QString::fromUtf8(bytes.sliced(3 * marks));
}
