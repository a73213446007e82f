// The player's playback stream on the private sound server: a drain still
// pending when the stream is closed and freed must never call back into it
// (run under the sanitizers, a late answer is a use after free); a flush
// drops what the server holds and says where writing goes on; the server
// starts playing once a little is written, not the whole second it keeps; a
// server that runs out of sound is counted and logged, a drained end is not,
// and so is the gap in the writes that let it run out; a wait for
// the drain lasts until its end, though the server asks for more meanwhile;
// an opening waits for a server kept from running as long as it takes; a
// pause holds the played frames where they stood.
#include "platform/audio/pulsecontext.h"
#include "platform/audio/pulseoutputstream.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

class OutputStreamTest : public QObject
{
    Q_OBJECT
private:
    // Opens the stream and writes `seconds` of a tone as the server asks for it.
    static bool openWithTone(PulseOutputStream &stream, double seconds)
    {
        std::string error;
        if (!stream.open(std::string(), 44100, 2, false, &error)) {
            qWarning() << QString::fromStdString(error);
            return false;
        }
        return writeAsAsked(stream, seconds);
    }

    // Writes `seconds` of a tone as the server asks for it; false when it
    // does not take it all within ten seconds.
    static bool writeAsAsked(PulseOutputStream &stream, double seconds)
    {
        const QVector<float> tone = TestSupport::sineTone(440, seconds);
        const size_t frames = size_t(tone.size() / 2);
        size_t done = 0;
        return QTest::qWaitFor(
            [&] {
                done += stream.write(tone.constData() + 2 * done, frames - done);
                if (done < frames)
                    stream.waitWritable(20);
                return done == frames;
            },
            10000);
    }

private slots:
    void closingDuringDrainLeavesNoCallback()
    {
        PulseContext ctx;
        QVERIFY2(ctx.connectToServer(), qPrintable(ctx.errorString()));
        // Closed and freed while the drain waits for its answer; the server
        // answers a drain of a removed stream before it confirms the removal.
        for (int round = 0; round < 40; ++round) {
            auto stream = std::make_unique<PulseOutputStream>(&ctx);
            QVERIFY(openWithTone(*stream, 0.05));
            stream->beginDrain();
            QVERIFY(!stream->isDrained());
            stream.reset();
        }
        // Reopening one object over and over must not carry an old drain over.
        PulseOutputStream reused(&ctx);
        for (int round = 0; round < 10; ++round) {
            QVERIFY(openWithTone(reused, 0.05));
            reused.beginDrain();
        }
        reused.close();

        // A last stream drained to its end: every earlier answer has arrived by then.
        PulseOutputStream last(&ctx);
        QVERIFY(openWithTone(last, 0.05));
        last.beginDrain();
        QTRY_VERIFY_WITH_TIMEOUT(last.isDrained(), 5000);
        QVERIFY(!last.hasFailed());
        QVERIFY(ctx.isConnected());
    }

    void drainWaitsLastUntilTheEnd()
    {
        PulseContext ctx;
        QVERIFY2(ctx.connectToServer(), qPrintable(ctx.errorString()));
        PulseOutputStream stream(&ctx);
        // Less than the server keeps: it asks for more all through the drain.
        QVERIFY(openWithTone(stream, 0.5));
        stream.beginDrain();
        QElapsedTimer timer;
        timer.start();
        int waits = 0;
        while (!stream.isDrained() && !stream.hasFailed() && timer.elapsed() < 10000) {
            stream.waitDrained(50);
            ++waits;
        }
        const qint64 took = timer.elapsed();
        QVERIFY(stream.isDrained());
        QVERIFY(!stream.hasFailed());
        // Each wait but the last ran its full 50 ms.
        QVERIFY2(waits <= took / 50 + 1, qPrintable(QString("%1 waits in %2 ms").arg(waits).arg(took)));
    }

    void openWaitsForAServerKeptFromRunning()
    {
        PulseContext ctx;
        QVERIFY2(ctx.connectToServer(), qPrintable(ctx.errorString()));
        PulseOutputStream stream(&ctx);
        TestSupport::StoppedServer stalled;
        QVERIFY(stalled.stop());
        std::atomic<int> opened{-1};
        std::string error;
        std::thread opener([&] { opened = stream.open(std::string(), 44100, 2, false, &error) ? 1 : 0; });
        // Longer than a busy machine was seen to keep the server from running.
        QTest::qWait(6000);
        const int early = opened;
        stalled.resume();
        opener.join();
        QCOMPARE(early, -1);
        QVERIFY2(opened == 1, error.c_str());

        // Called off, a wait ends at once.
        PulseOutputStream unwanted(&ctx);
        QVERIFY(stalled.stop());
        std::atomic<int> answered{-1};
        std::thread second([&] {
            std::string why;
            answered = unwanted.open(std::string(), 44100, 2, false, &why) ? 1 : 0;
        });
        QTest::qWait(300); // time to ask the server for the stream
        unwanted.cancelOpen();
        QTRY_VERIFY_WITH_TIMEOUT(answered != -1, 5000);
        stalled.resume();
        second.join();
        QCOMPARE(answered.load(), 0);
    }

    void flushDropsWhatTheServerHolds()
    {
        PulseContext ctx;
        QVERIFY2(ctx.connectToServer(), qPrintable(ctx.errorString()));
        PulseOutputStream stream(&ctx);
        QVERIFY(openWithTone(stream, 1.5));
        const int64_t written = stream.writtenFrames();
        const int64_t heard = stream.playedFrames();
        // Some of it has played, and a good part is still queued.
        QVERIFY2(heard > 0 && written - heard > 44100 / 10,
                 qPrintable(QString("%1 of %2").arg(heard).arg(written)));
        int64_t next = -1;
        QVERIFY(stream.flush(5000, &next));
        // Writing goes on after what the server had already handed to the
        // sink: not before what was heard (PipeWire's index may lag its
        // clock by some milliseconds), well before what was written.
        QVERIFY2(next >= heard - 44100 / 10 && next < written - 44100 / 20,
                 qPrintable(QString("%1, heard %2 of %3").arg(next).arg(heard).arg(written)));
        QCOMPARE(stream.writtenFrames(), next);
        // The room freed is asked for again, and what follows plays to its end.
        QVERIFY(writeAsAsked(stream, 0.5));
        QCOMPARE(stream.writtenFrames(), next + 22050);
        // Whether the server ran out meanwhile is not judged here: until the
        // first write after the flush it holds only what is on its way to the
        // sink, and a writer that a starved machine keeps back longer lets it
        // run out. (That a drained end is no underflow is judged below.)
        stream.beginDrain();
        QTRY_VERIFY_WITH_TIMEOUT(stream.isDrained(), 5000);
        QVERIFY(!stream.hasFailed());
    }

    void pauseHoldsWhereThePlayStands()
    {
        PulseContext ctx;
        QVERIFY2(ctx.connectToServer(), qPrintable(ctx.errorString()));
        PulseOutputStream stream(&ctx);
        QVERIFY(openWithTone(stream, 1.5));
        QTRY_VERIFY_WITH_TIMEOUT(stream.playedFrames() >= 44100 / 4, 5000);
        const int64_t before = stream.playedFrames();
        stream.setPaused(true);
        // Held where it stood, never back; a resume goes on from there.
        const int64_t held = stream.playedFrames();
        QVERIFY2(held >= before, qPrintable(QString("%1, played %2 before").arg(held).arg(before)));
        stream.setPaused(false);
        QTRY_VERIFY_WITH_TIMEOUT(stream.playedFrames() > held, 5000);
        QVERIFY(!stream.hasFailed());
    }

    void playsOnceALittleIsWritten()
    {
        PulseContext ctx;
        QVERIFY2(ctx.connectToServer(), qPrintable(ctx.errorString()));
        PulseOutputStream stream(&ctx);
        std::string error;
        QVERIFY2(stream.open(std::string(), 44100, 2, false, &error), error.c_str());
        // More than the start needs, far less than the server keeps; no
        // drain, nothing more: the server plays it all the same, to its end,
        // where it runs out (it says so; the played time it reports is
        // interpolated, and runs on before the server starts).
        const double seconds = 2 * PulseOutputStream::kStartMs / 1000.0;
        QVERIFY(seconds < PulseOutputStream::kTargetLatencyMs / 2000.0);
        QVERIFY(writeAsAsked(stream, seconds));
        QTRY_VERIFY_WITH_TIMEOUT(stream.underflows() >= 1, 10000);
        QVERIFY(!stream.hasFailed());
    }

    void underflowsAreCountedAndLogged()
    {
        PulseContext ctx;
        QVERIFY2(ctx.connectToServer(), qPrintable(ctx.errorString()));
        PulseOutputStream stream(&ctx);
        QVERIFY(openWithTone(stream, 1.0));
        QCOMPARE(stream.underflows(), 0);
        // Nothing more comes: the server runs out.
        QTRY_COMPARE_WITH_TIMEOUT(stream.underflows(), 1, 10000);
        // Told once, with the count, by the next write, and so is the gap
        // in the writes: longer than what the server had.
        QCOMPARE(stream.writeGaps(), 0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^playback underflow: .* 1$"));
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression("^playback: nothing written for [0-9]+ ms .*: 1$"));
        const QVector<float> more = TestSupport::sineTone(440, 0.1);
        QCOMPARE(stream.write(more.constData(), size_t(more.size() / 2)), size_t(more.size() / 2));
        QCOMPARE(stream.writeGaps(), 1);
        // Drained to its end, it runs out by design: no underflow. (PipeWire
        // tells of the empty stream a cycle or two after the drain: checked
        // once another stream has played for a while since.)
        stream.beginDrain();
        QTRY_VERIFY_WITH_TIMEOUT(stream.isDrained(), 5000);
        PulseOutputStream later(&ctx);
        QVERIFY(openWithTone(later, 0.5));
        later.beginDrain();
        QTRY_VERIFY_WITH_TIMEOUT(later.playedFrames() >= 44100 * 3 / 10, 5000);
        QCOMPARE(stream.underflows(), 1);
    }
};

QTEST_GUILESS_MAIN(OutputStreamTest)
#include "tst_outputstream.moc"
