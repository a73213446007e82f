// A copy of the program's recording, to be killed while a stopped recording
// finishes, and the start after it:
//
//   recording_finish_child record PATH TITLE STEP
//     records the system sound into PATH (TITLE "-": nothing recognised,
//     else recognised as that title) for a third of a second and stops.
//     STEP says where it prints "at STEP" and waits to be killed:
//       finishing  before the file is completed
//       tagging    the file complete, before its tags and name
//       finished   complete, tagged and named, before its record is stored
//       stored     the record stored in the history, perhaps not written
//       written    the record in the history file, the mark still there
//       quitting   completed on the spot, as a closing window does
//     or where it ends by itself:
//       closed     the recording object goes right after the stop, as at
//                  the program's end; prints "at closed" and exits
//       unwritable History.xml cannot be written (no file may grow) once
//                  the file is complete: prints "at unwritable" once the
//                  record's write failed and the recording object is gone,
//                  and exits
//       run        prints "stopping T" just before the stop, "completed T"
//                  when the record is stored and "settled T" when the mark is
//                  gone (T in microseconds of the monotonic clock), and exits
//   recording_finish_child next-start
//     brings what the marks name into the history, as a start does, and
//     prints "listed N" with the recordings it listed.
#include "recordingsetup.h"
#include "testsupport.h"

#include "common/qconvertersetting.h"
#include "common/qrecordingmarker.h"
#include "common/qvideosettingxml.h"
#include "library/qrecordingrecovery.h"
#include "platform/audio/loopbackdevice.h"
#include "recorder/qrecordaudioobject.h"
#include "recorder/qrecordingfinisher.h"
#include "recorder/qrecordobject.h"
#include "rzcodec/codecids.h"

#include <QApplication>
#include <QFileInfo>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace {

long long now()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void say(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

// Says where it is and waits for the kill.
[[noreturn]] void holdAt(const QByteArray &step)
{
    say("at " + step);
    for (;;)
        ::pause();
}

// The recording's mark, under whichever name, is gone.
bool marksGone()
{
    return QRecordingMarker::pending().isEmpty();
}

int record(const QString &path, const QString &title, const QByteArray &step)
{
    QConverterSetting::InitSetting();
    QConverterSetting::m_attributeSetting = QConverterSetting::m_audioSetting;
    if (!LoopbackDevice::instance()->install()) {
        say("no loop-back device");
        return 1;
    }
    TestSupport::useAudioFormat({"WAV", "wav", RZ_CODEC_PCM_S16LE, 2, 44100, 0});
    TestSupport::useSources(true, false);

    if (step == "finishing")
        QRecordingFinisher::setBeforeFinishHook([] { holdAt("finishing"); });
    else if (step == "tagging")
        QRecordingFinisher::setBeforeTagsHook([](const QString &) { holdAt("tagging"); });
    else if (step == "finished")
        QRecordingFinisher::setFinishedHook([](const QString &) { holdAt("finished"); });
    // The file complete, the disk takes no History.xml: its write fails.
    std::unique_ptr<TestSupport::FileSizeLimit> full;
    if (step == "unwritable")
        QRecordingFinisher::setFinishedHook(
            [&full](const QString &) { full = std::make_unique<TestSupport::FileSizeLimit>(64); });

    auto *rec = new QRecordObject;
    if (!rec->startRecorder(path, 100.0f, false)) {
        say("not started: " + rec->errorString().toUtf8());
        return 1;
    }
    if (!QTest::qWaitFor([rec] { return rec->recordedTime() >= 300000; }, 20000)) {
        say("nothing recorded");
        return 1;
    }
    if (title != QLatin1String("-")) {
        JXRecognizerAudioTagInfo tags;
        tags.title = title.toUtf8();
        tags.artist = "Finish Band";
        emit rec->m_track1->emitRecognizedAudioTagInfo(tags);
    }
    bool completed = false;
    QObject::connect(rec, &QRecordObject::emitRecordingCompleted, rec,
                     [&, step](const convertedInfo &info, bool kept) {
                         Q_UNUSED(info)
                         completed = true;
                         if (!kept)
                             say("nothing kept");
                         if (step == "run")
                             say("completed " + QByteArray::number(now()));
                         else if (step == "stored")
                             holdAt("stored");
                         else if (step == "written" && QVideoSettingXml::waitForHistory())
                             holdAt("written");
                     });
    if (step == "run")
        say("stopping " + QByteArray::number(now()));
    rec->stopRecorder();
    if (step == "quitting") {
        rec->waitForFinish();
        holdAt("quitting");
    }
    if (step == "closed") {
        delete rec;
        say("at closed");
        return 0;
    }
    if (!QTest::qWaitFor([&] { return completed; }, 30000)) {
        say("the stop never completed");
        return 1;
    }
    if (step == "unwritable") {
        // The recording's marks settle as it goes, with how the write ended.
        const bool written = QVideoSettingXml::waitForHistory();
        delete rec;
        full.reset();
        say(written ? "History.xml was written" : "at unwritable");
        return 0;
    }
    if (step == "run") {
        // The last write of the finish: the mark goes once the history file
        // holds the record.
        const bool settled = QTest::qWaitFor(marksGone, 30000);
        say("settled " + QByteArray::number(now()));
        delete rec;
        return settled ? 0 : 1;
    }
    say("the recording completed without stopping at " + step);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "next-start") == 0) {
        const QStringList listed = QRecordingRecovery::recoverAll();
        say("listed " + QByteArray::number(listed.size()));
        return QVideoSettingXml::waitForHistory() ? 0 : 1;
    }
    if (argc == 5 && std::strcmp(argv[1], "record") == 0)
        return record(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), argv[4]);
    std::fprintf(stderr, "usage: %s record PATH TITLE STEP | next-start\n", argv[0]);
    return 2;
}
