/*
 * Keeps one small JSON mark per recording in the application-data folder, named by the MD5 of its
 * cleaned output path, so that a recording cut short can be found at the next start. write stores
 * the record together with the owning process's pid, start time and boot id. copyTo and
 * markFinished read a mark, change it and save it again whole through QSaveFile, and remove
 * deletes it. pending turns the marks into entries, oldest first, skipping unreadable ones and
 * those whose owner still runs; markedPaths returns the absolute paths that all readable marks
 * name, owners included.
 */
#include "common/qrecordingmarker.h"

#include "common/commonlog.h"
#include "common/qianyutil.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <utility>

#include <unistd.h>

namespace {
const char kSuffix[] = ".recording";

// A process is told from a later one with the same id by its start time
// (clock ticks after boot) and the boot it runs in.
QString bootId()
{
    // Empty when the file cannot be opened; ownedByAnotherLiveProcess then compares this empty id
    // with the one the mark recorded.
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().trimmed()) : QString();
}

// What /proc tells of a process: its start time and its state letter (both
// empty when there is no such process).
struct ProcessStat
{
    QString started;
    char state = 0;
};

ProcessStat statOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = file.readAll();
    // The fields after the command name, which may hold blanks and brackets.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // Fewer than twenty fields leave no start time to read at index 19.
    if (fields.size() <= 19 || fields.at(0).isEmpty())
        return {};
    return {QString::fromLatin1(fields.at(19)), fields.at(0).at(0)};
}

QString startTimeOf(qint64 pid)
{
    return statOf(pid).started;
}

// The recording of a program that still runs is no leftover, whatever it
// looks like from outside. A killed program not yet reaped by its parent
// (a zombie, or one being reaped) writes nothing more: it counts as gone.
bool ownedByAnotherLiveProcess(const QJsonObject &o)
{
    const qint64 pid = o.value("ownerPid").toVariant().toLongLong();
    // No recorded pid, or this process's own pid: the mark is not another live process's.
    if (pid <= 0 || pid == qint64(getpid()))
        return false;
    const QString started = o.value("ownerStarted").toString();
    const ProcessStat owner = statOf(pid);
    // A reused pid has another start time, and a pid from an earlier boot may match by chance, so
    // both must agree. A mark with no start time recorded is never treated as owned.
    return !started.isEmpty() && owner.started == started && owner.state != 'Z' && owner.state != 'X'
           && o.value("ownerBoot").toString() == bootId();
}

// Writes the mark whole or not at all; why not in *why.
bool saved(const QString &markPath, const QJsonObject &mark, QString *why)
{
    // QSaveFile writes to a temporary file and renames it over markPath only on commit, so a
    // reader never sees half a mark.
    QSaveFile file(markPath);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(mark).toJson());
        if (file.commit())
            return true;
    }
    *why = file.errorString();
    return false;
}

// The mark at markPath; false with why empty when there is none, with the
// reason when it cannot be read.
bool readMark(const QString &markPath, QJsonObject *mark, QString *why)
{
    QFile file(markPath);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        return false;
    }
    *mark = QJsonDocument::fromJson(file.readAll()).object();
    // Bytes that are not a JSON object parse to an empty object, so no path means the mark cannot
    // be read.
    if (mark->value("path").toString().isEmpty()) {
        *why = QStringLiteral("it cannot be read");
        return false;
    }
    return true;
}

// The files of every mark left.
QFileInfoList markFiles()
{
    return QDir(QRecordingMarker::folder())
        .entryInfoList({QStringLiteral("*") + QLatin1String(kSuffix)}, QDir::Files);
}

} // namespace

QString QRecordingMarker::folder()
{
    return QIAnyUtil::getAppDataPath() + QStringLiteral("/Unfinished Recordings");
}

QString QRecordingMarker::markerPathFor(const QString &outputPath)
{
    // One mark per output file, whatever characters its name holds.
    const QByteArray key = QCryptographicHash::hash(QDir::cleanPath(outputPath).toUtf8(),
                                                    QCryptographicHash::Md5).toHex();
    return folder() + QLatin1Char('/') + QString::fromLatin1(key) + QLatin1String(kSuffix);
}

bool QRecordingMarker::write(const convertedInfo &info, const QString &muxer, QString *error)
{
    auto failed = [&](const QString &why) {
        if (error)
            *error = why;
        qCWarning(lcCommon) << "the recording mark of" << info.convertedPath << "cannot be written:" << why;
        return false;
    };
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder()))
        return failed(QStringLiteral("cannot create %1").arg(folder()));
    const QJsonObject o{{"path", info.convertedPath},   {"muxer", muxer},
                        {"image", info.imgPath},        {"resolution", info.resolution},
                        {"created", info.createTime},   {"format", info.format},
                        {"extension", info.extend},     {"title", info.title},
                        {"artist", info.artist},        {"album", info.album},
                        {"genre", info.genre},          {"video", info.videoFile},
                        {"ownerPid", qint64(getpid())}, {"ownerStarted", startTimeOf(getpid())},
                        {"ownerBoot", bootId()}};
    QString why;
    // failed runs only when saved returns false, and it logs why before returning false itself.
    return saved(markerPathFor(info.convertedPath), o, &why) || failed(why);
}

bool QRecordingMarker::copyTo(const QString &outputPath, const QString &newOutputPath, QString *error)
{
    auto failed = [&](const QString &why) {
        if (error)
            *error = why;
        qCWarning(lcCommon) << "the recording mark of" << outputPath << "cannot name" << newOutputPath << ":"
                            << why;
        return false;
    };
    QJsonObject o;
    QString why;
    if (!readMark(markerPathFor(outputPath), &o, &why))
        return why.isEmpty() || failed(why);
    // Only the path changes: the owner fields still name the process that wrote the first mark.
    o.insert("path", newOutputPath);
    return saved(markerPathFor(newOutputPath), o, &why) || failed(why);
}

bool QRecordingMarker::markFinished(const QString &outputPath, const convertedInfo &tags, QString *error)
{
    auto failed = [&](const QString &why) {
        if (error)
            *error = why;
        qCWarning(lcCommon) << "the recording mark of" << outputPath << "cannot say it is complete:" << why;
        return false;
    };
    const QString markPath = markerPathFor(outputPath);
    QJsonObject o;
    QString why;
    if (!readMark(markPath, &o, &why))
        return why.isEmpty() || failed(why);
    o.insert("finished", true);
    // A tag left empty in tags keeps whatever value the mark already held.
    const std::pair<const char *, const QString *> fields[] = {
        {"title", &tags.title}, {"artist", &tags.artist}, {"album", &tags.album}, {"genre", &tags.genre}};
    for (const auto &[key, value] : fields)
        if (!value->isEmpty())
            o.insert(QLatin1String(key), *value);
    return saved(markPath, o, &why) || failed(why);
}

bool QRecordingMarker::remove(const QString &outputPath)
{
    const QString path = markerPathFor(outputPath);
    // A missing mark counts as removed, so calling this twice still returns true.
    if (!QFile::exists(path))
        return true;
    if (QFile::remove(path))
        return true;
    qCWarning(lcCommon) << "the recording mark" << path << "cannot be removed";
    return false;
}

QSet<QString> QRecordingMarker::markedPaths()
{
    QSet<QString> paths;
    for (const QFileInfo &f : markFiles()) {
        QJsonObject o;
        QString why;
        if (readMark(f.filePath(), &o, &why))
            paths.insert(QFileInfo(o.value("path").toString()).absoluteFilePath());
    }
    return paths;
}

QList<QRecordingMarker::Entry> QRecordingMarker::pending()
{
    QList<Entry> entries;
    QFileInfoList files = markFiles();
    // Modification time is the time of the latest save, so a mark that copyTo or markFinished
    // rewrote sorts by that rewrite and not by when the recording began.
    std::sort(files.begin(), files.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return a.lastModified() < b.lastModified();
    });
    for (const QFileInfo &f : files) {
        QJsonObject o;
        QString why;
        if (!readMark(f.filePath(), &o, &why)) {
            // An unreadable mark stays on disk and is found again at the next call.
            qCWarning(lcCommon) << "unreadable recording mark" << f.filePath() << "left as it is";
            continue;
        }
        const QString path = o.value("path").toString();
        // A mark that another live process owns is left in place; only this process's own marks
        // and orphaned ones become entries.
        if (ownedByAnotherLiveProcess(o)) {
            qCInfo(lcCommon) << "recording" << path << "is still being made by another running program";
            continue;
        }
        Entry e;
        e.markerPath = f.filePath();
        e.muxer = o.value("muxer").toString();
        e.info.convertedPath = path;
        e.info.imgPath = o.value("image").toString();
        e.info.resolution = o.value("resolution").toString();
        e.info.createTime = o.value("created").toString();
        e.info.format = o.value("format").toString();
        e.info.extend = o.value("extension").toString();
        e.info.title = o.value("title").toString();
        e.info.artist = o.value("artist").toString();
        e.info.album = o.value("album").toString();
        e.info.genre = o.value("genre").toString();
        // Keys missing from an older mark read as empty strings, or as false here and for
        // finished.
        e.info.videoFile = o.value("video").toBool();
        e.finished = o.value("finished").toBool();
        entries << e;
    }
    return entries;
}
