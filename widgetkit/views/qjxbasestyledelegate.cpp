/*
 * Paints table cells and turns their mouse events into check-box and button actions. paint() draws
 * the styled cell, then overpaints the check column, the row line and the column's button group.
 * editorEvent() handles check-box presses and passes everything else to editorControlEvent().
 * Drawing and events both place buttons through layoutControls(), so hit areas match what was
 * drawn. They share the mouse point, the hover row and the pressed button. Hover-only groups show
 * only on the row last given to setHoverRow, and the check box has no size until setCheckboxImage
 * has loaded a checked picture.
 */
#include "qjxbasestyledelegate.h"

#include "widgetkit/views/ibasechunk.h"
#include "widgetkit/views/qdelegatecontrol.h"
#include "widgetkit/views/qjxitemroles.h"
#include "widgetkit/views/qjxstylebutton.h"
#include "widgetkit/views/quianyutiliy.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QToolTip>

QJXBaseStyleDelegate::QJXBaseStyleDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QJXBaseStyleDelegate::~QJXBaseStyleDelegate() = default;

bool QJXBaseStyleDelegate::addButtonWidget(QDelegateControl *control)
{
    if (!control)
        return false;
    // QMap::insert replaces the column's earlier group, so each column holds at most one.
    m_controls.insert(control->column(), control);
    return true;
}

void QJXBaseStyleDelegate::setHoverRow(int row)
{
    m_hoverRow = row;
    // Off the view: no button keeps a hover or pressed look.
    if (row < 0)
        m_mousePoint = QPoint(-1, -1);
}

void QJXBaseStyleDelegate::setCheckboxImage(const QString &unchecked, const QString &partially,
                                            const QString &checked)
{
    m_checkImages.load(unchecked, partially, checked);
}

void QJXBaseStyleDelegate::setCheckboxOffest(int all)
{
    // One margin widens the check box's hit area on all four sides.
    setCheckboxOffest(all, all, all, all);
}

void QJXBaseStyleDelegate::setCheckboxOffest(int left, int top, int right, int bottom)
{
    m_checkOffsetLeft = left;
    m_checkOffsetTop = top;
    m_checkOffsetRight = right;
    m_checkOffsetBottom = bottom;
}

void QJXBaseStyleDelegate::getCheckboxOffest(int &left, int &top, int &right, int &bottom) const
{
    left = m_checkOffsetLeft;
    top = m_checkOffsetTop;
    right = m_checkOffsetRight;
    bottom = m_checkOffsetBottom;
}

IBaseChunk *QJXBaseStyleDelegate::itemOf(const QModelIndex &index)
{
    if (!index.isValid())
        return nullptr;
    // The model hands out the item as a raw pointer under ItemPointer; the cast does no type
    // check.
    return static_cast<IBaseChunk *>(index.data(QJXItemRole::ItemPointer).value<void *>());
}

void QJXBaseStyleDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Only for painting a cell: a size hint keeps the whole text.
    if (m_nameColumn < 0 || index.column() != m_nameColumn || !option->rect.isValid()
        || !option->features.testFlag(QStyleOptionViewItem::HasDisplay))
        return;
    const QStyle *style = option->widget ? option->widget->style() : QApplication::style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, option, option->widget);
    // The style keeps a margin each side of the text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option->widget) + 1;
    // Worked example: if the focus-frame metric is 2, the margin is 3, and a 200-pixel text rect
    // leaves 194 pixels for the name.
    option->text = QUiAnyUtiliy::elideName(QFontMetrics(option->font), option->text,
                                           textRect.width() - 2 * margin);
}

void QJXBaseStyleDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    // Cleared so the style draws no focus frame around the cell.
    opt.state &= ~QStyle::State_HasFocus;
    opt.palette = cellPalette(option.palette);
    // A deleted item keeps its own foreground colour even when selected, because HighlightedText
    // is set to that colour.
    if (index.isValid() && index.data(QJXItemRole::ItemDeleted).toBool())
        opt.palette.setColor(QPalette::HighlightedText,
                             index.data(Qt::ForegroundRole).value<QBrush>().color());
    QStyledItemDelegate::paint(painter, opt, index);
    // Order matters: the check box fills its cell over the base paint, then the row line and the
    // buttons go on top.
    DrawCheckbox(painter, opt, index);
    drawBottomLine(painter, opt, index);
    drawControl(painter, opt, index);
}

const QPalette &QJXBaseStyleDelegate::cellPalette(const QPalette &viewPalette) const
{
    // Made once and shared: a palette changed in each cell copies all its
    // brushes, a fifth of a table's paint.
    if (viewPalette.cacheKey() != m_cellPaletteOf
        || m_cellPalette.color(QPalette::Highlight) != m_selectedBgColor
        || m_cellPalette.color(QPalette::HighlightedText) != m_selectedTextColor) {
        // The palette is also rebuilt when the selection colours have changed, because their
        // setters do not touch this cache.
        m_cellPalette = viewPalette;
        m_cellPalette.setColor(QPalette::Highlight, m_selectedBgColor);
        m_cellPalette.setColor(QPalette::HighlightedText, m_selectedTextColor);
        m_cellPaletteOf = viewPalette.cacheKey();
    }
    return m_cellPalette;
}

void QJXBaseStyleDelegate::drawBottomLine(QPainter *painter, const QStyleOptionViewItem &option,
                                          const QModelIndex &) const
{
    if (!m_drawBottomLine)
        return;
    // The pen is restored so later drawing in this cell keeps the painter's state.
    const QPen pen = painter->pen();
    painter->setPen(m_bottomLineColor);
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->setPen(pen);
}

QRect QJXBaseStyleDelegate::checkboxRect(const QRect &cell) const
{
    const QSize box = m_checkImages.boxSize();
    // Worked example: with the default position (5, -1), a 30-pixel-high cell and a 16-pixel box,
    // the box sits at left+5, top+7.
    const int x = m_checkPos.x() == -1 ? 5 : m_checkPos.x();
    const int y = m_checkPos.y() == -1 ? (cell.height() - box.height()) / 2 : m_checkPos.y();
    return QRect(cell.left() + x, cell.top() + y, box.width(), box.height());
}

void QJXBaseStyleDelegate::DrawCheckbox(QPainter *painter, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    if (index.column() != m_checkColumn)
        return;
    IBaseChunk *item = itemOf(index);
    if (!item)
        return;
    const QRect cell = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    // The check column is repainted from scratch. The cell is filled with the selection colour or
    // the model's BackgroundRole, which covers the text the base paint drew, so the text is drawn
    // again below.
    painter->save();
    painter->fillRect(cell, selected ? QBrush(m_selectedBgColor)
                                     : index.data(Qt::BackgroundRole).value<QBrush>());

    const QRect box = checkboxRect(cell);
    // Text starts to the right of the box after the spacing and stops 5 pixels from the cell's
    // right edge. A box at 5 that is 16 wide, with spacing 5, puts the text at 26.
    const QRect textRect(QPoint(box.left() + box.width() + m_checkTextSpacing, cell.top()),
                         QPoint(cell.right() - 5, cell.bottom()));
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty() && textRect.width() > 0) {
        const QVariant fontValue = index.data(Qt::FontRole);
        const QFont font = fontValue.isValid() ? fontValue.value<QFont>() : option.font;
        const QVariant alignValue = index.data(Qt::TextAlignmentRole);
        const Qt::Alignment alignment = alignValue.isValid()
            ? Qt::Alignment(alignValue.toInt())
            : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Selected rows use the selection's text colour, except deleted items, which keep their
        // foreground colour as in paint().
        const bool ownColour = item->isDeleted() || !selected;
        painter->setFont(font);
        painter->setPen(ownColour ? index.data(Qt::ForegroundRole).value<QBrush>().color()
                                  : m_selectedTextColor);
        painter->drawText(textRect, int(alignment),
                          QFontMetrics(font).elidedText(text, Qt::ElideRight, textRect.width()));
    }
    // Drawn last, over the text; a state without a loaded image draws no box.
    if (QImage *image = m_checkImages.forState(item->GetCheck()))
        painter->drawImage(box, *image);
    painter->restore();
}

bool QJXBaseStyleDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                       const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // The check-box path applies only in the check column, with the check box enabled and an item
    // behind the index.
    IBaseChunk *item = index.isValid() && index.column() == m_checkColumn && m_checkboxEnabled
        ? itemOf(index)
        : nullptr;
    if (item) {
        if (event->type() == QEvent::MouseButtonPress) {
            // The hit area is the drawn box grown by the four offsets.
            const QRect hit = checkboxRect(option.rect).adjusted(
                -m_checkOffsetLeft, -m_checkOffsetTop, m_checkOffsetRight, m_checkOffsetBottom);
            if (hit.contains(static_cast<QMouseEvent *>(event)->pos())) {
                // Asks for 0 when fully checked and 2 otherwise, so a partly checked box asks to
                // become checked.
                emit emitCheckStateChange(index, item->GetCheck() == 2 ? 0 : 2);
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // The receiver of the signal sets the state, never the base class.
            return true;
        }
    }
    // Presses outside the box, and every other event, go on to the button handling. A release in
    // the check column never does.
    return editorControlEvent(event, model, option, index);
}

QDelegateControl *QJXBaseStyleDelegate::activeGroup(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    QDelegateControl *group = m_controls.value(index.column());
    // No group is active when it draws itself (customDraw), or when it shows on hover only and
    // this is not the hover row.
    if (!group || group->customDraw() || (group->hoverShow() && index.row() != m_hoverRow))
        return nullptr;
    return group;
}

QVector<int> QJXBaseStyleDelegate::placeHorizontally(const QDelegateControl *group, int cellWidth,
                                                     int groupWidth, const QVector<int> &widths)
{
    const Qt::Alignment alignment = group->drawAlignment();
    int start = 0;
    // AlignVCenter also centres horizontally here. Worked example: a 100-wide cell and a 60-wide
    // group give start 20 when centred, 40 when right-aligned and 0 otherwise.
    if (alignment & (Qt::AlignHCenter | Qt::AlignVCenter))
        start = (cellWidth - groupWidth) / 2;
    else if (alignment & Qt::AlignRight)
        start = cellWidth - groupWidth;
    QVector<int> xs;
    xs.reserve(widths.size());
    int before = 0;
    for (int i = 0; i < widths.size(); ++i) {
        // Each left edge adds the earlier widths and one spacing per earlier control. Widths 20
        // and 30 with spacing 10, starting at 20, give 20 and 50.
        xs << start + before + i * group->drawSpacing();
        before += widths.at(i);
    }
    return xs;
}

std::vector<QJXBaseStyleDelegate::PlacedControl>
QJXBaseStyleDelegate::layoutControls(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    std::vector<PlacedControl> placed;
    const QDelegateControl *group = activeGroup(index);
    if (!group || group->count() == 0)
        return placed;
    QVector<int> widths;
    for (QWidget *widget : group->getDrawWidgetList())
        widths << widget->width();
    // One gap fewer than there are controls is added, so centring and right alignment place the
    // whole row of controls.
    const int groupWidth = group->allWidgetWidth() + (group->count() - 1) * group->drawSpacing();
    const QVector<int> xs = placeHorizontally(group, option.rect.width(), groupWidth, widths);
    const QRect cell = option.rect;
    for (int i = 0; i < group->count(); ++i) {
        QWidget *widget = group->widgetFromIndex(i);
        PlacedControl control;
        control.widget = widget;
        // Each control keeps its widget's own size and is centred vertically in the cell.
        control.rect = QRect(cell.left() + xs.at(i), cell.top() + (cell.height() - widget->height()) / 2,
                             widget->width(), widget->height());
        // This layout leaves progress false, so every control placed here is drawn and hit as a
        // button; a bar needs a layout that marks it.
        placed.push_back(control);
    }
    return placed;
}

bool QJXBaseStyleDelegate::controlEnabled(const QModelIndex &index, QWidget *) const
{
    // A cell with no EditRole value counts as enabled; otherwise the value's bool decides.
    const QVariant enabled = index.data(Qt::EditRole);
    return !enabled.isValid() || enabled.toBool();
}

void QJXBaseStyleDelegate::drawControl(QPainter *painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    const std::vector<PlacedControl> placed = layoutControls(option, index);
    for (const PlacedControl &control : placed) {
        // A bar is drawn by its own style over its range, with this cell's progressValue as the
        // value and as the label, so 40 shows as "40%".
        if (control.progress) {
            auto *bar = qobject_cast<QProgressBar *>(control.widget);
            if (!bar)
                continue;
            QStyleOptionProgressBar opt;
            opt.initFrom(bar);
            opt.rect = control.rect;
            opt.minimum = bar->minimum();
            opt.maximum = bar->maximum();
            opt.progress = progressValue(index, control.widget);
            opt.text = QStringLiteral("%1%").arg(opt.progress);
            opt.textVisible = true;
            opt.textAlignment = Qt::AlignCenter;
            bar->style()->drawControl(QStyle::CE_ProgressBar, &opt, painter, bar);
            continue;
        }
        auto *button = qobject_cast<QJXStyleButton *>(control.widget);
        // Hidden buttons are skipped. A shown one gets the selection, its enabled state and the
        // mouse point, from which it picks its hover or pressed look.
        if (button && button->isShow())
            button->drawInCell(painter, control.rect, option.state & QStyle::State_Selected,
                               controlEnabled(index, button), m_mousePoint);
    }
}

int QJXBaseStyleDelegate::progressValue(const QModelIndex &, QWidget *) const
{
    // No progress unless a subclass supplies it.
    return 0;
}

bool QJXBaseStyleDelegate::editorControlEvent(QEvent *event, QAbstractItemModel *model,
                                              const QStyleOptionViewItem &option,
                                              const QModelIndex &index)
{
    const QEvent::Type type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
        || type == QEvent::MouseMove || type == QEvent::MouseButtonDblClick;
    // Every mouse position counts, so that a button the mouse left stops
    // looking hovered even when the new cell has no controls.
    if (mouse)
        m_mousePoint = static_cast<QMouseEvent *>(event)->pos();
    // Non-mouse events get no layout and fall through to the base class.
    const std::vector<PlacedControl> placed = mouse ? layoutControls(option, index)
                                                : std::vector<PlacedControl>();
    // With no controls in the cell, a release still ends any pending press, so a later release
    // cannot complete it.
    if (placed.empty()) {
        m_mouseInCtrlRect = false;
        if (type == QEvent::MouseButtonRelease)
            m_pressedControl = nullptr;
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

    auto *mouseEvent = static_cast<QMouseEvent *>(event);
    bool hit = false;
    for (const PlacedControl &control : placed) {
        auto *button = qobject_cast<QJXStyleButton *>(control.widget);
        if (control.progress || !button)
            continue;
        // Controls away from the mouse drop back to state 0 on every mouse event, which clears the
        // hover look of a button the mouse has just left.
        if (!control.rect.contains(m_mousePoint)) {
            button->setBtnState(0);
            continue;
        }
        // A hidden button under the mouse neither counts as a hit nor has its state changed.
        if (!button->isShow())
            continue;
        hit = true;
        // The mouse state follows the pointer: 2 pressed, 1 over a shown button, 0 over none.
        switch (type) {
        case QEvent::MouseButtonPress:
            m_mouseState = 2;
            button->setBtnState(2);
            // The press is remembered by button and by persistent index, so the release can check
            // both.
            m_pressedControl = button;
            m_pressedIndex = index;
            break;
        case QEvent::MouseButtonRelease:
            m_mouseState = 1;
            button->setBtnState(1);
            // A click needs its press on the same button of the same cell, and
            // a disabled cell or control takes none.
            if (m_pressedControl == button && m_pressedIndex == index
                && controlEnabled(index, button)) {
                // The button is told first, then the delegate's own signal goes out.
                button->clickWidgt(index);
                emit clickWidgt(index);
            }
            break;
        case QEvent::MouseMove:
            m_mouseState = 1;
            button->setBtnState(1);
            // The tooltip follows the mouse over a button whenever one is set.
            if (!button->toolTip().isEmpty())
                QToolTip::showText(mouseEvent->globalPos(), button->toolTip());
            break;
        default:
            break;
        }
    }
    if (!hit)
        m_mouseState = 0;
    // Any release clears the press, hit or not.
    if (type == QEvent::MouseButtonRelease)
        m_pressedControl = nullptr;
    m_mouseInCtrlRect = hit;
    // A cell with controls returns the hit and never reaches the base class's editorEvent, even
    // when no control was hit.
    return hit;
}
