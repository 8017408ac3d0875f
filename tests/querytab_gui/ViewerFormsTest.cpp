/*
 * Tests the text viewer and the picture viewer on data built in memory. The helpers at the top
 * make the input: UTF-16 bytes, a hand-written TIFF with several pages, encoded images and streams
 * over them. Each test fills a form, calls Setup and reads the result from the form's widgets and
 * status panes. Several tests call Setup again on the same form to see what carries over from the
 * last content.
 */
#include "querytab/PicViewerFrm.h"
#include "querytab/TextViewerFrm.h"
#include "sql/editor/EditorControl.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

QByteArray utf16le(const QString &text)
{
    // Two bytes per UTF-16 unit, with neither byte order mark nor end mark. The units are copied
    // as they lie in memory, so the result is little-endian on a little-endian machine.
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// An uncompressed little-endian grey-scale TIFF with one page per entry of
// Widths (each page Width x 4 pixels, grey value 40 * page number).
QByteArray multiPageTiff(const QList<int> &Widths)
{
    QByteArray out("II*\0", 4);
    const auto u16 = [&](quint16 v) { out.append(char(v & 0xFF)).append(char(v >> 8)); };
    const auto u32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xFF)); };
    // Overwrites four bytes that are already there, so the place must have been filled with u32
    // before.
    const auto patch32 = [&](qsizetype at, quint32 v) { qToLittleEndian<quint32>(v, out.data() + at); };
    // Holds the place where the offset of the next page's directory goes: first in the header,
    // then behind each directory. Every such place starts as 0 and is patched when another page
    // follows, so the last one stays 0 and ends the chain.
    qsizetype nextLink = out.size();
    u32(0);
    constexpr int height = 4;
    for (int page = 0; page < Widths.size(); ++page) {
        const int width = Widths.at(page);
        const qsizetype pixels = out.size();
        // The pixels come before their directory. With a first width of 30 they start at 8 and
        // take 120 bytes, so the directory begins at 128 and the header's link becomes 128. The
        // grey value fits into a byte for up to six pages.
        out.append(QByteArray(width * height, char(40 * (page + 1))));
        // TIFF wants a directory to begin at an even offset.
        if (out.size() % 2)
            out.append('\0');
        patch32(nextLink, quint32(out.size()));
        struct Entry { quint16 tag, type; quint32 count, value; };
        // TIFF wants the entries in rising order of their tags. The pixels form one strip, so a
        // single offset and a single byte count describe it.
        const Entry entries[] = {
            {256, 4, 1, quint32(width)}, {257, 4, 1, height}, {258, 3, 1, 8},   {259, 3, 1, 1},
            {262, 3, 1, 1},              {273, 4, 1, quint32(pixels)},         {277, 3, 1, 1},
            {278, 4, 1, height},         {279, 4, 1, quint32(width * height)},
        };
        u16(quint16(std::size(entries)));
        for (const Entry &e : entries) {
            u16(e.tag);
            u16(e.type);
            u32(e.count);
            // The value field is four bytes wide. A 16-bit value takes the first two, and the rest
            // is filled with zeros to keep the entry at 12 bytes.
            if (e.type == 3) {
                u16(quint16(e.value));
                u16(0);
            } else {
                u32(e.value);
            }
        }
        nextLink = out.size();
        u32(0);
    }
    return out;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(QImageWriter(&buffer, format).write(image));
    return bytes;
}

std::unique_ptr<QIODevice> streamOf(const QByteArray &bytes)
{
    // The buffer holds its own copy of the bytes, so callers may pass a temporary.
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

TEST(TextViewer, ViewsPanesAndTheUtf8FallBack)
{
    TTextViewForm form;
    form.Data = utf16le(QStringLiteral("Gr\u00fc\u00dfe\nzweite"));
    form.Setup();
    EXPECT_EQ(form.BigText->Text(), QStringLiteral("Gr\u00fc\u00dfe\nzweite"));
    EXPECT_EQ(form.CaretStatusPane->text(), QStringLiteral("CaretPos: 0"));
    // Five letters, the line break and six letters make 12; the count is in characters, not in the
    // 24 bytes.
    EXPECT_EQ(form.LengthStatusPane->text(), QStringLiteral("Chars: 12"));

    form.Data = QByteArray("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10", 17);
    form.ViewComboBox->setCurrentIndex(2);
    form.Setup();
    EXPECT_EQ(form.LengthStatusPane->text(), QStringLiteral("Bytes: 17"));
    EXPECT_EQ(form.CaretStatusPane->text(), QString());
    EXPECT_EQ(form.BigText->LineCount(), 2);
    EXPECT_EQ(form.BigText->LineText(2), QStringLiteral("10 "));

    // Out of the text view the caller's position counts.
    form.ViewComboBox->setCurrentIndex(1);
    form.Data = utf16le(QStringLiteral("a\tb"));
    form.CursorPos = 2;
    form.Setup();
    EXPECT_EQ(form.BigText->Text(), QStringLiteral("a{>>}b"));
    // The tab is shown as the four characters "{>>}". Position 2 in the data, just before b, is
    // therefore index 5 in the view.
    EXPECT_EQ(form.BigText->CharIndex(form.BigText->CaretXY()), 5);

    // Bytes that are not UTF-8 switch the view to hex.
    form.Data = QByteArray("ab\xff");
    form.ViewComboBox->setCurrentIndex(3);
    form.Setup();
    EXPECT_EQ(form.ViewComboBox->currentIndex(), 2);
    EXPECT_EQ(form.BigText->Text(), QStringLiteral("61 62 FF "));
    EXPECT_EQ(form.LastViewIndex, 2);
}

TEST(TextViewer, TheTextViewTakesTheCaretOfTheLastContentClamped)
{
    TTextViewForm form;
    form.Data = utf16le(QStringLiteral("0123456789"));
    form.Setup();
    form.BigText->SetCaretXY(form.BigText->CoordOfCharIndex(8));
    form.Data = utf16le(QStringLiteral("abcdef"));
    form.CursorPos = 1;
    form.Setup();
    // The caret left at 8 wins over the 1 set by the caller. The new text has six characters, so
    // the caret stands at 6 while CursorPos keeps the 8.
    EXPECT_EQ(form.CursorPos, 8);
    EXPECT_EQ(form.CaretStatusPane->text(), QStringLiteral("CaretPos: 6"));
}

TEST(TextViewer, FindBarSearchesBothWaysWithWrap)
{
    OLTest::ScriptedDialogs dialogs;
    TTextViewForm form;
    form.Data = utf16le(QStringLiteral("k\u00e4se one\nk\u00e4se two\nthree"));
    form.CursorPos = 0;
    form.Setup();
    form.ShowFindBar();
    EXPECT_FALSE(form.FindPanel->isHidden());
    // The capitals must match the small letters of the text, the umlaut included.
    form.FindEdit->setText(QStringLiteral("K\u00c4SE"));
    ASSERT_TRUE(form.FindForward());
    EXPECT_EQ(form.BigText->CaretXY().Line, 1);
    ASSERT_TRUE(form.FindForward());
    EXPECT_EQ(form.BigText->CaretXY().Line, 2);
    ASSERT_TRUE(form.FindForward());   // wraps to the first
    EXPECT_EQ(form.BigText->CaretXY().Line, 1);
    ASSERT_TRUE(form.FindBackward());  // wraps to the last
    EXPECT_EQ(form.BigText->CaretXY().Line, 2);

    // Enter in the find edit searches; a typed line break never lands in it.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(form.FindEdit, &enter);
    EXPECT_EQ(form.BigText->CaretXY().Line, 1);
    EXPECT_EQ(form.FindEdit->text(), QStringLiteral("K\u00c4SE"));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(form.FindEdit, &escape);
    EXPECT_TRUE(form.FindPanel->isHidden());
}

TEST(PictureViewer, PagesOfAMultiPageTiff)
{
    TPicViewForm form;
    // The widths all differ, so the width of the picture tells which page is shown.
    ASSERT_TRUE(form.Setup(streamOf(multiPageTiff({30, 20, 10}))));
    EXPECT_EQ(form.PageCount(), 3);
    EXPECT_EQ(form.TextRzStatusPane->text(), QStringLiteral("Image Format: tif(3 Pages)"));
    EXPECT_FALSE(form.PageComboBox->isHidden());
    ASSERT_EQ(form.PageComboBox->count(), 3);
    EXPECT_EQ(form.PageComboBox->itemText(2), QStringLiteral("3"));
    EXPECT_EQ(form.Picture().width(), 30);

    form.ZoomLevelComboBox->setCurrentIndex(form.ZoomLevelComboBox->findText(QStringLiteral("50%")));
    // Pages count from 0 here, while the combo box shows them from 1. The second page has grey 80,
    // and the 50% chosen on the first page still applies: 20 x 4 is shown as 10 x 2.
    form.ShowPage(1);
    EXPECT_EQ(form.Picture().width(), 20);
    EXPECT_EQ(qGray(form.Picture().pixel(0, 0)), 80);
    EXPECT_EQ(form.ShownSize(), QSize(10, 2));
}

TEST(PictureViewer, ZoomAlphaAndFreeingThePreviousStream)
{
    QImage big(1000, 600, QImage::Format_ARGB32);
    big.fill(Qt::transparent);
    // One opaque pixel on a transparent ground shows that alpha is kept for each pixel.
    big.setPixel(1, 1, qRgba(255, 0, 0, 255));
    auto first = streamOf(encoded(big, "png"));
    // The guarded pointer turns null when the stream is deleted, which the test can then see after
    // giving the stream away.
    QPointer<QIODevice> firstStream = first.get();

    TPicViewForm form;
    ASSERT_TRUE(form.Setup(std::move(first)));
    EXPECT_EQ(form.TextRzStatusPane->text(), QStringLiteral("Image Format: png"));
    EXPECT_TRUE(form.PageComboBox->isHidden());
    EXPECT_EQ(form.Picture().format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(qAlpha(form.Picture().pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(form.Picture().pixel(1, 1)), 255);

    struct Case { const char *zoom; QSize size; };
    const Case cases[] = {{"25%", {250, 150}}, {"75%", {750, 450}}, {"125%", {1250, 750}}, {"100%", {1000, 600}}};
    for (const Case &c : cases) {
        form.ZoomLevelComboBox->setCurrentIndex(form.ZoomLevelComboBox->findText(QString::fromLatin1(c.zoom)));
        EXPECT_EQ(form.ShownSize(), c.size) << c.zoom;
    }

    // Halves round to even: 3 * 50 % = 1.5 -> 2, 5 * 50 % = 2.5 -> 2.
    ASSERT_TRUE(form.Setup(streamOf(encoded(QImage(3, 5, QImage::Format_RGB32), "png"))));
    // The second Setup must have freed the stream of the first.
    EXPECT_TRUE(firstStream.isNull());
    form.ZoomLevelComboBox->setCurrentIndex(form.ZoomLevelComboBox->findText(QStringLiteral("50%")));
    EXPECT_EQ(form.ShownSize(), QSize(2, 2));
}

TEST(PictureViewer, DataThatIsNoPictureLeavesAnEmptyView)
{
    TPicViewForm form;
    // The first four bytes are enough for the format to be named, though the zeros behind them
    // make no picture. The page count is still 1.
    const QByteArray wmf = QByteArray("\xD7\xCD\xC6\x9A", 4) + QByteArray(40, '\0');
    EXPECT_FALSE(form.Setup(streamOf(wmf)));
    EXPECT_EQ(form.PageCount(), 1);
    EXPECT_TRUE(form.Picture().isNull());
    EXPECT_EQ(form.TextRzStatusPane->text(), QStringLiteral("Image Format: wmf"));
    EXPECT_FALSE(form.Setup(streamOf(QByteArray("plain text, no picture"))));
    // The name from the first attempt must not remain when the new data has no known format.
    EXPECT_EQ(form.TextRzStatusPane->text(), QStringLiteral("Image Format: "));
}

} // namespace
