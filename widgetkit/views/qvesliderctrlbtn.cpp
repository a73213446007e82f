/*
 * A push-button handle drawn from a horizontal strip of four state frames: 0 normal, 1 hovered, 2
 * pressed, 3 disabled. Left presses record where inside the button the press landed and emit it.
 * Moves are emitted only while the button is pressed, which lets the parent slider drag it.
 * Release emits again and returns to normal. Enable changes and hover switch the frame without
 * leaving the pressed or disabled state.
 */
#include "widgetkit/views/qvesliderctrlbtn.h"
#include "widgetkit/qjxpicturecache.h"

#include <QMouseEvent>
#include <QPainter>

QVESliderCtrlBtn::QVESliderCtrlBtn(QWidget *parent) : QPushButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void QVESliderCtrlBtn::setBtnImage(const QString &path)
{
    QImage image = QJXPictureCache::read(path);
    image.setDevicePixelRatio(2);
    m_image = image;
    // The strip has four frames at ratio 2, so one frame is a quarter of the width and half of it
    // in logical units. For example, 160x40 pixels gives a 20x20 button.
    setFixedSize(m_image.width() / 8, m_image.height() / 2);
    update();
}

void QVESliderCtrlBtn::setStatePress()
{
    // Skips the repaint when the handle is already pressed.
    if (m_state == 2)
        return;
    m_state = 2;
    repaint();
}

void QVESliderCtrlBtn::setStateNormal()
{
    m_state = 0;
    repaint();
}

void QVESliderCtrlBtn::storePosition(QMouseEvent *event)
{
    // The press point relative to the button's top-left. The slider subtracts it from the
    // pointer's screen x to get the handle's left edge.
    const QPoint local = event->globalPos() - mapToGlobal(QPoint(0, 0));
    m_pressX = local.x();
    m_pressY = local.y();
}

void QVESliderCtrlBtn::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QPushButton::mousePressEvent(event);
        return;
    }
    storePosition(event);
    emit mouseDown(event, m_pressX);
    emit mouseDownY(event, m_pressY);
    // Pressing a disabled button shows the disabled frame instead of the pressed one.
    m_state = isEnabled() ? 2 : 3;
    repaint();
}

void QVESliderCtrlBtn::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QPushButton::mouseReleaseEvent(event);
        return;
    }
    storePosition(event);
    emit mouseUp(event, m_pressX);
    emit mouseUpY(event, m_pressY);
    if (m_state == 2) {
        m_state = 0;
        repaint();
    }
}

void QVESliderCtrlBtn::mouseMoveEvent(QMouseEvent *event)
{
    // Moves are forwarded only during a left press, so hovering never drags the handle.
    if (m_state == 2) {
        emit mouseMove(event, m_pressX);
        emit mouseMoveY(event, m_pressY);
    }
}

void QVESliderCtrlBtn::enterEvent(QEvent *event)
{
    QPushButton::enterEvent(event);
    // Hover never replaces the pressed or disabled frame.
    if (m_state != 2 && m_state != 3) {
        m_state = 1;
        update();
    }
}

void QVESliderCtrlBtn::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    if (m_state == 1) {
        m_state = 0;
        update();
    }
}

void QVESliderCtrlBtn::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // Enabling returns to the normal frame, and disabling shows frame 3.
        m_state = isEnabled() ? 0 : 3;
        update();
    }
}

void QVESliderCtrlBtn::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // An image narrower than 4 pixels cannot hold four frames, so it is drawn whole.
    if (m_image.width() < 4) {
        p.drawImage(0, 0, m_image);
        return;
    }
    // The handle shows one frame of the strip; the image counts half at ratio 2.
    const int offset = m_state == 0 ? 0 : m_image.width() / 4 * m_state;
    // For example, a 160-pixel strip in state 2 gives offset 80 pixels, drawn at -40 logical so
    // that the third frame shows.
    p.drawImage(QPointF(-offset / 2.0, 0), m_image);
}
