#pragma once
// Deletes recordings from the disk and then the folders this leaves empty,
// upwards, but never the output folder, a folder above it, or the folder
// the history names as the recording's bound. A job deletes its files on a
// worker, so that the window never waits for the disk or a record's
// unpacking, and reports what became of each file. A file may be taken out
// of a job until the worker comes to it (a rename of its recording
// meanwhile): the job then leaves it alone.

#include "common/qvideosettingxml.h"

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QFileDisposal : public QObject
{
    Q_OBJECT
public:
    // A file to delete, and the history's record of it when it was asked
    // for: the worker reads there the folder its emptied folders stop below.
    struct Request
    {
        QString path;
        QVideoSettingXml::HeldRecord record;
    };
    // What became of one file: gone (deleted, or no longer there), or not
    // and why; withdrawn when it was taken out of the job before its turn.
    struct Outcome
    {
        QString path;
        bool gone = false;
        QString reason;
        bool withdrawn = false;
    };
    using Outcomes = QVector<Outcome>;

    explicit QFileDisposal(QObject *parent = nullptr);
    // Waits for the worker: a file it deleted must not be left listed.
    ~QFileDisposal() override;

    // Deletes the files on a worker, in order; `disposed` tells how each went.
    void start(const QVector<Request> &files, const QString &outputFolder);
    // Waits for the worker and hands over what `disposed` would (once; at
    // a close, when no signal can be heard any more).
    Outcomes finish();
    // Takes the file at path out of the job, unless the worker has come to
    // it already (false then: it is being deleted, or is done with). A path
    // the job does not hold is left alone: true. Never waits.
    bool withdraw(const QString &path);

    // Called on the worker with each file it has come to, before the file
    // is deleted; tests hold the worker with it. Set while no job runs.
    static void setBeforeFileHook(std::function<void(const QString &path)> hook);

    // Removes one file, then its emptied folders; stops below `bound` (when
    // set) and below the output folder. A folder holding anything, hidden
    // files included, stays. True when the file is gone (also when it was
    // already); else reason says why it is not.
    static bool disposeFile(const QString &path, const QString &bound, const QString &outputFolder,
                            QString *reason = nullptr);

    // The same at once for a few files of the program's own making (a
    // discarded recording, an edit's cut segments); a file that stays is
    // logged.
    static void disposeFiles(const QStringList &paths);

    // "\" and "//" become "/", ending in "/".
    static QString folderText(const QString &folder);

signals:
    // On the thread that started the job, once all its files were tried.
    void disposed(const QFileDisposal::Outcomes &outcomes);

private:
    // Each file's turn, shared with the worker: waiting, begun, withdrawn.
    enum Turn { Waiting, Begun, Withdrawn };
    using Turns = std::vector<std::atomic<int>>;

    QFutureWatcher<Outcomes> m_watcher;
    bool m_taken = false;
    QVector<Request> m_files;
    std::shared_ptr<Turns> m_turns;
};
