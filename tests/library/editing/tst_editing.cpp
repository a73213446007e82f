// The edit dialog run from the recordings table on real files, with the real
// converter: segments cut in the dialog are deleted on Cancel and become rows
// on OK (also one that comes back before the dialog's trim page is built,
// and one still being written when the dialog closes), an effect on the whole file makes an "_Edit_" copy with its level
// change as a new row and record, failures change nothing, Previous and Next
// pass over what cannot be edited, and edited tags reach the library.

#include "filterchain.h"
#include "libraryfixture.h"

#include "common/qconverteroperate.h"
#include "common/qvideosettingxml.h"
#include "convert/jxconverterobject.h"
#include "editor/qvideoeditingdlg.h"
#include "library/qaudiofilechunk.h"
#include "library/qaudiofilemodel.h"
#include "library/qaudiofilesortmodel.h"
#include "library/qlibraryquestions.h"
#include "library/qlibraryediting.h"
#include "library/qlibraryplayback.h"
#include "library/qrecordingrows.h"
#include "media/qvideoeditingsettings.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace LibraryFixture;

namespace {
constexpr uint64_t kSecond = 1000000;

// Runs `steps` inside the edit dialog's modal loop once it is shown (and
// `ready` holds); the dialog is rejected afterwards unless the steps closed
// it. The returned poll ends itself once it has run.
QPointer<QTimer> whileEditing(QFileListWgt &table, std::function<void(QVideoEditingDlg *)> steps,
                              std::function<bool()> ready = {})
{
    // The timer is parented to the table, so a poll whose dialog never opens is deleted with the
    // table.
    auto *poll = new QTimer(&table);
    poll->setInterval(20);
    // The table is captured by reference, and the steps and ready callbacks by value. The poll may
    // fire long after whileEditing has returned, once OnEditItem's modal loop is running.
    QObject::connect(poll, &QTimer::timeout, &table, [&table, poll, steps, ready]() {
        QVideoEditingDlg *dlg = table.editing()->editDialog();
        // The poll keeps ticking every 20 ms until a dialog exists, is visible and, if a ready
        // check was given, that check passes.
        if (!dlg || !dlg->isVisible() || (ready && !ready()))
            return;
        // The timer is stopped before the steps run because the steps may spin the event loop (cut
        // waits up to a minute). A still-running timer would then run the steps a second time.
        poll->stop();
        poll->deleteLater();
        steps(dlg);
        // The dialog is rejected only if it is still the current edit dialog and still shown. This
        // leaves alone steps that already accepted or rejected it, and ensures OnEditItem's modal
        // loop always ends.
        if (table.editing()->editDialog() == dlg && dlg->isVisible())
            dlg->reject();
    });
    poll->start();
    // The poll is returned as a QPointer so a caller whose dialog never opens can delete it.
    // Otherwise it would fire during a later edit.
    return poll;
}

// A cut asked by the dialog, waited for until its segment comes back.
bool cut(QFileListWgt &table, QVideoEditingDlg *dlg, uint64_t start, uint64_t end, bool plain)
{
    // The spy is made before the emit so that a segment reported during the emit is still counted.
    // Because it is new on each call, it counts only this cut's segment.
    QSignalSpy segments(table.editing(), &QLibraryEditing::emitConvertFilePath);
    VEEditConfig config;
    config.startTime = start;
    config.endTime = end;
    emit dlg->emitConvertFile(config, plain);
    // This returns false if the segment path has not come back within 60 s.
    return QTest::qWaitFor([&]() { return segments.count() == 1; }, 60000);
}

// Runs `steps` as the edit dialog is shown, before its opening's turns:
// its trim page is not built yet.
class AtShow : public QObject
{
public:
    // The filter is installed on the application so it sees the Show event of every object,
    // including the dialog before its first event-loop turns.
    explicit AtShow(std::function<void(QVideoEditingDlg *)> steps)
        : m_steps(std::move(steps))
    {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dlg = qobject_cast<QVideoEditingDlg *>(watched);
        // The filter is removed before the steps run. The steps run once even if another dialog
        // shows later, and the event loops the steps spin cannot re-enter them.
        if (dlg && event->type() == QEvent::Show) {
            qApp->removeEventFilter(this);
            m_steps(dlg);
        }
        // The filter returns false so the Show event still reaches the dialog.
        return false;
    }

private:
    std::function<void(QVideoEditingDlg *)> m_steps;
};

QByteArray historyBytes()
{
    // Pending history writes are waited for first, so the bytes read reflect every record saved so
    // far.
    QVideoSettingXml::waitForHistory();
    return TestSupport::readBytes(QVideoSettingXml::historyFilePath());
}
} // namespace

class TestLibraryEditing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void segmentsDeletedOnCancelKeptOnOk_data();
    void segmentsDeletedOnCancelKeptOnOk();
    void editOfTheWholeFileBecomesARow();
    void editWhileAPlaylistIsShown();
    void editOfARowWhoseRecordIsGone();
    void editOfARowWithAProbersFormatList();
    void failedConversionsChangeNothing();
    void previousAndNextPassOverWhatCannotBeEdited();
    void playbackPausedForTheEditAndResumed();

private:
    // This directory is the root for all test data, including the blocker file used to break the
    // converter's output path.
    QTemporaryDir m_dir;
    QString m_out;
    QString m_source;
    // The answerer fills this with every question text it is asked. An empty list means no message
    // was shown.
    QStringList m_told;
};

void TestLibraryEditing::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Each question is recorded and answered with 0, so no message box waits for a user during a
    // test.
    QLibraryQuestions::setAnswerer([this](const QString &text) {
        m_told << text;
        return 0;
    });
}

void TestLibraryEditing::init()
{
    // init runs before each test, so each one gets a library at out with a 3-second mp3 tone and
    // its record.
    m_out = freshLibrary(m_dir.filePath("out"));
    QVERIFY(QDir(m_out).exists());
    m_source = tone(m_out, "tone", "mp3", 3.0);
    QVERIFY(!m_source.isEmpty());
    convertedInfo info = record(m_source, "01-01-2024 10:00");
    // These tags are later looked for in the copy's record when the source record is gone.
    info.title = "Morning Tone";
    info.artist = "Sine Players";
    QVERIFY(QVideoSettingXml::SaveConvertedInfo(info));
    // The list is cleared so that only questions raised by the test itself count.
    m_told.clear();
}

void TestLibraryEditing::cleanup()
{
    // A modal dialog still open here would mean an edit's loop was never closed. This is checked
    // after every test.
    QVERIFY(!QApplication::activeModalWidget());
}

void TestLibraryEditing::segmentsDeletedOnCancelKeptOnOk_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("ok");
    // There are three moments ("open", "shown", "late"), each closed with Cancel and with OK,
    // giving six rows.
    for (bool ok : {false, true}) {
        const char *closed = ok ? ", OK" : ", Cancel";
        QTest::newRow(qPrintable(QString("in the open dialog") + closed)) << "open" << ok;
        // The segment comes back before the trim page that lists it is made.
        QTest::newRow(qPrintable(QString("as the dialog shows") + closed)) << "shown" << ok;
        // The dialog closes while the segment is written: it goes as the others went.
        QTest::newRow(qPrintable(QString("written after the close") + closed)) << "late" << ok;
    }
}

void TestLibraryEditing::segmentsDeletedOnCancelKeptOnOk()
{
    QFETCH(QString, when);
    QFETCH(bool, ok);
    Library lib;
    const QString first = m_out + "/tone_Trim_001.mp3", second = m_out + "/tone_Trim_002.mp3";
    // The "late" case asks for only the first cut, so only tone_Trim_001 is expected.
    const QStringList made = when == "late" ? QStringList{first} : QStringList{first, second};
    bool cutAll = false;
    // The lambda cuts 0.5–1.5 s (plain) and then 1–2 s. cutAll becomes true only if both segments
    // came back and both files exist.
    const auto cutTwo = [&](QVideoEditingDlg *dlg) {
        cutAll = cut(lib.table, dlg, kSecond / 2, kSecond + kSecond / 2, true)
                 && cut(lib.table, dlg, kSecond, 2 * kSecond, false) && QFile::exists(first)
                 && QFile::exists(second);
    };
    std::unique_ptr<AtShow> atShow;
    // In "shown", the cuts run from the dialog's Show event, before its trim page is built.
    if (when == "shown")
        atShow = std::make_unique<AtShow>(cutTwo);
    QSemaphore held;
    // In "late", each conversion is held at its start until the semaphore is released, which
    // happens after the dialog has closed. The segment is therefore still being written at the
    // close.
    if (when == "late")
        JXConverterObject::setStartHook([&] { held.acquire(); });
    whileEditing(
        lib.table,
        [&](QVideoEditingDlg *dlg) {
            if (when == "open")
                cutTwo(dlg);
            // The cut is emitted without waiting for it, since its conversion is held. cutAll is
            // then set by hand.
            if (when == "late") {
                VEEditConfig config;
                config.startTime = kSecond / 2;
                config.endTime = kSecond + kSecond / 2;
                emit dlg->emitConvertFile(config, true);
                cutAll = true;
            }
            // The steps close the dialog themselves, so whileEditing's fallback reject does not
            // run.
            ok ? dlg->accept() : dlg->reject();
        },
        [&] { return when != "shown" || cutAll; });
    // This spy is set before OnEditItem because rows may be kept while the dialog closes.
    QSignalSpy kept(lib.table.editing(), &QLibraryEditing::filesKept);
    // The call returns once the dialog's modal loop has ended, so every check below sees the
    // closed dialog.
    lib.table.editing()->OnEditItem(lib.shownIndex("tone"));
    QVERIFY(cutAll);
    if (when == "late") {
        // The hook is cleared so later conversions start freely. The held job is found as a child
        // of the editing object.
        JXConverterObject::setStartHook({});
        auto *job = lib.table.editing()->findChild<JXConverterObject *>();
        QVERIFY(job);
        QSignalSpy finished(job, &JXConverterObject::emitConvertedFinish);
        held.release();
        // The job must finish within 60 s, and with success, after it is released.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
        QVERIFY(finished.at(0).at(0).toBool());
        // After the late segment finishes, filesKept is expected twice on OK and never on Cancel.
        QTRY_COMPARE(kept.count(), ok ? 2 : 0);
    }
    QVERIFY(!lib.table.editing()->editDialog());
    QVERIFY(!lib.table.rows().current().editingRow());
    QVERIFY(QDir(m_out).exists());
    // Each expected segment file must exist after OK and be gone after Cancel.
    for (const QString &segment : made)
        QCOMPARE(QFile::exists(segment), ok);
    if (!ok) {
        // After Cancel, only the source row and its record remain.
        QCOMPARE(lib.table.rows().all().size(), size_t(1));
        QCOMPARE(historyPaths(), QStringList({m_source}));
        return;
    }
    // In the order the trim page reported them, after the source.
    QCOMPARE(historyPaths(), QStringList({m_source}) + made);
    // The count is the source plus each segment: 3 rows in "open" and "shown", 2 in "late".
    QCOMPARE(lib.table.rows().all().size(), size_t(1 + made.size()));
    QVERIFY(lib.shownRow("tone_Trim_001"));
    // The first cut ran from 500000 to 1500000, so its file lasts about 1.0 s.
    QVERIFY(qAbs(FilterChain::durationSeconds(first) - 1.0) < 0.1);
    QVERIFY(m_told.isEmpty());
}

void TestLibraryEditing::editOfTheWholeFileBecomesARow()
{
    Library lib;
    const QString edited = m_out + "/tone_Edit_001.mp3";
    whileEditing(lib.table, [&](QVideoEditingDlg *dlg) {
        // Setting volume 50 and the audio-effect flag makes the edit apply to the whole file,
        // which produces an _Edit_ copy.
        auto *settings = dlg->findChild<QVideoEditingSettings *>();
        QVERIFY(settings);
        VEAudioSettings audio;
        settings->getAudioSettings(audio);
        audio.volume = 50;
        settings->setAudioSettings(audio);
        dlg->OnSetIsSetAudioEffect(true);
        // Tags written by the dialog reach the row and its record first.
        VEAudioTagInfo tags;
        tags.title = "Evening Tone";
        tags.artist = "Square Players";
        tags.album = "Signals";
        tags.genre = "Test";
        emit dlg->emitAudioTagChange(tags, QString());
        dlg->accept();
    });
    lib.table.editing()->OnEditItem(lib.shownIndex("tone"));
    // These tags are checked as soon as OnEditItem returns, before the copy job has made anything.
    QCOMPARE(historyInfo(m_source).attribute("Title_"), QString("Evening Tone"));
    QCOMPARE(QString::fromStdString(lib.shownRow("tone")->GetArtist()), QString("Square Players"));
    // The edit job starts after the dialog is gone.
    QTRY_COMPARE_WITH_TIMEOUT(lib.table.rows().all().size(), size_t(2), 60000);
    QVERIFY(QFile::exists(edited));
    QCOMPARE(historyPaths(), QStringList({m_source, edited}));
    const QDomElement info = historyInfo(edited);
    QCOMPARE(info.attribute("Title_"), QString("Evening Tone"));
    QCOMPARE(info.attribute("Artist_"), QString("Square Players"));
    QAudioFileChunk *row = lib.shownRow("tone_Edit_001");
    QVERIFY(row);
    QCOMPARE(QString::fromStdString(row->GetFileName()), QString("tone_Edit_001.mp3"));
    // The copy keeps the source's 3-second play time.
    QCOMPARE(QString::fromStdString(row->getPlayTime()), QString("00:00:03"));
    QVERIFY(!row->isNewAdd());
    QVERIFY(!lib.table.rows().current().editingRow());

    const double before = FilterChain::levelDb(FilterChain::decodeFile(m_source));
    const double after = FilterChain::levelDb(FilterChain::decodeFile(edited));
    // The level must drop by between 4.5 and 7.5 dB. On failure, the message shows both levels.
    QVERIFY2(after - before < -4.5 && after - before > -7.5, qPrintable(QString("%1 -> %2").arg(before).arg(after)));
    QVERIFY(m_told.isEmpty());
}

void TestLibraryEditing::editWhileAPlaylistIsShown()
{
    // The source record is saved again as a member of the playlist Road, and the list itself is
    // added.
    QVideoSettingXml::SaveConvertedInfo(record(m_source, "01-01-2024 10:00", false, {"Road"}));
    QVideoSettingXml::AppendPlayList("Road");
    Library lib;
    QVERIFY(lib.show("Road"));
    whileEditing(lib.table, [&](QVideoEditingDlg *dlg) {
        dlg->OnSetIsSetAudioEffect(true);
        VEAudioTagInfo tags;
        tags.title = "Road Tone";
        emit dlg->emitAudioTagChange(tags, QString());
        dlg->accept();
    });
    lib.table.editing()->OnEditItem(lib.shownIndex("tone"));
    const QString edited = m_out + "/tone_Edit_001.mp3";
    QTRY_VERIFY_WITH_TIMEOUT(lib.shownRow("tone_Edit_001"), 60000);
    // The copy takes its source's playlist membership into both its record and its row.
    QCOMPARE(historyLists(edited), QStringList({"Road"}));
    QCOMPARE(lib.shownRow("tone_Edit_001")->GetListsBelong(), QList<std::string>({"Road"}));
    // The master row took the tags too.
    for (IBaseChunk *item : lib.table.rows().all())
        if (auto *row = dynamic_cast<QAudioFileChunk *>(item); row && row->GetFileName() == "tone.mp3")
            QCOMPARE(QString::fromStdString(row->GetTitle()), QString("Road Tone"));
    // In the full view, the source and its copy make two rows.
    QVERIFY(lib.show("All Recordings"));
    QCOMPARE(lib.table.rows().all().size(), size_t(2));
}

void TestLibraryEditing::editOfARowWhoseRecordIsGone()
{
    Library lib;
    // The record is removed after the library has loaded, so the row is still shown without a
    // record behind it.
    QVERIFY(QVideoSettingXml::removeConvertedInfo(m_source));
    whileEditing(lib.table, [&](QVideoEditingDlg *dlg) {
        dlg->OnSetIsSetAudioEffect(true);
        dlg->accept();
    });
    lib.table.editing()->OnEditItem(lib.shownIndex("tone"));
    const QString edited = m_out + "/tone_Edit_001.mp3";
    QTRY_VERIFY_WITH_TIMEOUT(lib.shownRow("tone_Edit_001"), 60000);
    // The row lends its own values to the copy's record.
    QCOMPARE(historyPaths(), QStringList({edited}));
    QCOMPARE(historyInfo(edited).attribute("Title_"), QString("Morning Tone"));
    QCOMPARE(historyInfo(edited).attribute("Format_"), QString("MP3"));
    QCOMPARE(QString::fromStdString(lib.shownRow("tone_Edit_001")->GetArtist()), QString("Sine Players"));
}

void TestLibraryEditing::editOfARowWithAProbersFormatList()
{
    const QString clip = tone(m_out, "clip", "m4a", 2.0);
    QVERIFY(!clip.isEmpty());
    convertedInfo info = record(clip, "02-01-2024 10:00");
    info.format = "mov,mp4,m4a,3gp,3g2,mj2"; // as a finished file added by path has it
    QVERIFY(QVideoSettingXml::SaveConvertedInfo(info));
    Library lib;
    whileEditing(lib.table, [&](QVideoEditingDlg *dlg) {
        dlg->OnSetIsSetAudioEffect(true);
        dlg->accept();
    });
    lib.table.editing()->OnEditItem(lib.shownIndex("clip"));
    // The probed format list must neither raise a question nor shorten the copy, which stays near
    // 2.0 s.
    QTRY_VERIFY_WITH_TIMEOUT(lib.shownRow("clip_Edit_001"), 60000);
    QVERIFY(m_told.isEmpty());
    QVERIFY(qAbs(FilterChain::durationSeconds(m_out + "/clip_Edit_001.m4a") - 2.0) < 0.1);
}

void TestLibraryEditing::failedConversionsChangeNothing()
{
    Library lib;
    // The history bytes are taken before any edit, to show that failures leave them untouched.
    const QByteArray history = historyBytes();
    // The output folder lies under a plain file: nothing can be written.
    QFile blocker(m_dir.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The converter path points inside a plain file, so every conversion fails to write.
    QConverterOperate::setConverterPath(blocker.fileName() + "/");
    QSignalSpy segments(lib.table.editing(), &QLibraryEditing::emitConvertFilePath);
    whileEditing(lib.table, [&](QVideoEditingDlg *dlg) {
        VEEditConfig config;
        config.startTime = kSecond;
        emit dlg->emitConvertFile(config, true);
        // The message count is judged below, once the dialog is closed.
        (void)QTest::qWaitFor([&]() { return m_told.size() == 1; }, 30000);
        dlg->OnSetIsSetAudioEffect(true);
        dlg->accept();
    });
    lib.table.editing()->OnEditItem(lib.shownIndex("tone"));
    // Two failures are expected, one from the cut and one from the whole-file edit. Each is told
    // once.
    QTRY_COMPARE_WITH_TIMEOUT(m_told, QStringList({"Cut out failure.", "Cut out failure."}), 30000);
    QCOMPARE(segments.count(), 0);
    QCOMPARE(lib.table.rows().all().size(), size_t(1));
    QCOMPARE(lib.shownNames(), QStringList({"tone"}));
    // The history file must be byte for byte what it was.
    QCOMPARE(historyBytes(), history);
    // No partial output may be left beside the source.
    QCOMPARE(QDir(m_out).entryList(QDir::Files), QStringList({"tone.mp3"}));
}

void TestLibraryEditing::previousAndNextPassOverWhatCannotBeEdited()
{
    const QString a = tone(m_out, "a", "mp3", 1.0), b = tone(m_out, "b", "mp3", 1.0);
    const QString gone = tone(m_out, "gone", "mp3", 1.0);
    // The dates order the rows a, gone, b, then the setup's tone, below the running recording
    // added next.
    QVideoSettingXml::SaveConvertedInfo(record(a, "05-01-2024 10:00"));
    QVideoSettingXml::SaveConvertedInfo(record(gone, "04-01-2024 10:00"));
    QVideoSettingXml::SaveConvertedInfo(record(b, "03-01-2024 10:00"));
    Library lib;
    // The running recording is added to the table only, so it opens no dialog.
    lib.table.recordings()->AddAudioFile(m_out + "/REC_running.mp3", true);
    // The file of gone is removed after loading, so its row stays but has nothing to edit.
    QVERIFY(QFile::remove(gone));
    QCOMPARE(lib.shownNames(), QStringList({"REC_running", "a", "gone", "b", "tone"}));

    // The running recording's own row opens nothing.
    bool opened = false;
    // The guard is kept so the unused poll can be deleted. Left alive, it would take over the next
    // dialog.
    QPointer<QTimer> guard = whileEditing(lib.table, [&](QVideoEditingDlg *) { opened = true; });
    lib.table.editing()->OnEditItem(lib.shownIndex("REC_running"));
    QVERIFY(!opened);
    QVERIFY(!lib.table.rows().current().editingRow());
    delete guard.data();

    QStringList visited;
    // This returns the file name of the row being edited, or an empty string when there is none.
    auto editing = [&]() {
        auto *row = dynamic_cast<QAudioFileChunk *>(lib.table.rows().current().editingRow());
        return row ? QString::fromStdString(row->GetFileName()) : QString();
    };
    whileEditing(lib.table, [&](QVideoEditingDlg *dlg) {
        visited << editing();
        emit dlg->emitNextFile();
        visited << editing();
        emit dlg->emitNextFile();
        visited << editing();
        emit dlg->emitNextFile(); // the last row: stays
        visited << editing();
        emit dlg->emitPreviousFile();
        visited << editing();
        emit dlg->emitPreviousFile();
        visited << editing();
        emit dlg->emitPreviousFile(); // above is only the recording
        visited << editing();
    });
    lib.table.editing()->OnEditItem(lib.shownIndex("a"));
    // Next goes a→b, skipping gone, then b→tone, and stays on tone at the end. Previous goes back
    // to b, then a, and stays on a, since only the recording lies above it.
    QCOMPARE(visited, QStringList({"a.mp3", "b.mp3", "tone.mp3", "tone.mp3", "b.mp3", "a.mp3", "a.mp3"}));
    // No row may stay marked as being edited after the close.
    QVERIFY(!lib.table.rows().current().editingRow());
}

void TestLibraryEditing::playbackPausedForTheEditAndResumed()
{
    Library lib;
    const QModelIndex row = lib.shownIndex("tone");
    lib.table.playback()->OnPlayItem(row);
    QAudioFileChunk *playing = lib.table.rows().current().playingRow();
    QVERIFY(playing);
    QCOMPARE(playing->GetAudioState(), QAudioFileChunk::AudioPlaying);
    QSignalSpy playOrPause(lib.table.editing(), &QLibraryEditing::emitPlayOrPause);
    QSignalSpy continued(lib.table.editing(), &QLibraryEditing::emitContinuePlayAfterEdit);
    bool pausedWhileOpen = false;
    whileEditing(lib.table, [&](QVideoEditingDlg *dlg) {
        // Opening the dialog must have emitted exactly one pause (false) and paused the playing
        // row.
        pausedWhileOpen = playOrPause.count() == 1 && !playOrPause.at(0).at(0).toBool()
                          && playing->GetAudioState() == QAudioFileChunk::AudioPause;
        dlg->reject();
    });
    lib.table.editing()->OnEditItem(row);
    QVERIFY(pausedWhileOpen);
    // Cancel emits a second play-or-pause, this time true, and does not emit the continue signal.
    QCOMPARE(playOrPause.count(), 2);
    QVERIFY(playOrPause.at(1).at(0).toBool());
    QCOMPARE(continued.count(), 0);
    QCOMPARE(playing->GetAudioState(), QAudioFileChunk::AudioPlaying);

    // OK on the file being played: the bar is told to go on with it.
    whileEditing(lib.table, [](QVideoEditingDlg *dlg) { dlg->accept(); });
    lib.table.editing()->OnEditItem(row);
    // OK on the playing file emits the continue signal with true, and the row keeps playing.
    QCOMPARE(continued.count(), 1);
    QVERIFY(continued.at(0).at(0).toBool());
    QCOMPARE(playing->GetAudioState(), QAudioFileChunk::AudioPlaying);

    // A paused file stays paused.
    lib.table.playback()->OnPauseItem(row);
    whileEditing(lib.table, [](QVideoEditingDlg *dlg) { dlg->accept(); });
    lib.table.editing()->OnEditItem(row);
    // With the file paused, OK emits continue with false, the last play-or-pause stays false, and
    // the row stays paused.
    QCOMPARE(continued.count(), 2);
    QVERIFY(!continued.at(1).at(0).toBool());
    QVERIFY(!playOrPause.last().at(0).toBool());
    QCOMPARE(playing->GetAudioState(), QAudioFileChunk::AudioPause);
}

// The test main creates the application object that the event filter, dialogs and timers need.
QTEST_MAIN(TestLibraryEditing)
#include "tst_editing.moc"
