// The library starts without waiting for the repair of interrupted
// recordings: the table is there at once without them, they join it when
// whole, once, and a record already stored for one of them offers no row
// until then. Only a recording repaired and added is told of; one whose
// repair cannot be done now (a full disk) joins as it is, with its reason
// told and in its tool tip, and keeps its mark until a start with room.

#include "crashchildren.h"
#include "libraryfixture.h"
#include "testsupport.h"
#include "tmpfs.h"

#include "common/historydocument.h"
#include "common/qrecordingmarker.h"
#include "common/statefilelock.h"
#include "common/qvideosettingxml.h"
#include "library/qaudiofilechunk.h"
#include "library/qlibraryquestions.h"
#include "library/qrecordingprobe.h"
#include "library/qlibraryloader.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <memory>

using namespace LibraryFixture;

namespace {

// Another copy of the program retitles the path's record as it saves: under
// the copies' lock, History.xml replaced whole.
bool retitleElsewhere(const QString &path, const QString &title)
{
    const QString file = QVideoSettingXml::historyFilePath();
    HistoryDocument doc;
    if (!QVideoSettingXml::waitForHistory() || !doc.parse(TestSupport::readBytes(file)))
        return false;
    const int at = doc.findEntry(path, false);
    if (at < 0)
        return false;
    HistoryDocument::Element entry = doc.entries().at(at).element();
    if (entry.children.isEmpty())
        return false;
    entry.children.first().setAttribute("Title_", title);
    doc.replace(at, HistoryDocument::Entry(entry));
    StateFileLock other(file);
    if (!other.lock())
        return false;
    QSaveFile save(file);
    const bool saved = save.open(QIODevice::WriteOnly) && save.write(doc.serialize()) >= 0 && save.commit();
    if (saved)
        other.countSave();
    return saved;
}

} // namespace

class TestRecoveryAtStart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void killedRecordingJoinsTheTableWhenRepaired();
    void markedRecordingJoinsOnceAndIsToldTruly_data();
    void markedRecordingJoinsOnceAndIsToldTruly();

private:
    QString killedM4a(const QString &dir);

    QTemporaryDir m_dir;
    QString m_out;
    QStringList m_told;
};

void TestRecoveryAtStart::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QLibraryQuestions::setAnswerer([this](const QString &text) {
        m_told << text;
        return 0;
    });
}

void TestRecoveryAtStart::init()
{
    m_out = freshLibrary(m_dir.filePath("out"));
    QDir(QRecordingMarker::folder()).removeRecursively();
    m_told.clear();
}

QString TestRecoveryAtStart::killedM4a(const QString &dir)
{
    QString error;
    const QStringList paths = recordAndKill(dir, {formatNamed("aac-m4a")}, 3, true, &error);
    if (paths.size() != 1) {
        qWarning("%s", qPrintable(error));
        return QString();
    }
    return paths.first();
}

void TestRecoveryAtStart::killedRecordingJoinsTheTableWhenRepaired()
{
    const QString kept = tone(m_out, "kept", "mp3", 1.0);
    QVERIFY(!kept.isEmpty());
    QVERIFY(QVideoSettingXml::SaveConvertedInfo(record(kept)));
    const QString killed = killedM4a(m_out);
    QVERIFY(!killed.isEmpty());
    QCOMPARE(QRecordingMarker::pending().size(), 1);
    const QString killedName = QFileInfo(killed).completeBaseName();

    Library lib(Library::ReturnAtOnce);
    QSignalSpy joined(lib.table.loader(), &QLibraryLoader::emitRecoveredRecordings);
    // The history's rows join apart from the repair: until the repaired
    // recording joins, only the whole recording shows.
    QStringList shownAtLoad;
    bool repairedAtLoad = true;
    connect(lib.table.loader(), &QLibraryLoader::emitHistoryLoaded, this, [&] {
        shownAtLoad = lib.shownNames();
        repairedAtLoad = !m_told.isEmpty();
    });
    QTRY_VERIFY(lib.table.loader()->historyLoaded());
    if (!repairedAtLoad)
        QCOMPARE(shownAtLoad, QStringList{"kept"});

    QTRY_COMPARE_WITH_TIMEOUT(joined.size(), 1, 20000);
    QCOMPARE(joined.first().at(0).toStringList(), QStringList{killed});
    QStringList shown = lib.shownNames();
    shown.sort();
    QCOMPARE(shown, (QStringList{"kept", killedName}));
    QAudioFileChunk *row = lib.shownRow(killedName);
    QVERIFY(row);
    QCOMPARE(QString::fromStdString(row->getPlayTime()),
             QRecordingProbe::durationText(QRecordingProbe::probe(killed).microseconds));
    QVERIFY(QString::fromStdString(row->getPlayTime()) != "00:00:00");
    QVERIFY(row->isNewAdd());
    // Recorded once, its mark gone once the history file holds it, and the
    // user told which file came back.
    QCOMPARE(historyPaths().count(killed), 1);
    QTRY_VERIFY(QRecordingMarker::pending().isEmpty());
    QCOMPARE(m_told.size(), 1);
    QVERIFY2(m_told.first().contains(QFileInfo(killed).fileName()), qPrintable(m_told.first()));
    // Repaired, its row follows its record as another copy changes it.
    QVERIFY(retitleElsewhere(killed, "Retitled"));
    QTRY_VERIFY(lib.shownRow(killedName) && lib.shownRow(killedName)->GetTitle() == "Retitled");

    // A second start finds nothing to repair and says nothing.
    Library again;
    QSignalSpy joinedAgain(again.table.loader(), &QLibraryLoader::emitRecoveredRecordings);
    shown = again.shownNames();
    shown.sort();
    QCOMPARE(shown, (QStringList{"kept", killedName}));
    // A repair it started by mistake would answer from a worker, late: wait
    // until every worker is done, then take in what they sent.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(joinedAgain.size(), 0);
    QCOMPARE(m_told.size(), 1);
}

void TestRecoveryAtStart::markedRecordingJoinsOnceAndIsToldTruly_data()
{
    QTest::addColumn<QString>("kind"); // "killed", "finished" (its mark says so), "full" (killed on a full disk)
    QTest::addColumn<bool>("stored"); // History.xml holds its record: a crash before the mark went
    QTest::newRow("killed, stored") << "killed" << true;
    QTest::newRow("finished, stored") << "finished" << true;
    QTest::newRow("finished, not stored") << "finished" << false;
    QTest::newRow("full disk, stored") << "full" << true;
    QTest::newRow("full disk, not stored") << "full" << false;
}

void TestRecoveryAtStart::markedRecordingJoinsOnceAndIsToldTruly()
{
    QFETCH(QString, kind);
    QFETCH(bool, stored);
    const QString small = m_dir.filePath("small");
    std::unique_ptr<TestSupport::Tmpfs> disk;
    if (kind == "full" && !(disk = std::make_unique<TestSupport::Tmpfs>(small, "1m"))->mounted())
        QSKIP("mounting a tmpfs needs root");
    QString path = m_out + "/whole.wav";
    if (kind == "finished") {
        QVERIFY(TestSupport::writeToneWav(path, 440, 2.0, 44100, 2, 0.5));
        QVERIFY(QRecordingMarker::write(record(path), "wav")
                && QRecordingMarker::markFinished(path, record(path)));
    } else {
        path = killedM4a(disk ? small : m_out);
        QVERIFY(!path.isEmpty());
        if (disk)
            disk->fillUp("filler");
    }
    if (stored)
        QVERIFY(QVideoSettingXml::SaveConvertedInfo(record(path, "02-02-2024 10:00", true)));
    const QString name = QFileInfo(path).completeBaseName();
    const QByteArray before = TestSupport::readBytes(path);
    const QString why = QString("the disk holding %1 is full").arg(small);
    // On a full disk, a start without room and then one with room.
    for (const bool full : disk ? QVector<bool>{true, false} : QVector<bool>{false}) {
        if (disk && !full)
            QVERIFY(QFile::remove(small + "/filler"));
        m_told.clear();
        Library lib(Library::ReturnAtOnce);
        QSignalSpy joined(lib.table.loader(), &QLibraryLoader::emitRecoveredRecordings);
        // The history's rows leave it out until its repair is over, and the
        // history keeps its record meanwhile.
        QStringList shownAtLoad;
        bool joinedAtLoad = true;
        int recordsAtLoad = 0;
        connect(lib.table.loader(), &QLibraryLoader::emitHistoryLoaded, this, [&] {
            shownAtLoad = lib.shownNames();
            joinedAtLoad = !joined.isEmpty();
            recordsAtLoad = historyPaths().count(path);
        });
        QTRY_COMPARE_WITH_TIMEOUT(joined.size(), 1, 20000);
        QTRY_VERIFY(lib.table.loader()->historyLoaded());
        QVERIFY(joinedAtLoad || shownAtLoad.isEmpty());
        QVERIFY(!stored || recordsAtLoad == 1);
        QCOMPARE(lib.shownNames(), QStringList{name});
        QCOMPARE(historyPaths().count(path), 1);
        // Only a repaired recording no record listed is told of; one left as
        // it is says why, and keeps its mark for a start with room.
        QCOMPARE(m_told,
                 full ? QStringList{QString("A recording that was cut short could not be finished: %1 (%2). "
                                            "It is listed as it is, and it will be finished at the next "
                                            "start with room on the disk.")
                                        .arg(QFileInfo(path).fileName(), why)}
                      : QStringList());
        QCOMPARE(lib.shownIndex(name).data(Qt::ToolTipRole).toString(),
                 full ? "Not finished: " + why + "." : QString());
        QVERIFY(QVideoSettingXml::waitForHistory());
        if (full)
            QCOMPARE(QRecordingMarker::pending().size(), 1);
        else
            QTRY_VERIFY(QRecordingMarker::pending().isEmpty());
        // Nothing undone in a finished file.
        QCOMPARE(TestSupport::readBytes(path) == before, full || kind == "finished");
    }
}

QTEST_MAIN(TestRecoveryAtStart)
#include "tst_recoveryatstart.moc"
