// Which file each track's sound lands in, and what the file is named, when a
// recording splits by silence in the real main window while a media player
// on the session bus (the tests' stand-in, mpris_standin) plays an album
// into the recorded output. Each track is a tone of its own pitch followed
// by a silent ending a little longer than twice the split's limit (2 s),
// from 3.9 s to 4.9 s, so that the second split in an ending falls around
// the moment the next track starts, before it or after (on PipeWire the
// next track's sound comes later than on PulseAudio).
//
// Printed: each file's name and the seconds of each track's sound in it;
// each split's distance to the nearest track start in the recorded sound
// (negative: the track started before the split); and the counts the
// recognition is judged by: tracks whose sound lies whole in files named
// after them; tracks with sound in a file named otherwise, told apart by
// whether it is only the track's first moment (up to 0.3 s, the silence
// watch's lag) at the end of a file a split ends; and files named after a
// track they hold no sound of. The exit status is 1 when a file is named
// after a track it holds no sound of, or a track's sound lies in a file
// named otherwise beyond such a first moment; 2 when the run did not
// complete.
//
// Run it with a sound server and a session bus, through the tests' runner:
//   tests/support/run-test.sh --sound --dbus -- build/bin/bench_splitnames [--endings N]
//   tests/support/run-test.sh --pipewire --dbus -- build/bin/bench_splitnames [--endings N]
// N tracks end in silence (22 by default: about 10 splits within 0.3 s of a
// track's start on either server), one more follows.
#include "appfixture.h"
#include "mediaprobe.h"
#include "recordingtools.h"
#include "testsupport.h"

#include "app/mainwindow.h"
#include "common/convertedinfo.h"
#include "common/qvideosettingxml.h"
#include "controls/selectrecordinputwgt.h"
#include "recorder/qrecordobject.h"
#include "widgetkit/qjxbasebutton.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kRate = 44100;
constexpr double kToneSeconds = 2.5;
constexpr int kSplitMs = 2000;
// 50 ms: the windows in which sound is told apart from silence and given to a track.
constexpr int kWindow = kRate / 20;

double frequencyOf(int track)
{
    return 440.0 + 110.0 * track;
}

QString titleOf(int track)
{
    return QStringLiteral("Track %1").arg(track + 1);
}

double endingOf(int track)
{
    return 3.9 + 0.1 * (track % 11);
}

// How much of a track's first sound a split may leave in the file before:
// the silence watch hears the recorded sound that late.
constexpr double kSplitLag = 0.3;

// Where each track's sound lies in a file: the windows with sound, each
// given to the track whose tone is strongest in it when that tone holds most
// of the window's sound (not a window a tone starts or ends in).
struct FileSound
{
    QString title;
    double seconds = 0;
    QVector<double> trackSeconds;
    QVector<double> firstAt; // a track's first sound in the file, -1 for none
};

FileSound soundOf(const QString &path, const QString &title, int tracks)
{
    FileSound file;
    file.title = title;
    file.trackSeconds.fill(0.0, tracks);
    file.firstAt.fill(-1.0, tracks);
    const MediaProbe::Decoded decoded = MediaProbe::decode(path);
    file.seconds = decoded.seconds();
    for (int at = 0; at + kWindow <= decoded.mono.size(); at += kWindow) {
        const float *window = decoded.mono.constData() + at;
        double energy = 0;
        for (int i = 0; i < kWindow; ++i)
            energy += double(window[i]) * window[i];
        if (energy / kWindow < 1e-4) // below 0.01 RMS: silence
            continue;
        int best = 0;
        double bestPower = 0;
        for (int t = 0; t < tracks; ++t) {
            const double power = TestSupport::goertzelPower(window, kWindow, frequencyOf(t), kRate);
            if (power > bestPower) {
                best = t;
                bestPower = power;
            }
        }
        // A whole sine of amplitude A: power A^2/4, mean square A^2/2.
        if (bestPower < 0.5 * energy / kWindow / 2)
            continue;
        file.trackSeconds[best] += double(kWindow) / kRate;
        if (file.firstAt[best] < 0)
            file.firstAt[best] = double(at) / kRate;
    }
    return file;
}

QString serverName()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("info")});
    pactl.waitForFinished(10000);
    for (const QString &line : QString::fromUtf8(pactl.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Server Name:")))
            return line.mid(12).trimmed();
    }
    return QStringLiteral("?");
}

} // namespace

int main(int argc, char *argv[])
{
    int endings = 22;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (qstrcmp(argv[i], "--endings") == 0)
            endings = std::max(1, QByteArray(argv[i + 1]).toInt());
    }
    const int tracks = endings + 1;
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("recordings"));

    // The album, and the player's command: the first track, then the others.
    QStringList player{QStringLiteral("album"), QStringLiteral("Playing"), titleOf(0),
                       QStringLiteral("Bench Band"), QStringLiteral("Bench Album")};
    double albumSeconds = 0;
    for (int t = 0; t < tracks; ++t) {
        QVector<float> samples = TestSupport::sineTone(frequencyOf(t), kToneSeconds);
        const double ending = t < endings ? endingOf(t) : 0.0;
        samples += QVector<float>(int(ending * kRate) * 2, 0.0f);
        albumSeconds += kToneSeconds + ending;
        const QString path = dir.filePath(QStringLiteral("track%1.wav").arg(t + 1));
        if (!TestSupport::writeWav(path, samples)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 2;
        }
        if (t == 0)
            player << QStringLiteral("--play") << path;
        else
            player << QStringLiteral("--then")
                   << QStringLiteral("%1|Bench Band|Bench Album|%2").arg(titleOf(t), path);
    }

    const QString group = QStringLiteral("Split_Recording");
    QVideoSettingXml::SetItemValue(group, QStringLiteral("Split_According_To_Silence"), QStringLiteral("Y"),
                                   QString());
    QVideoSettingXml::SetItemValue(group, QStringLiteral("Silence_More_Than"), QString::number(kSplitMs),
                                   QString());
    MainWindow window;
    AppFixture::useWavFormat();
    window.SetOutPath(folder);
    window.resize(841, 498);
    window.show();
    if (!AppFixture::windowReady(window)) {
        std::fprintf(stderr, "the window did not get ready\n");
        return 2;
    }
    TestSupport::MprisPlayer playing(player);
    if (!playing.ok()) {
        std::fprintf(stderr, "the player did not start\n");
        return 2;
    }
    QTest::mouseClick(window.form()->m_btnStartRecord, Qt::LeftButton);
    if (!window.isRecording()) {
        std::fprintf(stderr, "the recording did not start\n");
        return 2;
    }
    QVector<convertedInfo> files;
    QObject::connect(window.recordObject(), &QRecordObject::emitRecordingCompleted,
                     [&files](const convertedInfo &info, bool kept, qint64) {
                         if (kept)
                             files << info;
                     });
    // A starved server plays slower than the clock: allow three times the album.
    if (!QTest::qWaitFor([&playing] { return playing.said("ended"); }, int(albumSeconds * 3000))) {
        std::fprintf(stderr, "the album did not end\n");
        return 2;
    }
    QTest::mouseClick(window.form()->m_btnStopRecord, Qt::LeftButton);
    if (!AppFixture::recordingStored(window)) {
        std::fprintf(stderr, "the last file was not stored\n");
        return 2;
    }

    std::printf("%s, split after %d ms of silence, %d tracks\n", qPrintable(serverName()), kSplitMs, tracks);
    QVector<FileSound> sounds;
    QVector<double> splits; // where each split is in the recorded sound
    QVector<double> starts(tracks, -1.0);
    double at = 0;
    for (const convertedInfo &info : files) {
        if (!sounds.isEmpty())
            splits << at;
        const FileSound file = soundOf(info.convertedPath, info.title, tracks);
        std::printf("file %d \"%s\": %.2f s", int(sounds.size()) + 1, qPrintable(file.title), file.seconds);
        for (int t = 0; t < tracks; ++t) {
            if (file.trackSeconds[t] > 0)
                std::printf("; %s %.2f s", qPrintable(titleOf(t)), file.trackSeconds[t]);
            if (file.firstAt[t] >= 0 && starts[t] < 0)
                starts[t] = at + file.firstAt[t];
        }
        std::printf("\n");
        at += file.seconds;
        sounds << file;
    }
    int nearStarts = 0;
    for (int s = 0; s < splits.size(); ++s) {
        int nearest = -1;
        for (int t = 1; t < tracks; ++t) {
            if (starts[t] >= 0
                && (nearest < 0 || std::abs(starts[t] - splits[s]) < std::abs(starts[nearest] - splits[s])))
                nearest = t;
        }
        if (nearest < 0)
            continue;
        const double from = starts[nearest] - splits[s];
        nearStarts += std::abs(from) <= kSplitLag ? 1 : 0;
        std::printf("split %d at %.2f s: %s starts %+.2f s from it\n", s + 1, splits[s],
                    qPrintable(titleOf(nearest)), from);
    }

    int heard = 0, whole = 0, firstMoment = 0, misplaced = 0, misnamed = 0;
    for (int t = 0; t < tracks; ++t) {
        double total = 0, elsewhere = 0;
        bool beyondFirstMoment = false;
        for (int f = 0; f < sounds.size(); ++f) {
            const FileSound &file = sounds.at(f);
            total += file.trackSeconds[t];
            if (file.title == titleOf(t) || file.trackSeconds[t] <= 0)
                continue;
            elsewhere += file.trackSeconds[t];
            // Only its first moment, at the end of a file a split ends.
            const bool atSplit = f + 1 < sounds.size() && file.seconds - file.firstAt[t] <= kSplitLag + 0.05
                                 && sounds.at(f + 1).trackSeconds[t] > 0;
            beyondFirstMoment = beyondFirstMoment || !atSplit;
        }
        if (total <= 0)
            continue;
        ++heard;
        if (elsewhere <= 0) {
            ++whole;
            continue;
        }
        if (beyondFirstMoment)
            ++misplaced;
        else
            ++firstMoment;
        std::printf("%s: %.2f s of its %.2f s in files named otherwise%s\n", qPrintable(titleOf(t)),
                    elsewhere, total, beyondFirstMoment ? "" : " (its first moment, before a split)");
    }
    for (const FileSound &file : sounds) {
        for (int t = 0; t < tracks; ++t) {
            if (file.title == titleOf(t) && file.trackSeconds[t] <= 0) {
                ++misnamed;
                std::printf("a file of %.2f s is named \"%s\" without its sound\n", file.seconds,
                            qPrintable(file.title));
            }
        }
    }
    std::printf("splits: %d, %d of them within %.1f s of a track's start; tracks: %d, whole in files named "
                "after them: %d, but for their first moment before a split: %d, elsewhere: %d; files named "
                "after a track without its sound: %d\n",
                int(splits.size()), nearStarts, kSplitLag, heard, whole, firstMoment, misplaced, misnamed);
    return misnamed > 0 || misplaced > 0 ? 1 : 0;
}
