/*
 * Paints a check box or radio button from bitmap pictures instead of the style's own drawing.
 * setCheckImage stores the checked, unchecked and optional partial pictures, each treated as
 * double resolution, and derives the logical check rectangle and the text's left edge from them.
 * The owner button's paint event is routed to paintEvent, which draws the mark, then an optional
 * icon, then the elided text. The owner's checked, enabled and tri-state values are read at every
 * paint; only the rectangles that are filled in lazily carry over between paints.
 */
#include "widgetkit/qjxbaseboxdraw.h"

#include "widgetkit/qbaseimagedraw.h"
#include "widgetkit/qjxpicturecache.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

struct QJXBaseBoxDraw::Data
{
    // Picture pointers. This object deletes them only while ownsImages is set, and partial may
    // stay null even when the other two are set.
    QImage *checked = nullptr;
    QImage *unchecked = nullptr;
    QImage *partial = nullptr;
    QImage *icon = nullptr;
    // A zero width or height is filled from the icon's logical size on the first draw.
    QRect iconRect = QRect(0, 0, 0, 0);
    // A top below 1 means the mark is centred vertically in the owner at paint time.
    QRect checkRect;
    // A width or height of 0 is stretched to the owner's right or bottom edge when the text is
    // drawn.
    QRect textRect;
    int alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QAbstractButton *owner = nullptr;
    int type = 0;
    // When set, each picture holds an enabled frame on its left half and a disabled frame on its
    // right half.
    bool twoFrames = true;
    bool ownsImages = false;
    QVariant data;
    bool bgFill = false;
};

QJXBaseBoxDraw::QJXBaseBoxDraw(QAbstractButton *owner, enumBoxType type)
    : d(new Data)
{
    d->owner = owner;
    d->type = type;
}

QJXBaseBoxDraw::~QJXBaseBoxDraw()
{
    // Owned check pictures are freed here, while the icon is always owned.
    dropOwnedImages();
    delete d->icon;
    delete d;
}

void QJXBaseBoxDraw::dropOwnedImages()
{
    if (d->ownsImages) {
        delete d->checked;
        delete d->unchecked;
        delete d->partial;
    }
    // Pointers are cleared whether owned or not, so isCustomDraw turns false until new pictures
    // arrive.
    d->checked = d->unchecked = d->partial = nullptr;
}

void QJXBaseBoxDraw::setCheckImage(QString checked, QString unchecked, QString partial,
                                   bool unused, bool twoFrames)
{
    // Only the checked file is tested. A missing or unreadable unchecked file yields a null image,
    // which the pointer overload rejects.
    if (!QFile::exists(checked))
        return;
    QImage on = QJXPictureCache::read(checked);
    QImage off = QJXPictureCache::read(unchecked);
    QImage mixed;
    if (!partial.isEmpty())
        mixed = QJXPictureCache::read(partial);
    // copy is passed as true because on, off and mixed are locals that die when this returns.
    setCheckImage(&on, &off, partial.isEmpty() || mixed.isNull() ? nullptr : &mixed, unused,
                  twoFrames, true);
}

void QJXBaseBoxDraw::setCheckImage(QImage *checked, QImage *unchecked, QImage *partial, bool,
                                   bool twoFrames, bool copy)
{
    // Without an owner nothing changes, and the current pictures are kept.
    if (!d->owner)
        return;
    dropOwnedImages();
    // A missing or null pair leaves no pictures, so the owner falls back to non-custom drawing,
    // but it is still repainted.
    if (!checked || !unchecked || checked->isNull() || unchecked->isNull()) {
        d->owner->update();
        return;
    }
    if (copy) {
        d->checked = new QImage(*checked);
        d->unchecked = new QImage(*unchecked);
        d->partial = partial ? new QImage(*partial) : nullptr;
    } else {
        d->checked = checked;
        d->unchecked = unchecked;
        d->partial = partial;
    }
    d->ownsImages = copy;
    // Pictures count as double resolution, so a 40-pixel image covers 20 logical pixels.
    for (QImage *image : {d->checked, d->unchecked, d->partial}) {
        if (image)
            image->setDevicePixelRatio(2);
    }
    d->twoFrames = twoFrames;
    d->checkRect.setLeft(0);
    // Example: an 80x40 two-frame picture gives a check rectangle of 80/2/2 = 20 by 40/2 = 20, and
    // the text then starts at x 25.
    d->checkRect.setWidth(d->checked->width() / (twoFrames ? 2 : 1) / 2);
    d->checkRect.setHeight(d->checked->height() / 2);
    // The owner only grows to fit the mark; it is never shrunk here.
    if (d->owner->height() < d->checkRect.height())
        d->owner->resize(d->owner->width(), d->checkRect.height());
    d->textRect.setLeft(d->checkRect.width() + 5);
    // A width of 0 lets DrawCheckText stretch the text to the owner's right edge.
    d->textRect.setWidth(0);
    d->owner->update();
}

void QJXBaseBoxDraw::setBtnIcon(QString path)
{
    if (!QFile::exists(path))
        return;
    delete d->icon;
    d->icon = new QImage(QJXPictureCache::read(path));
    d->icon->setDevicePixelRatio(2);
}

void QJXBaseBoxDraw::setIconRect(QRect rect)
{
    d->iconRect = rect;
}

void QJXBaseBoxDraw::setTextRect(QRect rect)
{
    d->textRect = rect;
}

QRect QJXBaseBoxDraw::checkRect() const
{
    return d->checkRect;
}

QRect QJXBaseBoxDraw::textRect() const
{
    return d->textRect;
}

Qt::Alignment QJXBaseBoxDraw::alignment() const
{
    return Qt::Alignment(d->alignment);
}

void QJXBaseBoxDraw::setAlignment(Qt::Alignment alignment)
{
    d->alignment = int(alignment);
}

void QJXBaseBoxDraw::setData(const QVariant &data)
{
    d->data = data;
}

QVariant QJXBaseBoxDraw::getData() const
{
    return d->data;
}

void QJXBaseBoxDraw::setBgFillMode(bool on)
{
    d->bgFill = on;
}

bool QJXBaseBoxDraw::isCustomDraw() const
{
    // True once a valid checked and unchecked pair has been stored.
    return d->checked != nullptr;
}

void QJXBaseBoxDraw::adjustSize()
{
    if (!d->owner)
        return;
    // The width is the mark plus the text plus a 5-pixel gap, and the height is the taller of the
    // mark and the font line. For example, a 20-pixel mark and text 61.3 wide give 20 + 62 + 5 =
    // 87.
    const QFontMetricsF fm(d->owner->font());
    const QString text = d->owner->text();
    int w = d->checkRect.width();
    // The fractional width, rounded up: a rounded-down width elides the text.
    if (!text.isEmpty())
        w += int(std::ceil(fm.horizontalAdvance(text))) + 5;
    const int h = qMax(d->checkRect.height(), QFontMetrics(d->owner->font()).height());
    d->owner->resize(w, h);
    // Resetting the width to 0 makes the text area follow the new owner width.
    d->textRect.setWidth(0);
}

void QJXBaseBoxDraw::paintEvent(QPaintEvent *)
{
    if (!d->owner)
        return;
    QPainter painter(d->owner);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    DrawCheckImage(painter);
    DrawIconImage(painter);
    DrawCheckText(painter);
}

void QJXBaseBoxDraw::DrawCheckImage(QPainter &painter)
{
    if (!d->owner || !d->checked)
        return;
    QRect r = d->checkRect;
    // Example: an owner 30 high with a mark 20 high puts the mark at y 5.
    if (r.top() < 1)
        r.moveTop((d->owner->height() - r.height()) / 2);

    // Types other than check box and radio always show the checked picture.
    QImage *picture = d->checked;
    bool partialMark = false;
    if (d->type == CheckBoxType) {
        // A plain QAbstractButton has no third state, so only a QCheckBox can report partial.
        const auto *box = qobject_cast<const QCheckBox *>(d->owner);
        const Qt::CheckState state = box ? box->checkState()
                                         : (d->owner->isChecked() ? Qt::Checked : Qt::Unchecked);
        if (state == Qt::Unchecked) {
            picture = d->unchecked;
        } else if (state == Qt::PartiallyChecked) {
            picture = d->partial;
            if (!picture) {
                // Without a picture of its own the third state must still differ
                // from "off": the unchecked picture carries a dash.
                picture = d->unchecked;
                partialMark = true;
            }
        }
    } else if (d->type == RadioType) {
        picture = d->owner->isChecked() ? d->checked : d->unchecked;
    }
    if (!picture)
        return;

    QImage frame;
    if (d->twoFrames) {
        const int fw = picture->width() / 2;
        // Enabled owners use the left frame at x 0, and disabled ones use the right frame at x fw.
        frame = picture->copy(d->owner->isEnabled() ? 0 : fw, 0, fw, picture->height());
        frame.setDevicePixelRatio(2);
    } else {
        frame = *picture;
    }
    // In fill mode the frame is stretched over the whole owner instead of the check rectangle, and
    // the dash follows that target.
    const QRect target = d->bgFill ? d->owner->rect() : r;
    if (d->bgFill)
        QBaseImageDraw::drawBtnImageBg(painter, target, frame, true);
    else
        QBaseImageDraw::drawImage(painter, target,
                                  QRect(0, 0, frame.width() / 2, frame.height() / 2), frame);

    if (partialMark) {
        // The dash is half the target wide and a sixth of it high, at least 2 each. A 20x20 target
        // gives a 10x3 bar at (5, 8.5) with radius 1.5.
        const int w = qMax(2, target.width() / 2);
        const int h = qMax(2, target.height() / 6);
        const QRectF dash(target.x() + (target.width() - w) / 2.0,
                          target.y() + (target.height() - h) / 2.0, w, h);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The dash takes the text colour of the palette group that matches the enabled state.
        painter.setBrush(d->owner->palette().color(
            d->owner->isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        painter.drawPath(QBaseImageDraw::GetRoundedRectanglePath(dash, h / 2.0));
        painter.restore();
    }
}

void QJXBaseBoxDraw::DrawIconImage(QPainter &painter)
{
    if (!d->icon)
        return;
    const int iw = d->icon->width() / 2;
    const int ih = d->icon->height() / 2;
    // A zero size is filled once from the icon's logical size and then kept.
    if (d->iconRect.width() == 0)
        d->iconRect.setWidth(iw);
    if (d->iconRect.height() == 0)
        d->iconRect.setHeight(ih);
    QBaseImageDraw::drawImage(painter, d->iconRect, QRect(0, 0, iw, ih), *d->icon);
}

void QJXBaseBoxDraw::DrawCheckText(QPainter &painter)
{
    if (!d->owner || d->owner->text().isEmpty())
        return;
    const QFont oldFont = painter.font();
    painter.setFont(d->owner->font());
    painter.setPen(d->owner->palette().color(QPalette::WindowText));
    // Example: a text left of 25 on a 100-wide owner gives a right of 99, so 75 pixels are
    // available before eliding.
    if (d->textRect.width() == 0)
        d->textRect.setRight(d->owner->width() - 1);
    if (d->textRect.height() == 0)
        d->textRect.setBottom(d->owner->height() - 1);
    const QString shown = QFontMetrics(d->owner->font())
                              .elidedText(d->owner->text(), Qt::ElideRight, d->textRect.width());
    painter.drawText(d->textRect, d->alignment, shown);
    painter.setFont(oldFont);
}
