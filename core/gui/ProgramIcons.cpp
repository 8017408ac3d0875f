#include "core/gui/ProgramIcons.h"

#include <QApplication>
#include <QFile>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace {

QByteArray glyphSource(const QString &name)
{
    QFile file(QStringLiteral(":/glyphs/%1.svg").arg(name));
    if (name.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Renders the glyph in the palette's colours on every request, so a palette
// change (another theme) shows at the next repaint. Pixmaps are cached by
// glyph, size, mode and colour.
class TGlyphIconEngine : public QIconEngine
{
public:
    TGlyphIconEngine(const QString &name, const QByteArray &source) : FName(name), FSource(source) {}

    QIconEngine *clone() const override { return new TGlyphIconEngine(FName, FSource); }
    QString key() const override { return QStringLiteral("TGlyphIconEngine"); }
    QString iconName() override { return FName; }
    bool isNull() override { return FSource.isEmpty(); }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap image = pixmap(rect.size() * ratio, mode, state);
        image.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, image);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        if (size.isEmpty() || FSource.isEmpty())
            return {};
        const QPalette palette = QGuiApplication::palette();
        const QColor lines = palette.color(QPalette::Active, mode == QIcon::Selected ? QPalette::HighlightedText
                                                                                     : QPalette::WindowText);
        const QString cacheKey = QStringLiteral("glyph:%1:%2x%3:%4:%5")
                                     .arg(FName)
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(int(mode))
                                     .arg(lines.rgba());
        QPixmap cached;
        if (QPixmapCache::find(cacheKey, &cached))
            return cached;

        QByteArray source = FSource;
        source.replace("currentColor", lines.name(QColor::HexRgb).toLatin1());
        QSvgRenderer renderer(source);
        QImage glyph(size, QImage::Format_ARGB32_Premultiplied);
        glyph.fill(Qt::transparent);
        {
            QPainter painter(&glyph);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter);
        }
        if (mode == QIcon::Disabled) {
            // Faded as a whole: reads as disabled on any background.
            QImage faded(size, QImage::Format_ARGB32_Premultiplied);
            faded.fill(Qt::transparent);
            QPainter painter(&faded);
            painter.setOpacity(0.38);
            painter.drawImage(0, 0, glyph);
            painter.end();
            glyph = faded;
        }
        const QPixmap result = QPixmap::fromImage(glyph);
        QPixmapCache::insert(cacheKey, result);
        return result;
    }

private:
    QString FName;
    QByteArray FSource;
};

} // namespace

QIcon GlyphIcon(const QString &name)
{
    const QByteArray source = glyphSource(name);
    if (source.isEmpty())
        return {};
    return QIcon(new TGlyphIconEngine(name, source));
}

QIcon ProgramIcon(const QString &name)
{
    if (name.isEmpty())
        return {};
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    return GlyphIcon(name);
}
