// The edit dialog's read of its file on a worker: closed while the read is
// still running it neither waits nor crashes, and the read's handles do not
// outlive it; closed in parts, a part a turn, nothing reaches it meanwhile
// and nothing of it is left; a file that cannot be edited is said with its
// reason.

#include "mediafiles.h"
#include "testsupport.h"

#include "editor/qaudiotagform.h"
#include "editor/qeditorfileload.h"
#include "editor/qeffectform.h"
#include "editor/qtrimwidget.h"
#include "editor/qvideoeditingdlg.h"
#include "editor/qvideoedittag.h"
#include "media/jxaudiorecognizer.h"
#include "media/jxplayermanager.h"
#include "widgetkit/qjxbasebutton.h"
#include "widgetkit/views/qmediaform.h"
#include "widgetkit/views/qmessageopacityform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// Whether this process holds the file open.
bool heldOpen(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files))
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == target)
            return true;
    return false;
}

} // namespace

class TestEditorLoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void closingBeforeTheReadReturnsIsSafe();
    void closedInPartsNothingReachesIt_data();
    void closedInPartsNothingReachesIt();
    void unreadableFileShowsTheReason_data();
    void unreadableFileShowsTheReason();

private:
    QTemporaryDir m_dir;
    QString m_tone;
};

void TestEditorLoad::initTestCase()
{
    m_tone = MediaFiles::makeTone(m_dir.path(), "tone", MediaFiles::taggableFormats().first(), 3.0,
                                  {"-metadata", "title=Tone"});
    QVERIFY(!m_tone.isEmpty());
}

void TestEditorLoad::cleanup()
{
    QEditorFileLoad::setReadHook({});
    QThreadPool::globalInstance()->waitForDone();
}

void TestEditorLoad::closingBeforeTheReadReturnsIsSafe()
{
    QSemaphore entered;
    QSemaphore gate;
    QEditorFileLoad::setReadHook([&] {
        entered.release();
        gate.acquire();
    });
    auto *dlg = new QVideoEditingDlg;
    QSignalSpy loaded(dlg, &QVideoEditingDlg::fileLoaded);
    dlg->setVideoFile(m_tone, 0, 0);
    dlg->show();
    // The read starts in the turn after the show.
    QVERIFY(QTest::qWaitFor([&] { return entered.tryAcquire(); }, 10000));
    QVERIFY(!dlg->isFileLoaded());
    QVERIFY(!dlg->m_trimWidget->isEnabled());
    // Closed and deleted while the worker is held: a wait here would never end.
    dlg->close();
    delete dlg;
    gate.release();
    // The worker opens the file after all, then lets everything go.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(loaded.count(), 0);
    QTRY_VERIFY(!heldOpen(m_tone));

    // A second file asked for while the first is read: only the second fills in.
    const QString other = m_dir.filePath("other.mp3");
    QVERIFY(QFile::copy(m_tone, other));
    QVideoEditingDlg again;
    QSignalSpy filled(&again, &QVideoEditingDlg::fileLoaded);
    again.setVideoFile(m_tone, 0, 0);
    again.show();
    QVERIFY(QTest::qWaitFor([&] { return entered.tryAcquire(); }, 10000));
    again.setVideoFile(other, 0, 0);
    again.InitSettings();
    QVERIFY(entered.tryAcquire(1, 10000));
    QEditorFileLoad::setReadHook({});
    gate.release(2);
    QTRY_COMPARE(filled.count(), 1);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(filled.count(), 1);
    QVERIFY(again.fileError().isEmpty());
    QCOMPARE(again.windowTitle(), QString("Edit - other.mp3"));
    QTRY_VERIFY(!heldOpen(m_tone));
    QVERIFY(heldOpen(other));
}

void TestEditorLoad::closedInPartsNothingReachesIt_data()
{
    QTest::addColumn<QString>("closed");
    QTest::newRow("while it opens") << "opening";
    QTest::newRow("while its file is read") << "reading";
    QTest::newRow("with its pages and preview") << "open";
}

void TestEditorLoad::closedInPartsNothingReachesIt()
{
    QFETCH(QString, closed);
    QSemaphore entered;
    QSemaphore gate;
    // A read held here must end, even when a check fails on the way.
    const auto readEnds = qScopeGuard([&] {
        gate.release();
        QThreadPool::globalInstance()->waitForDone();
    });
    if (closed == "reading")
        QEditorFileLoad::setReadHook([&] {
            entered.release();
            gate.acquire();
        });
    // Its own once closed in parts; deleted here when a check fails before.
    std::unique_ptr<QVideoEditingDlg> owned(new QVideoEditingDlg);
    QPointer<QVideoEditingDlg> dlg(owned.get());
    QSignalSpy loaded(dlg.data(), &QVideoEditingDlg::fileLoaded);
    QSignalSpy handedOver(dlg.data(), &QVideoEditingDlg::emitSaveConvertFileList);
    dlg->setVideoFile(m_tone, 0, 0);
    dlg->show();
    if (closed == "reading")
        QVERIFY(QTest::qWaitFor([&] { return entered.tryAcquire(); }, 10000));
    if (closed == "open") {
        QTRY_VERIFY_WITH_TIMEOUT(dlg->isFileLoaded(), 10000);
        dlg->effectForm();
        dlg->audioTagForm();
        QVERIFY(heldOpen(m_tone));
    }
    JXPlayerManager *engine = dlg->m_playerManager;
    const QList<QPointer<QObject>> parts = {
        dlg->m_trimWidget, dlg->m_effectForm, dlg->m_audioTagForm, dlg->m_mediaForm, engine,
        dlg->m_recognizer, dlg.data()};
    const auto alive = [&] {
        return int(std::count_if(parts.begin(), parts.end(), [](auto p) { return !p.isNull(); }));
    };
    const int made = alive();
    const int loadedBefore = loaded.count();
    dlg->close();
    QCOMPARE(handedOver.count(), 1);
    owned.release()->closeInParts();
    QVERIFY(!dlg->isVisible());
    // What would still reach it: the preview's end and its failure, a cut's
    // file, the read's result.
    emit engine->emitPlayFinish();
    emit engine->emitPlayError(QStringLiteral("the sound output failed"));
    emit dlg->emitConvertFilePath(m_tone);
    // The read ends and posts its result before the first part goes.
    gate.release();
    QThreadPool::globalInstance()->waitForDone();
    // A part a turn, the last the dialog.
    int most = 0;
    int turns = 0;
    QTimer wake;
    wake.start(20);
    while (dlg && turns < 10000) {
        const int before = alive();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        most = std::max(most, before - alive());
        ++turns;
        if (dlg) {
            QVERIFY(!dlg->m_opacityMsg || !dlg->m_opacityMsg->isVisible());
            QVERIFY(dlg->segmentFiles().isEmpty());
        }
    }
    QVERIFY2(!dlg, qPrintable(QString::number(turns)));
    QCOMPARE(alive(), 0);
    QVERIFY2(most == 1 && turns >= made, qPrintable(QStringLiteral("%1 parts, %2 turns").arg(made).arg(turns)));
    QCOMPARE(loaded.count(), loadedBefore);
    QThreadPool::globalInstance()->waitForDone();
    QTRY_VERIFY(!heldOpen(m_tone));
}

void TestEditorLoad::unreadableFileShowsTheReason_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing.mp3" << QByteArray() << "does not exist";
    QTest::newRow("empty") << "empty.mp3" << QByteArray("") << "is empty";
    QTest::newRow("not media") << "notes.mp3" << QByteArray("just some words, no sound\n").repeated(200)
                               << "no sound or picture that can be played";
}

void TestEditorLoad::unreadableFileShowsTheReason()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString path = m_dir.filePath(name);
    if (!bytes.isNull())
        QVERIFY(TestSupport::writeBytes(path, bytes));
    QVideoEditingDlg dlg;
    QSignalSpy loaded(&dlg, &QVideoEditingDlg::fileLoaded);
    dlg.setVideoFile(path, 0, 0);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QTRY_COMPARE(loaded.count(), 1);
    QVERIFY2(dlg.fileError().contains(reason), qPrintable(dlg.fileError()));
    auto *label = dlg.findChild<QLabel *>("m_labError");
    QVERIFY(label);
    QVERIFY(label->isVisible());
    QVERIFY2(label->text().contains(reason), qPrintable(label->text()));
    // Nothing to trim or play; the dialog still closes.
    QVERIFY(!dlg.m_trimWidget->isEnabled());
    QVERIFY(!TestSupport::saveScreenshot(&dlg, "editor_dialog_unreadable_" + QString(QTest::currentDataTag()).replace(' ', '_')).isEmpty());
    QTest::mouseClick(dlg.m_btnCancel, Qt::LeftButton);
    QVERIFY(!dlg.isVisible());
    QVERIFY(!heldOpen(path));
}

QTEST_MAIN(TestEditorLoad)
#include "tst_editorload.moc"
