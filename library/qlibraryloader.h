#pragma once
// The library's rows at start: the history read on a worker (rows made and
// put in the table's order there), given their controls a slice per turn and
// joined in one go; recordings a crash cut short, repaired on a worker and
// joined when whole (or as they are, when their repair cannot be done now);
// and the formats missing from the history, read from the files once the
// table is painted.

#include "common/convertedinfo.h"
#include "library/qhistoryloadjob.h"
#include "library/qrecordingrecovery.h"
#include "library/qrowindex.h"

#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class IBaseChunk;
class QAudioFileChunk;
class QLibraryRows;
class QRowControls;
class QWidget;

class QLibraryLoader : public QObject
{
    Q_OBJECT
public:
    // Messages about the start are shown over the owner.
    QLibraryLoader(QLibraryRows &rows, const QRowControls &controls, QWidget *owner, QObject *parent = nullptr);
    ~QLibraryLoader() override;

    void start();
    // The history's rows joined the table (also when it could not be read).
    bool historyLoaded() const { return m_historyLoaded; }
    // The table was painted: formats missing from the history are read now.
    void afterPaint();

signals:
    // The history's rows joined the master list.
    void historyJoined();
    void emitHistoryLoaded();
    // Repaired recordings, or another copy's, joined the master list (or
    // its rows changed).
    void rowsJoined();
    void emitRecoveredRecordings(QStringList paths);

private:
    void OnHistoryLoaded();
    void makeJoiningRows();
    void joinHistoryRows();
    // The recovered recordings join; the user hears of those repaired and
    // added, and of those listed unfinished (each row's tool tip says why).
    void OnRecordingsRecovered(const QRecordingRecovery::Recorded &recorded);
    void OnFormatsFilled(const QList<QPair<QString, QString>> &formats);
    // Records another copy of the program added, changed or removed: the
    // master rows follow, and so do the shown entry's copies, in one turn.
    void OnHistoryChangedElsewhere(const QStringList &paths);
    // The history was found damaged or removed while the library followed
    // it, and was written back with every record it held.
    void OnHistoryLost();
    // After damage to the history (at start, or while it is followed): the
    // recordings of the output folder that neither listed() nor the history
    // lists, but those beingMade (absolute paths), are recorded again and
    // returned, and the one message about the damaged state files is shown.
    QList<convertedInfo> recoverAfterDamage(const std::function<QStringList()> &listed,
                                            const QSet<QString> &beingMade);
    // The row shows the record another copy wrote.
    static void followRecord(QAudioFileChunk *row, const convertedInfo &info);
    void followInShownEntry(const std::unordered_map<std::string, std::optional<convertedInfo>> &records);

    QLibraryRows &m_rows;
    const QRowControls &m_controls;
    QPointer<QWidget> m_owner;
    QHistoryLoadJob *m_historyJob = nullptr;
    QRowOrder m_readOrder;
    // The history's rows, made on the worker, while they get their
    // controls and are filed in the rows' index, a slice per turn; owned
    // until they join.
    struct Joining
    {
        std::vector<std::unique_ptr<IBaseChunk>> rows;
        size_t sorted = 0; // the first rows, read in the table's order
        size_t next = 0;   // the row given its controls next
        QRowIndex filed;   // the rows before next, and those the worker filed
        size_t filedAhead = 0; // the first rows, filed by the worker
        QStringList formatsToFill;
        // Memory the joined rows are put in (the master list, "All
        // Recordings", the shown list), its pages touched a slice a turn.
        std::vector<IBaseChunk *> rooms[3];
    };
    Joining m_joining;
    // Records whose format is read from their file after the first paint.
    QStringList m_formatsToFill;
    bool m_historyLoaded = false;
    // Absolute paths of the recordings being repaired at start.
    QSet<QString> m_inRepair;
};
