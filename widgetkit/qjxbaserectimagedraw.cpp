/*
 * Draws a widget's background, icon and text from bitmaps for an owner that forwards its paint,
 * mouse, enter, leave and change events here. A small state number tracks the pointer: 0 normal, 1
 * hover, 2 pressed, 3 disabled. In button mode that state chooses the background frame and the
 * text colour, and in icon button mode it chooses the icon frame; a checked flag forces the
 * pressed look in both. Images are treated as double resolution, and nothing is painted until a
 * background image is set.
 */
#include "widgetkit/qjxbaserectimagedraw.h"

#include "widgetkit/qjxpicturecache.h"
#include "widgetkit/qbaseimagedraw.h"

#include <QEvent>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

struct QJXBaseRectImageDraw::Data
{
    QWidget *owner = nullptr;
    QImage *background = nullptr;
    QImage *icon = nullptr;
    bool btnMode = false;
    // A top of -1 asks for vertical centring, and a zero width or height is taken from the image
    // on the first draw.
    QRect iconRect = QRect(0, -1, 0, 0);
    bool iconBtnMode = false;
    QString text;
    bool textDrawable = true;
    // Left, top, right, bottom, in that order.
    qint16 margins[4] = {1, 1, 1, 1};
    int alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QColor currentColor = QColor(0, 0, 0);
    // Text colours indexed like state: normal, hover, pressed, disabled.
    QColor colors[4] = {QColor(0, 0, 0), QColor(0, 0, 0), QColor(0, 0, 0), QColor(0, 0, 0)};
    bool checked = false;
    // 0 normal, 1 hover, 2 pressed, 3 disabled, as set by the event handlers below.
    int state = 0;
};

QJXBaseRectImageDraw::QJXBaseRectImageDraw(QWidget *owner)
    : d(new Data)
{
    d->owner = owner;
}

QJXBaseRectImageDraw::~QJXBaseRectImageDraw()
{
    delete d->background;
    delete d->icon;
    delete d;
}

QWidget *QJXBaseRectImageDraw::drawOwner() const
{
    return d->owner;
}

void QJXBaseRectImageDraw::updateOwner()
{
    if (d->owner)
        d->owner->update();
}

// repaint paints at once, so state changes show before the event handler returns; updateOwner only
// schedules a paint.
void QJXBaseRectImageDraw::repaintOwner()
{
    if (d->owner)
        d->owner->repaint();
}

bool QJXBaseRectImageDraw::setBackgroundImage(QString path)
{
    // The old image goes first, so a missing file leaves no background, makes isCustomDraw false,
    // and triggers no repaint.
    delete d->background;
    d->background = nullptr;
    if (!QFile::exists(path))
        return false;
    d->background = new QImage(QJXPictureCache::picture(path, 2));
    updateOwner();
    return true;
}

// Always returns true and stores a pointer even for a null image, so isCustomDraw then reports
// true.
bool QJXBaseRectImageDraw::setBackgroundImage(QImage image)
{
    delete d->background;
    d->background = new QImage(image);
    d->background->setDevicePixelRatio(2);
    updateOwner();
    return true;
}

bool QJXBaseRectImageDraw::setRectIcon(QString path)
{
    delete d->icon;
    d->icon = nullptr;
    if (!QFile::exists(path))
        return false;
    d->icon = new QImage(QJXPictureCache::read(path));
    d->icon->setDevicePixelRatio(2);
    updateOwner();
    return true;
}

bool QJXBaseRectImageDraw::setRectIcon(QImage image)
{
    delete d->icon;
    d->icon = nullptr;
    if (image.isNull())
        return false;
    d->icon = new QImage(image);
    d->icon->setDevicePixelRatio(2);
    updateOwner();
    return true;
}

void QJXBaseRectImageDraw::setIconRect(QRect rect)
{
    d->iconRect = rect;
}

QRect QJXBaseRectImageDraw::iconRect() const
{
    return d->iconRect;
}

void QJXBaseRectImageDraw::setDrawText(QString text)
{
    // An unchanged text skips the repaint.
    if (text == d->text)
        return;
    d->text = text;
    updateOwner();
}

QString QJXBaseRectImageDraw::drawText() const
{
    return d->text;
}

Qt::Alignment QJXBaseRectImageDraw::alignment() const
{
    return Qt::Alignment(d->alignment);
}

void QJXBaseRectImageDraw::setAlignment(Qt::Alignment alignment)
{
    d->alignment = int(alignment);
    updateOwner();
}

void QJXBaseRectImageDraw::setTextDrawable(bool on)
{
    // No repaint is scheduled, so the change shows on the next paint.
    d->textDrawable = on;
}

bool QJXBaseRectImageDraw::isTextDrawable() const
{
    return d->textDrawable;
}

void QJXBaseRectImageDraw::setDrawTextMargins(int left, int top, int right, int bottom)
{
    d->margins[0] = qint16(left);
    d->margins[1] = qint16(top);
    d->margins[2] = qint16(right);
    d->margins[3] = qint16(bottom);
    updateOwner();
}

void QJXBaseRectImageDraw::setDrawTextMargins(const QMargins &m)
{
    setDrawTextMargins(m.left(), m.top(), m.right(), m.bottom());
}

QMargins QJXBaseRectImageDraw::drawTextMargins() const
{
    return QMargins(d->margins[0], d->margins[1], d->margins[2], d->margins[3]);
}

void QJXBaseRectImageDraw::setTextColor(QColor color)
{
    setTextColor(color, color, color, color);
}

void QJXBaseRectImageDraw::setTextColor(QColor normal, QColor hover, QColor pressed,
                                        QColor disabled)
{
    d->colors[0] = normal;
    d->colors[1] = hover;
    d->colors[2] = pressed;
    d->colors[3] = disabled;
    // The current colour restarts at the normal one, and drawTextColor overwrites it in button
    // mode.
    d->currentColor = normal;
}

void QJXBaseRectImageDraw::setCheckState(bool checked)
{
    d->checked = checked;
}

bool QJXBaseRectImageDraw::checkState() const
{
    return d->checked;
}

void QJXBaseRectImageDraw::setIconBtnMode(bool on)
{
    d->iconBtnMode = on;
}

bool QJXBaseRectImageDraw::IsIconBtnMode() const
{
    return d->iconBtnMode;
}

void QJXBaseRectImageDraw::setBtnMode(bool on)
{
    d->btnMode = on;
}

bool QJXBaseRectImageDraw::isBtnMode() const
{
    return d->btnMode;
}

bool QJXBaseRectImageDraw::isCustomDraw() const
{
    return d->background != nullptr;
}

int QJXBaseRectImageDraw::drawState() const
{
    return d->state;
}

void QJXBaseRectImageDraw::paintEvent(QPaintEvent *)
{
    // Without a background nothing is drawn at all, not even the icon or the text.
    if (!d->owner || !d->background)
        return;
    QPainter painter(d->owner);
    drawBackgroundImage(painter);
    drawIcon(painter);
    drawRectText(painter);
}

bool QJXBaseRectImageDraw::mousePressEventDraw(QMouseEvent *event)
{
    // Only the left button counts. A press on a disabled owner just records state 3.
    if (!d->owner || event->button() != Qt::LeftButton)
        return false;
    if (!d->owner->isEnabled()) {
        d->state = 3;
        return false;
    }
    // A repeated press while already pressed returns false without repainting; true means the
    // state has just changed.
    if (d->state == 2)
        return false;
    d->state = 2;
    repaintOwner();
    return true;
}

void QJXBaseRectImageDraw::mouseReleaseEventDraw(QMouseEvent *event)
{
    if (!d->owner || event->button() != Qt::LeftButton)
        return;
    if (!d->owner->isEnabled()) {
        d->state = 3;
        return;
    }
    // Release returns to normal, not hover, even when the cursor is still inside; other states are
    // left alone.
    if (d->state == 2) {
        d->state = 0;
        repaintOwner();
    }
}

void QJXBaseRectImageDraw::enterEventDraw(QEvent *)
{
    if (!d->owner)
        return;
    if (!d->owner->isEnabled()) {
        d->state = 3;
        return;
    }
    // Entering also replaces a pressed state with hover.
    if (d->state != 1) {
        d->state = 1;
        repaintOwner();
    }
}

void QJXBaseRectImageDraw::leaveEventDraw(QEvent *)
{
    if (!d->owner)
        return;
    if (!d->owner->isEnabled()) {
        d->state = 3;
        return;
    }
    // Only hover is cleared, so a pressed state survives leaving until release.
    if (d->state == 1) {
        d->state = 0;
        repaintOwner();
    }
}

void QJXBaseRectImageDraw::changeEventDraw(QEvent *event)
{
    if (!d->owner || event->type() != QEvent::EnabledChange)
        return;
    // No repaint is requested here; only the state follows the enabled flag.
    d->state = d->owner->isEnabled() ? 0 : 3;
}

void QJXBaseRectImageDraw::resetBtnState()
{
    if (!d->owner)
        return;
    d->state = 0;
    repaintOwner();
}

int QJXBaseRectImageDraw::frameIndex() const
{
    // Checked forces frame 2, the pressed frame; otherwise the state is clamped to 0..3.
    return d->checked ? 2 : qBound(0, d->state, 3);
}

void QJXBaseRectImageDraw::drawBackgroundImage(QPainter &painter)
{
    if (!d->owner || !d->background)
        return;
    const QRect r(0, 0, d->owner->width(), d->owner->height());
    if (d->btnMode) {
        QImage frame = QBaseImageDraw::stripFrame(*d->background, frameIndex());
        QBaseImageDraw::drawBtnImageBg(painter, r, frame, true);
    } else {
        QBaseImageDraw::drawBtnImageBg(painter, r, *d->background, true);
    }
}

void QJXBaseRectImageDraw::drawIcon(QPainter &painter)
{
    if (!d->icon)
        return;
    if (d->iconBtnMode) {
        QImage frame = QBaseImageDraw::stripFrame(*d->icon, frameIndex());
        iconDraw(painter, &frame);
    } else {
        iconDraw(painter, d->icon);
    }
}

void QJXBaseRectImageDraw::iconDraw(QPainter &painter, QImage *image)
{
    if (!image || image->isNull() || !d->owner)
        return;
    // This is a reference, so the computed width, height and top are written back. The first draw
    // therefore fixes the geometry, and later owner resizes no longer recentre the icon.
    QRect &r = d->iconRect;
    if (r.width() == 0)
        r.setWidth(image->width() / 2);
    const int h = r.height() != 0 ? r.height() : image->height() / 2;
    // Example: a 48x48 icon on an owner 40 high gives a 24x24 logical rect at y (40 - 24) / 2 = 8,
    // with bottom 31.
    if (r.top() == -1)
        r.moveTop((d->owner->height() - h) / 2);
    r.setBottom(r.top() + h - 1);
    // Scaling to twice the logical size and tagging ratio 2 keeps the drawn size equal to the
    // rectangle at full pixel density. Aspect is kept, so one side may come out smaller.
    QImage scaled = image->scaled(2 * r.width(), 2 * h, Qt::KeepAspectRatio,
                                  Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(2);
    painter.drawImage(r.topLeft(), scaled);
}

QColor QJXBaseRectImageDraw::drawTextColor()
{
    // Outside button mode the normal colour is used whatever the state.
    if (!d->btnMode)
        return d->colors[0];
    d->currentColor = d->checked ? d->colors[2] : d->colors[qBound(0, d->state, 3)];
    return d->currentColor;
}

void QJXBaseRectImageDraw::drawRectText(QPainter &painter)
{
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (d->text.isEmpty() || !d->textDrawable || !d->owner)
        return;
    const QFont oldFont = painter.font();
    painter.setFont(d->owner->font());
    painter.setPen(drawTextColor());
    const int w = d->owner->width();
    const int h = d->owner->height();
    // Example: a 100x30 owner with margins of 1 gives the rect (1,1)-(98,28) and an elide width of
    // 98.
    const QRect r(QPoint(d->margins[0], d->margins[1]),
                  QPoint(w - 1 - d->margins[2], h - 1 - d->margins[3]));
    const QString shown = QFontMetrics(d->owner->font())
                              .elidedText(d->text, Qt::ElideRight,
                                          w - d->margins[0] - d->margins[2]);
    painter.drawText(r, d->alignment, shown);
    painter.setFont(oldFont);
}
