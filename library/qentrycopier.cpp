/*
 * Builds an entry's copies by walking the master rows, RowParts::rows() of them per zero-interval
 * timer tick, gathering copies in m_made until take hands them over. begin records a snapshot
 * (rows generation, stale-mark count, entry title, playing entry, row and state); each part
 * compares it through stillAsBegun and starts over from the first row when anything differs,
 * handing what was made to the QRowRelease. Calls go make, then the made signal, then take; cancel
 * or another make discards the work.
 */
#include "library/qentrycopier.h"

#include "library/qlibrarychunk.h"
#include "library/qlibraryrows.h"
#include "library/qrowcontrols.h"
#include "library/qrowrelease.h"
#include "library/rowparts.h"
#include "library/rowpass.h"

QEntryCopier::QEntryCopier(const QLibraryRows &rows, const QRowControls &controls, QRowRelease &release,
                           QObject *parent)
    : QObject(parent)
    , m_rows(rows)
    , m_controls(controls)
    , m_release(release)
{
    // Single-shot and zero-interval: each further part runs in its own later turn, letting other
    // events in between.
    m_nextPart.setSingleShot(true);
    m_nextPart.setInterval(0);
    connect(&m_nextPart, &QTimer::timeout, this, &QEntryCopier::makePart);
}

QEntryCopier::~QEntryCopier()
{
    // At once: the release may be gone before the copier.
    for (IBaseChunk *copy : m_made.copies)
        delete copy;
}

void QEntryCopier::make(QLibraryChunk *entry)
{
    // Any earlier work is discarded first, so make on the same entry also restarts from scratch.
    cancel();
    if (!entry)
        return;
    m_entryId = entry->itemId();
    begin();
    makePart();
}

void QEntryCopier::cancel()
{
    m_nextPart.stop();
    m_entryId = 0;
    m_done = false;
    dropCopies();
}

void QEntryCopier::dropCopies()
{
    m_release.release(std::move(m_made.copies));
    m_made = Made();
}

void QEntryCopier::begin()
{
    dropCopies();
    m_done = false;
    m_next = 0;
    m_generation = m_rows.generation();
    m_stale = m_rows.entries().staleMarks();
    QLibraryChunk *entry = LibraryItemIds::itemOf<QLibraryChunk>(m_entryId);
    m_title = entry ? entry->GetTitle() : std::string();
    // The playing file keeps its state in the entry's new copy.
    const QLibraryCurrent &current = m_rows.current();
    const QAudioFileChunk *playing = current.playingRow();
    m_playingEntryId = current.playingEntry() ? current.playingEntry()->itemId() : 0;
    m_playingId = playing ? playing->itemId() : 0;
    m_playingState = playing ? playing->GetAudioState() : 0;
    // Only when the playing row lies in this entry are its path and hash kept for finding its
    // copy.
    m_playsHere = playing && m_playingEntryId == m_entryId;
    m_playingPath = m_playsHere ? playing->GetFilePath() : std::string();
    m_playingHash = m_playsHere ? playing->pathHash() : 0;
}

bool QEntryCopier::stillAsBegun(QLibraryChunk *entry) const
{
    const QLibraryCurrent &current = m_rows.current();
    const QAudioFileChunk *playing = current.playingRow();
    return m_rows.generation() == m_generation && m_rows.entries().staleMarks() == m_stale
           && entry->GetTitle() == m_title
           && (current.playingEntry() ? current.playingEntry()->itemId() : 0) == m_playingEntryId
           && (playing ? playing->itemId() : 0) == m_playingId
           && (playing ? int(playing->GetAudioState()) : 0) == m_playingState;
}

void QEntryCopier::makePart()
{
    QLibraryChunk *entry = LibraryItemIds::itemOf<QLibraryChunk>(m_entryId);
    // An entry whose id no longer resolves cancels everything; a timeout after completion does
    // nothing.
    if (!entry || m_done) {
        if (!entry)
            cancel();
        return;
    }
    if (!stillAsBegun(entry))
        begin();
    // Made in the master rows' order, which is the table's.
    const std::vector<IBaseChunk *> &all = m_rows.all();
    const QLibraryChunk::CopyTest holdsCopyOf = entry->copyTest();
    // With 250 master rows, m_next at 200 and parts of 100, to is 250: this is the last part and
    // made follows.
    const size_t to = std::min(all.size(), m_next + RowParts::rows());
    RowPass::forEach(all, m_next, to, RowPass::Rows, [&](IBaseChunk *item) {
        auto *master = QAudioFileChunk::of(item);
        if (!master || !holdsCopyOf(*master))
            return;
        QAudioFileChunk *copy = m_controls.copyOf(master);
        m_made.copies.push_back(copy);
        // The hash first: a text is looked for in the entry when read.
        if (m_playsHere && !m_made.playing && copy->pathHash() == m_playingHash
            && copy->textView(QRowTexts::FilePath) == m_playingPath) {
            copy->SetAudioState(QAudioFileChunk::AudioState(m_playingState));
            m_made.playing = copy;
        }
    });
    m_next = to;
    if (m_next < all.size()) {
        m_nextPart.start();
        return;
    }
    m_done = true;
    emit made(m_entryId);
}

QEntryCopier::Made QEntryCopier::take()
{
    // Before made, take returns nothing and leaves the work running.
    if (!m_done)
        return Made();
    // After taking, isMaking is false and a later make starts anew.
    m_entryId = 0;
    m_done = false;
    return std::exchange(m_made, Made());
}
