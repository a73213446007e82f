/*
 * Drives the recording pane: an elapsed-time label in a seven-segment font, a wave display fed
 * with each audio block, a volume button with a pop-up slider, and a silence watcher that asks for
 * the recording to be split. SetRecordState resets the clock and the silence state, then starts or
 * stops a 200 ms timer. OnSetAudioData records whether the latest block was silent and whether any
 * block came, and each OnCheckSilence tick reads those flags to measure how long silence has
 * lasted. Volume flows from the pop-up slider out through emitVolumeChange, and from OnSetVolume
 * back into the slider and the button image.
 */
#include "controls/qrecordingwidget.h"
#include "ui_qrecordingwidget.h"

#include "common/qianyutil.h"
#include "common/qvideosettingxml.h"
#include "controls/controlslog.h"
#include "controls/qvolumewidget.h"
#include "widgetkit/qinitctrlstyle.h"
#include "widgetkit/qjxbasebutton.h"
#include "widgetkit/qjxbaseslider.h"
#include "widgetkit/views/qaudiowavewidget.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QTimer>
#include <QtEndian>

#include <climits>

namespace {

const char *const kLcdFamily = "LcdD";
// Period of the silence check; the elapsed silence is measured on these ticks, so a split comes up
// to this much later than the limit.
constexpr int kSilenceTickMs = 200;

QString twoDigits(qint64 n)
{
    // Zero-pads to at least two digits: 5 gives "05", while 123 hours stays "123".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The seven-segment font is known to the program as "LcdD", whatever family
// name the font file carries.
void loadLcdFont()
{
    // The flag is set before loading, so a failed load is warned about once and not tried again
    // for later panes.
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    const int id = QFontDatabase::addApplicationFont(QIAnyUtil::getResourcePath()
                                                     + QStringLiteral("/Font/LCDFont.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (id < 0 || families.isEmpty()) {
        qCWarning(lcControls, "recording panel: the LCD font could not be loaded");
        return;
    }
    // The substitution lets the label ask for the fixed family name while the font file registers
    // under its own name.
    if (families.first() != QLatin1String(kLcdFamily))
        QFont::insertSubstitution(QLatin1String(kLcdFamily), families.first());
}

} // namespace

QRecordingWidget::QRecordingWidget(QWidget *parent)
    : QJXWidget(parent, DlgPane)
    , ui(new Ui::QRecordingWidget)
{
    ui->setupUi(this);
    InitCtrl();
    setBackgroundImage(QIAnyUtil::getResourcePath() + QStringLiteral("/image/common/bg_gradual.png"),
                       false);
}

QRecordingWidget::~QRecordingWidget()
{
    // The volume pop-up and the silence timer are created without a parent, so nothing else
    // deletes them; the timer is stopped first so no tick reaches a half-destroyed pane.
    delete m_waveWidget;
    m_waveWidget = nullptr;
    if (m_timerSilence->isActive())
        m_timerSilence->stop();
    delete m_timerSilence;
    delete m_volumeWidget;
    delete ui;
}

void QRecordingWidget::InitCtrl()
{
    const QString res = QIAnyUtil::getResourcePath();
    loadLcdFont();

    // The font is sized and the label fitted before the family is switched, so the later setFont
    // keeps that pixel size with the LCD face.
    QInitCtrlStyle::InitFont(ui->m_lblRecordTime, 24);
    ui->m_lblRecordTime->adjustSize();
    QFont lcd = ui->m_lblRecordTime->font();
    lcd.setFamily(QLatin1String(kLcdFamily));
    ui->m_lblRecordTime->setFont(lcd);
    QInitCtrlStyle::InitPalette(ui->m_lblRecordTime, QPalette::WindowText, QColor(255, 132, 65));

    m_volumeImage = QStringLiteral("/image/BottomWidget/btn_volume_little.png");
    ui->m_btnVolume->setButtonImage(res + m_volumeImage, true);
    ui->m_btnVolume->setToolTip(tr("Volume"));
    connect(ui->m_btnVolume, &QJXBaseButton::clicked, this, &QRecordingWidget::OnBtnVolume);

    // With no parent the pop-up is a window of its own, which is why OnBtnVolume places it in
    // screen coordinates.
    m_volumeWidget = new QVolumeWidget(nullptr);
    m_volumeWidget->resize(16, 64);
    m_volumeWidget->hide();
    m_volumeSlider = m_volumeWidget->GetSlider();
    m_volumeSlider->setMaximum(100.0);
    connect(m_volumeSlider, &QJXBaseSlider::sendProgressValue, this,
            &QRecordingWidget::OnVolumeChange);

    AudioDataAttribute attribute = waveLineAttribute();
    // The wave display starts hidden and lets mouse events through to the pane beneath;
    // SetRecordState shows it only while recording.
    m_waveWidget = new QAudioWaveWidget(this, &attribute);
    m_waveWidget->hide();
    m_waveWidget->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_timerSilence = new QTimer;
    connect(m_timerSilence, &QTimer::timeout, this, &QRecordingWidget::OnCheckSilence);

    // Only a placeholder: the timer that reads this starts only in SetRecordState, and that first
    // clears it through restartSilenceClock.
    m_dtSilenceStart = QDateTime::fromString(QStringLiteral("00000000000000"),
                                             QStringLiteral("yyyyMMddHHmmss"));
}

void QRecordingWidget::resetControlLocation()
{
    const int W = width();
    const int H = height();
    QLabel *label = ui->m_lblRecordTime;
    // The label is vertically centred at half the height and 2.5 times as wide as tall; with H =
    // 40 it sits at y = 10, 50 by 20 pixels.
    label->setGeometry(10, H / 4, int(2.5 * (H / 2)), H / 2);
    fitTimeFont();
    QJXBaseButton *button = ui->m_btnVolume;
    button->move(W - button->width() - 10, (H - button->height()) / 2);
    // The wave fills the space from the label's right edge to 21 pixels short of the volume
    // button, over the full height.
    if (m_waveWidget)
        m_waveWidget->setGeometry(QRect(QPoint(label->geometry().right(), 0),
                                        QPoint(button->x() - 21, H - 1)));
}

// The seven-segment face is wider than the label's 24-pixel size allows at
// small heights: the largest size from 24 down to 9 at which a full time
// fits, else 8. Each size measured loads a face of its own, so the search
// starts where the advance at 24 scales to and steps from there.
void QRecordingWidget::fitTimeFont()
{
    // Worked case: with room = 60 and an advance of 120 at size 24, the first guess is 24 * 60 /
    // 120 = 12; the loops then step up while 13, 14… still fit, and down while the size does not,
    // stopping at 8.
    QLabel *label = ui->m_lblRecordTime;
    QFont font = label->font();
    const QString full = QStringLiteral("00:00:00");
    const auto advanceAt = [&font, &full](int size) {
        font.setPixelSize(size);
        return QFontMetrics(font).horizontalAdvance(full);
    };
    constexpr int kLargest = 24;
    constexpr int kSmallest = 8;
    const int room = label->width();
    int size = kLargest;
    const int atLargest = advanceAt(kLargest);
    if (atLargest > room) {
        // qMax guards the division against a zero advance, and the guess is kept below 24 because
        // 24 is already known not to fit.
        size = qBound(kSmallest, kLargest * room / qMax(1, atLargest), kLargest - 1);
        while (size < kLargest - 1 && advanceAt(size + 1) <= room)
            ++size;
        while (size > kSmallest && advanceAt(size) > room)
            --size;
    }
    font.setPixelSize(size);
    // Setting the font only on a change avoids a fresh layout of the label on every resize at the
    // same size.
    if (label->font().pixelSize() != size)
        label->setFont(font);
}

void QRecordingWidget::setClock(Clock clock)
{
    // An injected clock replaces the current time in OnCheckSilence, so silence timing can be
    // driven without waiting in real time.
    m_clock = std::move(clock);
}

void QRecordingWidget::restartSilenceClock()
{
    // Counting the last block as silent and leaving the start invalid makes the first check start
    // a new silence at that moment rather than measure from an old one.
    m_bLastSilent = true;
    m_dtSilenceStart = QDateTime();
    m_heardSinceCheck = false;
    m_lastCheck = QDateTime();
}

void QRecordingWidget::SetRecordState(bool recording)
{
    if (m_waveWidget)
        m_waveWidget->setVisible(recording);
    ui->m_lblRecordTime->setText(QStringLiteral("00:00:00"));
    m_shownSecond = 0;
    // Silence of the previous recording must not count against this one:
    // otherwise a recording started after a long silence is split at once.
    restartSilenceClock();
    if (recording)
        m_timerSilence->start(kSilenceTickMs);
    else
        m_timerSilence->stop();
    // Re-armed so that the first non-silent block of this recording emits
    // emitIsRecordingAlwaysSilence(false) once more.
    m_bAlwaysSilent = true;
}

void QRecordingWidget::OnSetRecordTime(uint64_t time)
{
    // The incoming time is divided by 1000 to give milliseconds: 3,723,000,000 gives 3,723,000 ms,
    // shown as 01:02:03.
    const qint64 ms = qint64(double(time) / 1000.0);
    // The label is rewritten only when the whole second changes, so several calls within one
    // second cost nothing.
    if (ms / 1000 == m_shownSecond)
        return;
    m_shownSecond = ms / 1000;
    ui->m_lblRecordTime->setText(QStringLiteral("%1:%2:%3")
                                     .arg(twoDigits(ms / 3600000))
                                     .arg(twoDigits((ms / 60000) % 60))
                                     .arg(twoDigits((ms / 1000) % 60)));
}

void QRecordingWidget::OnSetAudioData(unsigned char *samples, int sps)
{
    if (!m_waveWidget)
        return;
    bool silent = m_waveWidget->setAudioData(samples, sps);
    // A display that was never laid out has no bars and calls everything
    // silent; the decision must not depend on whether the pane is on screen.
    if (samples && m_waveWidget->barCount() < 1) {
        // Reads a little-endian byte count at offset 40 and hands TransData the 16-bit values from
        // offset 44, half as many values as bytes and capped at INT_MAX.
        const quint32 bytes = qFromLittleEndian<quint32>(samples + 40);
        unsigned int level = 0;
        silent = TransData(reinterpret_cast<unsigned short *>(samples + 44), int(qMin<quint32>(bytes / 2, INT_MAX)),
                           &level, 1, 0, true);
    }
    m_bLastSilent = silent;
    // A null block leaves m_heardSinceCheck untouched, so OnCheckSilence treats that interval as
    // no sound received rather than as heard silence.
    if (samples)
        m_heardSinceCheck = true;
    // Emitted only on the first non-silent block after SetRecordState, because the flag is cleared
    // here and set again only there.
    if (!silent && m_bAlwaysSilent) {
        m_bAlwaysSilent = false;
        emit emitIsRecordingAlwaysSilence(false);
    }
}

void QRecordingWidget::OnCheckSilence()
{
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    // The flag is read and cleared together so each tick judges only the blocks that arrived since
    // the tick before.
    const bool heard = m_heardSinceCheck;
    m_heardSinceCheck = false;
    const QDateTime lastCheck = m_lastCheck;
    m_lastCheck = now;
    // Any sound since the last block clears the start, so silence must run unbroken from one check
    // to the next to count.
    if (!m_bLastSilent) {
        m_dtSilenceStart = QDateTime();
        return;
    }
    if (!m_dtSilenceStart.isValid()) {
        m_dtSilenceStart = now;
        return;
    }
    // No sound came since the last check: that time is not silence heard,
    // and the silence goes on from where it was.
    if (!heard && lastCheck.isValid()) {
        // The start moves forward by the gap: a start at 10.0 s, last check at 12.0 s and now at
        // 12.2 s with no blocks gives a start of 10.2 s, so the measured silence stays 2.0 s.
        m_dtSilenceStart = m_dtSilenceStart.addMSecs(lastCheck.msecsTo(now));
        return;
    }
    const qint64 elapsed = m_dtSilenceStart.msecsTo(now);
    const QString group = QStringLiteral("Split_Recording");
    const QString split = QVideoSettingXml::GetItemValue(
        group, QStringLiteral("Split_According_To_Silence"), QStringLiteral("N"));
    bool ok = false;
    qint64 limit = QVideoSettingXml::GetItemValue(group, QStringLiteral("Silence_More_Than"),
                                                  QStringLiteral("0"))
                       .toLongLong(&ok, 10);
    // A limit that does not parse becomes 0, and the limit >= 1 test below then turns splitting
    // off.
    if (!ok)
        limit = 0;
    // With limit 5000 and the switch at "Y", 5.2 s of heard silence emits a split and restarts the
    // count from now, so a further split needs another full limit.
    if (elapsed > limit && limit >= 1 && split == QLatin1String("Y")) {
        m_dtSilenceStart = now;
        emit emitSplitSilence();
    }
}

void QRecordingWidget::OnBtnVolume()
{
    const QPoint local = QVolumeWidget::popupPosition(ui->m_btnVolume->geometry(),
                                                      m_volumeWidget->size());
    // The pop-up is a top-level window, so the button-relative position is mapped to screen
    // coordinates before moving it.
    m_volumeWidget->move(mapToGlobal(local));
    m_volumeWidget->show();
    m_volumeWidget->activateWindow();
    m_volumeWidget->setFocus(Qt::OtherFocusReason);
}

void QRecordingWidget::OnVolumeChange(double dVal)
{
    ChangeBtnVolImage(dVal);
    emit emitVolumeChange(dVal);
}

void QRecordingWidget::OnSetVolume(int nValue)
{
    if (!m_volumeSlider)
        return;
    const double range = m_volumeSlider->maximum() - m_volumeSlider->minimum();
    // A value of 50 on a 0 to 100 slider gives 0.5; an empty range gives 0 instead of dividing by
    // zero.
    ChangeBtnVolImage(range > 0.0 ? nValue / range : 0.0);
    // Set from code: the slider does not report it, so nothing goes back.
    m_volumeSlider->setValue(double(nValue));
}

void QRecordingWidget::ChangeBtnVolImage(double fraction)
{
    if (!m_volumeSlider)
        return;
    // The image path is kept relative in m_volumeImage and joined to the resource folder only when
    // set on the button.
    m_volumeImage = QVolumeWidget::buttonImageFor(fraction);
    ui->m_btnVolume->setButtonImage(QIAnyUtil::getResourcePath() + m_volumeImage, true);
    ui->m_btnVolume->update();
}

void QRecordingWidget::ChangeBtnVolImage(int value)
{
    // The int form turns a slider value into the fraction the double form expects, with the same
    // guard against an empty range.
    if (!m_volumeSlider)
        return;
    const double range = m_volumeSlider->maximum() - m_volumeSlider->minimum();
    ChangeBtnVolImage(range > 0.0 ? value / range : 0.0);
}
