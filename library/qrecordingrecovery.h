#pragma once
// Brings the recordings that a crash, a kill or a power loss interrupted into
// the library: each file left with a mark of a recording in progress is
// repaired (unless the mark says it was finished) and recorded in
// "History.xml" once, as a new recording. The
// repair (seconds for a long file) is the slow half and may run on a worker
// thread; recording the repaired files in the history is the GUI thread's,
// which owns the history. A mark goes only once the record is in the file:
// when the history cannot be written (a full or read-only disk) the next
// start tries again. A file whose repair cannot be done now (no room for
// the repaired copy) is listed as it is and keeps its mark, so that a later
// start repairs it.

#include "common/convertedinfo.h"
#include "common/qrecordingmarker.h"

#include <QCoreApplication>
#include <QList>
#include <QMetaType>
#include <QStringList>

class QRecordingRecovery
{
    Q_DECLARE_TR_FUNCTIONS(QRecordingRecovery)

public:
    struct Repaired {
        QString markerPath;
        convertedInfo info; // with its length and size as repaired (or as the file is)
        enum Outcome { Whole, RepairedNow, NotRepaired };
        // Whole: the mark said the file was finished; nothing was done to it.
        Outcome outcome = Whole;
        // NotRepaired: why, for the user, and the system error behind it
        // (0: the file itself cannot be read to its end).
        QString why;
        int errorCode = 0;
    };

    // The files this call lists (recorded now, or found recorded), once the
    // history is written. A file that cannot be repaired stays as it is,
    // named in the log, and keeps its mark.
    static QStringList recoverAll();

    // The slow half, safe on any thread: repairs each marked recording and
    // probes it; touches no history. A mark whose file holds no audio goes.
    static QList<Repaired> repair(const QList<QRecordingMarker::Entry> &marked);
    struct Unfinished
    {
        QString path;
        QString why;
        int errorCode = 0; // as Repaired's
    };
    struct Recorded
    {
        QList<convertedInfo> listed; // the records of the files now in the history
        QStringList marks;           // their marks, to go once the history is written
        // Of listed: the files this call repaired and added (those History.xml
        // held already, or whose mark said finished, are taken without a word),
        QStringList repaired;
        // and those listed as they are, their repair left to a later start.
        QList<Unfinished> unfinished;
    };
    // Records the repaired files in the history (one save; a file already
    // listed keeps its record). A file that could not be recorded keeps its
    // mark, and so does one left unrepaired; a damaged one no record lists
    // stays out of the history.
    static Recorded record(const QList<Repaired> &repaired);
    // What the user is told of the recordings of `recorded` that joined the
    // table (`joined`, their paths), in one notice: those repaired and
    // added, and those listed unfinished that a later start can finish (the
    // disk refused the repaired copy), with why; "" when nothing is.
    static QString notice(const Recorded &recorded, const QStringList &joined);
    // The tool-tip note of a recording listed unfinished; "" for another.
    static QString note(const Recorded &recorded, const QString &path);
    // Removes the marks once the history holding their records is written;
    // when it could not be, they stay (named in the log with the reason).
    static void settle(const Recorded &recorded, bool written, const QString &reason);

private:
    QRecordingRecovery() = default;
    // The user's words for a repair that failed with the system error `code`
    // (errno) and the codec's `text`.
    static QString whyNotRepaired(const QString &path, int code, const QString &text);
};

Q_DECLARE_METATYPE(QRecordingRecovery::Recorded)
