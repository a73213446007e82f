/*
 * Removes the markers of finished recordings only once the history file holds their records. A
 * path waits in m_waiting until either its write callback or settleNow takes it out. settleNow
 * blocks on the pending writes. Whichever takes the path settles it once, removing the marker or
 * logging a warning.
 */
#include "recorder/qfinishedmarks.h"
#include "recorder/recorderlog.h"

#include "common/qrecordingmarker.h"
#include "common/qvideosettingxml.h"

#include <QDebug>

#include <utility>

QFinishedMarks::QFinishedMarks(QObject *parent)
    : QObject(parent)
{
}

QFinishedMarks::~QFinishedMarks()
{
    settleNow();
}

void QFinishedMarks::removeWhenWritten(const QString &path)
{
    m_waiting << path;
    // Answered on this thread, not at all once this object is gone (its
    // destructor settles what waits).
    QVideoSettingXml::whenHistoryWritten(this, [this, path](bool written, const QString &reason) {
        // A path settleNow already took is skipped here.
        if (m_waiting.removeOne(path))
            settle({path}, written, reason);
    });
}

void QFinishedMarks::settleNow()
{
    if (m_waiting.isEmpty())
        return;
    QString reason;
    const bool written = QVideoSettingXml::waitForHistory(&reason);
    // The list is emptied before settling, so late callbacks find nothing left.
    settle(std::exchange(m_waiting, {}), written, reason);
}

void QFinishedMarks::settle(const QStringList &paths, bool written, const QString &reason)
{
    for (const QString &path : paths) {
        if (written)
            QRecordingMarker::remove(path);
        else
            qCWarning(lcRecorder).noquote()
                << "the record of" << path
                << "is not in the history file yet (" + reason + "); the next start lists the recording";
    }
}
