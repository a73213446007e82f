// Library playback on an idle machine and with every core busy: how soon the
// first sound is heard after the play is asked for, how often the sound
// server runs out of sound and how much silence it puts in, the library's
// playback engine (in a process of its own) against paplay with the same
// latency target, playing the same recording in turns under the same load.
// Underflows are counted alike on both sides, from the stream's own reports
// (our log lines, paplay -v's); the first sound and the silence put in are
// heard by a second client that listens on the sink's monitor, on a thread
// of its own that takes the time each block arrives. Our side also counts
// the gaps between its writes longer than half the buffer (its log lines).
// The busy loops are processes of their own, started and ended here by their
// ids. Needs a sound server with the test devices:
//   tests/support/run-test.sh --sound -- build/bin/bench_playbackload [plays] [seconds] [idle|busy]
//   tests/support/run-test.sh --pipewire -- build/bin/bench_playbackload [plays] [seconds] [idle|busy]
#include "media/jxqplayobject.h"
#include "platform/audio/pulseoutputstream.h"

#include "bench/countratio.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr float kLoud = 0.05f; // the tone's peak: 0.42, 0.21 at our side's volume
const char *const kMonitor = "system_sound.monitor";

double monotonicSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Our side: the library's engine plays the file to its end; its log lines
// (underflows and write gaps among them) go to standard error, the moment
// the play was asked for (the steady clock is the system's monotonic one,
// the same in every process) to standard output.
int playChild(const QString &path)
{
    JXQPlayObject engine;
    int status = 0;
    QObject::connect(&engine, &JXQPlayObject::emitPlayFinish, qApp, [] { qApp->quit(); });
    QObject::connect(&engine, &JXQPlayObject::emitPlayError, qApp, [&status](const QString &why) {
        std::fprintf(stderr, "play error: %s\n", qPrintable(why));
        status = 1;
        qApp->quit();
    });
    // The playback bar's volume at start, then what a double click on a
    // library row does.
    engine.setSoundVolume(50);
    std::printf("play asked at %.6f\n", monotonicSeconds());
    std::fflush(stdout);
    engine.SetPlayFile(path, 0, 0);
    engine.StartPlay();
    qApp->exec();
    return status;
}

// One busy loop per core, each a process of its own.
class BusyLoops
{
public:
    explicit BusyLoops(unsigned count)
    {
        for (unsigned i = 0; i < count; ++i) {
            std::fflush(nullptr);
            const pid_t pid = fork();
            if (pid == 0) {
                volatile double x = 1.0;
                for (;;)
                    x = x * 1.0000001 + 1e-9;
            }
            if (pid > 0)
                m_pids.push_back(pid);
        }
    }
    ~BusyLoops()
    {
        for (pid_t pid : m_pids)
            kill(pid, SIGKILL);
        for (pid_t pid : m_pids)
            waitpid(pid, nullptr, 0);
    }
    size_t count() const { return m_pids.size(); }
    BusyLoops(const BusyLoops &) = delete;
    BusyLoops &operator=(const BusyLoops &) = delete;

private:
    std::vector<pid_t> m_pids;
};

// A second client on the sink's monitor (parec, a process of its own), read
// on a thread of its own: the moment the first sound arrives is taken as its
// block arrives, less the samples after it in the block.
class Ear
{
public:
    Ear() = default;
    ~Ear() { stop(); }
    Ear(const Ear &) = delete;
    Ear &operator=(const Ear &) = delete;

    bool start()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return false;
        std::fflush(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            const std::string device = std::string("--device=") + kMonitor;
            const std::string rate = "--rate=" + std::to_string(kRate);
            const std::string channels = "--channels=" + std::to_string(kChannels);
            execlp("parec", "parec", device.c_str(), "--format=float32le", rate.c_str(), channels.c_str(),
                   "--latency-msec=20", "--raw", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (m_pid < 0) {
            close(fds[0]);
            return false;
        }
        m_fd = fds[0];
        m_reader = std::thread([this] { read(); });
        return true;
    }
    qint64 bytes() const { return m_bytes.load(); }
    // The monotonic time the first sound was heard since forget(), below 0 before it.
    double firstSound() const { return m_firstSound.load(); }
    // From here on only what comes next counts.
    void forget()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_data.clear();
        m_firstSound = -1;
    }
    QByteArray stop()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
        if (m_reader.joinable())
            m_reader.join();
        if (m_fd >= 0) {
            close(m_fd);
            m_fd = -1;
        }
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_data;
    }

private:
    void read()
    {
        std::vector<char> block(1 << 16);
        for (;;) {
            const ssize_t got = ::read(m_fd, block.data(), block.size());
            if (got <= 0)
                return;
            const double arrived = monotonicSeconds();
            std::lock_guard<std::mutex> guard(m_mutex);
            const int before = m_data.size();
            m_data.append(block.data(), int(got));
            m_bytes += got;
            if (m_firstSound.load() >= 0)
                continue;
            const auto *s = reinterpret_cast<const float *>(m_data.constData());
            const int frames = m_data.size() / int(sizeof(float) * kChannels);
            for (int i = before / int(sizeof(float) * kChannels); i < frames; ++i) {
                if (std::fabs(s[i * kChannels]) >= kLoud) {
                    m_firstSound = arrived - double(frames - i) / kRate;
                    break;
                }
            }
        }
    }

    pid_t m_pid = -1;
    int m_fd = -1;
    std::thread m_reader;
    std::mutex m_mutex;
    QByteArray m_data;
    std::atomic<qint64> m_bytes{0};
    std::atomic<double> m_firstSound{-1};
};

struct Play
{
    bool ok = false;
    int underflows = 0;
    double silenceMs = 0; // put in between the first and the last sound heard
    int gaps = 0;
    double heardSeconds = 0;
    bool heard = false;
    double firstSoundMs = -1; // from the play asked for to its first sound heard
    int writeGaps = -1;       // ours: gaps between writes longer than half the buffer
    int longestWriteGapMs = 0;
    QStringList writeGapLines; // ours: the log's line for each
};

// The first channel of what the monitor heard: silence put in is every run
// of at least 32 samples (0.7 ms) at -80 dB between the first and the last
// sound (a sine crosses zero within one sample).
void judgeSilence(const QByteArray &raw, Play *play)
{
    const auto *s = reinterpret_cast<const float *>(raw.constData());
    const int frames = int(raw.size() / int(sizeof(float) * kChannels));
    int first = 0;
    while (first < frames && std::fabs(s[first * kChannels]) < kLoud)
        ++first;
    int last = frames - 1;
    while (last > first && std::fabs(s[last * kChannels]) < kLoud)
        --last;
    play->heardSeconds = double(std::max(0, last - first)) / kRate;
    int run = 0;
    long silent = 0;
    for (int i = first; i <= last; ++i) {
        if (std::fabs(s[i * kChannels]) < 1e-4f) {
            ++run;
            continue;
        }
        if (run >= 32) {
            silent += run;
            ++play->gaps;
        }
        run = 0;
    }
    play->silenceMs = 1000.0 * double(silent) / kRate;
}

// The largest count a log line gave (each line gives the stream's count so far).
int largestCount(const QString &log, const QRegularExpression &line, int group)
{
    int most = 0;
    auto it = line.globalMatch(log);
    while (it.hasNext())
        most = std::max(most, it.next().captured(group).toInt());
    return most;
}

// Plays one side while a second client listens on the sink's monitor.
Play playOnce(const QString &program, const QStringList &args, bool ours)
{
    Play play;
    Ear ear;
    // The monitor gives silence while nothing plays: it listens once it hears that.
    if (!ear.start() || !QTest::qWaitFor([&] { return ear.bytes() > 0; }, 10000)) {
        std::fprintf(stderr, "parec does not listen on %s\n", kMonitor);
        return play;
    }
    ear.forget();
    QProcess player;
    player.setProcessChannelMode(QProcess::SeparateChannels);
    const double asked = monotonicSeconds();
    player.start(program, args);
    const bool done = player.waitForStarted(10000) && player.waitForFinished(120000) && player.exitCode() == 0;
    // The end of the sound reaches the monitor a moment after the player drained.
    const qint64 end = ear.bytes();
    if (!QTest::qWaitFor([&] { return ear.bytes() >= end + qint64(kRate * kChannels * sizeof(float)) / 2; },
                         10000))
        std::fprintf(stderr, "parec stopped hearing the monitor\n");
    const QByteArray heard = ear.stop();
    const QString log = QString::fromLocal8Bit(player.readAllStandardError());
    if (!done) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), qPrintable(log.right(2000)));
        return play;
    }
    double askedAt = asked;
    if (ours) {
        static const QRegularExpression underflow(QStringLiteral("playback underflow:.*:\\s*(\\d+)"));
        static const QRegularExpression gap(QStringLiteral("nothing written for (\\d+) ms.*:\\s*(\\d+)"));
        play.underflows = largestCount(log, underflow, 1);
        play.writeGaps = largestCount(log, gap, 2);
        play.longestWriteGapMs = largestCount(log, gap, 1);
        for (const QString &line : log.split(QLatin1Char('\n')))
            if (gap.match(line).hasMatch())
                play.writeGapLines.append(line.trimmed());
        static const QRegularExpression request(QStringLiteral("play asked at ([0-9.]+)"));
        const QRegularExpressionMatch m = request.match(QString::fromLocal8Bit(player.readAllStandardOutput()));
        if (!m.hasMatch()) {
            std::fprintf(stderr, "the play did not say when it was asked for\n");
            return play;
        }
        askedAt = m.captured(1).toDouble();
    } else {
        play.underflows = log.count(QStringLiteral("Stream underrun"));
    }
    // The sound is dated back from when its block reached the ear, as if
    // the monitor passed each block on as it played: one passed on ahead
    // dates its sound a few ms before the play was asked for (PulseAudio's
    // null sink), which is heard at once, not unheard.
    play.heard = ear.firstSound() >= 0;
    if (play.heard)
        play.firstSoundMs = std::max(0.0, 1000.0 * (ear.firstSound() - askedAt));
    judgeSilence(heard, &play);
    play.ok = true;
    return play;
}

struct Side
{
    const char *name;
    std::vector<Play> plays;
    int count(bool (*test)(const Play &)) const
    {
        return int(std::count_if(plays.begin(), plays.end(), test));
    }
    int withSilence() const
    {
        return count([](const Play &p) { return p.gaps > 0; });
    }
    int withUnderflows() const
    {
        return count([](const Play &p) { return p.underflows > 0; });
    }
    int withWriteGaps() const
    {
        return count([](const Play &p) { return p.writeGaps > 0; });
    }
    template<typename F>
    double sum(F of) const
    {
        double total = 0;
        for (const Play &p : plays)
            total += of(p);
        return total;
    }
    template<typename F>
    double most(F of) const
    {
        double m = 0;
        for (const Play &p : plays)
            m = std::max(m, double(of(p)));
        return m;
    }
    // Min / median / max of the first sound, in ms; "-" for plays never heard.
    QString firstSound() const
    {
        std::vector<double> ms;
        for (const Play &p : plays)
            if (p.heard)
                ms.push_back(p.firstSoundMs);
        if (ms.empty())
            return QStringLiteral("none heard");
        std::sort(ms.begin(), ms.end());
        QString text = QStringLiteral("%1 / %2 / %3")
                           .arg(ms.front(), 0, 'f', 0)
                           .arg(ms[ms.size() / 2], 0, 'f', 0)
                           .arg(ms.back(), 0, 'f', 0);
        if (ms.size() < plays.size())
            text += QStringLiteral(" (%1 not heard)").arg(plays.size() - ms.size());
        return text;
    }
};

// Runs `plays` turns of each side under the given load and prints them.
bool runPlays(const QString &self, const QString &file, int plays, int seconds, bool busy)
{
    const QString latency = QString::number(PulseOutputStream::kTargetLatencyMs);
    Side ours{"ours (library engine)", {}}, peer{"paplay", {}};
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    QElapsedTimer wall;
    wall.start();
    {
        BusyLoops load(busy ? cores : 0);
        std::printf("\nlibrary playback, %s: %zu busy loops, %d plays of a %d s MP3 each side, "
                    "latency target %s ms, %s\n",
                    busy ? "busy" : "idle", load.count(), plays, seconds, qPrintable(latency),
                    TestSupport::soundServerIsPipeWire() ? "PipeWire" : "PulseAudio");
        std::printf("%-5s %-22s %10s %10s %12s %6s %10s %14s\n", "play", "side", "first ms", "underflows",
                    "silence ms", "gaps", "heard s", "write gaps ms");
        for (int i = 0; i < plays; ++i) {
            // Taken in turns, each side first every other round.
            for (int turn = 0; turn < 2; ++turn) {
                const bool isOurs = (turn == 0) == (i % 2 == 0);
                const Play play = isOurs ? playOnce(self, {QStringLiteral("--play"), file}, true)
                                         : playOnce(QStringLiteral("paplay"),
                                                    {QStringLiteral("-v"),
                                                     QStringLiteral("--latency-msec=") + latency, file},
                                                    false);
                if (!play.ok)
                    return false;
                Side &side = isOurs ? ours : peer;
                side.plays.push_back(play);
                const QString writeGaps =
                    play.writeGaps < 0
                        ? QStringLiteral("-")
                        : QStringLiteral("%1 (%2)").arg(play.writeGaps).arg(play.longestWriteGapMs);
                std::printf("%-5d %-22s %10.0f %10d %12.1f %6d %10.2f %14s\n", i + 1, side.name,
                            play.firstSoundMs, play.underflows, play.silenceMs, play.gaps, play.heardSeconds,
                            qPrintable(writeGaps));
                for (const QString &line : play.writeGapLines)
                    std::printf("      %s\n", qPrintable(line));
                std::fflush(stdout);
            }
        }
    }
    std::printf("%.0f s in all\n", wall.nsecsElapsed() / 1e9);
    std::printf("%-22s %22s %18s %18s %12s %14s %16s\n", "side", "first sound ms", "plays w/ silence",
                "plays w/ underflow", "underflows", "silence ms", "most in a play");
    for (const Side *side : {&ours, &peer})
        std::printf("%-22s %22s %12d of %-3zu %12d of %-3zu %12.0f %14.1f %16.1f\n", side->name,
                    qPrintable(side->firstSound()), side->withSilence(), side->plays.size(),
                    side->withUnderflows(), side->plays.size(),
                    side->sum([](const Play &p) { return p.underflows; }),
                    side->sum([](const Play &p) { return p.silenceMs; }),
                    side->most([](const Play &p) { return p.silenceMs; }));
    std::printf("ours: plays with a gap between writes over half the buffer %d of %zu, longest %.0f ms\n",
                ours.withWriteGaps(), ours.plays.size(),
                ours.most([](const Play &p) { return p.longestWriteGapMs; }));
    std::printf("ratio ours / paplay: plays with silence %s, underflows %s, silence %s\n",
                qPrintable(countRatio(ours.withSilence(), peer.withSilence())),
                qPrintable(countRatio(ours.sum([](const Play &p) { return p.underflows; }),
                                      peer.sum([](const Play &p) { return p.underflows; }))),
                qPrintable(countRatio(ours.sum([](const Play &p) { return p.silenceMs; }),
                                      peer.sum([](const Play &p) { return p.silenceMs; }))));
    const double slowest = ours.most([](const Play &p) { return p.heard ? p.firstSoundMs : 1e9; });
    std::printf("goals, %s: no play of ours with silence put in: %s; none with a write gap over half the "
                "buffer: %s; first sound within 300 ms: %s\n",
                busy ? "busy" : "idle", ours.withSilence() == 0 ? "met" : "MISSED",
                ours.withWriteGaps() == 0 ? "met" : "MISSED",
                busy             ? "not a goal under load"
                : slowest <= 300 ? "met"
                                 : "MISSED");
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--play"))
        return playChild(args.at(2));
    const int plays = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 20;
    const int seconds = args.size() > 2 ? std::max(2, args.at(2).toInt()) : 13;
    const QString loads = args.size() > 3 ? args.at(3) : QString();

    // A recording as the program makes them: MP3, 192 kb/s, 44.1 kHz stereo;
    // a steady tone, so that any silence within it was put in (the source's
    // sine peaks at 1/8, and its copy in each channel at 0.7 of that: raised
    // to peak at 0.42, well above what counts as sound at either volume).
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("recording.mp3"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=f=440:d=%1:r=%2").arg(seconds).arg(kRate), QStringLiteral("-af"),
                  QStringLiteral("volume=4.8"), QStringLiteral("-ac"), QStringLiteral("2"),
                  QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
                  QStringLiteral("192k"), file});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg could not make the recording\n");
        return 1;
    }
    for (const bool busy : {false, true}) {
        if (!loads.isEmpty() && loads != QLatin1String(busy ? "busy" : "idle"))
            continue;
        if (!runPlays(app.applicationFilePath(), file, plays, seconds, busy))
            return 1;
    }
    return 0;
}
