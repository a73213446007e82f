// A recording whose file cannot be written stops at once with one message
// that says why: a disk that fills up (what reached it is completed, kept,
// stored and listed), a folder removed or renamed while recording (the file
// is finished where it is, or kept, and the message names it); the program
// records again afterwards. A start that cannot create its file says why after
// "Recording failed!" (a read-only disk, a folder that cannot be made).
// A library file that cannot be written is reported with its reason, and
// the next change writes it; at exit, the window waits for the library's
// file and says when its last changes could not be saved.

#include "appfixture.h"
#include "mediaprobe.h"
#include "recordingsetup.h"
#include "recordingtools.h"
#include "testsupport.h"
#include "tmpfs.h"

#include "app/mainwindow.h"
#include "common/historywriter.h"
#include "common/qianyutil.h"
#include "common/qrecordingmarker.h"
#include "common/qvideosettingxml.h"
#include "controls/selectrecordinputwgt.h"
#include "library/qaudiofilechunk.h"
#include "library/qfilelistwgt.h"
#include "recorder/qrecordingfinisher.h"
#include "recorder/qrecordobject.h"
#include "rzcodec/codecids.h"
#include "widgetkit/qjxbasebutton.h"
#include "widgetkit/qjxmessagebox.h"
#include "ui_mainwindow.h"

#include <QDir>
#include <QtEndian>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>

using AppFixture::ModalCloser;
using AppFixture::rowOf;
using TestSupport::historyEntries;
using TestSupport::Playback;
using TestSupport::SourceWitness;
using TestSupport::Tmpfs;
using Moment = SourceWitness::Moment;

namespace {

// Where a WAV file's sound starts and how long its header says it is.
bool wavDataFields(const QString &path, qint64 &start, qint64 &length)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4096);
    const int at = head.indexOf("data");
    if (at < 12 || at + 8 > head.size())
        return false;
    length = qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(head.constData() + at + 4));
    start = at + 8;
    return true;
}

} // namespace

class TestDiskFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void fullDiskStopsAndKeepsWhatWasWritten_data();
    void fullDiskStopsAndKeepsWhatWasWritten();
    void folderGoneWhileRecording_data();
    void folderGoneWhileRecording();
    void failedStartsSayWhy();
    void failedLibrarySaveSaysWhy();
    void failedSaveAtExitIsTold_data();
    void failedSaveAtExitIsTold();

private:
    void verifyIdle();
    // Starts recording once the witness hears the tone (a player on a busy
    // machine may start its sound late): the recording's file, or "" when it
    // did not start. `started` is the moment of the click.
    QString startWith(Playback &tone, SourceWitness &witness, Moment &started);
    // A recording of the tone into a folder that works: the program is usable.
    void recordsAgain(const QString &folder);
    QTemporaryDir m_dir;
    QString m_tone;
    std::unique_ptr<MainWindow> m_window;
};

void TestDiskFaults::initTestCase()
{
    // A write the disk refused is tried again only when a wait asks: the
    // tests see it owed until then.
    HistoryWriter::instance().setRetryDelays(std::chrono::hours(1), std::chrono::hours(1));
    QVERIFY(m_dir.isValid());
    m_tone = m_dir.filePath(QStringLiteral("tone.wav"));
    QVERIFY(TestSupport::writeToneWav(m_tone, 440, 12.0, 44100, 2, 0.5));
}

void TestDiskFaults::init()
{
    m_window = std::make_unique<MainWindow>();
    AppFixture::useWavFormat();
    m_window->resize(841, 498);
    m_window->show();
    QVERIFY(AppFixture::windowReady(*m_window));
}

void TestDiskFaults::cleanup()
{
    // A recording a failed check left running is told of as the window goes.
    ModalCloser closer;
    m_window.reset();
}

void TestDiskFaults::verifyIdle()
{
    MainWindow &w = *m_window;
    QVERIFY(!w.isRecording());
    QVERIFY(w.form()->m_btnStartRecord->isVisible());
    QVERIFY(!w.form()->m_btnStopRecord->isVisible());
    QVERIFY(!w.form()->m_btnCut->isEnabled());
    QVERIFY(!w.recordingsTable()->rows().current().recordingRow());
}

QString TestDiskFaults::startWith(Playback &tone, SourceWitness &witness, Moment &started)
{
    if (!tone.waitPlaying() || !witness.listening() || !MediaProbe::waitHeard(witness, 0.3))
        return QString();
    started = std::chrono::steady_clock::now();
    QTest::mouseClick(m_window->form()->m_btnStartRecord, Qt::LeftButton);
    return m_window->isRecording() ? m_window->recordObject()->outputPath() : QString();
}

void TestDiskFaults::recordsAgain(const QString &folder)
{
    MainWindow &w = *m_window;
    w.SetOutPath(folder + QLatin1Char('/'));
    Playback tone(m_tone);
    SourceWitness server(AppFixture::deviceMonitor());
    Moment started;
    const QString path = startWith(tone, server, started);
    QVERIFY2(!path.isEmpty(), "no recording started with the tone playing");
    QVERIFY(path.startsWith(folder));
    QTRY_VERIFY_WITH_TIMEOUT(w.recordObject()->recordedTime() >= 1500000, 30000);
    QTest::mouseClick(w.form()->m_btnStopRecord, Qt::LeftButton);
    const int serverBreaks = server.breaks(440, started, std::chrono::steady_clock::now());
    QVERIFY(AppFixture::recordingStored(w));
    const MediaProbe::Decoded again = MediaProbe::decode(path);
    QVERIFY2(again.seconds() >= 1.4, qPrintable(QString::number(again.seconds())));
    const QString holds = MediaProbe::holdsTheTone(again, serverBreaks);
    QVERIFY2(holds.isEmpty(), qPrintable(holds));
    QCOMPARE(historyEntries(path).size(), 1);
}

void TestDiskFaults::fullDiskStopsAndKeepsWhatWasWritten_data()
{
    QTest::addColumn<bool>("mp3");
    QTest::addColumn<int>("room"); // bytes: about three and a half seconds of the recording
    // A WAV file is completed in place; an MP3 file's completion needs room
    // for a copy, so it stays unfinished, listed, until a start with room.
    QTest::newRow("wav") << false << 600 * 1024;
    QTest::newRow("mp3") << true << 64 * 1024;
}

void TestDiskFaults::fullDiskStopsAndKeepsWhatWasWritten()
{
    QFETCH(bool, mp3);
    QFETCH(int, room);
    MainWindow &w = *m_window;
    if (mp3)
        TestSupport::useAudioFormat({"MP3", "mp3", RZ_CODEC_MP3, 2, 44100, 128});
    const QString root = m_dir.filePath(QStringLiteral("small-disk"));
    Tmpfs disk(root, QStringLiteral("2m"));
    if (!disk.mounted())
        QSKIP("mounting a tmpfs needs root");
    {
        QFile filler(root + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        QCOMPARE(filler.write(QByteArray(2 * 1024 * 1024 - room, '\0')), qint64(2 * 1024 * 1024 - room));
    }
    const QString folder = root + QStringLiteral("/rec");
    w.SetOutPath(folder + QLatin1Char('/'));
    ModalCloser closer;
    QString path;
    int serverBreaks = 0;
    {
        Playback tone(m_tone);
        SourceWitness server(AppFixture::deviceMonitor());
        Moment started;
        path = startWith(tone, server, started);
        QVERIFY2(!path.isEmpty(), "no recording started with the tone playing");
        QTRY_COMPARE_WITH_TIMEOUT(closer.messages.size(), 1, 30000);
        serverBreaks = server.breaks(440, started, std::chrono::steady_clock::now());
    }
    QCOMPARE(closer.messages.first(),
             QStringLiteral("Recording stopped: the disk holding %1 is full. What was recorded so far is saved.")
                 .arg(folder));
    verifyIdle();
    // Kept, stored and listed like any finished recording.
    QAudioFileChunk *row = rowOf(w.recordingsTable(), path);
    QVERIFY(row);
    QCOMPARE(row->GetAudioState(), QAudioFileChunk::AudioNormal);
    QCOMPARE(historyEntries(path).size(), 1);
    const qint64 size = QFileInfo(path).size();
    const MediaProbe::Decoded kept = MediaProbe::decode(path);
    qInfo("full disk: %lld bytes, %.3f s decoded", size, kept.seconds());
    QVERIFY2(kept.seconds() >= 2.5, qPrintable(QString::number(kept.seconds())));
    if (!mp3) {
        // Completed: the header's length covers the sound on the disk, in whole frames.
        qint64 dataStart = 0, dataLength = 0;
        QVERIFY(wavDataFields(path, dataStart, dataLength));
        QCOMPARE(dataStart + dataLength, size);
        QCOMPARE(dataLength % 4, 0);
        const QString holds = MediaProbe::holdsTheTone(kept, serverBreaks);
        QVERIFY2(holds.isEmpty(), qPrintable(holds));
    } else {
        // The next start with the disk still full lists it as it is and says
        // why it is not finished, once.
        m_window.reset();
        init();
        QTRY_COMPARE_WITH_TIMEOUT(closer.messages.size(), 2, 30000);
        QCOMPARE(closer.messages.last(),
                 QStringLiteral(
                     "A recording that was cut short could not be finished: %1 (the disk holding %2 is "
                     "full). It is listed as it is, and it will be finished at the next start with room "
                     "on the disk.")
                     .arg(QFileInfo(path).fileName(), folder));
        QVERIFY(rowOf(m_window->recordingsTable(), path));
        QCOMPARE(historyEntries(path).size(), 1);
        QCOMPARE(QFileInfo(path).size(), size);
        // The new window records as the first did, to the full disk.
        TestSupport::useAudioFormat({"MP3", "mp3", RZ_CODEC_MP3, 2, 44100, 128});
        m_window->SetOutPath(folder + QLatin1Char('/'));
    }

    // The disk fills again in the same session: that recording stops too.
    const int told = closer.messages.size();
    QVERIFY(QFile::remove(path));
    {
        Playback tone(m_tone);
        SourceWitness server(AppFixture::deviceMonitor());
        Moment started;
        QVERIFY2(!startWith(tone, server, started).isEmpty(), "no recording started with the tone playing");
        QTRY_COMPARE_WITH_TIMEOUT(closer.messages.size(), told + 1, 30000);
    }
    QCOMPARE(closer.messages.last(), closer.messages.first());
    verifyIdle();

    recordsAgain(m_dir.filePath(QStringLiteral("after-full")));
    QCOMPARE(closer.messages.size(), told + 1);
}

void TestDiskFaults::folderGoneWhileRecording_data()
{
    QTest::addColumn<bool>("removed");
    QTest::newRow("folder removed") << true;
    QTest::newRow("folder renamed") << false;
}

void TestDiskFaults::folderGoneWhileRecording()
{
    // The file is finished where it is now, or written again whole at its
    // own name in its folder made again; stored, listed and named there.
    QFETCH(bool, removed);
    MainWindow &w = *m_window;
    const QString folder = m_dir.filePath(removed ? QStringLiteral("doomed") : QStringLiteral("renamed"));
    w.SetOutPath(folder + QLatin1Char('/'));
    // What a kill as the file is completed would leave: the mark names where it is.
    QSet<QString> markedAtFinish;
    QRecordingFinisher::setBeforeFinishHook(
        [&markedAtFinish] { markedAtFinish = QRecordingMarker::markedPaths(); });
    const auto unhook = qScopeGuard([] { QRecordingFinisher::setBeforeFinishHook({}); });
    ModalCloser closer;
    QString path;
    int serverBreaks = 0;
    {
        Playback tone(m_tone);
        SourceWitness server(AppFixture::deviceMonitor());
        Moment started;
        path = startWith(tone, server, started);
        QVERIFY2(!path.isEmpty(), "no recording started with the tone playing");
        QTRY_VERIFY_WITH_TIMEOUT(w.recordObject()->recordedTime() >= 1000000, 30000);
        QVERIFY(removed ? QDir(folder).removeRecursively() : QDir().rename(folder, folder + "-moved"));
        QTRY_COMPARE_WITH_TIMEOUT(closer.messages.size(), 1, 30000);
        serverBreaks = server.breaks(440, started, std::chrono::steady_clock::now());
    }
    const QString now = removed ? path : folder + "-moved/" + QFileInfo(path).fileName();
    const QString length = QIAnyUtil::duration2String(w.recordObject()->recordedTime());
    QCOMPARE(
        closer.messages.first(),
        removed
            ? QStringLiteral("Recording stopped: the folder %1 was removed. What was recorded (%2) is saved "
                             "again as %3.")
                  .arg(folder, length, now)
            : QStringLiteral("Recording stopped: the folder %1 was moved or renamed. The recording (%2) is "
                             "finished where it is now: %3.")
                  .arg(folder, length, now));
    verifyIdle();
    QCOMPARE(markedAtFinish, QSet<QString>{now});
    QAudioFileChunk *row = rowOf(w.recordingsTable(), now);
    QVERIFY(row);
    QCOMPARE(row->GetAudioState(), QAudioFileChunk::AudioNormal);
    QCOMPARE(historyEntries(now).size(), 1);
    QVERIFY(removed || (!rowOf(w.recordingsTable(), path) && historyEntries(path).isEmpty()));
    // Completed: the header's length covers the sound, which is all there.
    qint64 dataStart = 0, dataLength = 0;
    QVERIFY(wavDataFields(now, dataStart, dataLength));
    QCOMPARE(dataStart + dataLength, QFileInfo(now).size());
    const MediaProbe::Decoded kept = MediaProbe::decode(now);
    const double recorded = double(w.recordObject()->recordedTime()) / 1e6;
    QVERIFY2(qAbs(kept.seconds() - recorded) < 0.1,
             qPrintable(QStringLiteral("%1 %2").arg(kept.seconds()).arg(recorded)));
    const QString holds = MediaProbe::holdsTheTone(kept, serverBreaks);
    QVERIFY2(holds.isEmpty(), qPrintable(holds));

    recordsAgain(folder);
    QCOMPARE(closer.messages.size(), 1);
}

void TestDiskFaults::failedStartsSayWhy()
{
    MainWindow &w = *m_window;
    const size_t rowsBefore = w.recordingsTable()->rows().all().size();
    {
        // A folder below a plain file can never be made.
        const QString blocker = m_dir.filePath(QStringLiteral("plain-file"));
        QFile(blocker).open(QIODevice::WriteOnly);
        w.SetOutPath(blocker + QStringLiteral("/recordings/"));
        ModalCloser closer;
        QTest::mouseClick(w.form()->m_btnStartRecord, Qt::LeftButton);
        // The file is made off the GUI thread: the reason follows.
        QTRY_COMPARE(closer.messages.size(), 1);
        QCOMPARE(closer.messages,
                 QStringList(QStringLiteral("Recording failed!\nThe file cannot be created: the folder %1 does not "
                                            "exist and cannot be made.")
                                 .arg(blocker + QStringLiteral("/recordings"))));
        verifyIdle();
    }
    const QString root = m_dir.filePath(QStringLiteral("read-only-disk"));
    Tmpfs disk(root, QStringLiteral("1m"));
    if (!disk.mounted())
        QSKIP("mounting a tmpfs needs root");
    QVERIFY(QDir().mkpath(root + QStringLiteral("/rec")));
    QVERIFY(disk.remountReadOnly());
    w.SetOutPath(root + QStringLiteral("/rec/"));
    ModalCloser closer;
    QTest::mouseClick(w.form()->m_btnStartRecord, Qt::LeftButton);
    QTRY_COMPARE(closer.messages.size(), 1);
    QCOMPARE(closer.messages,
             QStringList(QStringLiteral("Recording failed!\nThe file cannot be created: the folder %1 is read-only.")
                             .arg(root + QStringLiteral("/rec"))));
    verifyIdle();
    QCOMPARE(w.recordingsTable()->rows().all().size(), rowsBefore);
}

QTEST_MAIN(TestDiskFaults)
void TestDiskFaults::failedLibrarySaveSaysWhy()
{
    const QString file = QVideoSettingXml::historyFilePath();
    QVERIFY(QVideoSettingXml::waitForHistory());
    convertedInfo kept;
    kept.convertedPath = m_dir.filePath(QStringLiteral("kept.mp3"));
    kept.title = QString(16384, QLatin1Char('t'));
    ModalCloser closer;
    {
        // The disk has no room for the grown library.
        TestSupport::FileSizeLimit limit(QFileInfo(file).size() + 4096);
        QVERIFY(limit.set());
        QVERIFY(QVideoSettingXml::SaveConvertedInfo(kept));
        QVERIFY(!QVideoSettingXml::waitForHistory());
        QVERIFY(historyEntries(kept.convertedPath).isEmpty());
    }
    QTRY_COMPARE_WITH_TIMEOUT(closer.messages.size(), 1, 10000);
    QCOMPARE(closer.messages.first(),
             QStringLiteral("The recordings library could not be saved: %1 cannot be written (%2).\n"
                            "It is saved as soon as it can be.")
                 .arg(file, QString::fromLocal8Bit(std::strerror(EFBIG))));

    convertedInfo next = kept;
    next.convertedPath = m_dir.filePath(QStringLiteral("next.mp3"));
    QVERIFY(QVideoSettingXml::SaveConvertedInfo(next));
    QCOMPARE(historyEntries(kept.convertedPath).size(), 1);
    QCOMPARE(historyEntries(next.convertedPath).size(), 1);
    QCOMPARE(closer.messages.size(), 1);
}

void TestDiskFaults::failedSaveAtExitIsTold_data()
{
    QTest::addColumn<bool>("bySignal");
    QTest::newRow("closed by the user") << false;
    QTest::newRow("ended by a termination signal") << true;
}

void TestDiskFaults::failedSaveAtExitIsTold()
{
    QFETCH(bool, bySignal);
    const QString file = QVideoSettingXml::historyFilePath();
    QVERIFY(QVideoSettingXml::waitForHistory());
    convertedInfo last;
    last.convertedPath = m_dir.filePath(QStringLiteral("last-%1.mp3").arg(bySignal));
    last.title = QString(16384, QLatin1Char('t'));
    ModalCloser closer;
    {
        TestSupport::FileSizeLimit limit(QFileInfo(file).size() + 4096);
        QVERIFY(limit.set());
        QVERIFY(QVideoSettingXml::SaveConvertedInfo(last));
        if (bySignal) {
            m_window->OnTerminationRequested();
            // The failed write's report waits in the queue for the loop below.
            QVERIFY(!QVideoSettingXml::waitForHistory());
            // The program's event loop ends on it, as in main.
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            QCoreApplication::exec();
        }
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression(QStringLiteral("last changes are lost: .*History.xml")));
        QVERIFY(!m_window->waitForLibraryAtExit());
        QVERIFY(historyEntries(last.convertedPath).isEmpty());
    }
    const QStringList told{
        QStringLiteral("The recordings library could not be saved: %1 cannot be written (%2).\n"
                       "Its latest changes are lost.")
            .arg(file, QString::fromLocal8Bit(std::strerror(EFBIG)))};
    QCOMPARE(closer.messages, bySignal ? QStringList() : told);
    // With room again, the exit's last try writes it.
    QVERIFY(m_window->waitForLibraryAtExit());
    QCOMPARE(historyEntries(last.convertedPath).size(), 1);
}

#include "tst_diskfaults.moc"
