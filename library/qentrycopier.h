#pragma once
// Makes the copies "Latest Recordings" or a playlist shows of the master
// rows, a part of the master rows per turn of the event loop: the pass over
// 100,000 master rows (which of them the entry holds) and the copies made
// held the window 25-35 ms in one turn. The copies are the copier's until
// taken; the entry itself is left alone meanwhile, so that whatever reads
// it or the table (the table goes on showing what it showed) finds them as
// they were. Rows that come, go or change meanwhile, or another row that
// plays, make it start over: the copies made so far are let go of.

#include <QObject>
#include <QTimer>

#include <string>
#include <vector>

class IBaseChunk;
class QAudioFileChunk;
class QLibraryChunk;
class QLibraryRows;
class QRowControls;
class QRowRelease;

class QEntryCopier : public QObject
{
    Q_OBJECT
public:
    QEntryCopier(const QLibraryRows &rows, const QRowControls &controls, QRowRelease &release,
                 QObject *parent = nullptr);
    // Copies not taken go with it.
    ~QEntryCopier() override;

    // Begins the entry's copies, in the master rows' order (the table's);
    // `made` follows once all are made: in this call when the library's
    // master rows are one part, else in a later turn. Copies begun for
    // another entry are let go of.
    void make(QLibraryChunk *entry);
    // Nothing more is made; the copies made so far are let go of.
    void cancel();
    bool isMaking() const { return m_entryId != 0; }
    // The entry whose copies are being made; 0 for none.
    quint64 entryId() const { return m_entryId; }

    struct Made
    {
        std::vector<IBaseChunk *> copies;
        // The copy of the row that plays, when the entry plays: it plays on
        // in it.
        QAudioFileChunk *playing = nullptr;
    };
    // The copies once made (after `made`), now the caller's.
    Made take();

signals:
    void made(quint64 entryId);

private:
    // From the first master row again, what was made let go of.
    void begin();
    // Nothing the copies depend on changed since they were begun: the rows,
    // which entries are up to date, the entry's title, the row that plays.
    bool stillAsBegun(QLibraryChunk *entry) const;
    void makePart();
    void dropCopies();

    const QLibraryRows &m_rows;
    const QRowControls &m_controls;
    QRowRelease &m_release;
    quint64 m_entryId = 0;
    // What the copies were begun on (see stillAsBegun).
    quint64 m_generation = 0;
    quint64 m_stale = 0;
    std::string m_title;
    quint64 m_playingEntryId = 0;
    quint64 m_playingId = 0;
    int m_playingState = 0;
    bool m_playsHere = false;
    std::string m_playingPath;
    quint32 m_playingHash = 0;
    // The master row the next part begins at.
    size_t m_next = 0;
    QTimer m_nextPart;
    Made m_made;
    bool m_done = false;
};
