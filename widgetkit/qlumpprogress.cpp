/*
 * Draws a progress bar as a row or column of equal lumps, all unlit first, with lit ones painted
 * over them up to the value's fraction. With both pictures set, the lumps are 2x images whose half
 * sizes fix the lump length and the widget's thickness. Otherwise they are rounded rectangles in
 * the two colours.
 */
#include "widgetkit/qlumpprogress.h"

#include "widgetkit/qbaseimagedraw.h"
#include "widgetkit/qjxpicturecache.h"

#include <QPainter>
#include <QPainterPath>

QLumpProgress::QLumpProgress(QWidget *parent)
    : QWidget(parent)
{
    initData();
    repaint();
}

void QLumpProgress::setOrientation(Qt::Orientation orientation)
{
    m_orientation = orientation;
    initData();
    repaint();
}

Qt::Orientation QLumpProgress::orientation() const
{
    return m_orientation;
}

void QLumpProgress::setBottomLumpColor(QColor color)
{
    m_bottomColor = color;
    repaint();
}

void QLumpProgress::setTopLumpColor(QColor color)
{
    m_topColor = color;
    repaint();
}

// A picture that fails to read leaves the old sizes in place. The lumps only switch to pictures
// once both images are loaded.
void QLumpProgress::setBottomImage(QString path)
{
    m_bottomImage = QJXPictureCache::read(path);
    if (m_bottomImage.isNull())
        return;
    m_bottomImage.setDevicePixelRatio(2);
    initData();
    repaint();
}

void QLumpProgress::setTopImage(QString path)
{
    m_topImage = QJXPictureCache::read(path);
    if (m_topImage.isNull())
        return;
    m_topImage.setDevicePixelRatio(2);
    initData();
    repaint();
}

void QLumpProgress::setLumpSpace(int space)
{
    m_lumpSpace = space;
    repaint();
}

// The clamp uses the current size, so call this after layout. With thickness 12, lump 10 and
// radius 8, the radius becomes min(8, 5) = 5.
void QLumpProgress::setRadius(int radius)
{
    const int thickness = m_orientation == Qt::Horizontal ? height() : width();
    m_radius = qMin(radius, qMin(thickness, m_lumpSize) / 2);
    repaint();
}

int QLumpProgress::radius() const
{
    return m_radius;
}

int QLumpProgress::lumpSize() const
{
    return m_lumpSize;
}

double QLumpProgress::value() const
{
    return m_value;
}

void QLumpProgress::setValue(double value)
{
    m_value = value;
    repaint();
}

// Percent becomes a fraction, so 40 stores 0.4.
void QLumpProgress::setValue(int percent)
{
    setValue(percent / 100.0);
}

bool QLumpProgress::hasPictures() const
{
    return !m_bottomImage.isNull() && !m_topImage.isNull();
}

// Does nothing until both pictures load. Each size is half the larger picture's pixels, to match
// the 2x ratio.
void QLumpProgress::initData()
{
    if (!hasPictures())
        return;
    if (m_orientation == Qt::Horizontal) {
        m_lumpSize = qMax(m_bottomImage.width() / 2, m_topImage.width() / 2);
        setFixedHeight(qMax(m_bottomImage.height() / 2, m_topImage.height() / 2));
    } else {
        m_lumpSize = qMax(m_bottomImage.height() / 2, m_topImage.height() / 2);
        setFixedWidth(qMax(m_bottomImage.width() / 2, m_topImage.width() / 2));
    }
}

// Counts only whole lumps. Width 200 with lump 10 and space 4 gives a pitch of 14 and 14 lumps. A
// non-positive pitch yields 0 so the division never runs.
int QLumpProgress::lumpCount() const
{
    const int pitch = m_lumpSize + m_lumpSpace;
    if (pitch <= 0)
        return 0;
    return (m_orientation == Qt::Vertical ? height() : width()) / pitch;
}

int QLumpProgress::litCount() const
{
    const int pitch = m_lumpSize + m_lumpSpace;
    if (pitch <= 0)
        return 0;
    // Vertically, height 140 at value 0.5 gives 70/14 = 5 lit lumps.
    if (m_orientation == Qt::Vertical)
        return int(height() * m_value / pitch);
    const double lumps = width() * m_value / pitch;
    int lit = int(lumps);
    if (lumps > m_lumpSize / 2)
        ++lit;
    return lit;
}

void QLumpProgress::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    repaint();
}

void QLumpProgress::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_orientation == Qt::Vertical)
        paintVertical(painter);
    else
        paintHorizontal(painter);
}

void QLumpProgress::drawLump(QPainter &painter, const QRect &rect, bool lit)
{
    if (hasPictures()) {
        QImage &image = lit ? m_topImage : m_bottomImage;
        QBaseImageDraw::drawImage(painter, rect,
                                  QRect(0, 0, image.width() / 2, image.height() / 2), image);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(lit ? m_topColor : m_bottomColor);
    painter.drawPath(QBaseImageDraw::GetRoundedRectanglePath(QRectF(rect), m_radius));
}

void QLumpProgress::paintHorizontal(QPainter &painter)
{
    const int pitch = m_lumpSize + m_lumpSpace;
    const int n = lumpCount();
    for (int i = 0; i < n; ++i)
        drawLump(painter, QRect(i * pitch, 0, m_lumpSize, height()), false);
    // Lit lumps past the end fall outside the widget and are clipped.
    const int m = qMin(litCount(), n + 1);
    for (int i = 0; i < m; ++i)
        drawLump(painter, QRect(i * pitch, 0, m_lumpSize, height()), true);
}

void QLumpProgress::paintVertical(QPainter &painter)
{
    const int pitch = m_lumpSize + m_lumpSpace;
    const int n = lumpCount();
    const int h = height();
    // Lumps stack from the bottom: lump 0 sits at h-lumpSize and each next one is a pitch higher.
    for (int i = 0; i < n; ++i)
        drawLump(painter, QRect(0, h - m_lumpSize - i * pitch, width(), m_lumpSize), false);
    const int m = qMin(litCount(), n + 1);
    for (int i = 0; i < m; ++i)
        drawLump(painter, QRect(0, h - m_lumpSize - i * pitch, width(), m_lumpSize), true);
}
