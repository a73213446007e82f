/*
 * Shows a tray icon whose tooltip holds the recorder's time as hh:mm:ss. When the icon is
 * triggered, it opens a given widget as a frameless popup under the icon, or under the pointer.
 * m_viewShown records whether that popup is open and selects the alternate icon while it is. The
 * popup closes when the application stops being active, when globalMouseListener is called, or on
 * its own Hide event, which this object filters. Icon paths set before showStatusBar are dropped,
 * because the setters return while there is no tray icon.
 */
#include "app/qstatusbarobject.h"

#include "app/applog.h"
#include "widgetkit/qjxpicturecache.h"

#include <QCursor>
#include <QDebug>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QSystemTrayIcon>

QStatusbarObject::QStatusbarObject(QObject *parent)
    : QObject(parent), m_time(timeText(0))
{
    // Leaving the active state counts as an outside click and closes the popup through
    // globalMouseListener.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state != Qt::ApplicationActive)
                    globalMouseListener();
            });
}

QStatusbarObject::~QStatusbarObject()
{
    hideStatusBar();
}

// Hours are not wrapped: 90061000000 µs is 90061 s, which gives "25:01:01".
QString QStatusbarObject::timeText(quint64 microseconds)
{
    const quint64 seconds = microseconds / 1000000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void QStatusbarObject::showStatusBar()
{
    if (m_icon)
        return;
    // The missing-tray notice is logged once per process across all instances, and the icon is
    // still created.
    static bool told = false;
    if (!QSystemTrayIcon::isSystemTrayAvailable() && !told) {
        told = true;
        qCInfo(lcApp) << "the desktop has no system tray; the status item stays hidden until one appears";
    }
    m_icon = new QSystemTrayIcon(this);
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { onActivated(int(reason)); });
    // The tooltip shows whatever setRecorderTime last set, or "00:00:00" before any call.
    m_icon->setToolTip(m_time);
    updateIcon();
    m_icon->show();
}

void QStatusbarObject::hideStatusBar()
{
    delete m_icon;
    m_icon = nullptr;
    // Resetting the flag lets the next showStatusBar start with the main icon; the popup is not
    // hidden here.
    m_viewShown = false;
}

void QStatusbarObject::setStatusBarIcon(const QString &path)
{
    if (!m_icon)
        return;
    m_iconPath = path;
    updateIcon();
}

void QStatusbarObject::setStatusBarAlternateIcon(const QString &path)
{
    if (!m_icon)
        return;
    m_alternateIconPath = path;
    updateIcon();
}

void QStatusbarObject::setRecorderTime(quint64 microseconds)
{
    m_time = timeText(microseconds);
    if (m_icon)
        m_icon->setToolTip(m_time);
}

void QStatusbarObject::setRecorderView(QWidget *view)
{
    // The old view's filter is removed so its Hide events stop resetting m_viewShown.
    if (m_view)
        m_view->removeEventFilter(this);
    m_view = view;
    if (m_view) {
        m_view->setWindowFlags(m_view->windowFlags() | Qt::Popup | Qt::FramelessWindowHint);
        m_view->installEventFilter(this);
    }
}

void QStatusbarObject::showRecorderView(const QPointF &point)
{
    // The flag is set before updateIcon so the alternate icon appears with the popup; the signal
    // is emitted even when no view is set.
    m_viewShown = true;
    updateIcon();
    // Coordinates are truncated to whole pixels, so (10.7, 20.2) becomes (10, 20).
    const QPoint place(int(point.x()), int(point.y()));
    if (m_view) {
        m_view->move(place);
        m_view->show();
    }
    emit emitShowRecorderView(place.x(), place.y());
}

void QStatusbarObject::globalMouseListener()
{
    if (m_view)
        m_view->hide();
    // The main icon is restored only if the popup was marked shown, while the hide signal is
    // always emitted.
    if (m_viewShown) {
        m_viewShown = false;
        updateIcon();
    }
    emit emitHideRecorderView();
}

bool QStatusbarObject::eventFilter(QObject *watched, QEvent *event)
{
    // A popup closes itself on a click outside it; the icon follows.
    if (watched == m_view && event->type() == QEvent::Hide && m_viewShown) {
        m_viewShown = false;
        updateIcon();
    }
    // Events are never consumed.
    return QObject::eventFilter(watched, event);
}

void QStatusbarObject::onActivated(int reason)
{
    // Only Trigger opens the popup; other activation reasons are ignored.
    if (reason != QSystemTrayIcon::Trigger)
        return;
    // Under the icon where the tray tells where it is, else under the pointer.
    const QRect area = m_icon->geometry();
    // bottom() + 1 places the popup just below the icon's last pixel row, and an invalid geometry
    // falls back to the pointer's position.
    const QPointF point = area.isValid() ? QPointF(area.left(), area.bottom() + 1)
                                         : QPointF(QCursor::pos());
    showRecorderView(point);
}

void QStatusbarObject::updateIcon()
{
    if (!m_icon)
        return;
    // The alternate path is used only while the popup is shown and one has been set; an empty path
    // falls back to the application's window icon.
    const QString path = m_viewShown && !m_alternateIconPath.isEmpty() ? m_alternateIconPath
                                                                       : m_iconPath;
    m_icon->setIcon(path.isEmpty() ? QGuiApplication::windowIcon()
                                   : QIcon(QPixmap::fromImage(QJXPictureCache::read(path))));
}
