/*
 * Decides where a stopped recording is finished once its file lost the name it was opened with, by
 * asking the codec-layer recorder for the path it now writes. settle runs before the finish: the
 * same path returns at once, another non-empty path is taken as a move, and an empty one as a
 * removal, for which a free path is sought and the recorder writes the file again there. follow
 * runs after the finish and catches one more move. moveMark carries the recording's mark along
 * with each change.
 */
#include "recorder/qrecordingplace.h"
#include "recorder/recorderlog.h"

#include "common/qconverteroperate.h"
#include "common/qfilenamerules.h"
#include "common/qrecordingmarker.h"

#include "rzcodec/recorder.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

QRecordingPlace::Result QRecordingPlace::settle(void *recorder, const QString &opened)
{
    Result result;
    result.path = opened;
    const QString now = QString::fromUtf8(rz_recorder_file_path(recorder));
    if (now == opened)
        return result;
    // Checked against the opened path's folder: once that is no longer a directory, the folder
    // went with the file.
    result.folderChanged = !QFileInfo(QFileNameRules::folderOf(opened)).isDir();
    if (!now.isEmpty()) {
        result.change = Moved;
        qCWarning(lcRecorder) << "the recording" << opened << "was moved to" << now << "and is finished there";
        moveMark(opened, now);
        result.path = now;
        return result;
    }
    result.change = Removed;
    const QString kept = keptPathFor(opened);
    // An empty path (no folder usable) and a refusal by the recorder end alike: path stays the
    // opened one, change stays Removed, and nowhereToKeep is set.
    if (kept.isEmpty() || !rz_recorder_keep_removed_as(recorder, kept.toUtf8().constData())) {
        qCWarning(lcRecorder) << "the recording" << opened << "was removed, and no folder can take it again";
        result.nowhereToKeep = true;
        return result;
    }
    qCWarning(lcRecorder) << "the recording" << opened << "was removed and is written again as" << kept;
    moveMark(opened, kept);
    result.path = kept;
    return result;
}

QString QRecordingPlace::follow(void *recorder, const QString &settled)
{
    const QString now = QString::fromUtf8(rz_recorder_file_path(recorder));
    // An empty path means the recorder names none now; the settled path stands rather than an
    // empty one.
    if (now.isEmpty() || now == settled)
        return settled;
    moveMark(settled, now);
    return now;
}

QString QRecordingPlace::keptPathFor(const QString &opened)
{
    // Its own folder first, as the next recording would make it again.
    const QFileInfo file(opened);
    const QString folders[] = {QFileNameRules::folderOf(opened), QConverterOperate::getDefaultOutPath(),
                               QDir::homePath()};
    // folder is a copy, so the slash is added without touching the array; the order is own folder,
    // default output folder, home folder.
    for (QString folder : folders) {
        if (folder.isEmpty())
            continue;
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        // mkpath makes a removed folder again; an existing folder that cannot be written is passed
        // over for the next.
        if (QDir().mkpath(folder) && QFileInfo(folder).isWritable())
            return QFileNameRules::firstFreePath(folder, file.completeBaseName(), file.suffix());
    }
    return QString();
}

void QRecordingPlace::moveMark(const QString &from, const QString &to)
{
    if (from == to)
        return;
    // The new path's mark is whole on disk before the old one goes.
    if (QRecordingMarker::copyTo(from, to))
        QRecordingMarker::remove(from);
}
