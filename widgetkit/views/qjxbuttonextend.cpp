/*
 * Adds two optional overlays to a base button: a tag image fitted into a given rectangle, and a
 * colour swatch with a grey outline. The three setTagImg overloads take encoded bytes, a cached
 * file path or a ready image, and all pass the result to showTag. showTag records whether an image
 * arrived and schedules a repaint. paintEvent draws the base button first, then the tag over a
 * background fill, then the swatch.
 */
#include "widgetkit/views/qjxbuttonextend.h"

#include "widgetkit/qjxbuttonex.h"
#include "widgetkit/qjxpicturecache.h"

#include <QPainter>

QJXButtonExtend::QJXButtonExtend(QWidget *parent) : QJXBaseButton(parent) {}

// Returns true only for a non-null image; a null image clears the tag, so the next paint skips it.
bool QJXButtonExtend::showTag(const QRect &rect, const QImage &image)
{
    m_hasTag = !image.isNull();
    m_tag = m_hasTag ? image : QImage();
    m_tagRect = rect;
    update();
    return m_hasTag;
}

bool QJXButtonExtend::setTagImg(const QRect &rect, const std::string &encoded)
{
    QImage image;
    if (!encoded.empty())
        image.loadFromData(reinterpret_cast<const uchar *>(encoded.data()), int(encoded.size()));
    return showTag(rect, image);
}

bool QJXButtonExtend::setTagImg(const QRect &rect, const QString &path)
{
    return showTag(rect, path.isEmpty() ? QImage() : QJXPictureCache::read(path));
}

bool QJXButtonExtend::setTagImg(const QRect &rect, const QImage &image)
{
    return showTag(rect, image);
}

void QJXButtonExtend::setIconColor(const QColor &color)
{
    m_iconColor = color;
    update();
}

void QJXButtonExtend::setIconColorRect(const QRect &rect)
{
    m_iconColorRect = rect;
    update();
}

void QJXButtonExtend::paintEvent(QPaintEvent *event)
{
    QJXBaseButton::paintEvent(event);
    QPainter p(this);
    if (m_hasTag) {
        // The fill covers everything the base button has just drawn, so only the tag shows.
        p.fillRect(rect(), m_background);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QJXButtonEx::fittedRect(m_tag.size(), m_tagRect), m_tag);
    }
    // A default QRect is invalid, so no swatch is drawn until setIconColorRect gives it a real
    // area.
    if (m_iconColorRect.isValid()) {
        p.fillRect(m_iconColorRect, m_iconColor);
        p.setPen(QColor(128, 128, 128));
        p.setBrush(Qt::NoBrush);
        // With a 1-pixel pen, drawRect covers one extra column and row; shrinking by one keeps the
        // outline on the filled area.
        p.drawRect(m_iconColorRect.adjusted(0, 0, -1, -1));
    }
}
