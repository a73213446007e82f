/*
 * Hosts a media preview area that is driven by a player manager. A preview window fills the form
 * through a zero-margin layout, and an audio waveform overlay starts hidden. setPlayerManager
 * connects the manager's signals (whether video exists, raw audio blocks, player changes) to this
 * form's slots, and gives it the preview window. setOperationType picks what is shown: nothing,
 * the picture preview when video is known, or the waveform. Each paint stretches a gradient
 * background over the whole form.
 */
#include "widgetkit/views/qmediaform.h"

#include "media/jxplayermanager.h"
#include "widgetkit/qjxpicturecache.h"
#include "widgetkit/views/qaudiowavewidget.h"
#include "widgetkit/views/qmediaelementwindow.h"
#include "widgetkit/views/quianyutiliy.h"

#include <QCoreApplication>
#include <QPainter>
#include <QVBoxLayout>

QMediaForm::QMediaForm(QWidget *parent) : QWidget(parent)
{
    setupUi();
}

// The UI must exist before setPlayerManager, because that call passes m_element to the manager.
QMediaForm::QMediaForm(JXPlayerManager *playerManager, QWidget *parent) : QWidget(parent)
{
    setupUi();
    setPlayerManager(playerManager);
}

void QMediaForm::setupUi()
{
    resize(703, 272);
    setWindowTitle(QCoreApplication::translate("QMediaForm", "Form"));
    m_background = QPixmap::fromImage(
        QJXPictureCache::read(QUiAnyUtiliy::getResourcePath() + "/image/common/bg_gradual.png"));

    AudioDataAttribute attribute;
    attribute.showPeak = false;
    attribute.peakGravity = 1;
    attribute.drawMode = 1;
    attribute.barWidth = 2;
    attribute.cellHeight = 1;
    attribute.barSpacing = 6;
    attribute.cellSpacing = 1;
    attribute.cornerRadius = 0.0;
    attribute.barColor = QColor(255, 132, 65);
    attribute.peakColor = QColor(243, 228, 142);
    m_wave = new QAudioWaveWidget(this, &attribute);
    m_wave->setObjectName(QStringLiteral("m_waveWidget"));
    // Both child widgets let mouse events pass through to the form.
    m_wave->setAttribute(Qt::WA_TransparentForMouseEvents);
    // This geometry lasts only until the first resizeEvent, which stretches the waveform over the
    // form.
    m_wave->setGeometry(6, 6, 390, 80);
    m_wave->hide();

    m_element = new QMediaElementWindow(this);
    m_element->setObjectName(QStringLiteral("m_elementWindow"));
    m_element->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_element->setWindowFlags(m_element->windowFlags() | Qt::FramelessWindowHint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_element);
}

void QMediaForm::setPlayerManager(JXPlayerManager *playerManager)
{
    // Removes every connection from the previous manager to this form, so a replaced manager stops
    // driving it. Passing null only disconnects.
    if (m_manager)
        disconnect(m_manager, nullptr, this, nullptr);
    m_manager = playerManager;
    if (!m_manager)
        return;
    connect(m_manager, &JXPlayerManager::emitIsHaveVideo, this, &QMediaForm::isHaveVideo);
    connect(m_manager, &JXPlayerManager::emitAudioData, this, &QMediaForm::audioData);
    connect(m_manager, &JXPlayerManager::emitPlayerChange, this, &QMediaForm::playerChange);
    m_manager->setMediaPreviewWindow(m_element);
}

void QMediaForm::setOperationType(int type)
{
    m_operationType = type;
    switch (type) {
    case None:
        m_element->hide();
        m_wave->hide();
        break;
    case Preview:
        // Preview depends on isHaveVideo having already arrived. Without known video it falls
        // through and shows the waveform instead.
        if (m_hasVideo) {
            m_element->showPicture();
            if (m_manager)
                m_manager->setMediaOriginalWindow(nullptr);
            m_wave->hide();
            break;
        }
        Q_FALLTHROUGH();
    case Waveform:
        m_element->hide();
        m_wave->show();
        m_wave->raise();
        break;
    // Unknown types are only stored; what is visible stays as it was.
    default:
        break;
    }
}

void QMediaForm::isHaveVideo(bool hasVideo)
{
    m_hasVideo = hasVideo;
}

void QMediaForm::audioData(QByteArray block, int rate)
{
    // block is this slot's own copy, so the pointer handed over is valid only until the slot
    // returns. An empty block is passed as null.
    m_wave->setAudioData(block.isEmpty() ? nullptr : reinterpret_cast<unsigned char *>(block.data()),
                         rate);
}

void QMediaForm::playerChange()
{
    if (m_manager)
        m_manager->resizeVideoWindow();
}

void QMediaForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The waveform keeps 6-pixel side margins over the full height; for example, a 703-pixel form
    // gives it 691 pixels.
    m_wave->setGeometry(6, 0, width() - 12, height());
    // The video window is resized after the form's new size is in place.
    if (m_manager)
        m_manager->resizeVideoWindow();
}

void QMediaForm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_background.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(rect(), m_background);
    }
}
