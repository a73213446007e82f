/*
 * Turns the damage notices gathered since the last call into one message for the user and, when
 * the history itself was damaged or removed, records again the recordings of the output folder
 * that nothing lists. afterLoad writes one line per notice; for the history it gathers every known
 * path, keeps the folder's recording files outside them that the history does not record and the
 * probe can open, makes a record of each with recordOfFile, and saves them to the history and to
 * records.
 */
#include "library/qhistoryrepair.h"

#include "common/qianyutil.h"
#include "common/qvideosettingxml.h"
#include "common/statefile.h"
#include "library/librarylog.h"
#include "library/librarytexts.h"
#include "library/qrecordingprobe.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QVector>

#include <optional>

namespace {

// Extensions of the files the recorder and the converter write.
bool isRecordingName(const QFileInfo &file)
{
    // Built once, on the first call; the suffix is lowered before the lookup, so "Take.MP3"
    // matches "mp3".
    static const QSet<QString> extensions{
        QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("m4r"), QStringLiteral("aac"),
        QStringLiteral("wav"), QStringLiteral("flac"), QStringLiteral("ogg"), QStringLiteral("oga"),
        QStringLiteral("opus"), QStringLiteral("wma"), QStringLiteral("aiff"), QStringLiteral("aif"),
        QStringLiteral("ac3"), QStringLiteral("mp2"), QStringLiteral("mka"), QStringLiteral("amr"),
        QStringLiteral("caf"), QStringLiteral("au")};
    return extensions.contains(file.suffix().toLower());
}

} // namespace

convertedInfo QHistoryRepair::recordOfFile(const QString &path)
{
    const QFileInfo file(path);
    const QRecordingProbe::Info probed = QRecordingProbe::probe(path);
    convertedInfo info;
    // Absolute, the same form as the paths afterLoad compares, so a file recorded here is not
    // found again on a later pass.
    info.convertedPath = file.absoluteFilePath();
    info.title = file.completeBaseName();
    info.extend = file.suffix();
    info.format = QRecordingProbe::containerName(path);
    info.size = QIAnyUtil::size2String(quint64(file.size()));
    // A file the probe could not open gets the duration text of zero microseconds.
    info.time = QRecordingProbe::durationText(probed.opened ? probed.microseconds : 0);
    info.createTime = LibraryTexts::createdText(file);
    return info;
}

QString QHistoryRepair::afterLoad(const std::function<QStringList()> &listedPaths,
                                  QList<convertedInfo> &records, const QString &outputFolder,
                                  const QSet<QString> &inRepair)
{
    // The notices are taken, so each is reported once; with none, listedPaths is never called.
    const QList<StateFileNotices::Notice> notices = StateFileNotices::takeAll();
    if (notices.isEmpty())
        return QString();
    const QString history = QVideoSettingXml::historyFilePath();
    QStringList lines;
    for (const StateFileNotices::Notice &notice : notices) {
        const QString kept = notice.keptAs.isEmpty() ? tr("it could not be moved aside")
                                                     : tr("the damaged file was kept as %1").arg(notice.keptAs);
        // Other state files only get their line; nothing is recovered for them.
        if (notice.path != history) {
            lines << tr("The file %1 was damaged (%2); %3 entries could be read; %4.")
                         .arg(notice.path, notice.reason).arg(notice.entriesKept).arg(kept);
            continue;
        }
        // Recordings the lost records listed are still in the output folder.
        QSet<QString> listed = inRepair;
        // Asked for once per history notice; paths are made absolute so that they match the
        // folder's entries.
        for (const QString &path : listedPaths())
            listed.insert(QFileInfo(path).absoluteFilePath());
        for (const convertedInfo &info : records)
            listed.insert(QFileInfo(info.convertedPath).absoluteFilePath());
        QList<convertedInfo> found;
        const QDir folder(outputFolder);
        if (!outputFolder.isEmpty() && folder.exists()) {
            // Regular files only, without links, in name order, so the records found are appended
            // in that order.
            const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
            QStringList unlisted;
            for (const QFileInfo &file : files)
                if (file.isFile() && isRecordingName(file) && !listed.contains(file.absoluteFilePath()))
                    unlisted << file.absoluteFilePath();
            // Nor a record of the history (one without a row).
            const QVector<std::optional<convertedInfo>> recorded = QVideoSettingXml::GetConvertedInfos(unlisted);
            for (int i = 0; i < unlisted.size(); ++i) {
                // recorded holds one entry per path of unlisted, at the same index.
                if (recorded.at(i) || !QRecordingProbe::probe(unlisted.at(i)).opened)
                    continue;
                found << recordOfFile(unlisted.at(i));
            }
        }
        // All found records go into one save; when it fails this is only logged, and records still
        // gets them.
        if (!found.isEmpty() && !QVideoSettingXml::appendConvertedInfos(found))
            qCWarning(lcLibrary) << "the recordings found again could not be recorded in the history";
        records << found;
        qCInfo(lcLibrary) << "history damaged:" << notice.entriesKept << "records kept," << found.size()
                          << "recordings found again in" << outputFolder;
        // For example, 40 entries kept and 3 files found give "43 recordings were recovered";
        // exactly 1 takes the singular text.
        const int recovered = notice.entriesKept + found.size();
        const QString count = recovered == 1 ? tr("1 recording was recovered")
                                             : tr("%1 recordings were recovered").arg(recovered);
        // A removed history was written again from this copy, so no damaged file is named.
        if (notice.removed)
            lines << tr("The recordings history was removed while the program ran. %1 (%2 this copy held, %3 "
                        "found again in the output folder) and written to it again.")
                         .arg(count)
                         .arg(notice.entriesKept)
                         .arg(found.size());
        else
            lines << tr("The recordings history was damaged (%1). %2 (%3 from the history, %4 found again in "
                        "the output folder); %5.")
                         .arg(notice.reason, count)
                         .arg(notice.entriesKept)
                         .arg(found.size())
                         .arg(kept);
    }
    // One line per notice, in the order the notices were taken.
    return lines.join(QLatin1Char('\n'));
}
