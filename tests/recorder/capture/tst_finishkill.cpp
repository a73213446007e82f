// A stopped recording stays listed across a kill -9 at any step of its
// finish: a copy of the program records through the private sound server,
// stops, and is killed at the step a hook holds it at; the next start lists
// the recording once, under the name its file has, and leaves no mark. A
// copy that ends by itself while the recording finishes leaves its record
// in History.xml and nothing for the next start to do; one whose History.xml
// cannot be written keeps the mark, and the next start lists the recording.

#include "testsupport.h"

#include "common/historydocument.h"
#include "common/qrecordingmarker.h"
#include "common/qvideosettingxml.h"
#include "library/qrecordingprobe.h"
#include "media/jxtagfileaccess.h"
#include "platform/audio/loopbackdevice.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

struct Record
{
    QString path;
    QString title;
};

QList<Record> historyOnDisk()
{
    HistoryDocument doc;
    doc.parse(TestSupport::readBytes(QVideoSettingXml::historyFilePath()));
    QList<Record> records;
    for (const HistoryDocument::Entry &entry : doc.entries()) {
        if (entry.isEmpty())
            continue;
        const HistoryDocument::Element e = entry.element();
        records.append({e.attribute("Converted_path_"),
                        e.children.isEmpty() ? QString() : e.children.first().attribute("Title_")});
    }
    return records;
}

// A history of `count` other recordings, as the store writes it.
QByteArray historyOf(int count)
{
    HistoryDocument doc;
    for (int n = 0; n < count; ++n) {
        HistoryDocument::Element entry;
        entry.name = "Path_item";
        entry.setAttribute("Converted_path_", QStringLiteral("/elsewhere/take-%1.mp3").arg(n));
        HistoryDocument::Element info;
        info.name = "CONVERTED_INFO_";
        info.setAttribute("Create_time_", "01-01-2024 10:00");
        info.setAttribute("Time_", "00:03:00");
        entry.children << info;
        doc.append(HistoryDocument::Entry(entry));
    }
    return doc.serialize();
}

QString childPath()
{
    return QCoreApplication::applicationDirPath() + "/recording_finish_child";
}

} // namespace

class TestFinishKill : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void listedAfterAKillAtEveryStep_data();
    void listedAfterAKillAtEveryStep();
    void cleanupTestCase();

private:
    QTemporaryDir m_dir;
    QString m_out;
};

void TestFinishKill::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // This process keeps the loop-back device while its children come and go.
    LoopbackDevice *loop = LoopbackDevice::instance();
    QVERIFY2(loop->install(), qPrintable(loop->errorString()));
    m_out = m_dir.filePath("out");
}

void TestFinishKill::init()
{
    QFile::remove(QVideoSettingXml::historyFilePath());
    QDir(QRecordingMarker::folder()).removeRecursively();
    QDir(m_out).removeRecursively();
    QVERIFY(QDir().mkpath(m_out));
}

void TestFinishKill::listedAfterAKillAtEveryStep_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("title"); // "-": nothing recognised
    QTest::addColumn<int>("others");    // records already in the history
    QTest::addColumn<bool>("named");    // the file has its title's name by then
    for (int others : {0, 3000}) {
        const QString history = others ? ", a long history" : "";
        for (const QString &title : {QStringLiteral("-"), QStringLiteral("Morning Light")}) {
            const QString what = title == "-" ? "plain" : "recognised";
            const auto row = [&](const QString &step, bool named) {
                QTest::newRow(qPrintable(QString("%1, %2%3").arg(step, what, history)))
                    << step << title << others << (named && title != "-");
            };
            row("finishing", false);
            if (title != "-")
                row("tagging", false);
            row("finished", true);
            row("stored", true);
            row("written", true);
            row("quitting", true);
            row("closed", true);
            if (!others)
                row("unwritable", true);
        }
    }
}

void TestFinishKill::listedAfterAKillAtEveryStep()
{
    QFETCH(QString, step);
    QFETCH(QString, title);
    QFETCH(int, others);
    QFETCH(bool, named);
    if (others)
        QVERIFY(TestSupport::writeBytes(QVideoSettingXml::historyFilePath(), historyOf(others)));
    const QString path = m_out + "/REC_take.wav";
    const QString finalPath = named ? m_out + "/" + title + ".wav" : path;

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(childPath(), {"record", path, title, step});
    QVERIFY(child.waitForStarted(10000));
    QByteArray said;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     child.waitForReadyRead(50);
                     said += child.readAllStandardOutput();
                     return said.contains("at " + step.toUtf8()) || child.state() == QProcess::NotRunning;
                 },
                 60000),
             said.constData());
    QVERIFY2(said.contains("at " + step.toUtf8()), said.constData());
    if (step == "closed") {
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        // Ended by itself: its record is written and its mark gone.
        QVERIFY(QRecordingMarker::pending().isEmpty());
    } else if (step == "unwritable") {
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        // The record never reached the file: the mark stays for the next
        // start, which can write it again.
        QCOMPARE(QRecordingMarker::pending().size(), 1);
    } else {
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(10000));
    }

    QProcess next;
    next.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    next.start(childPath(), {"next-start"});
    QVERIFY(next.waitForFinished(60000));
    const QByteArray listed = next.readAllStandardOutput();
    QCOMPARE(next.exitCode(), 0);
    if (step == "closed")
        QVERIFY2(listed.contains("listed 0"), listed.constData());

    // Listed once, under the name its file has, and whole.
    const QList<Record> records = historyOnDisk();
    QCOMPARE(records.size(), others + 1);
    QCOMPARE(records.last().path, finalPath);
    QVERIFY(QFile::exists(finalPath));
    QVERIFY(QRecordingProbe::probe(finalPath).microseconds >= 250000);
    // From the finished mark on, the record carries the recognised title;
    // once written into the file, no repair undid it.
    if (title != "-" && step != "finishing")
        QCOMPARE(records.last().title, title);
    if (named) {
        VEAudioTagInfo tags;
        QVERIFY(JXTagFileAccess::read(finalPath.toStdString(), tags));
        QCOMPARE(QString::fromStdString(tags.title), title);
    }
    QCOMPARE(QDir(m_out).entryList(QDir::Files), QStringList(QFileInfo(finalPath).fileName()));
    QVERIFY(QRecordingMarker::pending().isEmpty());
}

void TestFinishKill::cleanupTestCase()
{
    LoopbackDevice::instance()->restore();
}

QTEST_MAIN(TestFinishKill)
#include "tst_finishkill.moc"
