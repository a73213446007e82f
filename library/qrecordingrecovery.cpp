/*
 * Brings interrupted recordings back in three steps that recoverAll runs in order on the calling
 * thread. repair fixes and probes each marked file without touching the history. record adds the
 * files the history lacks in one append. settle removes marks only once the history file is
 * written. A Recorded value carries the results from record to settle, notice and note: the listed
 * records, the marks that may go, the files repaired now, and those left unfinished.
 */
#include "library/qrecordingrecovery.h"
#include "common/diskrefusal.h"

#include "common/qianyutil.h"
#include "common/qvideosettingxml.h"
#include "library/librarylog.h"
#include "library/qrecordingprobe.h"
#include "rzcodec/recorder.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

QStringList QRecordingRecovery::recoverAll()
{
    const Recorded recorded = record(repair(QRecordingMarker::pending()));
    QString reason;
    // The marks wait on this answer: settle drops them only when the history really reached the
    // file, and reason says why it did not.
    const bool written = QVideoSettingXml::waitForHistory(&reason);
    settle(recorded, written, reason);
    QStringList recovered;
    // The returned paths include files found already recorded and those listed unfinished, even
    // when the history could not be written.
    for (const convertedInfo &info : recorded.listed)
        recovered << info.convertedPath;
    return recovered;
}

QString QRecordingRecovery::whyNotRepaired(const QString &path, int code, const QString &text)
{
    // Code 0 means the codec could not read the file to its end rather than a system error, so the
    // codec's own text is shown.
    if (code == 0)
        return tr("its file cannot be read to its end (%1)").arg(text);
    // diskRefusal speaks of the folder holding the file; when it returns an empty string, the
    // generic strerror wording is used instead.
    const QString refused = diskRefusal(code, QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
    return !refused.isEmpty()
               ? refused
               : tr("its file cannot be written (%1)").arg(QString::fromLocal8Bit(std::strerror(code)));
}

QList<QRecordingRecovery::Repaired> QRecordingRecovery::repair(const QList<QRecordingMarker::Entry> &marked)
{
    QList<Repaired> repaired;
    for (const QRecordingMarker::Entry &e : marked) {
        const QString path = e.info.convertedPath;
        const QFileInfo file(path);
        // A missing or empty file has nothing to list, so its mark goes at once and no Repaired
        // entry is made.
        if (!file.exists() || file.size() == 0) {
            qCWarning(lcLibrary) << "interrupted recording" << path << "left no audio";
            QFile::remove(e.markerPath);
            continue;
        }
        Repaired done;
        done.markerPath = e.markerPath;
        done.info = e.info;
        // A finished file is whole, perhaps tagged: only its record may be missing.
        if (!e.finished) {
            // The code stays 0 unless the codec reports a system error; record relies on a
            // NotRepaired entry with code 0 meaning an unreadable file.
            int32_t code = 0;
            char text[512];
            if (rz_recorder_repair_report(path.toUtf8().constData(), e.muxer.toUtf8().constData(), &code,
                                          text, sizeof text)) {
                done.outcome = Repaired::RepairedNow;
            } else {
                // Listed as it is (see record), its mark kept for a later start.
                done.outcome = Repaired::NotRepaired;
                done.errorCode = code;
                done.why = whyNotRepaired(path, code, QString::fromUtf8(text));
                qCWarning(lcLibrary).noquote()
                    << "interrupted recording" << path
                    << "cannot be repaired now (" + QString::fromUtf8(text) + "); it is left as it is";
            }
        }
        // Length and size are taken after any repair, so the record describes the file as it now
        // is; newFile makes it show as a new recording.
        const QRecordingProbe::Info probed = QRecordingProbe::probe(path);
        done.info.time = QRecordingProbe::durationText(probed.microseconds);
        done.info.size = QIAnyUtil::size2String(quint64(QFileInfo(path).size()));
        done.info.newFile = true;
        repaired << done;
    }
    return repaired;
}

QRecordingRecovery::Recorded QRecordingRecovery::record(const QList<Repaired> &repaired)
{
    Recorded recorded;
    QList<const Repaired *> toAdd;
    // Listed: a record the history held or one made now.
    auto listed = [&recorded](const Repaired &r, const convertedInfo &info) {
        recorded.listed << info;
        if (r.outcome == Repaired::NotRepaired) {
            recorded.unfinished << Unfinished{info.convertedPath, r.why, r.errorCode};
            return;
        }
        recorded.marks << r.markerPath;
        qCInfo(lcLibrary) << "interrupted recording" << info.convertedPath
                          << (r.outcome == Repaired::RepairedNow ? "repaired" : "was whole");
    };
    for (const Repaired &r : repaired) {
        // A crash after the record was stored but before the mark went away
        // must not list the file twice.
        if (const auto existing = QVideoSettingXml::GetConvertedInfo(r.info.convertedPath))
            listed(r, *existing);
        // A file with no readable end that no record lists stays out.
        else if (r.outcome != Repaired::NotRepaired || r.errorCode != 0)
            toAdd << &r;
    }
    if (toAdd.isEmpty())
        return recorded;
    QList<convertedInfo> infos;
    for (const Repaired *r : toAdd)
        infos << r->info;
    // All new records go in one save. If that save fails, none of them is listed and all their
    // marks stay.
    if (!QVideoSettingXml::appendConvertedInfos(infos)) {
        for (const convertedInfo &info : infos)
            qCWarning(lcLibrary) << "interrupted recording" << info.convertedPath
                                 << "not recorded in the history";
        return recorded;
    }
    for (const Repaired *r : toAdd) {
        listed(*r, r->info);
        // Whole files are added silently; only files repaired in this call go into the notice's
        // list.
        if (r->outcome == Repaired::RepairedNow)
            recorded.repaired << r->info.convertedPath;
    }
    return recorded;
}

QString QRecordingRecovery::note(const Recorded &recorded, const QString &path)
{
    // The first unfinished entry with the same path gives the note.
    for (const Unfinished &u : recorded.unfinished)
        if (u.path == path)
            return tr("Not finished: %1.").arg(u.why);
    return QString();
}

QString QRecordingRecovery::notice(const Recorded &recorded, const QStringList &joined)
{
    QStringList repaired;
    for (const QString &path : recorded.repaired)
        if (joined.contains(path))
            repaired << QFileInfo(path).fileName();
    QStringList unfinished;
    // noRoom stays true only if every counted unfinished file failed with ENOSPC or EDQUOT, which
    // picks the promise of a finish "with room on the disk".
    bool noRoom = true;
    for (const Unfinished &u : recorded.unfinished) {
        // A file that cannot be read to its end is listed as its record
        // says, its row telling why, without a notice at every start.
        if (u.errorCode == 0 || !joined.contains(u.path))
            continue;
        unfinished << QStringLiteral("%1 (%2)").arg(QFileInfo(u.path).fileName(), u.why);
        noRoom = noRoom && (u.errorCode == ENOSPC || u.errorCode == EDQUOT);
    }
    QStringList told;
    // With two repaired files a.wav and b.wav, the plural text reads "2 recordings … : a.wav,
    // b.wav."
    if (repaired.size() == 1)
        told << tr("A recording that was cut short was repaired and added to the library: %1.")
                    .arg(repaired.first());
    else if (!repaired.isEmpty())
        told << tr("%1 recordings that were cut short were repaired and added to the library: %2.")
                    .arg(repaired.size())
                    .arg(repaired.join(QStringLiteral(", ")));
    if (unfinished.size() == 1)
        told << tr("A recording that was cut short could not be finished: %1. It is listed as it is, and %2")
                    .arg(unfinished.first(),
                         noRoom ? tr("it will be finished at the next start with room on the disk.")
                                : tr("it is tried again at the next start."));
    else if (!unfinished.isEmpty())
        told << tr("%1 recordings that were cut short could not be finished: %2. They are listed as they "
                   "are, and %3")
                    .arg(unfinished.size())
                    .arg(unfinished.join(QStringLiteral(", ")),
                         noRoom ? tr("they will be finished at the next start with room on the disk.")
                                : tr("they are tried again at the next start."));
    // The repaired and unfinished messages are separated by a blank line; when neither has any
    // files, the result is empty.
    return told.join(QStringLiteral("\n\n"));
}

void QRecordingRecovery::settle(const Recorded &recorded, bool written, const QString &reason)
{
    // Every mark stays, so the next start repeats recovery; any records that did reach the file
    // are then found by GetConvertedInfo and not appended again.
    if (!written) {
        for (const convertedInfo &info : recorded.listed)
            qCWarning(lcLibrary).noquote()
                << "interrupted recording" << info.convertedPath
                << "is not in the history file yet (" + reason + "); it is recovered again at the next start";
        return;
    }
    for (const QString &mark : recorded.marks)
        QFile::remove(mark);
}
