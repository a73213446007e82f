/*
 * Helpers that the recorder tests use to act from outside the recorder. Playback plays a WAV
 * through paplay into a sink and waits until pactl lists its stream. MprisPlayer runs
 * mpris_standin and reads the lines it prints. HeldWorkerStep and HeldTagWrite install hooks that
 * block a recorder or finisher thread on a condition variable until the test releases them or a
 * bound runs out. historyEntries reads History.xml for one path. Each hook captures its state
 * through a shared_ptr, so a hook still running when its owner is destroyed keeps using live
 * state.
 */
#include "recordingtools.h"

#include "testsupport.h"

#include "common/qianyutil.h"
#include "common/qvideosettingxml.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDomDocument>
#include <QFile>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace TestSupport {

Playback::Playback(const QString &wav, const QString &sink, const QStringList &properties)
{
    QStringList args;
    // With an empty sink paplay plays on its default device.
    if (!sink.isEmpty())
        args << QStringLiteral("--device=") + sink;
    for (const QString &p : properties)
        args << QStringLiteral("--property=") + p;
    m_proc.start(QStringLiteral("paplay"), args << wav);
    // False when paplay did not start within 5 s; waitPlaying then returns false without polling.
    m_started = m_proc.waitForStarted(5000);
}

Playback::~Playback()
{
    m_proc.kill();
    m_proc.waitForFinished(5000);
}

bool Playback::waitPlaying(int ms)
{
    // Finds this player's stream in pactl's output by its process id, so other streams in the same
    // sink don't count.
    const QByteArray ours = "application.process.id = \"" + QByteArray::number(m_proc.processId()) + '"';
    // Polls until ms runs out, and each pactl run has its own 5 s limit.
    return m_started && QTest::qWaitFor([&] {
        QByteArray streams;
        return runProgram(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")}, 5000,
                          &streams) == 0
               && streams.contains(ours);
    }, ms);
}

bool Playback::waitEnd(int ms)
{
    return m_proc.waitForFinished(ms);
}

MprisPlayer::MprisPlayer(const QStringList &args)
{
    m_proc.start(QCoreApplication::applicationDirPath() + QStringLiteral("/mpris_standin"), args);
    // Ready only once the program printed "ready", and also "playing" when it was started with
    // --play.
    m_ok = m_proc.waitForStarted(5000) && waitFor("ready")
           && (!args.contains(QStringLiteral("--play")) || waitFor("playing"));
}

MprisPlayer::~MprisPlayer()
{
    m_proc.kill();
    m_proc.waitForFinished(5000);
}

int MprisPlayer::asked()
{
    // Output accumulates in m_said, so this counts every "asked" line since the start, not only
    // new ones.
    m_said += m_proc.readAllStandardOutput();
    return m_said.count("asked\n");
}

bool MprisPlayer::said(const QByteArray &line)
{
    m_said += m_proc.readAllStandardOutput();
    return m_said.contains(line + '\n');
}

bool MprisPlayer::waitFor(const QByteArray &line, int ms)
{
    const QDeadlineTimer deadline(ms);
    m_said += m_proc.readAllStandardOutput();
    // Reads until the line appears, the program exits or the deadline passes; the wait is kept at
    // least 1 ms because a negative value makes waitForReadyRead wait with no limit.
    while (!m_said.contains(line + '\n') && m_proc.state() == QProcess::Running && !deadline.hasExpired()
           && m_proc.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
        m_said += m_proc.readAllStandardOutput();
    return m_said.contains(line + '\n');
}

bool stopRecording(QRecordObject &recorder, QRecordObject::SourcesAfterStop sources, int ms)
{
    recorder.stopRecorder(sources);
    // Success means the finishing step ended within ms after stopRecorder was called.
    return QTest::qWaitFor([&] { return !recorder.isFinishing(); }, ms);
}

// Shared by the hooked thread and the test thread; the mutex guards both counters.
struct HeldWorkerStep::State
{
    mutable std::mutex mutex;
    std::condition_variable released;
    bool isReleased = false;
    int entered = 0;
};

HeldWorkerStep::HeldWorkerStep(Install install, int delayMs)
    : m_install(install), m_state(std::make_shared<State>())
{
    m_install([state = m_state, delayMs] {
        std::unique_lock<std::mutex> lock(state->mutex);
        ++state->entered;
        // A step that never waited for its owner would hang a test without the bound.
        const auto bound = std::chrono::milliseconds(delayMs >= 0 ? delayMs : 60000);
        // With delayMs >= 0 the predicate is always false, so the step just sleeps, e.g. 200 ms
        // for 200; with a negative delayMs it waits for release, or 60 s at most.
        state->released.wait_for(lock, bound, [&] { return delayMs < 0 && state->isReleased; });
    });
}

HeldWorkerStep::~HeldWorkerStep()
{
    // Wakes any thread blocked in the hook before the hook is removed.
    release();
    m_install(nullptr);
}

bool HeldWorkerStep::entered() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->entered > 0;
}

void HeldWorkerStep::release()
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        // Set under the mutex before notifying, so a waiter checking the predicate cannot miss it.
        m_state->isReleased = true;
    }
    m_state->released.notify_all();
}

SlowFinish::SlowFinish(int delayMs) : HeldWorkerStep(&QRecordingFinisher::setBeforeFinishHook, delayMs) {}

SlowStart::SlowStart(int delayMs) : HeldWorkerStep(&QRecordObject::setBeforeStartHook, delayMs) {}

struct HeldTagWrite::State
{
    mutable std::mutex mutex;
    std::condition_variable released;
    bool isReleased = false;
    int entered = 0;
    std::thread::id writer;
    QString path;
};

HeldTagWrite::HeldTagWrite()
    : m_state(std::make_shared<State>())
{
    // Records which thread wrote the tags and for which path, then blocks until release or 60 s;
    // unlike HeldWorkerStep it has no plain delay.
    QRecordingFinisher::setBeforeTagsHook([state = m_state](const QString &path) {
        std::unique_lock<std::mutex> lock(state->mutex);
        ++state->entered;
        state->writer = std::this_thread::get_id();
        state->path = path;
        state->released.wait_for(lock, std::chrono::seconds(60), [&] { return state->isReleased; });
    });
}

HeldTagWrite::~HeldTagWrite()
{
    release();
    QRecordingFinisher::setBeforeTagsHook(nullptr);
}

bool HeldTagWrite::entered() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->entered > 0;
}

std::thread::id HeldTagWrite::writer() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->writer;
}

QString HeldTagWrite::path() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->path;
}

void HeldTagWrite::release()
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->isReleased = true;
    }
    m_state->released.notify_all();
}

QList<QDomElement> historyEntries(const QString &path)
{
    QList<QDomElement> found;
    QVideoSettingXml::waitForHistory();
    QFile file(QIAnyUtil::getAppDataPath() + QStringLiteral("/History.xml"));
    QDomDocument doc;
    // A missing or unreadable file gives an empty list, which callers see as no entries.
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file))
        return found;
    // Only children of the root element are checked, against the exact path; each duplicate is
    // returned, which is why tests compare the size with 1.
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (e.attribute(QStringLiteral("Converted_path_")) == path)
            found << e;
    return found;
}

} // namespace TestSupport
