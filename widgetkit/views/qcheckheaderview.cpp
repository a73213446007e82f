/*
 * Header view that can draw its sections from images and carries a checkbox over one column. The
 * raw-pointer pixmaps are owned here and replaced by each setter. When a background image is set,
 * paintSection draws background or pressed image, separator, caption and sort flag itself, and on
 * every paint of the check column moves the checkbox into place. The mouse handlers switch section
 * clicks off over columns excluded from sorting and track the pressed section for the pressed
 * image. Check state goes out through checkChange and comes in through OnStateChanged.
 */
#include "qcheckheaderview.h"

#include "widgetkit/qjxcheckbox.h"
#include "widgetkit/qjxpicturecache.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

QCheckHeaderView::QCheckHeaderView(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent)
    , m_checkBox(new QJXCheckBox(viewport()))
{
    setStretchLastSection(true);
    m_checkBox->show();
    connect(m_checkBox, &QAbstractButton::clicked, this, &QCheckHeaderView::OnClickCheckBox);
}

QCheckHeaderView::~QCheckHeaderView()
{
    delete m_background;
    delete m_separator;
    delete m_selectedBackground;
    delete m_orderAscending;
    delete m_orderDescending;
}

bool QCheckHeaderView::loadPixmap(QPixmap *&target, const QString &path)
{
    // The old pixmap goes first, so a missing file leaves the slot null for paintSection.
    delete target;
    target = nullptr;
    if (!QFileInfo::exists(path))
        return false;
    target = new QPixmap(QPixmap::fromImage(QJXPictureCache::read(path)));
    target->setDevicePixelRatio(2);
    // Reports failure for an image that reads as zero width; the pixmap stays set in that case.
    return target->width() != 0;
}

bool QCheckHeaderView::setBackgroundImage(const QString &path)
{
    const bool loaded = loadPixmap(m_background, path);
    if (loaded)
        setFixedHeight(int(m_background->height() / m_background->devicePixelRatio()));
    return loaded;
}

bool QCheckHeaderView::setSlipImage(const QString &path)
{
    return loadPixmap(m_separator, path);
}

bool QCheckHeaderView::setSelBackgroundImage(const QString &path)
{
    return loadPixmap(m_selectedBackground, path);
}

bool QCheckHeaderView::setOrderFlagsImage(const QString &path)
{
    delete m_orderAscending;
    delete m_orderDescending;
    m_orderAscending = m_orderDescending = nullptr;
    if (!QFileInfo::exists(path))
        return false;
    const QImage picture = QJXPictureCache::read(path);
    if (picture.isNull() || picture.width() == 0)
        return false;
    m_orderAscending = new QPixmap(QPixmap::fromImage(picture));
    // One image serves both orders; descending is its vertical mirror.
    m_orderDescending = new QPixmap(QPixmap::fromImage(picture.mirrored(false, true)));
    m_orderAscending->setDevicePixelRatio(2);
    m_orderDescending->setDevicePixelRatio(2);
    return true;
}

void QCheckHeaderView::setCheckPos(int x, int y)
{
    m_checkPos = QPoint(x, y);
}

void QCheckHeaderView::setCheckInColumn(int column)
{
    m_checkColumn = column;
    // Repaints the section, which moves the checkbox there through paintSection.
    updateSection(column);
}

void QCheckHeaderView::setCheckVisable(bool visible)
{
    m_checkBox->setVisible(visible);
}

bool QCheckHeaderView::getCheckVisable() const
{
    // isHidden rather than isVisible, so this stays true while the header itself is hidden.
    return !m_checkBox->isHidden();
}

void QCheckHeaderView::setCheckboxEnable(bool enabled)
{
    m_checkBox->setEnabled(enabled);
}

bool QCheckHeaderView::checkboxEnable() const
{
    return m_checkBox->isEnabled();
}

void QCheckHeaderView::setTristate(bool tristate)
{
    m_checkBox->setTristate(tristate);
}

bool QCheckHeaderView::isTristate() const
{
    return m_checkBox->isTristate();
}

void QCheckHeaderView::setCheckState(Qt::CheckState state)
{
    m_checkBox->setCheckState(state);
}

Qt::CheckState QCheckHeaderView::getCheckState() const
{
    return m_checkBox->checkState();
}

void QCheckHeaderView::setCheckImage(const QString &unchecked, const QString &checked,
                                     const QString &partial)
{
    m_checkBox->setCheckImage(checked, unchecked, partial, false);
    // Resized to fit its images; placeCheckBox and the text offsets use that size.
    m_checkBox->adjustSize();
}

void QCheckHeaderView::setSortEnable(int column, bool on)
{
    // Columns are kept as a list of exclusions without duplicates, so every column sorts by
    // default.
    if (on)
        m_unsortedColumns.removeAll(column);
    else if (!m_unsortedColumns.contains(column))
        m_unsortedColumns.append(column);
}

bool QCheckHeaderView::sortEnable(int column) const
{
    return !m_unsortedColumns.contains(column);
}

void QCheckHeaderView::OnClickCheckBox()
{
    // A click from partial goes to checked, and the signal reports the resulting checked state.
    if (m_checkBox->checkState() == Qt::PartiallyChecked) {
        m_checkBox->setCheckState(Qt::Checked);
        m_checkBox->update();
    }
    emit checkChange(m_checkBox->isChecked());
}

void QCheckHeaderView::OnStateChanged(int state)
{
    // 0 is unchecked, 1 is partial or unchecked without tristate, and any other value is checked.
    if (state == 0)
        m_checkBox->setCheckState(Qt::Unchecked);
    else if (state == 1)
        m_checkBox->setCheckState(m_checkBox->isTristate() ? Qt::PartiallyChecked : Qt::Unchecked);
    else
        m_checkBox->setCheckState(Qt::Checked);
    m_checkBox->update();
}

void QCheckHeaderView::placeCheckBox(const QRect &section) const
{
    // A y of -1 centres the box; x is always an offset from the section's left.
    const int y = m_checkPos.y() == -1 ? (section.height() - m_checkBox->height()) / 2 : m_checkPos.y();
    const QPoint place(section.left() + m_checkPos.x(), y);
    // paintSection calls this on each paint of the column; moving only on change avoids moving the
    // child every time.
    if (m_checkBox->pos() != place)
        m_checkBox->move(place);
}

int QCheckHeaderView::sectionTextWidth(int logicalIndex) const
{
    const QString text = model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString()
                                 : QString();
    // Same layout as paintSection: 10 pixels before the text, or past the checkbox, and 10 after.
    // A box 16 wide at x 5 puts the text at 31.
    int left = 10;
    if (logicalIndex == m_checkColumn && getCheckVisable())
        left = m_checkPos.x() + m_checkBox->width() + 10;
    return left + QFontMetrics(font()).horizontalAdvance(text) + 10;
}

void QCheckHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // Without a background image the default painting is used, though the checkbox is still placed
    // below.
    if (!m_background) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
    } else {
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        // The pressed image replaces the background only for the section under the last press.
        const QPixmap *background = logicalIndex == m_pressedSection && m_selectedBackground
            ? m_selectedBackground
            : m_background;
        painter->drawPixmap(rect, *background);
        if (m_separator) {
            const QSize size = m_separator->size() / m_separator->devicePixelRatio();
            painter->drawPixmap(QRect(QPoint(rect.right() - size.width() + 1,
                                             rect.top() + (rect.height() - size.height()) / 2),
                                      size),
                                *m_separator);
        }
        int textLeft = rect.left() + 10;
        if (logicalIndex == m_checkColumn && getCheckVisable())
            textLeft = rect.left() + m_checkPos.x() + m_checkBox->width() + 10;
        const QRect textRect(QPoint(textLeft, rect.top()), QPoint(rect.right() - 10, rect.bottom()));
        painter->setPen(m_textColor);
        painter->setFont(font());
        const QString text = model()
            ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString()
            : QString();
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
        // Checks only the ascending pointer; the descending one is set alongside it.
        if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex && m_orderAscending) {
            const QPixmap *flag = sortIndicatorOrder() == Qt::AscendingOrder ? m_orderAscending
                                                                             : m_orderDescending;
            const QSize size = flag->size() / flag->devicePixelRatio();
            painter->drawPixmap(QRect(QPoint(rect.right() - m_orderRightMargin - size.width() + 1,
                                             rect.top() + (rect.height() - size.height()) / 2),
                                      size),
                                *flag);
        }
        painter->restore();
    }
    if (logicalIndex == m_checkColumn)
        placeCheckBox(rect);
}

void QCheckHeaderView::updateClickable(const QPoint &pos)
{
    // Over no section logicalIndexAt gives -1, which stays clickable unless -1 was excluded.
    setSectionsClickable(sortEnable(logicalIndexAt(pos)));
}

void QCheckHeaderView::mouseMoveEvent(QMouseEvent *event)
{
    updateClickable(event->pos());
    QHeaderView::mouseMoveEvent(event);
}

void QCheckHeaderView::mousePressEvent(QMouseEvent *event)
{
    // A press without a move before it must not sort an unsortable column.
    updateClickable(event->pos());
    if (m_selectedBackground) {
        // Tracked only when a pressed image exists to show it.
        m_pressedSection = logicalIndexAt(event->pos());
        viewport()->update();
    }
    QHeaderView::mousePressEvent(event);
}

void QCheckHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    // The base handles the release first, then the pressed look is dropped.
    QHeaderView::mouseReleaseEvent(event);
    if (m_pressedSection != -1) {
        m_pressedSection = -1;
        viewport()->update();
    }
}
