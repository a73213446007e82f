#include "library/qhistoryloadjob.h"

#include "library/librarytexts.h"
#include "library/qlibraryrows.h"
#include "widgetkit/views/ibasechunk.h"

#include <QThread>
#include <QtConcurrent>

#include <algorithm>
#include <utility>

QHistoryLoadJob::QHistoryLoadJob(QObject *parent) : QObject(parent)
{
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &QHistoryLoadJob::loaded);
}

QHistoryLoadJob::~QHistoryLoadJob()
{
    m_progress->stop.store(true);
    m_watcher.waitForFinished();
    // Rows not taken go here, on the thread that owns the rows.
    takeResult();
}

void QHistoryLoadJob::start(RowMaker makeRow, const QRowOrder &order)
{
    adopt(run(std::move(makeRow), order));
}

QHistoryLoadJob::Running QHistoryLoadJob::run(RowMaker makeRow, const QRowOrder &order)
{
    Running running;
    running.progress = std::make_shared<Progress>();
    running.result = QtConcurrent::run([makeRow = std::move(makeRow), progress = running.progress, order] {
        return std::make_shared<Result>(read(makeRow, progress.get(), order));
    });
    return running;
}

void QHistoryLoadJob::adopt(Running running)
{
    m_progress = std::move(running.progress);
    m_watcher.setFuture(running.result);
}

namespace {

// The records of one part of the history, read on a thread of its own.
struct Part
{
    std::vector<std::unique_ptr<IBaseChunk>> rows;
    QStringList rowless;
    QStringList formatsToFill;
    QVideoSettingXml::HistoryStartChanges changes;
};

void readPart(const HistoryDocument &doc, int from, int to, const QHistoryLoadJob::RowMaker &makeRow,
              const std::function<bool(QVideoSettingXml::HistoryStep)> &goOn, Part &part)
{
    qint64 bytes = -1; // of the record keep() saw last
    // One stat per record tells both whether the file is there and its size.
    LibraryTexts::FileSizes sizes;
    QVideoSettingXml::readStartRecords(
        doc, from, to,
        [&part, &bytes, &sizes](convertedInfo &info) {
            bytes = sizes.bytes(info.convertedPath);
            if (bytes < 0)
                return false;
            if (!info.videoFile && info.format.isEmpty())
                part.formatsToFill << info.convertedPath;
            return true;
        },
        part.changes,
        [&part, &bytes, &makeRow](convertedInfo &info, const HistoryDocument::Entry &entry) {
            if (IBaseChunk *row = makeRow(info, bytes, entry))
                part.rows.emplace_back(row);
            else
                part.rowless << info.convertedPath;
        },
        goOn);
}

// How many threads read the records: a look at each file and a row each
// cost about a microsecond, so a large history is shared out.
int partsFor(int entries)
{
    constexpr int kEntriesPerPart = 8192;
    constexpr int kMostParts = 4;
    return std::clamp(entries / kEntriesPerPart, 1, std::clamp(QThread::idealThreadCount(), 1, kMostParts));
}

} // namespace

QHistoryLoadJob::Result QHistoryLoadJob::read(const RowMaker &makeRow, Progress *progress,
                                              const QRowOrder &order)
{
    Result result;
    // Asked before each entry is parsed, then before each record is read
    // (from several threads at once): a stopped pass ends where it is, its
    // result unused.
    std::function<bool(QVideoSettingXml::HistoryStep)> goOn;
    if (progress) {
        goOn = [progress](QVideoSettingXml::HistoryStep step) {
            const bool parsing = step == QVideoSettingXml::HistoryStep::Entry;
            if (progress->stop.load()) {
                progress->stopped.store(parsing ? Progress::Stopped::InTheParse
                                                : Progress::Stopped::InTheRecords);
                return false;
            }
            (parsing ? progress->entriesParsed : progress->recordsRead).fetch_add(1, std::memory_order_relaxed);
            return true;
        };
    }
    HistoryDocument doc;
    if (!QVideoSettingXml::historyAtStart(doc, goOn))
        return result;
    // The parts are read at once, each on a thread of its own (this one
    // reads the first), and joined in file order.
    const int entries = doc.entries().size();
    std::vector<Part> parts(size_t(partsFor(entries)));
    const auto range = [&](size_t p) {
        return std::pair<int, int>(int(qint64(entries) * qint64(p) / qint64(parts.size())),
                                   int(qint64(entries) * qint64(p + 1) / qint64(parts.size())));
    };
    std::vector<QFuture<void>> others;
    for (size_t p = 1; p < parts.size(); ++p)
        others.push_back(QtConcurrent::run([&, p] {
            const auto [from, to] = range(p);
            readPart(doc, from, to, makeRow, goOn, parts[p]);
        }));
    readPart(doc, range(0).first, range(0).second, makeRow, goOn, parts[0]);
    // Waited for here, on the worker; one not begun yet is run here.
    for (QFuture<void> &other : others)
        other.waitForFinished();
    size_t rowCount = 0;
    for (const Part &part : parts)
        rowCount += part.rows.size();
    // The table keeps its rows in its order: sorted here, the window never
    // sorts them.
    std::vector<IBaseChunk *> rows;
    rows.reserve(rowCount);
    for (Part &part : parts) {
        for (std::unique_ptr<IBaseChunk> &row : part.rows)
            rows.push_back(row.release());
        result.rowless << part.rowless;
        result.formatsToFill << part.formatsToFill;
        result.changes.add(part.changes);
        part = Part();
    }
    order.sort(rows);
    result.rows.reserve(rows.size());
    for (IBaseChunk *row : rows)
        result.rows.emplace_back(row);
    result.filed.reserve(rows.size(), rows.size());
    QLibraryRows::fileAhead(result.filed, rows);
    return result;
}

QHistoryLoadJob::Result QHistoryLoadJob::takeResult()
{
    if (!m_watcher.future().isFinished() || m_watcher.future().resultCount() == 0)
        return Result();
    const std::shared_ptr<Result> shared = m_watcher.result();
    // The future lets its pointer go; the empty one in its place signals nothing.
    disconnect(&m_watcher, nullptr, this, nullptr);
    m_watcher.setFuture(QFuture<std::shared_ptr<Result>>());
    return shared ? std::move(*shared) : Result();
}
