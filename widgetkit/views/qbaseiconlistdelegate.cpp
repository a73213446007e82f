/*
 * Paints icon-list tiles and routes their mouse input. paint lets the styled base draw first, then
 * layers background and frame, picture and overlay, gradient shadow, caption, in-cell buttons and
 * checkbox in that order, reading model roles or the item behind the tile. editorEvent handles
 * checkbox presses itself and passes every other event to editorControlEvent, which tracks hover,
 * press and release on the per-column button groups. activeGroup picks the group for both painting
 * and input, so the buttons that take clicks are the ones this delegate draws.
 */
#include "qbaseiconlistdelegate.h"

#include "widgetkit/qjxpicturecache.h"
#include "widgetkit/views/ibasechunk.h"
#include "widgetkit/views/qdelegatecontrol.h"
#include "widgetkit/views/qjxitemroles.h"
#include "widgetkit/views/qjxstylebutton.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

QBaseIconListDelegate::QBaseIconListDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QBaseIconListDelegate::~QBaseIconListDelegate() = default;

bool QBaseIconListDelegate::addButtonWidget(QDelegateControl *control)
{
    if (!control)
        return false;
    // Groups are keyed by their column, which activeGroup looks up for each index; the delegate
    // does not delete them.
    m_controls.insert(control->column(), control);
    return true;
}

void QBaseIconListDelegate::setImageMargins(int left, int top, int right, int bottom)
{
    m_imageMargins = QMargins(left, top, right, bottom);
}

void QBaseIconListDelegate::setDrawTextMargins(int left, int top, int right, int bottom)
{
    m_textMargins = QMargins(left, top, right, bottom);
}

void QBaseIconListDelegate::setHoverRow(int row)
{
    // A negative row means the cursor left the list; resetting the point puts it outside every
    // tile, so no button sees it.
    m_hoverRow = row;
    if (row < 0)
        m_mousePoint = QPoint(-1, -1);
}

void QBaseIconListDelegate::setCheckboxImage(const QString &unchecked, const QString &partially,
                                             const QString &checked)
{
    m_checkImages.load(unchecked, partially, checked);
}

void QBaseIconListDelegate::setCheckboxOffest(int left, int top, int right, int bottom)
{
    m_checkOffsets = QMargins(left, top, right, bottom);
}

void QBaseIconListDelegate::setShadowGradualColor(const QColor &first, const QColor &second,
                                                  bool vertical)
{
    m_shadowFirst = first;
    m_shadowSecond = second;
    m_shadowVertical = vertical;
}

IBaseChunk *QBaseIconListDelegate::itemOf(const QModelIndex &index)
{
    if (!index.isValid())
        return nullptr;
    // The model hands the item as a plain pointer under ItemPointer; an index without one yields
    // null, which each caller checks.
    return static_cast<IBaseChunk *>(index.data(QJXItemRole::ItemPointer).value<void *>());
}

QColor QBaseIconListDelegate::itemBgColor(const QModelIndex &index) const
{
    if (!index.isValid())
        return QColor();
    return index.data(Qt::BackgroundRole).value<QBrush>().color();
}

void QBaseIconListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    // Focus is dropped so the base draws no focus frame over the tile.
    opt.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, opt, index);
    // Emitted for every painted index, before the validity check.
    emit emitPaintIndex(index);
    if (!index.isValid() || !index.model())
        return;
    // save/restore keeps the pens, fonts and hints set by the layers below from leaking into later
    // tiles.
    painter->save();
    DrawBackground(painter, opt, index);
    drawImage(painter, opt, index);
    DrawTextShadow(painter, opt, index);
    drawItemText(painter, opt, index);
    drawControl(painter, opt, index);
    DrawCheckbox(painter, opt, index);
    painter->restore();
}

void QBaseIconListDelegate::DrawBackground(QPainter *painter, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    const QRect tile = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(tile, selected ? m_selectedBgColor : itemBgColor(index));
    int width = 0;
    QColor colour;
    // The selection frame wins over the hover frame; the hover frame matches the row only, so
    // every column of that row gets it.
    if (selected && m_frameWidth > 0) {
        width = m_frameWidth;
        colour = m_frameColor;
    } else if (!selected && m_hoverFrameWidth >= 1 && index.row() == m_hoverRow) {
        width = m_hoverFrameWidth;
        colour = m_hoverFrameColor;
    }
    if (width <= 0)
        return;
    // Four strips inside the tile's edges: width 2 on a tile spanning x 0 to 99 puts the right
    // strip at 98 and 99.
    painter->fillRect(QRect(tile.left(), tile.top(), tile.width(), width), colour);
    painter->fillRect(QRect(tile.left(), tile.top(), width, tile.height()), colour);
    painter->fillRect(QRect(tile.right() - width + 1, tile.top(), width, tile.height()), colour);
    painter->fillRect(QRect(tile.left(), tile.bottom() - width + 1, tile.width(), width), colour);
}

QImage QBaseIconListDelegate::tileImage(const QModelIndex &index)
{
    // In-memory pictures travel as images, never as an address in a text:
    // any text of role 1 is a file path.
    const QImage memory = index.data(QJXItemRole::MemoryImage).value<QImage>();
    if (!memory.isNull())
        return memory;
    const QString path = index.data(Qt::DecorationRole).toString();
    return path.isEmpty() ? QImage() : QJXPictureCache::read(path);
}

void QBaseIconListDelegate::fitImage(int drawType, const QSize &imagePixels, const QRect &target,
                                     QRect *drawRect, QRect *sourceRect)
{
    *drawRect = QRect();
    *sourceRect = QRect(QPoint(0, 0), imagePixels);
    if (target.width() <= 0 || target.height() <= 0 || imagePixels.isEmpty())
        return;
    // Pictures are taken as ratio-2 images, so the logical size is half the pixel size.
    const int w = imagePixels.width() / 2;
    const int h = imagePixels.height() / 2;
    const qint64 W = target.width();
    const qint64 H = target.height();
    switch (drawType) {
    // Original: pinned at the target's top-left at logical size, even when larger than the target.
    case drawPhotoOriginal:
        *drawRect = QRect(target.topLeft(), QSize(w, h));
        break;
    case drawPhotoStretch:
        *drawRect = target;
        break;
    // Fit: the largest aspect-kept size within the target, centred; the bands beside it keep the
    // picture background colour.
    case drawPhotoFit: {
        const QSize fitted = QSize(w, h).scaled(target.size(), Qt::KeepAspectRatio);
        *drawRect = QRect(QPoint(target.left() + (target.width() - fitted.width()) / 2,
                                 target.top() + (target.height() - fitted.height()) / 2),
                          fitted);
        break;
    }
    case drawPhotoFill:
        *drawRect = target;
        // Fill: the target is covered and the source cropped to its aspect. Example: a 400×200
        // picture (200×100 logical) into 50×50: 5000 ≤ 10000, band 100, source x 100, size 200×200
        // pixels, the centred square.
        if (qint64(h) * W <= qint64(w) * H) {
            const int band = int(qint64(h) * W / H);
            *sourceRect = QRect(2 * ((w - band) / 2), 0, 2 * band, 2 * h);
        } else {
            const int band = int(qint64(w) * H / W);
            *sourceRect = QRect(0, 2 * ((h - band) / 2), 2 * w, 2 * band);
        }
        break;
    // An unknown draw type leaves drawRect null, and drawImage then draws nothing.
    default:
        break;
    }
}

void QBaseIconListDelegate::drawImage(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    const QRect tile = option.rect;
    QImage picture = tileImage(index);
    if (!picture.isNull()) {
        picture.setDevicePixelRatio(2);
        const QRect pictureRect = tile.marginsRemoved(m_imageMargins);
        // The picture area is filled only when a picture exists.
        painter->fillRect(pictureRect, m_imageBgColor);
        QRect target;
        QRect source;
        fitImage(m_drawType, picture.size(), pictureRect, &target, &source);
        if (target.isValid()) {
            painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter->drawImage(target, picture, source);
        }
    }
    const QString overlayPath = index.data(QJXItemRole::OverlayImage).toString();
    if (!overlayPath.isEmpty()) {
        QImage overlay = QJXPictureCache::read(overlayPath);
        if (!overlay.isNull()) {
            overlay.setDevicePixelRatio(2);
            painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
            // The overlay covers the whole tile, ignoring the image margins.
            painter->drawImage(tile, overlay);
        }
    }
}

void QBaseIconListDelegate::DrawTextShadow(QPainter *painter, const QStyleOptionViewItem &option,
                                           const QModelIndex &) const
{
    // m_shadowRect is in tile coordinates; a width of 0 or less turns the shadow off.
    if (m_shadowRect.width() <= 0)
        return;
    const QRect band = m_shadowRect.translated(option.rect.topLeft());
    QLinearGradient gradient = m_shadowVertical
        ? QLinearGradient(band.center().x(), band.top(), band.center().x(), band.bottom())
        : QLinearGradient(band.left(), band.center().y(), band.right(), band.center().y());
    gradient.setColorAt(0, m_shadowFirst);
    gradient.setColorAt(1, m_shadowSecond);
    painter->setPen(Qt::NoPen);
    painter->fillRect(band, gradient);
}

void QBaseIconListDelegate::drawItemText(QPainter *painter, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    const QString caption = index.data(Qt::DisplayRole).toString();
    if (caption.isEmpty())
        return;
    const bool selected = option.state & QStyle::State_Selected;
    const bool deleted = index.data(QJXItemRole::ItemDeleted).toBool();
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->setFont(m_font);
    // A deleted item keeps its model colour even when selected; only live selected tiles use the
    // selection colour.
    painter->setPen(deleted || !selected ? index.data(Qt::ForegroundRole).value<QBrush>().color()
                                         : m_selectTextColor);
    const QRect textRect = option.rect.marginsRemoved(m_textMargins);
    // Elided to the margin-reduced width with m_font, the same font it is drawn with.
    painter->drawText(textRect, int(m_alignment),
                      QFontMetrics(m_font).elidedText(caption, m_elideMode, textRect.width()));
}

QDelegateControl *QBaseIconListDelegate::activeGroup(const QModelIndex &index) const
{
    IBaseChunk *item = itemOf(index);
    if (m_hideCtrl || !item || !item->getControlShow())
        return nullptr;
    QDelegateControl *group = m_controls.value(index.column());
    // Buttons that are not drawn on a tile must not take its clicks either.
    if (!group || group->customDraw() || (group->hoverShow() && index.row() != m_hoverRow))
        return nullptr;
    return group;
}

void QBaseIconListDelegate::drawControl(QPainter *painter, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    const QDelegateControl *group = activeGroup(index);
    if (!group)
        return;
    const QVariant enabledValue = index.data(Qt::EditRole);
    // A missing EditRole counts as enabled; a false one draws the buttons disabled and, in
    // editorControlEvent, blocks the click.
    const bool enabled = !enabledValue.isValid() || enabledValue.toBool();
    for (QWidget *widget : group->getDrawWidgetList()) {
        auto *button = qobject_cast<QJXStyleButton *>(widget);
        if (!button || !button->isShow())
            continue;
        // Button positions are relative to the tile's top-left.
        button->drawInCell(painter, QRect(option.rect.topLeft() + button->getPos(), button->size()),
                           option.state & QStyle::State_Selected, enabled, m_mousePoint);
    }
}

QRect QBaseIconListDelegate::checkboxRect(const QRect &tile) const
{
    const QSize box = m_checkImages.boxSize();
    // -1 in either coordinate picks the default: 5 pixels from the left, or centred vertically, so
    // a 16-pixel box in a 40-pixel tile gets y 12.
    const int x = m_checkPos.x() == -1 ? 5 : m_checkPos.x();
    const int y = m_checkPos.y() == -1 ? (tile.height() - box.height()) / 2 : m_checkPos.y();
    return QRect(tile.left() + x, tile.top() + y, box.width(), box.height());
}

void QBaseIconListDelegate::DrawCheckbox(QPainter *painter, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    IBaseChunk *item = itemOf(index);
    if (!item)
        return;
    // Drawn for every item whether or not checkbox clicks are enabled; when forState gives no
    // image, nothing is drawn.
    if (QImage *image = m_checkImages.forState(item->GetCheck()))
        painter->drawImage(checkboxRect(option.rect), *image);
}

bool QBaseIconListDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                        const QStyleOptionViewItem &option, const QModelIndex &index)
{
    IBaseChunk *item = m_checkboxEnabled ? itemOf(index) : nullptr;
    if (item && event->type() == QEvent::MouseButtonPress) {
        // The hit area is the drawn box grown by m_checkOffsets.
        const QRect hit = checkboxRect(option.rect) + m_checkOffsets;
        if (hit.contains(static_cast<QMouseEvent *>(event)->pos())) {
            // Only requests the change: checked (2) asks for 0, unchecked or partial asks for 2,
            // and the item's state is left to the receiver. The press is consumed.
            emit emitCheckStateChange(index, item->GetCheck() == 2 ? 0 : 2);
            return true;
        }
    }
    return editorControlEvent(event, model, option, index);
}

bool QBaseIconListDelegate::editorControlEvent(QEvent *event, QAbstractItemModel *,
                                               const QStyleOptionViewItem &option,
                                               const QModelIndex &index)
{
    const QEvent::Type type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
        || type == QEvent::MouseMove || type == QEvent::MouseButtonDblClick;
    // Stored before the group check so painting sees the cursor even over tiles without buttons.
    if (mouse)
        m_mousePoint = static_cast<QMouseEvent *>(event)->pos();
    const QDelegateControl *group = activeGroup(index);
    // Non-mouse events and tiles without an active group drop any pending press, so a later
    // release never clicks.
    if (!group || !mouse) {
        m_pressedIndex = QModelIndex();
        m_pressedButton = nullptr;
        m_mouseInCtrlRect = false;
        return false;
    }
    bool consumed = false;
    bool inside = false;
    for (QWidget *widget : group->getDrawWidgetList()) {
        auto *button = qobject_cast<QJXStyleButton *>(widget);
        if (!button)
            continue;
        const QRect rect(option.rect.topLeft() + button->getPos(), button->size());
        if (!rect.contains(m_mousePoint)) {
            if (m_mouseState != 0 && !inside)
                consumed = true; // so the tile repaints without the hover look
            button->setBtnState(0);
            continue;
        }
        // A hidden button under the cursor neither takes the event nor claims it.
        if (!button->isShow())
            continue;
        consumed = inside = true;
        switch (type) {
        case QEvent::MouseButtonPress:
            m_pressedIndex = index;
            m_pressedButton = button;
            m_mouseState = 2;
            button->setBtnState(2);
            break;
        case QEvent::MouseButtonRelease: {
            m_mouseState = 1;
            button->setBtnState(1);
            const QVariant enabled = index.data(Qt::EditRole);
            // A click needs press and release on the same button of the same index, so dragging
            // off a button before releasing does not click.
            if ((!enabled.isValid() || enabled.toBool()) && m_pressedIndex == index
                && m_pressedButton == button) {
                button->clickWidgt(index);
                emit clickWidgt(index);
            }
            break;
        }
        case QEvent::MouseMove:
            m_mouseState = 1;
            button->setBtnState(1);
            break;
        default:
            break;
        }
    }
    if (!inside)
        m_mouseState = 0;
    // Each release ends the press, whether or not it clicked.
    if (type == QEvent::MouseButtonRelease) {
        m_pressedIndex = QModelIndex();
        m_pressedButton = nullptr;
    }
    m_mouseInCtrlRect = inside;
    return consumed;
}
