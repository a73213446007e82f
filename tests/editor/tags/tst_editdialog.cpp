// The edit dialog on real files through the private sound server: the pages
// it opens with, the file's read coming back late, what it asks of the
// library, tags written into the file and read back, a file left untouched
// when nothing was edited, recognition with its time-out, and a snapshot of a
// video file where the settings say.

#include "firstpaint.h"
#include "mediafiles.h"
#include "testsupport.h"

#include "common/qianyutil.h"
#include "editor/qaudiotagform.h"
#include "editor/qeditorfileload.h"
#include "editor/qeffectform.h"
#include "editor/qtrimwidget.h"
#include "editor/qvedioeditsettingxml.h"
#include "editor/qvideoeditingdlg.h"
#include "editor/qvideoedittag.h"
#include "media/jxinfomanager.h"
#include "media/jxplayerclass.h"
#include "media/jxplayermanager.h"
#include "media/jxtagfileaccess.h"
#include "rzcodec/player.h"
#include "widgetkit/qjxbasebutton.h"
#include "widgetkit/qjxlineedit.h"
#include "widgetkit/qjxmessagebox.h"
#include "widgetkit/qjxpicturecache.h"
#include "widgetkit/qjxtextedit.h"
#include "widgetkit/views/qaudiowavewidget.h"
#include "widgetkit/views/qjxlistview.h"
#include "widgetkit/views/qjxtableview.h"
#include "widgetkit/views/qmediaform.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {
// Times given to the trim page and read from the player are in microseconds, so kSecond is one
// second, 2 * kSecond is 2000000, and the play-time waits below for more than 200000 or 300000
// mean 0.2 s or 0.3 s of playback.
constexpr uint64_t kSecond = 1000000;

} // namespace

// Each slot opens the dialog on a file made once in initTestCase, or on a copy of one when the
// dialog may write into it, so no case changes the sources the others start from.
class TestEditDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void opensOnTheTrimPageAndPlays();
    void fillsInWhenTheReadComesLate();
    void noEditLeavesTheFileAsItWas();
    void editedTagsAreReadBackFromTheFile();
    void deletedCoverLeavesTheFile_data();
    void deletedCoverLeavesTheFile();
    void emptiedFieldsLeaveTheFile_data();
    void emptiedFieldsLeaveTheFile();
    void cutsAskTheLibraryAndSegmentsComeBack_data();
    void cutsAskTheLibraryAndSegmentsComeBack();
    void failedTagWriteIsShown();
    void recognitionFillsTagsOrGivesUp();
    void snapshotOfAVideoGoesWhereTheSettingsSay();

private:
    // Builds a dialog on path, shows it and waits for its worker read, so most cases start from
    // filled pages.
    std::unique_ptr<QVideoEditingDlg> open(const QString &path);
    QString copyOf(const QString &path, const QString &name);

    // Holds every generated file and copy; QTemporaryDir removes the folder when the test object
    // is destroyed.
    QTemporaryDir m_dir;
    QString m_tagged;   // an MP3 with a title
    QString m_untitled; // an MP3 without tags
    // A two-second 160x120 clip with sound; its picture size is what the snapshot case expects
    // back.
    QString m_video;
};

void TestEditDialog::initTestCase()
{
    // Both sound files use the first taggable format; the tagged one gets its title and artist
    // through the encoder's metadata options, so the tag page has values to show, edit and
    // compare.
    const MediaFiles::Format mp3 = MediaFiles::taggableFormats().first();
    m_tagged = MediaFiles::makeTone(m_dir.path(), "tagged", mp3, 6.0,
                                    {"-metadata", "title=Original", "-metadata", "artist=Someone"});
    m_untitled = MediaFiles::makeTone(m_dir.path(), "untitled", mp3, 3.0);
    m_video = m_dir.filePath("clip.mp4");
    // makeTone returns an empty path when it fails, so this catches a tone that was never made.
    QVERIFY(!m_tagged.isEmpty() && !m_untitled.isEmpty());
    // Uses ffmpeg's lavfi test pattern and sine sources; with both two seconds long, -shortest
    // ends the file when both streams end.
    QVERIFY(MediaFiles::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-f",
                                   "lavfi", "-i", "sine=frequency=440:duration=2", "-c:v", "mpeg4",
                                   "-c:a", "aac", "-shortest", m_video}));
}

std::unique_ptr<QVideoEditingDlg> TestEditDialog::open(const QString &path)
{
    // The returned unique_ptr owns the dialog, so a case deletes it by leaving the scope it was
    // opened in; the cases that read tags back from the file do so only after that.
    std::unique_ptr<QVideoEditingDlg> dlg(new QVideoEditingDlg);
    dlg->setVideoFile(path, 0, 0);
    dlg->show();
    // The file is read on a worker; the cases below start from its pages filled.
    if (!QTest::qWaitFor([&] { return dlg->isFileLoaded(); }, 10000))
        qWarning("the file's read did not come back");
    return dlg;
}

QString TestEditDialog::copyOf(const QString &path, const QString &name)
{
    const QString copy = m_dir.filePath(name);
    // QFile::copy does not overwrite an existing file, so any earlier copy is removed first; an
    // empty string comes back when the copy fails.
    QFile::remove(copy);
    return QFile::copy(path, copy) ? copy : QString();
}

void TestEditDialog::opensOnTheTrimPageAndPlays()
{
    auto dlg = open(m_tagged);
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    // Fixed expectations: the dialog's size, and a title made of "Edit - " and the file's name
    // without its folder.
    QCOMPARE(dlg->size(), QSize(499, 451));
    QCOMPARE(dlg->windowTitle(), QString("Edit - tagged.mp3"));
    QCOMPARE(dlg->m_editTag->currentIndex(), 0);
    QVERIFY(dlg->m_trimWidget->isVisible());
    QVERIFY(dlg->m_trimWidget->isEnabled());
    QVERIFY(dlg->fileError().isEmpty());
    QVERIFY(!dlg->m_effectForm);   // made when first shown, its presets read then
    QVERIFY(!dlg->m_audioTagForm); // likewise
    QVERIFY(!dlg->m_btnMin->isEnabled() && !dlg->m_btnMax->isEnabled());
    QVERIFY(!dlg->m_btnPreviousFile->isVisible() && !dlg->m_btnNextFile->isVisible());
    QVERIFY(dlg->m_editTag->button(2)->isEnabled()); // sound only: tags can be edited
    void *player = dlg->m_playerManager->getPlayerClass()->getPlayer();
    // Waits until the player is past 0.2 s, which shows playback started; the trim page must then
    // report exactly the player's duration.
    QTRY_VERIFY_WITH_TIMEOUT(rz_player_get_play_time(player) > 200000, TestSupport::kPlaybackStartMs);
    QCOMPARE(dlg->m_trimWidget->duration(), rz_player_get_duration(player));
    QVERIFY(!TestSupport::saveScreenshot(dlg.get(), "editor_dialog_trim").isEmpty());
    // The trim page's band is decoded once, however often the playing wave
    // has it painted again.
    const QString band = QIAnyUtil::getResourcePath() + "/image/common/bg_gradual.png";
    // repaint() paints at once, so two repaints mean two paint events; the picture cache must
    // still have decoded the band only one time.
    dlg->m_trimWidget->repaint();
    dlg->m_trimWidget->repaint();
    QCOMPARE(QJXPictureCache::timesDecoded(band, 1), 1);

    // Escape and a double click on the title band leave it as it is.
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    QVERIFY(dlg->isVisible());
    // A double click in the title band at 15 px from the top; like the disabled minimise and
    // maximise buttons, it must not maximise the dialog.
    QTest::mouseDClick(dlg.get(), Qt::LeftButton, {}, QPoint(200, 15));
    QVERIFY(!dlg->isMaximized());

    // Button 1 makes and shows the effect page; the media form shows with it while the trim page
    // hides.
    QTest::mouseClick(dlg->m_editTag->button(1), Qt::LeftButton);
    QVERIFY(dlg->m_effectForm->isVisible());
    QVERIFY(dlg->m_effectForm->isEnabled());
    QVERIFY(dlg->m_mediaForm->isVisible());
    QVERIFY(!dlg->m_trimWidget->isVisible());
    // Its presets filled in, the record's first one chosen and written into it.
    QCOMPARE(dlg->m_effectForm->presetView()->model()->rowCount(), 11);
    QCOMPARE(dlg->m_effectForm->currentRow(), 0);
    VEEditConfig record;
    // getEditConfig copies the dialog's current choices into the record, so its effectIndex must
    // match the preset row chosen on the page.
    dlg->getEditConfig(record);
    QCOMPARE(record.audioSettings.effectIndex, 0);
    QCOMPARE(record.audioSettings.count, 10);
    QVERIFY(!TestSupport::saveScreenshot(dlg.get(), "editor_dialog_effect").isEmpty());
    QTest::mouseClick(dlg->m_editTag->button(2), Qt::LeftButton);
    QVERIFY(dlg->m_audioTagForm->isVisible());
    QVERIFY(dlg->m_btnRecognize->isVisible());
    QVERIFY(!dlg->m_mediaForm->isVisible());
    QVERIFY(!TestSupport::saveScreenshot(dlg.get(), "editor_dialog_tag").isEmpty());
    // Pauses the preview so the case ends with nothing playing when the dialog is destroyed at the
    // end of scope.
    dlg->m_playerManager->onPause();
}

void TestEditDialog::fillsInWhenTheReadComesLate()
{
    // A copy, because pressing OK writes the edited title into this file.
    const QString file = copyOf(m_tagged, "late.mp3");
    QSemaphore entered;
    QSemaphore gate;
    // The hook runs on the worker when the read begins: it signals entered, then blocks on gate
    // until the test releases it, so the dialog can be inspected while its read is held.
    QEditorFileLoad::setReadHook([&] {
        entered.release();
        gate.acquire();
    });
    std::unique_ptr<QVideoEditingDlg> dlg(new QVideoEditingDlg);
    dlg->setVideoFile(file, 0, 0);
    // Opened in short turns, the trim page built in parts after the show,
    // and drawn only once the page is there.
    const TestSupport::FirstPaint firstPaint(*dlg, [&] { return dlg->m_trimWidget && dlg->m_trimWidget->isVisible(); });
    dlg->show();
    // Straight after show the trim page exists but is not whole: its parts are still being built
    // over the following turns.
    QVERIFY(dlg->m_trimWidget && !dlg->m_trimWidget->isWhole());
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    QTRY_VERIFY(firstPaint.painted);
    QVERIFY(firstPaint.held);
    QVERIFY(entered.tryAcquire(1, 10000));
    // Clearing the hook only affects later reads; the worker already held keeps waiting on gate.
    QEditorFileLoad::setReadHook({});
    // Shown before the file is read: its name, the pages waiting.
    QCOMPARE(dlg->windowTitle(), QString("Edit - late.mp3"));
    QVERIFY(!dlg->isFileLoaded());
    QVERIFY(dlg->m_trimWidget->isVisible());
    QVERIFY(!dlg->m_trimWidget->isEnabled());
    QTest::mouseClick(dlg->m_editTag->button(1), Qt::LeftButton);
    QVERIFY(dlg->m_effectForm->isVisible());
    QVERIFY(!dlg->m_effectForm->isEnabled());
    // Whether the file takes tags is not known yet.
    QVERIFY(!dlg->m_editTag->button(2)->isEnabled());
    QVERIFY(!dlg->m_audioTagForm);
    QVERIFY(!TestSupport::saveScreenshot(dlg.get(), "editor_dialog_loading").isEmpty());

    // The spy exists before the gate opens, so the single fileLoaded sent after the release is
    // counted.
    QSignalSpy loaded(dlg.get(), &QVideoEditingDlg::fileLoaded);
    gate.release();
    QTRY_COMPARE(loaded.count(), 1);
    QVERIFY(dlg->fileError().isEmpty());
    QVERIFY(dlg->m_effectForm->isEnabled());
    // The tags.
    QVERIFY(dlg->m_editTag->button(2)->isEnabled());
    QTest::mouseClick(dlg->m_editTag->button(2), Qt::LeftButton);
    QVERIFY(dlg->m_audioTagForm->isVisible());
    QVERIFY(dlg->m_audioTagForm->isEnabled());
    auto *title = dlg->m_audioTagForm->findChild<QJXLineEdit *>("m_editTitle");
    QVERIFY(title);
    QCOMPARE(title->text(), QString("Original"));
    QVERIFY(!TestSupport::saveScreenshot(dlg.get(), "editor_dialog_filled_tag").isEmpty());
    // The length, and the waveform of what plays.
    dlg->m_editTag->setSelectedTag(0);
    QTrimWidget *trim = dlg->m_trimWidget;
    QVERIFY(trim->isEnabled());
    void *player = dlg->m_playerManager->getPlayerClass()->getPlayer();
    // The tone is six seconds long, so its duration must lie between 5.9 s and 6.1 s in
    // microseconds.
    QVERIFY(trim->duration() > 5900000 && trim->duration() < 6100000);
    QCOMPARE(trim->duration(), rz_player_get_duration(player));
    QTRY_VERIFY_WITH_TIMEOUT(rz_player_get_play_time(player) > 300000, TestSupport::kPlaybackStartMs);
    auto *wave = trim->findChild<QAudioWaveWidget *>();
    QVERIFY(wave);
    QTRY_VERIFY(wave->isVisible());
    // The wave's bars fill in after the page shows, so the check waits until at least one bar is
    // above zero.
    QTRY_VERIFY(std::any_of(wave->barValues().begin(), wave->barValues().end(), [](unsigned v) { return v > 0; }));
    QVERIFY(!TestSupport::saveScreenshot(dlg.get(), "editor_dialog_filled_trim").isEmpty());

    // A cut asks the library for the chosen second; the edited title reaches the file.
    QSignalSpy convert(dlg.get(), QOverload<VEEditConfig, bool>::of(&QVideoEditingDlg::emitConvertFile));
    trim->startTimeChanged(2 * kSecond, false);
    trim->endTimeChanged(3 * kSecond, false);
    trim->OnBtnAdd();
    QCOMPARE(convert.count(), 1);
    QCOMPARE(convert.at(0).at(0).value<VEEditConfig>().startTime, 2 * kSecond);
    QCOMPARE(convert.at(0).at(0).value<VEEditConfig>().endTime, 3 * kSecond);
    title->setText("Came late");
    QTest::mouseClick(dlg->m_btnOK, Qt::LeftButton);
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    // Deleting the dialog ends its part in the file; the title read back is the edited one, and
    // the untouched artist shows that only the edited field changed.
    dlg.reset();
    VEAudioTagInfo back;
    QVERIFY(JXTagFileAccess::read(file.toStdString(), back));
    QCOMPARE(back.title, std::string("Came late"));
    QCOMPARE(back.artist, std::string("Someone"));
}

void TestEditDialog::noEditLeavesTheFileAsItWas()
{
    const QString file = copyOf(m_tagged, "untouched.mp3");
    // The file's bytes before opening, compared byte for byte once the dialog is gone.
    const QByteArray before = TestSupport::readBytes(file);
    {
        auto dlg = open(file);
        QSignalSpy tags(dlg.get(), &QVideoEditingDlg::emitAudioTagChange);
        // This spy listens to the emitConvertFile that carries only the config.
        QSignalSpy cut(dlg.get(), QOverload<VEEditConfig>::of(&QVideoEditingDlg::emitConvertFile));
        QTest::mouseClick(dlg->m_editTag->button(2), Qt::LeftButton); // the tag page loads again
        QTest::mouseClick(dlg->m_btnOK, Qt::LeftButton);
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QCOMPARE(tags.count(), 0);
        QCOMPARE(cut.count(), 0);
        // No effect was chosen, so the dialog reports no audio effect set.
        QVERIFY(!dlg->GetIsSetAudioEffect());
    }
    // The dialog was deleted at the end of the block, so any write it made on OK would already be
    // in the file.
    QCOMPARE(TestSupport::readBytes(file), before);
}

void TestEditDialog::editedTagsAreReadBackFromTheFile()
{
    const QString file = copyOf(m_tagged, "edited.mp3");
    const QByteArray cover = MediaFiles::pngPicture(16, 16);
    {
        auto dlg = open(file);
        QSignalSpy tags(dlg.get(), &QVideoEditingDlg::emitAudioTagChange);
        QTest::mouseClick(dlg->m_editTag->button(2), Qt::LeftButton);
        auto *title = dlg->m_audioTagForm->findChild<QJXLineEdit *>("m_editTitle");
        QVERIFY(title);
        QCOMPARE(title->text(), QString("Original"));
        // selectAll makes the typed text replace "Original"; the non-ASCII rest of the title is
        // inserted as a UTF-8 string rather than typed as keys.
        title->selectAll();
        QTest::keyClicks(title, "Nouveau d");
        title->insert(QString::fromUtf8("\xc3\xa9part"));
        // A 16x16 PNG given as its bytes and their size, so the read-back can be checked by the
        // picture's decoded size.
        QVERIFY(dlg->m_audioTagForm->setTagImg(cover.toStdString(), cover.size()));
        QTest::mouseClick(dlg->m_btnOK, Qt::LeftButton);
        // One tag change is sent for the edit, and its title keeps the inserted UTF-8 characters.
        QCOMPARE(tags.count(), 1);
        QCOMPARE(tags.at(0).at(0).value<VEAudioTagInfo>().title, std::string("Nouveau d\xc3\xa9part"));
    }
    // The read-back goes through the player's info reader instead of JXTagFileAccess;
    // createrPlayer is called before setMediaFile, as in every read-back here.
    JXInfoManager info;
    info.createrPlayer();
    QVERIFY(info.setMediaFile(file, 0, false));
    const VEAudioTagInfo read = info.getAudioTagInfo();
    QCOMPARE(QString::fromStdString(read.title), QString::fromUtf8("Nouveau d\xc3\xa9part"));
    QCOMPARE(QString::fromStdString(read.artist), QString("Someone"));
    // The cover must decode as a picture of the written 16x16 size.
    QCOMPARE(QImage::fromData(QByteArray::fromStdString(read.coverBytes())).size(), QSize(16, 16));
}

void TestEditDialog::deletedCoverLeavesTheFile_data()
{
    QTest::addColumn<int>("formatIndex");
    // One row for each taggable format, named after it; the row carries an index, and the case
    // fetches the format again by that index.
    const auto formats = MediaFiles::taggableFormats();
    for (int i = 0; i < formats.size(); ++i)
        QTest::newRow(qPrintable(formats[i].name)) << i;
}

void TestEditDialog::deletedCoverLeavesTheFile()
{
    QFETCH(int, formatIndex);
    const MediaFiles::Format format = MediaFiles::taggableFormats().at(formatIndex);
    const QByteArray cover = MediaFiles::pngPicture(24, 16);
    VEAudioTagInfo start;
    start.title = "Covered";
    start.cover_image = cover.toStdString();
    start.coverSize = cover.size();
    // Makes a tone in the format and writes the title and cover into it with all fields; the
    // result is an empty string if either step fails.
    auto makeCovered = [&](const QString &name) {
        const QString path = MediaFiles::makeTone(m_dir.path(), name + "_" + format.name, format, 2.0);
        return !path.isEmpty() && JXTagFileAccess::write(path.toStdString(), start, JXTagFileAccess::AllFields)
                   ? path
                   : QString();
    };
    // Two files with the same start: the dialog deletes the cover of one and only edits the title
    // of the other.
    const QString deleted = makeCovered("uncovered");
    const QString kept = makeCovered("covered");
    QVERIFY(!deleted.isEmpty() && !kept.isEmpty());

    {
        auto dlg = open(deleted);
        QSignalSpy tags(dlg.get(), &QVideoEditingDlg::emitAudioTagChange);
        QTest::mouseClick(dlg->m_editTag->button(2), Qt::LeftButton);
        auto *remove = dlg->m_audioTagForm->findChild<QJXBaseButton *>("m_btnDelete");
        QVERIFY(remove);
        // The delete button is found by its object name and the check waits until it is visible
        // before clicking it.
        QTRY_VERIFY(remove->isVisible());
        QTest::mouseClick(remove, Qt::LeftButton);
        QTest::mouseClick(dlg->m_btnOK, Qt::LeftButton);
        QCOMPARE(tags.count(), 1);
    }
    VEAudioTagInfo back;
    QVERIFY(JXTagFileAccess::read(deleted.toStdString(), back));
    QCOMPARE(back.title, std::string("Covered"));
    // A deleted cover leaves a size of zero and no bytes, while the title written earlier stays.
    QCOMPARE(back.coverSize, 0);
    QVERIFY(back.cover_image.empty());

    // A cover nobody deleted stays, whatever else is edited.
    {
        auto dlg = open(kept);
        QTest::mouseClick(dlg->m_editTag->button(2), Qt::LeftButton);
        auto *title = dlg->m_audioTagForm->findChild<QJXLineEdit *>("m_editTitle");
        QVERIFY(title);
        title->setText("Still covered");
        QTest::mouseClick(dlg->m_btnOK, Qt::LeftButton);
    }
    VEAudioTagInfo stays;
    QVERIFY(JXTagFileAccess::read(kept.toStdString(), stays));
    QCOMPARE(stays.title, std::string("Still covered"));
    // The untouched cover must come back byte for byte after the title edit.
    QCOMPARE(QByteArray::fromStdString(stays.cover_image), cover);
}

void TestEditDialog::emptiedFieldsLeaveTheFile_data()
{
    // Uses the same one-row-per-format data as the cover case.
    deletedCoverLeavesTheFile_data();
}

void TestEditDialog::emptiedFieldsLeaveTheFile()
{
    QFETCH(int, formatIndex);
    const MediaFiles::Format format = MediaFiles::taggableFormats().at(formatIndex);
    const QString path = MediaFiles::makeTone(m_dir.path(), "emptied_" + format.name, format, 2.0);
    QVERIFY(!path.isEmpty());
    VEAudioTagInfo start;
    start.title = "Gone title";
    start.artist = "Stays";
    start.album = "Stays too";
    start.year = "2021";
    start.comment = "Gone comment";
    QVERIFY(JXTagFileAccess::write(path.toStdString(), start, JXTagFileAccess::AllFields));

    {
        auto dlg = open(path);
        QSignalSpy tags(dlg.get(), &QVideoEditingDlg::emitAudioTagChange);
        QTest::mouseClick(dlg->m_editTag->button(2), Qt::LeftButton);
        auto *title = dlg->m_audioTagForm->findChild<QJXLineEdit *>("m_editTitle");
        auto *year = dlg->m_audioTagForm->findChild<QJXLineEdit *>("m_editYear");
        auto *comments = dlg->m_audioTagForm->findChild<QJXTextEdit *>("m_editComments");
        QVERIFY(title && year && comments);
        QTRY_VERIFY(title->isVisible());
        QCOMPARE(title->text(), QString("Gone title"));
        QCOMPARE(year->text(), QString("2021"));
        // Each field is emptied as a user would: focus first so the key reaches it, select all,
        // then a delete key.
        title->setFocus();
        title->selectAll();
        QTest::keyClick(title, Qt::Key_Backspace);
        year->setFocus();
        year->selectAll();
        QTest::keyClick(year, Qt::Key_Backspace);
        // The comments field wraps a QTextEdit, and that inner editor is the one that takes the
        // keys.
        QTextEdit *commentText = comments->textEdit();
        commentText->setFocus();
        commentText->selectAll();
        QTest::keyClick(commentText, Qt::Key_Delete);
        QVERIFY(title->text().isEmpty() && year->text().isEmpty());
        QVERIFY(commentText->toPlainText().isEmpty());
        QVERIFY(!TestSupport::saveScreenshot(dlg.get(), "editor_dialog_emptied_" + format.name).isEmpty());
        QTest::mouseClick(dlg->m_btnOK, Qt::LeftButton);
        QCOMPARE(tags.count(), 1);
    }
    VEAudioTagInfo back;
    QVERIFY(JXTagFileAccess::read(path.toStdString(), back));
    // QVERIFY2 prints whatever text was left in a field that should be empty.
    QVERIFY2(back.title.empty(), back.title.c_str());
    QVERIFY2(back.year.empty(), back.year.c_str());
    QVERIFY2(back.comment.empty(), back.comment.c_str());
    // Fields the dialog did not touch keep their values through the write.
    QCOMPARE(back.artist, start.artist);
    QCOMPARE(back.album, start.album);
    // What was empty is not written.
    QVERIFY(back.composer.empty() && back.grouping.empty() && back.track.empty());

    // The demuxer agrees.
    JXInfoManager info;
    info.createrPlayer();
    // The player's reader must see the same emptied title, comment and year.
    QVERIFY(info.setMediaFile(path, 0, false));
    const VEAudioTagInfo read = info.getAudioTagInfo();
    QVERIFY(read.title.empty());
    QVERIFY(read.comment.empty());
    QVERIFY(read.year.empty());
    QCOMPARE(read.artist, start.artist);
}

void TestEditDialog::cutsAskTheLibraryAndSegmentsComeBack_data()
{
    QTest::addColumn<bool>("pageAskedAtOnce");
    QTest::newRow("page built over the opening's turns") << false;
    // The effect page wants the trim page before its parts are all built.
    QTest::newRow("page asked for at once") << true;
}

void TestEditDialog::cutsAskTheLibraryAndSegmentsComeBack()
{
    QFETCH(bool, pageAskedAtOnce);
    std::unique_ptr<QVideoEditingDlg> dlg(new QVideoEditingDlg);
    dlg->setVideoFile(m_tagged, 0, 0);
    dlg->show();
    if (pageAskedAtOnce)
        dlg->effectForm();
    QTRY_VERIFY_WITH_TIMEOUT(dlg->isFileLoaded(), 10000);
    // Placed once whole: its segment list fills the page below the controls.
    QTrimWidget *page = dlg->m_trimWidget;
    // Once the file is loaded the trim page is whole; its segment list must start more than 100 px
    // down, be taller than 100 px and end inside the page.
    QVERIFY(page->isWhole());
    const QRect list = page->segmentView()->geometry();
    QVERIFY2(list.top() > 100 && list.height() > 100 && list.bottom() < page->height(),
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(list.x()).arg(list.y()).arg(list.width()).arg(list.height())));
    QSignalSpy convert(dlg.get(), QOverload<VEEditConfig, bool>::of(&QVideoEditingDlg::emitConvertFile));
    QSignalSpy kept(dlg.get(), &QVideoEditingDlg::emitSaveConvertFileList);
    QTrimWidget *trim = dlg->m_trimWidget;
    trim->startTimeChanged(1 * kSecond, false);
    trim->endTimeChanged(3 * kSecond, false);
    void *player = dlg->m_playerManager->getPlayerClass()->getPlayer();
    QTRY_VERIFY_WITH_TIMEOUT(rz_player_get_play_time(player) > 300000, TestSupport::kPlaybackStartMs);
    trim->onPause();
    // The position taken after pausing; after the cut the preview must not be more than 0.1 s past
    // it.
    const uint64_t at = rz_player_get_play_time(player);
    trim->OnBtnAdd();
    // A cut leaves the preview where it was.
    QVERIFY2(rz_player_get_play_time(player) < at + 100000, qPrintable(QString::number(at)));
    QCOMPARE(convert.count(), 1);
    VEEditConfig config = convert.at(0).at(0).value<VEEditConfig>();
    QCOMPARE(config.startTime, 1 * kSecond);
    QCOMPARE(config.endTime, 3 * kSecond);
    QVERIFY(convert.at(0).at(1).toBool()); // no effect: written without re-encoding

    // Choosing preset 2 sets an effect, so the next cut is sent with false and carries the effect
    // settings.
    dlg->effectForm()->SetCurrentIndex(2);
    QVERIFY(dlg->GetIsSetAudioEffect());
    trim->OnBtnAdd();
    QCOMPARE(convert.count(), 2);
    QVERIFY(!convert.at(1).at(1).toBool());
    QVERIFY(convert.at(1).at(0).value<VEEditConfig>().audioSettings.count == 10);

    // The library's written segment comes back into the list.
    const QString segment = copyOf(m_tagged, "tagged_Trim_001.mp3");
    emit dlg->emitConvertFilePath(segment);
    QCOMPARE(trim->savedFiles(), QStringList{segment});
    dlg->close();
    // Closing without OK leaves the result as rejected.
    QCOMPARE(dlg->result(), int(QDialog::Rejected));
    dlg.reset();
    // By the time the dialog is deleted it has handed over the saved list once, holding the one
    // segment.
    QCOMPARE(kept.count(), 1);
    QCOMPARE(kept.at(0).at(0).toStringList(), QStringList{segment});
}

void TestEditDialog::failedTagWriteIsShown()
{
    const QString file = copyOf(m_tagged, "vanishing.mp3");
    auto dlg = open(file);
    QSignalSpy tags(dlg.get(), &QVideoEditingDlg::emitAudioTagChange);
    QTest::mouseClick(dlg->m_editTag->button(2), Qt::LeftButton);
    auto *title = dlg->m_audioTagForm->findChild<QJXLineEdit *>("m_editTitle");
    title->setText("Lost");
    // The file is removed after the edit, so the tag write on OK fails.
    QVERIFY(QFile::remove(file));

    QString shown;
    QTimer watch;
    // Every 20 ms the timer checks the active modal widget; when it is a message box, its text is
    // kept and the box closed, so the OK click can return while a box is open.
    connect(&watch, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QJXMessageBox *>(QApplication::activeModalWidget())) {
            shown = box->getMessage();
            box->close();
        }
    });
    watch.start(20);
    QTest::mouseClick(dlg->m_btnOK, Qt::LeftButton);
    QVERIFY2(shown.contains("could not be written"), qPrintable(shown));
    // A failed write sends no tag change, yet the dialog still closes as accepted.
    QCOMPARE(tags.count(), 0);
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
}

void TestEditDialog::recognitionFillsTagsOrGivesUp()
{
    {
        auto dlg = open(m_tagged);
        QTest::mouseClick(dlg->m_editTag->button(2), Qt::LeftButton);
        auto *title = dlg->m_audioTagForm->findChild<QJXLineEdit *>("m_editTitle");
        title->setText("Typed");
        QTest::mouseClick(dlg->m_btnRecognize, Qt::LeftButton);
        // The recognise button stays disabled while recognition runs; once it is enabled again the
        // typed title has been replaced by the file's "Original" and the artist filled in.
        QVERIFY(!dlg->m_btnRecognize->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(dlg->m_btnRecognize->isEnabled(), 5000);
        QCOMPARE(title->text(), QString("Original"));
        VEEditConfig config;
        dlg->getEditConfig(config);
        QCOMPARE(config.audioTagInfo.artist, std::string("Someone"));
    }
    auto dlg = open(m_untitled);
    // A 1.5 s limit for recognition, well inside the 5 s the test waits for the button to come
    // back.
    dlg->setRecognitionTimeout(1500);
    QTest::mouseClick(dlg->m_editTag->button(2), Qt::LeftButton);
    QTest::mouseClick(dlg->m_btnRecognize, Qt::LeftButton);
    QVERIFY(!dlg->m_btnRecognize->isEnabled());
    // Nothing to recognise: it gives up and the button comes back.
    QTRY_VERIFY_WITH_TIMEOUT(dlg->m_btnRecognize->isEnabled(), 5000);
    // After giving up, the recognition poll timer is stopped.
    QVERIFY(!dlg->m_recognitionPoll->isActive());
}

void TestEditDialog::snapshotOfAVideoGoesWhereTheSettingsSay()
{
    const QString folder = m_dir.filePath("shots");
    QVERIFY(QDir().mkpath(folder));
    // The capture format and folder are stored before the dialog opens, and the snapshot is
    // expected to follow them.
    QVERIFY(QVedioEditSettingXml::setCaptureImgSuffix("PNG"));
    QVERIFY(QVedioEditSettingXml::setCaptrueImaPath(folder));
    auto dlg = open(m_video);
    QTRY_VERIFY(!dlg->m_editTag->button(2)->isEnabled()); // video: no tag page
    void *player = dlg->m_playerManager->getPlayerClass()->getPlayer();
    QTRY_VERIFY_WITH_TIMEOUT(rz_player_get_play_time(player) > 200000, TestSupport::kPlaybackStartMs);
    dlg->onSnapshot();
    // Exactly one PNG named ScreenCapture_ something, the same size as the clip's picture.
    const QStringList shots = QDir(folder).entryList({"ScreenCapture_*.png"}, QDir::Files);
    QCOMPARE(shots.size(), 1);
    const QImage shot(QDir(folder).filePath(shots.first()));
    QCOMPARE(shot.size(), QSize(160, 120));

    // A folder that is gone writes nothing.
    QVERIFY(QDir(folder).removeRecursively());
    // With the folder removed, a snapshot must not create it again.
    dlg->onSnapshot();
    QVERIFY(!QDir(folder).exists());
}

QTEST_MAIN(TestEditDialog)
#include "tst_editdialog.moc"
