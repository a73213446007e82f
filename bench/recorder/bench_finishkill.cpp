// kill -9 over the whole finish of a stopped recording: a copy of the
// program (recording_finish_child, built with the tests) records a third of
// a second, stops, and is killed at a chosen time after its stop, every
// --step-ms (2) from the stop to a fifth past the end of its last write (the
// mark going once History.xml holds the record), plainly and with a
// recognised title; then the next start runs. Every recording must be listed
// once, under the name its file has, with no mark left. It prints how long
// the finish took when left alone, what each kill left on disk (with the
// least sound a file kept) and how many recordings were lost; the exit
// status is 1 when any was.
//
//   tests/support/run-test.sh --sound -- build/bin/bench_finishkill
//   tests/support/run-test.sh --pipewire -- build/bin/bench_finishkill [--step-ms 2]

#include "common/historydocument.h"
#include "common/qrecordingmarker.h"
#include "common/qvideosettingxml.h"
#include "platform/audio/loopbackdevice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPair>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

long long now()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString child()
{
    return QCoreApplication::applicationDirPath() + "/recording_finish_child";
}

// Reads the child's lines until one starts with `word`; its number, -1 when
// the child ended or said nothing so within 60 s.
long long waitFor(QProcess &p, QByteArray &said, const QByteArray &word)
{
    const long long until = now() + 60'000'000;
    while (now() < until) {
        const int at = said.indexOf(word + ' ');
        const int end = at < 0 ? -1 : said.indexOf('\n', at);
        if (end > at)
            return said.mid(at + word.size() + 1, end - at - word.size() - 1).toLongLong();
        if (p.state() == QProcess::NotRunning && !p.bytesAvailable())
            return -1;
        p.waitForReadyRead(5);
        said += p.readAllStandardOutput();
    }
    return -1;
}

void clean(const QString &out)
{
    QFile::remove(QVideoSettingXml::historyFilePath());
    QDir(QRecordingMarker::folder()).removeRecursively();
    QDir(out).removeRecursively();
    QDir().mkpath(out);
}

// What a kill left for the next start.
QString leftOnDisk(const QString &out)
{
    HistoryDocument doc;
    QFile file(QVideoSettingXml::historyFilePath());
    const bool listed = file.open(QIODevice::ReadOnly) && doc.parse(file.readAll()) && doc.count() > 0;
    const QList<QRecordingMarker::Entry> marks = QRecordingMarker::pending();
    const bool finished = std::any_of(marks.begin(), marks.end(), [](const auto &e) { return e.finished; });
    const int files = QDir(out).entryList(QDir::Files).size();
    if (marks.isEmpty())
        return listed ? "record written, mark gone" : files ? "a file and nothing else" : "nothing";
    if (!finished)
        return "mark unfinished";
    return QString("mark finished%1%2")
        .arg(marks.size() > 1 ? " (two names)" : "")
        .arg(listed ? ", record written" : "");
}

// The next start lists the recording once, under its file's name, with
// sound in it, and leaves no mark; empty when so, else what is wrong. The
// seconds of sound the file kept in *kept (a kill before the finish wrote
// the last of it loses what was still in memory, as for any recording).
QString judged(const QString &out, double *kept)
{
    QProcess next;
    next.start(child(), {"next-start"});
    if (!next.waitForFinished(60000) || next.exitCode() != 0)
        return "the next start failed: " + QString::fromUtf8(next.readAllStandardError().right(500));
    HistoryDocument doc;
    QFile file(QVideoSettingXml::historyFilePath());
    if (!file.open(QIODevice::ReadOnly) || !doc.parse(file.readAll()))
        return "History.xml cannot be read";
    QStringList paths;
    for (const HistoryDocument::Entry &e : doc.entries())
        if (!e.isEmpty())
            paths << e.attribute("Converted_path_");
    const QStringList files = QDir(out).entryList(QDir::Files);
    if (paths.size() != 1 || files.size() != 1 || QFileInfo(paths.first()).fileName() != files.first())
        return QString("listed %1, on disk %2").arg(paths.join(','), files.join(','));
    // 16-bit stereo at 44.1 kHz after a 44-byte header.
    *kept = (QFileInfo(paths.first()).size() - 44) / 176400.0;
    if (*kept <= 0)
        return "the file holds no sound";
    if (!QRecordingMarker::pending().isEmpty())
        return "a mark is left";
    return QString();
}

struct Span
{
    long long stored = 0;  // stop to the record stored
    long long settled = 0; // stop to the mark gone
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int stepMs = 2;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--step-ms")
            stepMs = std::max(1, QByteArray(argv[i + 1]).toInt());
    LoopbackDevice *loop = LoopbackDevice::instance();
    if (!loop->install()) {
        std::fprintf(stderr, "no loop-back device: %s\n", qPrintable(loop->errorString()));
        return 2;
    }
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    const QString path = out + "/REC_take.wav";
    const QStringList titles{"-", "Morning Light"};

    // The finish left alone, to know where its last write falls.
    std::vector<Span> spans;
    for (int round = 0; round < 6; ++round) {
        clean(out);
        QProcess p;
        p.start(child(), {"record", path, titles.at(round % 2), "run"});
        QByteArray said;
        const long long stop = waitFor(p, said, "stopping");
        const long long stored = waitFor(p, said, "completed");
        const long long settled = waitFor(p, said, "settled");
        p.waitForFinished(30000);
        if (stop < 0 || stored < 0 || settled < 0 || p.exitCode() != 0) {
            std::fprintf(stderr, "a finish left alone failed: %s\n", said.constData());
            return 2;
        }
        spans.push_back({stored - stop, settled - stop});
    }
    std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.settled < b.settled; });
    std::printf(
        "finish left alone, stop to record stored / to mark gone (ms): min %.1f / %.1f, median %.1f / "
        "%.1f, max %.1f / %.1f\n",
        spans.front().stored / 1e3, spans.front().settled / 1e3, spans[spans.size() / 2].stored / 1e3,
        spans[spans.size() / 2].settled / 1e3, spans.back().stored / 1e3, spans.back().settled / 1e3);
    const long long lastMs = spans.back().settled * 6 / 5 / 1000 + 1;

    // What each kind of kill left, and the least sound kept after it.
    QMap<QString, QPair<int, double>> left;
    int rounds = 0, lost = 0;
    long long earliest = -1, latest = 0;
    for (long long at = 0; at <= lastMs; at += stepMs) {
        for (const QString &title : titles) {
            clean(out);
            QProcess p;
            p.start(child(), {"record", path, title, "run"});
            QByteArray said;
            const long long stop = waitFor(p, said, "stopping");
            if (stop < 0) {
                std::fprintf(stderr, "the child did not record: %s\n", said.constData());
                return 2;
            }
            std::this_thread::sleep_until(
                std::chrono::steady_clock::time_point(std::chrono::microseconds(stop + at * 1000)));
            const long long killedAt = now() - stop;
            const bool ran = p.state() == QProcess::Running;
            ::kill(pid_t(p.processId()), SIGKILL);
            p.waitForFinished(10000);
            earliest = earliest < 0 ? killedAt : std::min(earliest, killedAt);
            latest = std::max(latest, killedAt);
            const QString what = ran ? leftOnDisk(out) : QString("ended before the kill");
            ++rounds;
            double kept = 0;
            const QString wrong = judged(out, &kept);
            QPair<int, double> &count = left[what];
            count.second = count.first ? std::min(count.second, kept) : kept;
            ++count.first;
            if (!wrong.isEmpty()) {
                ++lost;
                std::printf("LOST: killed %.1f ms after the stop (%s): %s\n", killedAt / 1e3,
                            title == "-" ? "plain" : "recognised", qPrintable(wrong));
            }
        }
    }
    std::printf("%d kills from %.1f to %.1f ms after the stop, every %d ms, plain and recognised\n", rounds,
                earliest / 1e3, latest / 1e3, stepMs);
    for (auto it = left.cbegin(); it != left.cend(); ++it)
        std::printf("  %4d left: %s; the least sound kept %.2f s\n", it.value().first, qPrintable(it.key()),
                    it.value().second);
    std::printf("recordings lost: %d of %d\n", lost, rounds);
    loop->restore();
    return lost ? 1 : 0;
}
