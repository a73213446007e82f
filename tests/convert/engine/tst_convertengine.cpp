// The conversion engine on real files: the converter's reports, tags and
// stop handshake, and the job object's names, signals, cancel and failures.

#include "convert/cavconverter.h"
#include "convert/convertconfig.h"
#include "convert/jxconverterobject.h"
#include "media/jxtagfileaccess.h"
#include "recorder/cavencodeparam.h"

#include "converterreports.h"
#include "filterchain.h"
#include "mediafiles.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// A request as the recordings table makes one.
ConvertConfig request(const QString &source, const QString &folder, const char *format,
                      const VEEditConfig &edit, bool plainCut)
{
    // Builds the request the way the recordings table does. The edit's start and end go into the
    // encode record as a range, and the same edit is copied into both the record and the config.
    ConvertConfig c;
    c.param = new CAVEncodeParam;
    c.param->setFormatName(format);
    c.param->rangeStart = edit.startTime;
    // An end of 0 means "to the end of the file", which gives a duration of 0. Otherwise the
    // duration is end minus start: an edit of 1000000 to 3000000 gives 2000000, which
    // jobCutsNumberedSegments expects to come out as 2.0 seconds.
    c.param->rangeDuration = edit.endTime ? edit.endTime - edit.startTime : 0;
    c.param->plainCut = plainCut;
    c.param->editConfig = edit;
    // The slash matters because output names are appended straight onto the folder, as outputNames
    // checks with folder + path.
    c.outputFolder = folder + "/";
    c.sourcePath = source;
    c.sourceFileName = QFileInfo(source).fileName();
    c.sourceExtension = QFileInfo(source).suffix();
    c.editConfig = edit;
    return c;
}

// The title has a non-ASCII letter so the round trip also covers UTF-8 text. The cover bytes are
// carried both as text and as a size.
VEAudioTagInfo sampleTags(const QByteArray &cover)
{
    VEAudioTagInfo t;
    t.title = "Título";
    t.artist = "Artist";
    t.album_artist = "Album Artist";
    t.composer = "Composer";
    t.album = "Album";
    t.genre = "Jazz";
    t.track = "7";
    t.year = "2024";
    t.grouping = "Group";
    t.comment = "A comment";
    t.disc = "2";
    t.copyright = "Nobody";
    t.cover_image = cover.toStdString();
    t.coverSize = cover.size();
    return t;
}

// Limits the size of files this process writes, as a full disk would.
class FileSizeLimit
{
public:
    // Lowers only the soft limit and keeps the hard one, so restoring the saved limit in the
    // destructor is allowed.
    explicit FileSizeLimit(rlim_t bytes)
    {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of the signal
        // ending the test process.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit small = m_saved;
        small.rlim_cur = bytes;
        // If this fails the limit is not in force, and callers must check ok() before relying on
        // it.
        m_ok = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }
    bool ok() const { return m_ok; }

private:
    rlimit m_saved{};
    bool m_ok = false;
};

} // namespace

// QtTest runs the private slots in the order they are declared. Each slot ending in _data supplies
// the rows for the slot of the same name.
class TestConvertEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void outputNames_data();
    void outputNames();
    void requestCopiesAreDeep();
    void reportsRiseAndEndFinished();
    void tagsAndCoverRoundTrip_data();
    void tagsAndCoverRoundTrip();
    void stopReportsStoppedAndLeavesNoFile();
    void stopRacingCompletion();
    void failureReportsFailed();
    void jobCutsNumberedSegments();
    void jobEditFiltersAsThePlayerChain();
    void jobCancel();
    void jobStartsOffTheCallersThread_data();
    void jobStartsOffTheCallersThread();
    void jobWithBadSourceFails_data();
    void jobWithBadSourceFails();
    void finishedJobsAreQuiet();

private:
    // Holds every file the tests write. QTemporaryDir removes it when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    // The 180-second tone shared by several tests. It is long enough that a stop or cancel lands
    // while the job is still running.
    QString m_long;
};

void TestConvertEngine::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_long = m_dir.filePath("long.wav");
    // Written once for all tests. failureReportsFailed later checks that its size is unchanged.
    QVERIFY(TestSupport::writeToneWav(m_long, 440, 180.0));
}

void TestConvertEngine::outputNames_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("trim");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("outName");
    // Each row gives the files already in the folder, the source name and whether it is a trim
    // (true) or an edit (false). Then come the expected path relative to the folder and the
    // expected bare name.
    QTest::newRow("first trim") << QStringList() << "song.mp3" << true << "song_Trim_001.mp3"
                                << "song_Trim_001.mp3";
    QTest::newRow("first edit") << QStringList() << "song.mp3" << false << "song_Edit_001.mp3"
                                << "song_Edit_001.mp3";
    QTest::newRow("next free") << QStringList{"song_Trim_001.mp3", "song_Trim_002.mp3"} << "song.mp3"
                               << true << "song_Trim_003.mp3" << "song_Trim_003.mp3";
    // The lowest free number is taken, not the one after the highest: with only 002 present the
    // result is 001.
    QTest::newRow("gap reused") << QStringList{"song_Trim_002.mp3"} << "song.mp3" << true
                                << "song_Trim_001.mp3" << "song_Trim_001.mp3";
    // A trailing _Trim_NNN on the source is replaced rather than stacked, so the name does not
    // grow on repeated trims.
    QTest::newRow("no growth") << QStringList() << "song_Trim_002.mp3" << true
                               << "song_Trim_001.mp3" << "song_Trim_001.mp3";
    QTest::newRow("other word kept") << QStringList() << "x_Edit_001.wav" << true
                                     << "x_Edit_001_Trim_001.wav" << "x_Edit_001_Trim_001.wav";
    QTest::newRow("dots") << QStringList() << "a.b.wav" << false << "a.b_Edit_001.wav"
                          << "a.b_Edit_001.wav";
    QTest::newRow("no extension") << QStringList() << "name" << false << "name_Edit_001"
                                  << "name_Edit_001";
    // A trailing word that starts with Trim is also dropped: my_Trimmed becomes my_Trim_001.
    QTest::newRow("word inside") << QStringList() << "my_Trimmed.mp3" << true << "my_Trim_001.mp3"
                                 << "my_Trim_001.mp3";
    QStringList all;
    // Fills 001 through 999 with three-digit zero-padded numbers, so the next free number needs
    // four digits: s_Edit_1000.
    for (int i = 1; i <= 999; ++i)
        all << QString("s_Edit_%1.ogg").arg(i, 3, 10, QChar('0'));
    QTest::newRow("past 999") << all << "s.ogg" << false << "s_Edit_1000.ogg" << "s_Edit_1000.ogg";
}

void TestConvertEngine::outputNames()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, fileName);
    QFETCH(bool, trim);
    QFETCH(QString, path);
    QFETCH(QString, outName);
    QTemporaryDir dir;
    // Empty files are enough, because only the existence of a name affects the numbering.
    for (const QString &name : existing) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QString folder = dir.path() + "/";
    QString name;
    // Trim rows use getOutputPath and edit rows use getEditOutputPath. Both return the full path
    // and also give back the bare file name through the last argument.
    const QString got = trim ? JXConverterObject::getOutputPath(folder, fileName, name)
                             : JXConverterObject::getEditOutputPath(folder, fileName, name);
    QCOMPARE(got, folder + path);
    QCOMPARE(name, outName);
}

void TestConvertEngine::requestCopiesAreDeep()
{
    ConvertConfig a;
    // A default config has no encode record. request() and this test allocate one themselves.
    QVERIFY(!a.param);
    a.param = new CAVEncodeParam;
    a.param->setFormatName("flac");
    a.param->plainCut = true;
    a.param->rangeStart = 5;
    a.param->tags.title = "T";
    // Six bytes, counting the terminator, so the copies can later be read back as a
    // null-terminated string.
    a.param->setBuffer(strdup("bytes"), 6);
    a.sourcePath = "/a/b.flac";
    a.editConfig.startTime = 7;
    a.outputPath = "/out/b_Trim_001.flac";

    // One copy by construction and one by assignment, so both copy paths are checked.
    ConvertConfig b(a);
    ConvertConfig c;
    c = b;
    // Changing and then clearing the original after copying shows that neither copy shares its
    // record or its buffer.
    a.param->setFormatName("mp3");
    a.param->tags.title = "changed";
    std::memcpy(a.param->buffer(), "BYTES", 6);
    a.clear();
    QVERIFY(!a.param);
    QCOMPARE(a.sourcePath, QString(""));
    for (const ConvertConfig *copy : {&b, &c}) {
        QVERIFY(copy->param);
        QCOMPARE(QString(copy->param->formatName()), QString("flac"));
        QVERIFY(copy->param->plainCut);
        QCOMPARE(copy->param->rangeStart, uint64_t(5));
        QCOMPARE(copy->param->tags.title, std::string("T"));
        QCOMPARE(copy->param->bufferLength(), uint32_t(6));
        // Reading stops at the terminator that strdup stored, which is why the length check above
        // expects 6 and not 5.
        QCOMPARE(QByteArray(static_cast<const char *>(copy->param->buffer())), QByteArray("bytes"));
        QCOMPARE(copy->sourcePath, QString("/a/b.flac"));
        QCOMPARE(copy->editConfig.startTime, uint64_t(7));
        QCOMPARE(copy->outputPath, QString("/out/b_Trim_001.flac"));
    }
    // Tags go into the record and back; an attached cover wins, cut to its length.
    CAVEncodeTextBlock block;
    block.setFrom(sampleTags("PICTURE"));
    // The round trip through the text block must give back a tag record equal to the one put in.
    QCOMPARE(block.toTagInfo(), sampleTags("PICTURE"));
    const std::string attached = "ATTACHED-COVER";
    block.coverText = &attached;
    // The attached string is 14 bytes, but a length of 8 keeps only "ATTACHED".
    block.coverLength = 8;
    QCOMPARE(block.toTagInfo().cover_image, std::string("ATTACHED"));
    QCOMPARE(block.toTagInfo().coverSize, 8);

    // A default record is a standard job over the whole file.
    CAVEncodeParam fresh;
    QVERIFY(!fresh.plainCut && !fresh.discSource);
    // A zero start and a zero duration are what request() produces for an edit with no end,
    // meaning the whole file.
    QCOMPARE(fresh.rangeStart + fresh.rangeDuration, uint64_t(0));
}

void TestConvertEngine::reportsRiseAndEndFinished()
{
    const QString output = m_dir.filePath("rise.mp3");
    CAVEncodeParam param;
    param.setFormatName("mp3");
    param.audioBitRate = 192;
    // Sixty seconds of the 180-second source, so the output's length shows that the range was
    // honoured.
    param.rangeDuration = 60000000;
    ConverterReports reports;
    // The factory's converter is released with DestroyAVConverter below, not with delete.
    IAVConverter *converter = CreateAVConverter();
    QVERIFY(converter->StartConvert(m_long.toUtf8().constData(), output.toUtf8().constData(),
                                    &param, &reports, &ConverterReports::callback, false));
    // The report list is read only after the converter signals its end, up to two minutes later.
    QTRY_VERIFY_WITH_TIMEOUT(reports.ended(), 120000);
    const auto list = reports.copy();
    // How many progress reports come depends on how often the watcher gets
    // the processor while the job runs; at least one does before the end.
    QVERIFY2(list.size() >= 2, qPrintable(QString::number(list.size())));
    // Every report except the last must be a progress report, with a percentage strictly above the
    // previous one, starting above 0.
    unsigned last = 0;
    for (size_t i = 0; i + 1 < list.size(); ++i) {
        QCOMPARE(list[i].second, convertProgress);
        QVERIFY2(list[i].first > last, qPrintable(QString("%1 after %2").arg(list[i].first).arg(last)));
        last = list[i].first;
    }
    QCOMPARE(list.back().first, 100u);
    QCOMPARE(list.back().second, convertFinished);
    DestroyAVConverter(converter);
    // The duration is measured after the converter is destroyed, and must be within 0.1 s of the
    // requested 60 s.
    QVERIFY(qAbs(FilterChain::durationSeconds(output) - 60.0) < 0.1);
}

void TestConvertEngine::tagsAndCoverRoundTrip_data()
{
    QTest::addColumn<int>("format");
    const QList<MediaFiles::Format> formats = MediaFiles::taggableFormats();
    // Each row stores an index into taggableFormats, limited to five format names. The test looks
    // the format up again by that index.
    for (int i = 0; i < formats.size(); ++i)
        if (QStringList{"mp3", "m4a", "flac", "ogg", "wav"}.contains(formats[i].name))
            QTest::newRow(qPrintable(formats[i].name)) << i;
}

void TestConvertEngine::tagsAndCoverRoundTrip()
{
    QFETCH(int, format);
    const MediaFiles::Format f = MediaFiles::taggableFormats().at(format);
    const QString source = MediaFiles::makeTone(m_dir.path(), "tags-" + f.name, f, 2.0);
    QVERIFY(!source.isEmpty());
    const VEAudioTagInfo tags = sampleTags(MediaFiles::pngPicture(64, 64));
    JXConverterObject job;
    VEEditConfig edit;
    // The tags go both into the edit and into the encode record's text block, as a full request
    // from the table would carry them.
    edit.audioTagInfo = tags;
    ConvertConfig c = request(source, m_dir.path(), f.name.toUtf8().constData(), edit, false);
    c.param->tags.setFrom(tags);
    job.setConvertParamConfig(c);
    QSignalSpy finished(&job, &JXConverterObject::emitConvertedFinish);
    job.startToConverter();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    const QString output = job.getConvertParamConfig().outputPath;
    // No plain cut is requested, so the output takes the _Edit_001 name in the shared temporary
    // folder.
    QCOMPARE(output, m_dir.filePath("tags-" + f.name + "_Edit_001." + f.extension));
    VEAudioTagInfo read;
    QVERIFY(JXTagFileAccess::read(output.toStdString(), read));
    QCOMPARE(QString::fromStdString(read.title), QString::fromStdString(tags.title));
    QCOMPARE(read.artist, tags.artist);
    QCOMPARE(read.album, tags.album);
    QCOMPARE(read.album_artist, tags.album_artist);
    QCOMPARE(read.composer, tags.composer);
    QCOMPARE(read.genre, tags.genre);
    QCOMPARE(read.comment, tags.comment);
    // Only the leading text is required for track and year, so a format may store more after the
    // number.
    QVERIFY(QString::fromStdString(read.track).startsWith("7"));
    QVERIFY(QString::fromStdString(read.year).startsWith("2024"));
    // The cover must come back byte for byte as the 64×64 picture that was written.
    QCOMPARE(read.cover_image, tags.cover_image);
    QVERIFY(qAbs(FilterChain::durationSeconds(output) - 2.0) < 0.1);
}

void TestConvertEngine::stopReportsStoppedAndLeavesNoFile()
{
    // Runs once as a re-encode to mp3 and once as a plain cut to wav.
    for (bool copy : {false, true}) {
        const QString output = m_dir.filePath(copy ? "stop.wav" : "stop.mp3");
        CAVEncodeParam param;
        param.plainCut = copy;
        ConverterReports reports;
        CAVConverter converter;
        QVERIFY(converter.StartConvert(m_long.toUtf8().constData(), output.toUtf8().constData(),
                                       &param, &reports, &ConverterReports::callback, false));
        // The output file already exists when StartConvert returns, so the later check for its
        // absence proves the stop removed it.
        QVERIFY(QFile::exists(output));
        converter.StopConvert();
        // The stop is reported before StopConvert returns, and nothing follows.
        const auto list = reports.copy();
        QVERIFY(!list.empty());
        QCOMPARE(list.back(), std::make_pair(0u, convertStopped));
        QVERIFY(!QFile::exists(output));
        // A second stop with no job running must add no report.
        converter.StopConvert(); // nothing held any more
        QCOMPARE(reports.copy().size(), list.size());
    }
}

void TestConvertEngine::stopRacingCompletion()
{
    const QString source = m_dir.filePath("short.wav");
    QVERIFY(TestSupport::writeToneWav(source, 440, 0.3));
    int stopped = 0;
    int finished = 0;
    // One hundred short jobs that alternate between plain cut and re-encode, each stopped at a
    // different moment.
    for (int i = 0; i < 100; ++i) {
        const QString output = m_dir.filePath(QString("race%1.wav").arg(i));
        CAVEncodeParam param;
        param.plainCut = i % 2;
        ConverterReports reports;
        IAVConverter *converter = CreateAVConverter();
        QVERIFY(converter->StartConvert(source.toUtf8().constData(), output.toUtf8().constData(),
                                        &param, &reports, &ConverterReports::callback, false));
        // Spread the stop over the job's short life.
        QThread::usleep(unsigned(i % 10) * 1500);
        converter->StopConvert();
        DestroyAVConverter(converter);
        const auto list = reports.copy();
        QVERIFY(!list.empty());
        // Whichever side wins the race, there is exactly one final report, either stopped or
        // finished, and never both.
        int ends = 0;
        for (const auto &r : list)
            ends += r.second != convertProgress;
        QCOMPARE(ends, 1);
        // A stopped job must leave no file, and a finished one must leave its output with a final
        // report of 100.
        if (list.back().second == convertStopped) {
            ++stopped;
            QVERIFY(!QFile::exists(output));
        } else {
            QCOMPARE(list.back(), std::make_pair(100u, convertFinished));
            ++finished;
            QVERIFY(QFile::exists(output));
        }
    }
    QCOMPARE(stopped + finished, 100);
}

void TestConvertEngine::failureReportsFailed()
{
    // Writing past 64 KiB fails as a full disk does.
    const QString output = m_dir.filePath("full.wav");
    CAVEncodeParam param;
    ConverterReports reports;
    CAVConverter converter;
    {
        // The limit is scoped so it stays in force until the job has ended, and is then restored
        // before the checks below.
        FileSizeLimit limit(64 * 1024);
        QVERIFY(limit.ok());
        QVERIFY(converter.StartConvert(m_long.toUtf8().constData(), output.toUtf8().constData(),
                                       &param, &reports, &ConverterReports::callback, false));
        QTRY_VERIFY_WITH_TIMEOUT(reports.ended(), 60000);
    }
    QCOMPARE(reports.copy().back(), std::make_pair(0u, convertFailed));
    // The partly written output is removed after the failure.
    QVERIFY(!QFile::exists(output));
    // The source is still 44 + 180 × 44100 × 4 = 31,752,044 bytes.
    QCOMPARE(QFileInfo(m_long).size(), qint64(44 + 180 * 44100 * 4));

    // The job object turns it into a failed finish.
    JXConverterObject job;
    QSignalSpy progress(&job, &JXConverterObject::emitConvertProgress);
    QSignalSpy finished(&job, &JXConverterObject::emitConvertedFinish);
    // Feeds a failed report straight into the job object, with no conversion running. That must
    // give one progress signal and one unsuccessful finish.
    job.UpdataConverPro(0, convertFailed);
    QCOMPARE(progress.count(), 1);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
}

void TestConvertEngine::jobCutsNumberedSegments()
{
    const MediaFiles::Format mp3 = MediaFiles::taggableFormats().first();
    const QString source = MediaFiles::makeTone(m_dir.path(), "x", mp3, 5.0);
    QVERIFY(!source.isEmpty());
    QDir(m_dir.path()).mkdir("cuts");
    const QString folder = m_dir.filePath("cuts");
    VEEditConfig edit;
    // A cut from 1 s to 3 s, in microseconds, gives a 2-second segment.
    edit.startTime = 1000000;
    edit.endTime = 3000000;
    JXConverterObject job;
    QSignalSpy started(&job, &JXConverterObject::emitConvertedStart);
    QSignalSpy progress(&job, &JXConverterObject::emitConvertProgress);
    QSignalSpy finished(&job, &JXConverterObject::emitConvertedFinish);
    // The same job object is used twice. Because the first segment exists, the second must be
    // numbered 002.
    for (int n = 1; n <= 2; ++n) {
        job.setConvertParamConfig(request(source, folder, "mp3", edit, true));
        job.startToConverter();
        // The start signal is counted right after startToConverter returns, so it is emitted
        // before the call returns.
        QCOMPARE(started.count(), n);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), n, 30000);
        QCOMPARE(finished.last().at(0).toBool(), true);
        QCOMPARE(progress.last().at(0).toUInt(), 100u);
        const ConvertConfig done = job.getConvertParamConfig();
        const QString name = QString("x_Trim_%1.mp3").arg(n, 3, 10, QChar('0'));
        QCOMPARE(done.outputFileName, name);
        QCOMPARE(done.outputPath, folder + "/" + name);
        const double seconds = FilterChain::durationSeconds(done.outputPath);
        // A plain cut must still land within 50 ms of the requested 2 seconds.
        QVERIFY2(qAbs(seconds - 2.0) <= 0.05, qPrintable(QString::number(seconds)));
    }
}

void TestConvertEngine::jobEditFiltersAsThePlayerChain()
{
    const QString source = m_dir.filePath("level.wav");
    // The same tone arguments are passed to sineTone below, so the reference and the source hold
    // the same signal.
    QVERIFY(TestSupport::writeToneWav(source, 440, 3.0, 44100, 2, 0.1));
    VEEditConfig edit;
    edit.audioSettings.volume = 150;
    const double bands[] = {440.0};
    const double gains[] = {6.0};
    // One band at the tone's own frequency, with a 6 dB gain, on top of the volume setting.
    edit.audioSettings.set(bands, gains, 1);
    JXConverterObject job;
    job.setConvertParamConfig(request(source, m_dir.path(), "wav", edit, false));
    QSignalSpy finished(&job, &JXConverterObject::emitConvertedFinish);
    job.startToConverter();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    const QString output = job.getConvertParamConfig().outputPath;
    QCOMPARE(QFileInfo(output).fileName(), QString("level_Edit_001.wav"));

    const QVector<float> written = FilterChain::decodeFile(output);
    QVERIFY(!written.isEmpty());

    // Runs the same settings through FilterChain, so the converter's output is compared with what
    // that chain produces.
    rz::AudioFilterSettings settings;
    settings.volume = 150;
    settings.bands = {{440.0, 6.0}};
    const QVector<float> tone = TestSupport::sineTone(440, 3.0, 44100, 2, 0.1);
    const double expected = FilterChain::levelDb(FilterChain::run(tone, settings));
    const double got = FilterChain::levelDb(written);
    QVERIFY2(qAbs(got - expected) < 0.2, qPrintable(QString("%1 vs %2 dB").arg(got).arg(expected)));
    // The 6 dB band alone falls short of this 8.5 dB gain over the unfiltered tone, so the volume
    // setting must have been applied as well.
    QVERIFY(got - FilterChain::levelDb(tone) > 8.5);
}

void TestConvertEngine::jobCancel()
{
    JXConverterObject job;
    QSignalSpy progress(&job, &JXConverterObject::emitConvertProgress);
    QSignalSpy finished(&job, &JXConverterObject::emitConvertedFinish);
    job.setConvertParamConfig(request(m_long, m_dir.path(), "mp3", VEEditConfig(), false));
    job.startToConverter();
    const QString output = job.getConvertParamConfig().outputPath;
    // Cancelling only after the first progress report makes sure the job is really running.
    QTRY_VERIFY_WITH_TIMEOUT(progress.count() > 0, 30000);
    QVERIFY(QFile::exists(output));
    // The stopped report arrives within a second of the request.
    QElapsedTimer sinceCancel;
    sinceCancel.start();
    job.onCancelConvert();
    // The output is gone as soon as onCancelConvert returns, before any signal is delivered.
    QVERIFY(!QFile::exists(output));
    // Waits only for what is left of one second after the cancel. If 300 ms have passed, it waits
    // up to 700 ms, and never less than 0.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, int(qMax<qint64>(0, 1000 - sinceCancel.elapsed())));
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    // A cancelled job reports 0 as its last progress value.
    QCOMPARE(progress.last().at(0).toUInt(), 0u);
    job.onCancelConvert(); // nothing runs: no second report
    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 1);
}

void TestConvertEngine::jobStartsOffTheCallersThread_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("runs") << false;
    QTest::newRow("cancelled while it starts") << true;
}

// The start is held on the worker until the test lets it go: the caller
// has its thread back at once, and a cancel meanwhile ends the job.
void TestConvertEngine::jobStartsOffTheCallersThread()
{
    QFETCH(bool, cancel);
    const QString source = m_dir.filePath(cancel ? "held-cancelled.wav" : "held.wav");
    QVERIFY(TestSupport::writeToneWav(source, 440, 1.0));
    QSemaphore entered;
    QSemaphore gate;
    std::atomic<bool> onCallersThread{false};
    // Runs when the job starts. It records whether it runs on the application thread and tells the
    // test it has been entered. It blocks on the gate only when it is off that thread, so a hook
    // on the caller's thread cannot deadlock the test.
    JXConverterObject::setStartHook([&] {
        onCallersThread = QThread::currentThread() == qApp->thread();
        entered.release();
        if (!onCallersThread)
            gate.acquire();
    });
    JXConverterObject job;
    QSignalSpy finished(&job, &JXConverterObject::emitConvertedFinish);
    job.setConvertParamConfig(request(source, m_dir.path(), "wav", VEEditConfig(), false));
    job.startToConverter();
    // Waits up to ten seconds for the worker to reach the hook.
    QVERIFY(entered.tryAcquire(1, 10000));
    // Cleared at once so that no later job runs this hook.
    JXConverterObject::setStartHook({});
    QVERIFY(!onCallersThread);
    const QString output = job.getConvertParamConfig().outputPath;
    // While the start is held, the output has not been created.
    QVERIFY(!QFile::exists(output));
    if (cancel)
        job.onCancelConvert();
    // The gate is released in both rows. A job cancelled while held must then end unsuccessfully
    // and write no file.
    gate.release();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    QCOMPARE(finished.at(0).at(0).toBool(), !cancel);
    if (cancel) {
        QVERIFY(!QFile::exists(output));
        return;
    }
    const double seconds = FilterChain::durationSeconds(output);
    QVERIFY2(qAbs(seconds - 1.0) <= 0.05, qPrintable(QString::number(seconds)));
}

void TestConvertEngine::jobWithBadSourceFails_data()
{
    QTest::addColumn<QString>("source");
    const QString damaged = m_dir.filePath("damaged.mp3");
    QFile f(damaged);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Eight KiB of a single repeated byte value, with no valid header.
    f.write(QByteArray(8192, '\x5a'));
    f.close();
    // This path is never created, so the job must fail on opening the source.
    QTest::newRow("missing") << m_dir.filePath("missing.mp3");
    QTest::newRow("damaged") << damaged;
}

void TestConvertEngine::jobWithBadSourceFails()
{
    QFETCH(QString, source);
    // Each bad source is tried as a whole-file re-encode and as a one-second plain cut.
    for (bool cut : {false, true}) {
        VEEditConfig edit;
        edit.endTime = cut ? 1000000 : 0;
        JXConverterObject job;
        QSignalSpy started(&job, &JXConverterObject::emitConvertedStart);
        QSignalSpy finished(&job, &JXConverterObject::emitConvertedFinish);
        job.setConvertParamConfig(request(source, m_dir.path(), "mp3", edit, cut));
        job.startToConverter();
        // The start signal comes even for a source that cannot be opened, and is followed by an
        // unsuccessful finish.
        QCOMPARE(started.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QVERIFY(!QFile::exists(job.getConvertParamConfig().outputPath));
    }
}

namespace {

QStringList g_warnings;
QtMessageHandler g_previousHandler = nullptr;

// Collects messages of warning type and above, then passes each one to the handler that was
// installed before, so the usual output still appears.
void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type >= QtWarningMsg)
        g_warnings << text;
    g_previousHandler(type, context, text);
}

// Sends what the process writes to a file descriptor into a file meanwhile.
class Capture
{
public:
    // Redirects one descriptor into the given file until destruction. The original is kept in a
    // duplicate so it can be put back.
    Capture(int fd, const QString &path) : m_fd(fd)
    {
        // Flushes pending C stdio output first, so that earlier text goes to the real stream and
        // not into the file.
        std::fflush(nullptr);
        m_saved = ::dup(fd);
        // Truncated on every capture, so each loop pass reads only its own output.
        const int file = ::open(path.toUtf8().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, fd);
        ::close(file);
    }
    ~Capture()
    {
        // Flushes again so that text printed during the capture reaches the file before the
        // descriptor is restored.
        std::fflush(nullptr);
        ::dup2(m_saved, m_fd);
        ::close(m_saved);
    }

private:
    int m_fd;
    int m_saved;
};

} // namespace

void TestConvertEngine::finishedJobsAreQuiet()
{
    // Finished jobs of both kinds, released afterwards as the job object
    // does: no warning, nothing on the standard output, no FFmpeg line.
    const QString source = m_dir.filePath("quiet.wav");
    // Two seconds of tone. The job below takes the 1 s from 0.5 s to 1.5 s.
    QVERIFY(TestSupport::writeToneWav(source, 440, 2.0, 44100, 2, 0.9));
    const QString out = m_dir.filePath("quiet-stdout.txt");
    const QString err = m_dir.filePath("quiet-stderr.txt");
    g_warnings.clear();
    g_previousHandler = qInstallMessageHandler(collectWarnings);
    for (bool copy : {false, true}) {
        const QString output = m_dir.filePath(copy ? "quiet-cut.wav" : "quiet-edit.wav");
        CAVEncodeParam param;
        param.plainCut = copy;
        param.rangeStart = 500000;
        param.rangeDuration = 1000000;
        // A strong boost on a loud source: no clipping notes either.
        const double bands[] = {60, 170, 310, 600, 1000};
        const double gains[] = {6, 6, 6, 6, 6};
        param.editConfig.audioSettings.set(bands, gains, 5);
        ConverterReports reports;
        IAVConverter *converter = CreateAVConverter();
        {
            // Both streams are captured until after DestroyAVConverter, so anything printed while
            // the converter is released is caught too.
            Capture stdoutCapture(STDOUT_FILENO, out);
            Capture stderrCapture(STDERR_FILENO, err);
            QVERIFY(converter->StartConvert(source.toUtf8().constData(), output.toUtf8().constData(),
                                            &param, &reports, &ConverterReports::callback, false));
            QTRY_VERIFY_WITH_TIMEOUT(reports.ended(), 30000);
            DestroyAVConverter(converter);
        }
        // The job must have finished normally, so the quiet output is not hiding a failure.
        QCOMPARE(reports.copy().back(), std::make_pair(100u, convertFinished));
        QFile o(out);
        QVERIFY(o.open(QIODevice::ReadOnly));
        QCOMPARE(o.readAll(), QByteArray());
        QFile e(err);
        QVERIFY(e.open(QIODevice::ReadOnly));
        const QByteArray errors = e.readAll();
        // Only the first 400 bytes of the captured error output are shown if the check fails.
        QVERIFY2(!errors.contains("ffmpeg") && !errors.contains("clipping"), errors.left(400).constData());
    }
    // The earlier handler is put back before checking, so the warning report itself goes through
    // it.
    qInstallMessageHandler(g_previousHandler);
    QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join("\n")));
}

// Creates the application object that qApp refers to in jobStartsOffTheCallersThread, then runs
// the slots.
QTEST_MAIN(TestConvertEngine)
#include "tst_convertengine.moc"
