#include "library/qrowsearchjob.h"

#include "library/qaudiofilechunk.h"
#include "library/qaudiofilesortmodel.h"
#include "library/qinfolinetotals.h"
#include "library/qlibraryrows.h"

#include <QtConcurrent>

#include <atomic>

namespace {
std::atomic<size_t> g_searchAtOnceLimit{5000};
}

QRowSearchJob::QRowSearchJob(QLibraryRows &rows, QAudioFileSortModel &model, QInfoLineTotals &totals,
                             QObject *parent)
    : QObject(parent)
    , m_rows(rows)
    , m_model(model)
    , m_totals(totals)
{
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &QRowSearchJob::finished);
}

void QRowSearchJob::setSearchAtOnceLimit(size_t rows)
{
    g_searchAtOnceLimit = rows;
}

void QRowSearchJob::searchFor(const QString &text)
{
    m_wanted = text;
    // An empty text shows every row at once; an answer still to come is dropped.
    if (isRunning() && !text.isEmpty())
        return; // taken up once the keys are read, or when the running search is done
    start();
}

QRowSearchJob::Found QRowSearchJob::find(const QRowSearch &search, const std::vector<Key> &keys)
{
    Found found;
    found.rows.resize(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        if (!search.matches(keys[i].texts))
            continue;
        found.rows[i] = 1;
        ++found.count;
        found.bytes += keys[i].bytes;
        found.seconds += keys[i].seconds;
    }
    return found;
}

void QRowSearchJob::start()
{
    m_reading.drop();
    const QString text = m_wanted;
    const std::vector<IBaseChunk *> &shown = m_rows.shown();
    // No text shows every row: nothing to look for.
    if (text.isEmpty() || shown.size() <= g_searchAtOnceLimit) {
        m_keys.reset();
        m_totals.recountAround([&] { m_model.setSearchText(text); });
        emit searched();
        return;
    }
    // The rows' own texts, shared: taken to the worker once, never copied,
    // and taken again only once a row came, went or changed (each key
    // typed searches the same rows).
    if (!m_keys || m_keys->size() != shown.size() || m_rows.generation() != m_generation
        || QHistoryChunk::amountsGeneration() != m_amounts) {
        m_keys.reset();
        m_generation = m_rows.generation();
        m_amounts = QHistoryChunk::amountsGeneration();
        m_reading.restart(shown.size());
        QMetaObject::invokeMethod(this, &QRowSearchJob::readKeys, Qt::QueuedConnection);
        return;
    }
    search(text);
}

void QRowSearchJob::readKeys()
{
    if (!m_reading.reading())
        return;
    // Rows that came, went or changed: read again.
    if (m_rows.generation() != m_generation || QHistoryChunk::amountsGeneration() != m_amounts) {
        start();
        return;
    }
    const bool read = m_reading.readSlice(m_rows.shown(), [](const IBaseChunk *item) {
        Key key;
        if (const QAudioFileChunk *row = QAudioFileChunk::of(item)) {
            key.texts = row->texts();
            key.bytes = row->GetFileBytes();
            key.seconds = row->playSeconds();
        }
        return key;
    });
    if (!read) {
        QMetaObject::invokeMethod(this, &QRowSearchJob::readKeys, Qt::QueuedConnection);
        return;
    }
    m_keys = m_reading.take();
    // The last text typed while the keys were read.
    search(m_wanted);
}

void QRowSearchJob::search(const QString &text)
{
    m_running = text;
    QRowSearch search;
    search.setText(text);
    m_watcher.setFuture(
        QtConcurrent::run([search, keys = m_keys] { return std::make_shared<Found>(find(search, *keys)); }));
}

void QRowSearchJob::finished()
{
    const std::shared_ptr<Found> found = m_watcher.result();
    // Another text typed meanwhile is looked for instead; rows that came,
    // went or changed meanwhile make the answer wrong: searched again.
    if (m_wanted != m_running || !found || m_rows.generation() != m_generation
        || found->rows.size() != m_rows.shown().size()) {
        if (!m_wanted.isEmpty() || m_model.search().text() != m_wanted)
            start();
        return;
    }
    const bool sumsHold = QHistoryChunk::amountsGeneration() == m_amounts;
    // The answers are the shown rows': the model is told the rest of them first.
    m_rows.tellAll();
    m_totals.takeAround([&] { m_model.showFound(m_running, std::move(found->rows)); },
                        sumsHold ? QInfoLineTotals::Sums{found->count, found->bytes, found->seconds}
                                 : std::optional<QInfoLineTotals::Sums>());
    emit searched();
}
