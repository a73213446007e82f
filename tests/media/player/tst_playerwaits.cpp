// The GUI thread never waits for the player's thread: while that thread is
// inside a read of the file (a slow disk) the state, the times and the wave
// data still answer, and play returns before the sound output is opened (a
// slow sound server), which the player's thread then does; a close does not
// wait for a server that has not answered the opening. The library's engine
// leaves the file's opening to the player's thread, and never takes the
// sound server's loop lock. Test hooks hold the read and the openings for as
// long as a check needs; a call that waited would come back only once the
// hold is let go, so each check asks whether the player's thread is still
// held when the call has come back.

#include "rzcodec/player.h"
#include "player/playerengine.h"

#include "media/jxqplayobject.h"
#include "platform/audio/pulsecontext.h"

#include "playerfixture.h"
#include "testsupport.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

Gate &readGate()
{
    static Gate gate;
    return gate;
}

Gate &openGate()
{
    static Gate gate;
    return gate;
}

Gate &mediaGate()
{
    static Gate gate;
    return gate;
}

void holdMedia()
{
    mediaGate().pass();
}

void holdRead()
{
    readGate().pass();
}

void holdOpen()
{
    openGate().pass();
}

void slowHold()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

} // namespace

class TestPlayerWaits : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void queriesAnswerWhileTheFileIsRead();
    void libraryEngineReadsWhileTheFileIsRead();
    void seekGetsInBetweenTwoReads();
    void playReturnsBeforeTheOutputIsOpened();
    void pauseDuringTheOpeningIsKept();
    void closeDuringAnUnansweredOpeningReturns();
    void slowPauseResumesWhereTheOutputStood();
    void fileOpensOnThePlayersThread_data();
    void fileOpensOnThePlayersThread();
    void outcomeOfAnOlderFileIsNotTaken();
    void guiThreadNeverTakesTheLoopLock();

private:
    QTemporaryDir m_dir;
    QString m_tone;
};

void TestPlayerWaits::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_tone = m_dir.filePath("tone.wav");
    QVERIFY(TestSupport::writeToneWav(m_tone, 1000, 20.0, 44100, 2, 0.1));
    rz::PlayerEngine::s_readHook = holdRead;
    rz::PlayerEngine::s_outputOpenHook = holdOpen;
    rz::PlayerEngine::s_mediaOpenHook = holdMedia;
}

void TestPlayerWaits::cleanupTestCase()
{
    rz::PlayerEngine::s_readHook = nullptr;
    rz::PlayerEngine::s_outputOpenHook = nullptr;
    rz::PlayerEngine::s_mediaOpenHook = nullptr;
}

void TestPlayerWaits::queriesAnswerWhileTheFileIsRead()
{
    Player p;
    QVERIFY(p.open(m_tone));
    QCOMPARE(rz_player_play(p.handle), 1);
    QTRY_VERIFY_WITH_TIMEOUT(rz_player_get_play_time(p.handle) > 300000, 10000);

    Held held(readGate());
    QTRY_VERIFY_WITH_TIMEOUT(readGate().inside > 0, 10000);

    // What the library's and the editor's timers call, with the read held.
    std::atomic<quint64> position{0};
    std::atomic<quint64> length{0};
    std::atomic<bool> running{false};
    std::atomic<bool> audio{false};
    std::atomic<bool> wave{false};
    Caller gui([&] {
        position = rz_player_get_play_time(p.handle);
        length = rz_player_get_duration(p.handle);
        running = rz_player_is_running(p.handle) == 1;
        audio = rz_player_has_audio(p.handle) == 1;
        rz_player_is_completed(p.handle);
        rz_player_is_pause(p.handle);
        rz_player_has_video(p.handle);
        rz_player_can_seek(p.handle);
        rz_player_get_error_text(p.handle);
        if (uint8_t *block = rz_player_get_audio_wave_data(p.handle, 1)) {
            wave = true;
            rz_player_free_audio_wave_data(p.handle, block);
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(gui.done(), 10000);
    // Came back while the player's thread was still inside the read.
    QVERIFY(readGate().inside > 0);
    QCOMPARE(readGate().left.load(), 0);
    QVERIFY(running);
    QVERIFY(audio);
    QVERIFY(wave);
    QVERIFY(position > 300000);
    QVERIFY(std::llabs(qint64(length) - 20000000) < 1000);

    // Once the read goes on, so does the playback.
    held.gate.release();
    const quint64 resumedFrom = rz_player_get_play_time(p.handle);
    QTRY_VERIFY_WITH_TIMEOUT(rz_player_get_play_time(p.handle) > resumedFrom + 300000, 10000);
}

void TestPlayerWaits::libraryEngineReadsWhileTheFileIsRead()
{
    JXQPlayObject engine;
    QSignalSpy progress(&engine, &JXQPlayObject::emitPlayPro);
    QSignalSpy wave(&engine, &JXQPlayObject::emitAudioData);
    engine.SetPlayFile(m_tone, 0, 0);
    engine.StartPlay();
    QTRY_VERIFY_WITH_TIMEOUT(engine.getCurrentPlayerPos() > 300000, 10000);

    Held held(readGate());
    QTRY_VERIFY_WITH_TIMEOUT(readGate().inside > 0, 10000);
    progress.clear();
    wave.clear();
    // The timers' slots, on this (the GUI) thread.
    engine.UpdateTime();
    engine.OnAudioDataTime();
    const bool paused = engine.isPausePlay();
    const bool stopped = engine.isStopPlay();
    const quint64 length = engine.getDuration();
    QVERIFY(readGate().inside > 0);
    QCOMPARE(readGate().left.load(), 0);
    QVERIFY(!paused && !stopped);
    QVERIFY(length > 0);
    QCOMPARE(progress.size(), 1);
    QVERIFY(progress.first().at(0).toDouble() > 0.0);
    QCOMPARE(wave.size(), 1);
    QVERIFY(wave.first().at(1).toInt() > 0);
    held.gate.release();
    engine.OnBtnStop();
}

// A call that needs the engine's lock (a seek) while the thread reads a slow
// file gets it when the read under way ends, not after the thread has read on.
void TestPlayerWaits::seekGetsInBetweenTwoReads()
{
    rz::PlayerEngine engine;
    QVERIFY(engine.open(m_tone.toStdString(), 0, 0));
    QVERIFY(engine.play());
    QTRY_VERIFY_WITH_TIMEOUT(engine.playTime() > 300000, 10000);

    Held held(readGate());
    QTRY_VERIFY_WITH_TIMEOUT(readGate().inside > 0, 10000);
    std::atomic<bool> seeked{false};
    Caller gui([&] { seeked = engine.seek(5000000, true); });
    QTRY_COMPARE_WITH_TIMEOUT(engine.waitingCallers(), 1, 10000);
    QVERIFY(!gui.done());
    // The read under way ends; the next one would be held again.
    held.gate.letOneThrough();
    QTRY_VERIFY_WITH_TIMEOUT(gui.done(), 10000);
    QVERIFY(seeked);
    QCOMPARE(readGate().left.load(), 1);
    held.gate.release();
    QTRY_VERIFY_WITH_TIMEOUT(engine.playTime() > 5300000, 10000);
    engine.close();
}

void TestPlayerWaits::playReturnsBeforeTheOutputIsOpened()
{
    Player p;
    QVERIFY(p.open(m_tone));
    Held held(openGate());
    std::atomic<int> played{-1};
    std::atomic<bool> runningAtOnce{false};
    std::thread::id callerThread;
    Caller gui([&] {
        callerThread = std::this_thread::get_id();
        played = rz_player_play(p.handle);
        runningAtOnce = rz_player_is_running(p.handle) == 1;
    });
    QTRY_VERIFY_WITH_TIMEOUT(gui.done(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(openGate().inside > 0, 10000);
    QCOMPARE(played.load(), 1);
    QVERIFY(runningAtOnce);
    // The opening is the player's thread's, not the caller's.
    QVERIFY(openGate().thread() != callerThread);
    QCOMPARE(rz_player_get_play_time(p.handle), quint64(0));

    held.gate.release();
    QTRY_VERIFY_WITH_TIMEOUT(rz_player_get_play_time(p.handle) > 300000, 10000);
    QCOMPARE(rz_player_is_running(p.handle), 1);
    QVERIFY(QByteArray(rz_player_get_error_text(p.handle)).isEmpty());
}

void TestPlayerWaits::pauseDuringTheOpeningIsKept()
{
    Player p;
    QVERIFY(p.open(m_tone));
    QCOMPARE(rz_player_seek(p.handle, 2000000), 1);
    {
        Held held(openGate());
        QCOMPARE(rz_player_play(p.handle), 1);
        QTRY_VERIFY_WITH_TIMEOUT(openGate().inside > 0, 10000);
        QCOMPARE(rz_player_pause(p.handle), 1);
        QCOMPARE(rz_player_is_pause(p.handle), 1);
        held.gate.release();
        QTRY_COMPARE_WITH_TIMEOUT(openGate().left.load(), 1, 10000);
    }
    // Opened, but held where the pause left it.
    QCOMPARE(rz_player_is_pause(p.handle), 1);
    QCOMPARE(rz_player_get_play_time(p.handle), quint64(2000000));
    QCOMPARE(rz_player_play(p.handle), 1);
    QTRY_VERIFY_WITH_TIMEOUT(rz_player_get_play_time(p.handle) > 2300000, 10000);
    QCOMPARE(rz_player_is_running(p.handle), 1);
}

// A close while the opening waits for a server that is kept from running
// does not wait for its answer; once the server runs, the player plays.
void TestPlayerWaits::closeDuringAnUnansweredOpeningReturns()
{
    Player p;
    QVERIFY(p.open(m_tone));
    TestSupport::StoppedServer stalled;
    {
        Held held(openGate());
        QCOMPARE(rz_player_play(p.handle), 1);
        QTRY_VERIFY_WITH_TIMEOUT(openGate().inside > 0, 10000);
        QVERIFY(stalled.stop());
        held.gate.release();
        QTRY_COMPARE_WITH_TIMEOUT(openGate().left.load(), 1, 10000);
    }
    // Time for the player's thread to ask the server for the stream.
    QTest::qWait(300);
    Caller gui([&] { rz_player_close(p.handle); });
    QTRY_VERIFY_WITH_TIMEOUT(gui.done(), 5000);
    QCOMPARE(rz_player_has_audio(p.handle), 0);

    stalled.resume();
    QVERIFY(p.open(m_tone));
    QCOMPARE(rz_player_play(p.handle), 1);
    QTRY_VERIFY_WITH_TIMEOUT(rz_player_get_play_time(p.handle) > 300000, 30000);
    QVERIFY(QByteArray(rz_player_get_error_text(p.handle)).isEmpty());
}

// The output plays on until a pause's hold takes. Once the decoding has
// reached the play end, a resume decodes again: from where the output stood
// when held, so the position never goes back and nothing is heard twice.
void TestPlayerWaits::slowPauseResumesWhereTheOutputStood()
{
    rz::PlayerEngine engine;
    QVERIFY(engine.open(m_tone.toStdString(), 0, 0));
    // Within what the output buffers ahead: the decoding reaches it at once.
    const uint64_t end = 900000;
    engine.setPlayEnd(end);
    QVERIFY(engine.play());
    QTRY_VERIFY_WITH_TIMEOUT(engine.playTime() > 300000, 10000);
    rz::PlayerEngine::s_pauseHook = slowHold;
    QVERIFY(engine.pause());
    rz::PlayerEngine::s_pauseHook = nullptr;
    const uint64_t pausedAt = engine.playTime();
    QVERIFY(engine.play());
    // A pause late on a busy machine may leave less than 0.1 s to play.
    const qint64 lowest = TestSupport::lowestUntil(
        [&] { return quint64(engine.playTime()); },
        [&](quint64 now) { return now >= std::min(pausedAt + 100000, end); });
    QVERIFY2(lowest >= 0, "it did not play on");
    QVERIFY2(quint64(lowest) >= pausedAt, qPrintable(QString("%1 %2").arg(lowest).arg(pausedAt)));
    engine.close();
}

// The library's engine asks for a file and returns while the player's
// thread is held before opening it (a slow disk); the outcome comes later,
// told as before: a file that cannot be opened ends as one at its end (the
// bar moves on), with no message. A play asked meanwhile plays once open.
void TestPlayerWaits::fileOpensOnThePlayersThread_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("opens");
    QTest::newRow("a tone") << "tone" << true;
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("bytes that are no media") << "noise" << false;
    QTest::newRow("a folder") << "folder" << false;
    QTest::newRow("unreadable (mode 000)") << "unreadable" << false;
    QTest::newRow("removed while opening") << "removed" << false;
}

void TestPlayerWaits::fileOpensOnThePlayersThread()
{
    QFETCH(QString, kind);
    QFETCH(bool, opens);
    QString path = m_dir.filePath(kind + ".wav");
    if (kind == "tone") {
        path = m_tone;
    } else if (kind == "noise") {
        QVERIFY(TestSupport::writeBytes(path, QByteArray(64 * 1024, '\x5a')));
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == "unreadable" || kind == "removed") {
        QVERIFY(QFile::copy(m_tone, path));
        if (kind == "unreadable") {
            if (::geteuid() == 0)
                QSKIP("run as root, which reads a file of mode 000");
            QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        }
    }
    JXQPlayObject engine;
    QSignalSpy opened(&engine, &JXQPlayObject::emitFileOpened);
    QSignalSpy finished(&engine, &JXQPlayObject::emitPlayFinish);
    QSignalSpy errors(&engine, &JXQPlayObject::emitPlayError);
    {
        Held held(mediaGate());
        engine.SetPlayFile(path, 0, 0);
        engine.StartPlay();
        QTRY_VERIFY_WITH_TIMEOUT(mediaGate().inside > 0, 10000);
        // Came back, playing as far as the bar can tell, while the player's
        // own thread is yet to open the file.
        QVERIFY(engine.isOpening());
        QVERIFY(!engine.isStopPlay() && !engine.isPausePlay());
        QVERIFY(mediaGate().thread() != std::this_thread::get_id());
        if (kind == "removed")
            QVERIFY(QFile::remove(path));
    }
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 10000);
    QCOMPARE(opened.first(), QVariantList({path, opens}));
    QCOMPARE(finished.count(), opens ? 0 : 1);
    if (opens)
        QTRY_VERIFY_WITH_TIMEOUT(engine.getCurrentPlayerPos() > 300000, 10000);
    else
        QVERIFY(engine.isStopPlay());
    QCOMPARE(errors.count(), 0);
}

// A file's outcome, queued on this thread just before a newer file is asked
// for, is not taken for the newer file's.
void TestPlayerWaits::outcomeOfAnOlderFileIsNotTaken()
{
    const QString second = m_dir.filePath("second.wav");
    QVERIFY(QFile::exists(second) || QFile::copy(m_tone, second));
    JXQPlayObject engine;
    QSignalSpy opened(&engine, &JXQPlayObject::emitFileOpened);
    Held output(openGate());
    Held media(mediaGate());
    mediaGate().letOneThrough();
    engine.SetPlayFile(m_tone, 0, 0);
    engine.StartPlay();
    // Its outcome is told before its output is opened: with the thread held
    // there, the outcome waits in this thread's queue.
    for (int i = 0; i < 10000 && openGate().inside == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QVERIFY(openGate().inside > 0);
    engine.SetPlayFile(second, 0, 0);
    QCoreApplication::processEvents();
    output.gate.release();
    QTRY_VERIFY_WITH_TIMEOUT(mediaGate().inside > 0, 10000);
    QCOMPARE(opened.count(), 0);
    media.gate.release();
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 10000);
    QCOMPARE(opened.first(), QVariantList({second, true}));
}

// Played, sought, paused and read from this (the GUI) thread, as the bar and
// the engine's timers do: the sound server's loop lock is never taken here.
void TestPlayerWaits::guiThreadNeverTakesTheLoopLock()
{
    JXQPlayObject engine;
    QSignalSpy wave(&engine, &JXQPlayObject::emitAudioData);
    PulseContext::forbidLockOnThisThread(true);
    const quint64 before = PulseContext::forbiddenLocks();
    engine.SetPlayFile(m_tone, 0, 0);
    engine.StartPlay();
    QTRY_VERIFY_WITH_TIMEOUT(engine.getCurrentPlayerPos() > 300000 && wave.count() > 3, 10000);
    engine.ProgressValueChange(0.5);
    QTRY_VERIFY_WITH_TIMEOUT(engine.getCurrentPlayerPos() > 10300000, 10000);
    engine.pausePlay();
    engine.StartPlay();
    engine.UpdateTime();
    engine.OnAudioDataTime();
    engine.OnBtnStop();
    engine.CloseWithoutFinishSignal();
    const quint64 taken = PulseContext::forbiddenLocks() - before;
    // The count itself is sure: a lock taken here is counted.
    {
        PulseContext::Lock lock(PulseContext::shared());
    }
    PulseContext::forbidLockOnThisThread(false);
    QCOMPARE(PulseContext::forbiddenLocks() - before, taken + 1);
    QCOMPARE(taken, quint64(0));
}

QTEST_MAIN(TestPlayerWaits)
#include "tst_playerwaits.moc"
