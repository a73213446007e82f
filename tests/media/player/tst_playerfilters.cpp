// The player's sound chain and its handling of files, without a sound server:
// the shared filter chain measured on real samples, the plain conversion a
// play without effects takes instead (the filter chain's sound, without the
// filter library), wave-data blocks, the play clock, settings read back, and
// bad files and handles.

#include "internal/audiofiltergraph.h"
#include "internal/ffmpeg.h"
#include "internal/waveblock.h"
#include "player/playclock.h"
#include "player/soundchain.h"
#include "rzcodec/frame.h"
#include "rzcodec/player.h"

#include "filterchain.h"
#include "mediafiles.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <cstring>

namespace {

using FilterChain::kRate;
using FilterChain::levelDb;

// Runs `tone` (interleaved, `in`'s channels) through a chain built from `in`
// to the player's output (interleaved float stereo at `in`'s rate), in
// frames of 1152 samples of `in`'s sample format; empty when it cannot be built.
template<typename Chain>
QVector<float> throughChain(const rz::AudioFormat &in, const QVector<float> &tone,
                            const rz::AudioFilterSettings &settings)
{
    // The output is always interleaved float stereo at the input's rate, so each frame pulled
    // below holds nb_samples × 2 floats, whatever the input's channel count or sample format.
    AVChannelLayout stereo{};
    av_channel_layout_default(&stereo, 2);
    const rz::AudioFormat out(in.sampleRate, stereo, AV_SAMPLE_FMT_FLT);
    Chain chain;
    // A chain that cannot be built gives an empty result, which the callers' size checks then
    // report as a mismatch.
    if (!chain.configure(in, out, settings, nullptr))
        return {};
    const int channels = in.channels();
    // Any values past the last whole frame of `tone` are dropped.
    const int frames = tone.size() / channels;
    QVector<float> output;
    rz::FramePtr frame = rz::makeFrame();
    rz::FramePtr filtered = rz::makeFrame();
    // Drains every frame the chain has ready; any negative return from pull ends the loop. Each
    // frame is unreferenced after copying so that the same frame object can take the next one.
    auto take = [&] {
        while (chain.pull(filtered.get()) >= 0) {
            const auto *data = reinterpret_cast<const float *>(filtered->data[0]);
            // Reading data[0] as one interleaved float buffer holds only because the output format
            // set above is packed float.
            output.append(QVector<float>(data, data + filtered->nb_samples * 2));
            av_frame_unref(filtered.get());
        }
    };
    // Feeds whole blocks of 1152 frames and then one short block. For example, 0.7 s at 44100 Hz
    // is 30870 frames: 26 blocks of 1152 (29952 frames), then one of 918.
    for (int at = 0; at < frames; at += 1152) {
        const int n = std::min(1152, frames - at);
        // These fields must be set again on every pass, because av_frame_unref at the end of the
        // loop resets the frame to its defaults.
        frame->format = in.sampleFormat;
        frame->sample_rate = in.sampleRate;
        av_channel_layout_copy(&frame->ch_layout, &in.layout);
        frame->nb_samples = n;
        // The pts counts samples from the start of the tone.
        frame->pts = at;
        // Allocates buffers to fit the format, layout and nb_samples set above; an alignment of 0
        // leaves the alignment to the library.
        if (av_frame_get_buffer(frame.get(), 0) < 0)
            return {};
        for (int i = 0; i < n; ++i) {
            for (int c = 0; c < channels; ++c) {
                const float v = tone[(at + i) * channels + c];
                // Writes each value in the input's layout. Packed formats use index i × channels +
                // c, planar float uses one plane per channel, and 16-bit scales by 32767 and
                // rounds (0.6 becomes 19660). Any other format gives an empty result.
                switch (in.sampleFormat) {
                case AV_SAMPLE_FMT_FLT:
                    reinterpret_cast<float *>(frame->data[0])[i * channels + c] = v;
                    break;
                case AV_SAMPLE_FMT_FLTP:
                    reinterpret_cast<float *>(frame->extended_data[c])[i] = v;
                    break;
                case AV_SAMPLE_FMT_S16:
                    reinterpret_cast<int16_t *>(frame->data[0])[i * channels + c] = int16_t(
                        std::lround(v * 32767));
                    break;
                default:
                    return {};
                }
            }
        }
        // A rejected push gives an empty result. The frame is then unreferenced and the chain
        // drained at once, so output never piles up inside the chain.
        if (chain.push(frame.get()) < 0)
            return {};
        av_frame_unref(frame.get());
        take();
    }
    // A null frame tells the chain the input has ended, so the last take also collects any samples
    // it was still holding.
    chain.push(nullptr);
    take();
    return output;
}

} // namespace

// QtTest runs the private slots in the order they are declared, and the first slot relies on
// running before any chain exists.
class TestPlayerFilters : public QObject
{
    Q_OBJECT
private slots:
    // First: no chain may have been built in this process before it.
    void filterLibraryOpensWithTheFirstChain();
    void volumeScalesTheLevel_data();
    void volumeScalesTheLevel();
    void equalizerRaisesOnlyItsBand();
    void speedShortensWithoutChangingPitch();
    void rateShortensAndRaisesPitch();
    void neutralChainKeepsEverySample();
    void plainSoundIsTheFilterChainsSound_data();
    void plainSoundIsTheFilterChainsSound();
    void fixedFrameSizeForEncoders();
    void waveBlockLayout();
    void playClockFollowsSpeedChanges();
    void badFilesAndHandlesFailCleanly();
    void playingWithoutSoundServerFails();
    void settingsAreKeptAndReadBack();
    void asyncSeekEndsExactlyWhereAsked();
    void frameStepPausesAndMoves();
};

void TestPlayerFilters::filterLibraryOpensWithTheFirstChain()
{
    // The layer is linked in here, as in the sanitizer builds: linking it
    // must not bring libavfilter in either.
    QVERIFY2(!TestSupport::libraryIsMapped("libavfilter.so"),
             "libavfilter is loaded before any filter chain");
    // A 0.2 s stereo tone at amplitude 0.3, written as interleaved floats at the shared rate.
    const QVector<float> tone = TestSupport::sineTone(440, 0.2, kRate, 2, 0.3);
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    const rz::AudioFormat format(kRate, stereo, AV_SAMPLE_FMT_FLT);
    rz::AudioFilterSettings settings;
    settings.volume = 50;
    // A play that lowers the volume, and one that changes nothing, take no filter.
    for (int volume : {100, 50}) {
        settings.volume = volume;
        // The same number of values out as in shows that every frame came through for both
        // volumes.
        QCOMPARE(throughChain<rz::SoundChain>(format, tone, settings).size(), tone.size());
    }
    QVERIFY2(!TestSupport::libraryIsMapped("libavfilter.so"), "a play without effects loaded libavfilter");
    // The loop leaves volume at 50, and this run goes through the filter library. So the library
    // must be mapped now, which shows it is loaded only when a chain that needs it is built.
    const QVector<float> out = FilterChain::run(tone, settings);
    QCOMPARE(out.size(), tone.size());
    QVERIFY(TestSupport::libraryIsMapped("libavfilter.so"));
}

void TestPlayerFilters::volumeScalesTheLevel_data()
{
    // Each row gives a volume in percent. The expected change is 20·log10(volume/100): −6.02 dB at
    // 50, −12.04 dB at 25 and +3.52 dB at 150.
    QTest::addColumn<int>("volume");
    QTest::newRow("50") << 50;
    QTest::newRow("25") << 25;
    QTest::newRow("150") << 150;
}

void TestPlayerFilters::volumeScalesTheLevel()
{
    QFETCH(int, volume);
    const QVector<float> tone = TestSupport::sineTone(440, 1.0, kRate, 2, 0.25);
    rz::AudioFilterSettings settings;
    settings.volume = volume;
    const QVector<float> out = FilterChain::run(tone, settings);
    QVERIFY(!out.isEmpty());
    const double change = levelDb(out) - levelDb(tone);
    // The allowed error of 0.1 dB is measured on the level of the whole output against the level
    // of the whole input.
    QVERIFY2(std::abs(change - 20.0 * std::log10(volume / 100.0)) < 0.1, qPrintable(QString::number(change)));
}

void TestPlayerFilters::equalizerRaisesOnlyItsBand()
{
    rz::AudioFilterSettings settings;
    // Ten bands, with only the 1000 Hz band given +10 dB.
    const double frequencies[] = {32, 64, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
    for (double f : frequencies)
        settings.bands.push_back({f, f == 1000 ? 10.0 : 0.0});

    // A tone at the raised band should come out about 10 dB louder, within 1.5 dB.
    const QVector<float> high = TestSupport::sineTone(1000, 1.0, kRate, 2, 0.1);
    const double raised = levelDb(FilterChain::run(high, settings)) - levelDb(high);
    QVERIFY2(std::abs(raised - 10.0) < 1.5, qPrintable(QString::number(raised)));

    // 100 Hz lies between the 64 Hz and 125 Hz bands, both left at 0 dB, so it must stay within 1
    // dB.
    const QVector<float> low = TestSupport::sineTone(100, 1.0, kRate, 2, 0.1);
    const double kept = levelDb(FilterChain::run(low, settings)) - levelDb(low);
    QVERIFY2(std::abs(kept) < 1.0, qPrintable(QString::number(kept)));
}

void TestPlayerFilters::speedShortensWithoutChangingPitch()
{
    const QVector<float> tone = TestSupport::sineTone(440, 2.0, kRate, 2, 0.3);
    rz::AudioFilterSettings settings;
    settings.speed = 200;
    const QVector<float> out = FilterChain::run(tone, settings);
    // Output values ÷ 2 channels ÷ rate gives seconds: 2 s of input at speed 200 should last 1 s.
    const double seconds = out.size() / 2.0 / kRate;
    QVERIFY2(std::abs(seconds - 1.0) < 0.05, qPrintable(QString::number(seconds)));
    // 440 Hz must carry over 100 times the power at 880 Hz: the tempo changed but the pitch did
    // not.
    QVERIFY(TestSupport::goertzelPowerInterleaved(out, 2, 440, kRate)
            > 100 * TestSupport::goertzelPowerInterleaved(out, 2, 880, kRate));

    settings.speed = 25; // below atempo's own range: two stages
    const QVector<float> slow = FilterChain::run(TestSupport::sineTone(440, 0.5, kRate, 2, 0.3), settings);
    // 0.5 s played at speed 25 should last 2 s, within 0.1 s.
    QVERIFY2(std::abs(slow.size() / 2.0 / kRate - 2.0) < 0.1, qPrintable(QString::number(slow.size())));
}

void TestPlayerFilters::rateShortensAndRaisesPitch()
{
    const QVector<float> tone = TestSupport::sineTone(440, 2.0, kRate, 2, 0.3);
    rz::AudioFilterSettings settings;
    settings.rate = 200;
    const QVector<float> out = FilterChain::run(tone, settings);
    QVERIFY2(std::abs(out.size() / 2.0 / kRate - 1.0) < 0.05, qPrintable(QString::number(out.size())));
    // Here the power at 880 Hz must be over 100 times that at 440 Hz: rate, unlike speed, moves
    // the pitch.
    QVERIFY(TestSupport::goertzelPowerInterleaved(out, 2, 880, kRate)
            > 100 * TestSupport::goertzelPowerInterleaved(out, 2, 440, kRate));
    // A rate of 200 gives the settings a time ratio of 2.
    QCOMPARE(settings.timeRatio(), 2.0);
}

void TestPlayerFilters::neutralChainKeepsEverySample()
{
    const QVector<float> tone = TestSupport::sineTone(440, 0.5, kRate, 2, 0.3);
    rz::AudioFilterSettings settings;
    // Default settings count as neutral.
    QVERIFY(settings.isNeutral());
    const QVector<float> out = FilterChain::run(tone, settings);
    QCOMPARE(out.size(), tone.size());
    // The step of 997 is odd, so the checked positions fall on both the left and the right
    // channel.
    for (int i = 0; i < tone.size(); i += 997)
        QCOMPARE(out[i], tone[i]);
}

void TestPlayerFilters::plainSoundIsTheFilterChainsSound_data()
{
    QTest::addColumn<int>("sampleFormat");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("volume");
    // The rows cover packed float, 16-bit and planar input, one and two channels, three rates, and
    // volumes from 0 to 100.
    QTest::newRow("stereo float, unchanged") << int(AV_SAMPLE_FMT_FLT) << 2 << 44100 << 100;
    QTest::newRow("stereo 16-bit, halved") << int(AV_SAMPLE_FMT_S16) << 2 << 44100 << 50;
    QTest::newRow("mono planar, unchanged") << int(AV_SAMPLE_FMT_FLTP) << 1 << 44100 << 100;
    QTest::newRow("mono planar, lowered") << int(AV_SAMPLE_FMT_FLTP) << 1 << 22050 << 30;
    QTest::newRow("stereo planar 48 kHz, silent") << int(AV_SAMPLE_FMT_FLTP) << 2 << 48000 << 0;
}

// What a play without effects hears: every sample as the filter chain makes it.
void TestPlayerFilters::plainSoundIsTheFilterChainsSound()
{
    QFETCH(int, sampleFormat);
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(int, volume);
    AVChannelLayout layout{};
    // The default layout for the row's channel count.
    av_channel_layout_default(&layout, channels);
    const rz::AudioFormat in(rate, layout, AVSampleFormat(sampleFormat));
    const QVector<float> tone = TestSupport::sineTone(440, 0.7, rate, channels, 0.6);
    rz::AudioFilterSettings settings;
    settings.volume = volume;
    // The row only tests what it means to if SoundChain counts these settings as plain.
    QVERIFY(rz::SoundChain::isPlain(settings));
    const QVector<float> filtered = throughChain<rz::AudioFilterGraph>(in, tone, settings);
    const QVector<float> plain = throughChain<rz::SoundChain>(in, tone, settings);
    // Each output is stereo. Mono at 22050 Hz for 0.7 s is 15435 frames, so 30870 values.
    QCOMPARE(filtered.size(), tone.size() / channels * 2);
    QCOMPARE(plain.size(), filtered.size());
    float worst = 0;
    for (int i = 0; i < plain.size(); ++i)
        worst = std::max(worst, std::abs(plain[i] - filtered[i]));
    // No value of the plain path may differ from the filter graph's by 1e-6 or more.
    QVERIFY2(worst < 1e-6f, qPrintable(QString::number(double(worst))));
    // Without this, both paths could pass by giving silence; the silent row is left out of the
    // check.
    QVERIFY(volume == 0 || levelDb(plain) > -30);
}

void TestPlayerFilters::fixedFrameSizeForEncoders()
{
    // 1 s through the chain in frames of 1152 samples, as an MP3 encoder takes them.
    const QVector<float> tone = TestSupport::sineTone(440, 1.0, kRate, 2, 0.3);
    rz::AudioFilterSettings settings;
    settings.volume = 80;
    QVector<int> sizes;
    // Asks for output in frames of 1152 samples and records the size of each frame in `sizes`.
    const QVector<float> out = FilterChain::run(tone, settings, nullptr, 1152, &sizes);
    QCOMPARE(out.size(), tone.size());
    // 44100 frames make 38 frames of 1152 (43776 samples) and a last one of 324.
    QVERIFY(sizes.size() > 30);
    for (int i = 0; i + 1 < sizes.size(); ++i)
        QCOMPARE(sizes[i], 1152);
    QVERIFY(sizes.last() <= 1152);
}

void TestPlayerFilters::waveBlockLayout()
{
    // Four stereo frames: silence, full scale up, full scale down, and opposite values.
    const float samples[] = {0.0f, 0.0f, 1.0f, 1.0f, -1.0f, -1.0f, 0.5f, -0.5f};
    // The arguments are 4 frames, 2 channels and 44100 Hz.
    uint8_t *block = rz::makeWaveBlock(samples, 4, 2, 44100);
    QVERIFY(block);
    // "RIFF" at offset 0 and "WAVE" at offset 8.
    QCOMPARE(QByteArray(reinterpret_cast<char *>(block), 4), QByteArray("RIFF"));
    QCOMPARE(QByteArray(reinterpret_cast<char *>(block) + 8, 4), QByteArray("WAVE"));
    QCOMPARE(rz::waveBlockSampleRate(block), 44100u);
    // 8 bytes of data means 4 samples of 2 bytes each: the two channels were mixed into one.
    QCOMPARE(rz::waveBlockDataBytes(block), 8u);
    // Reads the little-endian 16-bit sample i from the data, which starts at byte 44. Samples are
    // stored unsigned around 32768, so +1.0 gives 65535 and −1.0 gives 1.
    auto sample = [&](int i) { return int(block[44 + 2 * i]) | int(block[45 + 2 * i]) << 8; };
    QCOMPARE(sample(0), 32768);  // silence
    QCOMPARE(sample(1), 65535);  // full scale up
    QCOMPARE(sample(2), 1);      // full scale down
    QCOMPARE(sample(3), 32768);  // opposite channels cancel in the mono mix
    rz::freeWaveBlock(block);
}

void TestPlayerFilters::playClockFollowsSpeedChanges()
{
    rz::PlayClock clock;
    // Media starts at 5 s (in µs) at speed 1, with the clock counted in output frames at 44100 Hz.
    // So 44100 frames is one second, and the media time reads 6 s.
    clock.restart(5000000, 1.0, 44100);
    QCOMPARE(clock.mediaTimeAt(0), quint64(5000000));
    QCOMPARE(clock.mediaTimeAt(44100), quint64(6000000));
    // From 1 s of output on, one output second carries two media seconds.
    clock.addSegment(44100, 6000000, 2.0);
    // 22050 frames past the segment start is 0.5 s of output, which at speed 2 carries 1 s of
    // media: 6 s + 1 s = 7 s.
    QCOMPARE(clock.mediaTimeAt(44100 + 22050), quint64(7000000));
    // Frames before the segment still use the first one: 0.5 s after 5 s.
    QCOMPARE(clock.mediaTimeAt(22050), quint64(5500000));
}

void TestPlayerFilters::badFilesAndHandlesFailCleanly()
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.wav");
    QVERIFY(TestSupport::writeToneWav(good, 440, 1.0));
    const QString empty = dir.filePath("empty.mp3");
    QFile(empty).open(QIODevice::WriteOnly);
    const QString text = dir.filePath("text.wav");
    {
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("this is not a sound file\n").repeated(200));
    }
    const QString cut = dir.filePath("cut.wav");
    QVERIFY(MediaFiles::truncateCopy(good, cut, 30));
    const QString noise = dir.filePath("noise.mp3");
    {
        QFile f(noise);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray bytes(64 * 1024, '\0');
        // A fixed seed, so the noise file has the same bytes on every run.
        quint32 x = 12345;
        for (char &c : bytes) {
            // A linear congruential step. The top byte of each state becomes one byte of the file.
            x = x * 1103515245u + 12345u;
            c = char(x >> 24);
        }
        f.write(bytes);
    }

    void *player = rz_player_create(RZ_PLAYER_DEFAULT);
    QVERIFY(player);
    // The bad inputs are a missing file, an empty file, text, a truncated wave file, noise and a
    // directory. Each must leave no audio, no play and no duration.
    for (const QString &bad : {dir.filePath("missing.wav"), empty, text, cut, noise, dir.path()}) {
        QCOMPARE(rz_player_open_ex(player, bad.toUtf8().constData(), 0, 0, 0, 0), 0);
        QCOMPARE(rz_player_has_audio(player), 0);
        QCOMPARE(rz_player_play(player), 0);
        QCOMPARE(rz_player_get_duration(player), quint64(0));
    }
    QCOMPARE(rz_player_open_ex(player, nullptr, 0, 0, 0, 0), 0);
    QCOMPARE(rz_player_open_ex(player, "", 0, 0, 0, 0), 0);
    // After the failures a good file still opens in the same player.
    QCOMPARE(rz_player_open_ex(player, good.toUtf8().constData(), 0, 0, 0, 0), 1);
    QCOMPARE(rz_player_has_audio(player), 1);
    QCOMPARE(rz_player_has_video(player), 0);
    // The 1 s tone must report a duration within 1000 µs of 1000000.
    QVERIFY(std::llabs(qint64(rz_player_get_duration(player)) - 1000000) < 1000);
    QCOMPARE(rz_player_stop(player), 1);
    QCOMPARE(rz_player_close(player), 1);
    QCOMPARE(rz_player_release(player), 1);

    // A null or foreign handle fails every call without touching anything.
    void *foreign = rz_frame_create();
    for (void *h : {static_cast<void *>(nullptr), foreign}) {
        QCOMPARE(rz_player_open_ex(h, good.toUtf8().constData(), 0, 0, 0, 0), 0);
        QCOMPARE(rz_player_play(h), 0);
        QCOMPARE(rz_player_seek(h, 1000), 0);
        QCOMPARE(rz_player_get_play_time(h), quint64(0));
        QCOMPARE(rz_player_set_audio_volume(h, 50), 0);
        QVERIFY(!rz_player_get_audio_wave_data(h, 1));
        QVERIFY(!rz_player_capture_video_image(h, 0, 0, 0));
        QCOMPARE(rz_player_release(h), 0);
    }
    QVERIFY(!rz_player_create_reference(nullptr));
    QVERIFY(!rz_player_create_reference(foreign));
    // The frame handle is released through its own API.
    rz_frame_release(foreign);
}

void TestPlayerFilters::playingWithoutSoundServerFails()
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.wav");
    QVERIFY(TestSupport::writeToneWav(good, 440, 1.0));
    void *player = rz_player_create(RZ_PLAYER_DEFAULT);
    QCOMPARE(rz_player_open_ex(player, good.toUtf8().constData(), 0, 0, 0, 0), 1);
    // A seek before playing sets the play time directly, to 500000 µs.
    QCOMPARE(rz_player_seek(player, 500000), 1);
    QCOMPARE(rz_player_get_play_time(player), quint64(500000));
    // No server runs for this test: the play is accepted, its thread cannot
    // open the output, and the player says so, not pretends.
    static std::atomic<int> failures{0};
    failures = 0;
    rz_player_set_event_handle(player, [](int32_t event, void *) {
        if (event == RZ_PLAYER_EVENT_PLAY_FAILED)
            ++failures;
    }, nullptr);
    QCOMPARE(rz_player_play(player), 1);
    // QTRY_COMPARE polls until exactly one failure event has come.
    QTRY_COMPARE(failures.load(), 1);
    QVERIFY(!QByteArray(rz_player_get_error_text(player)).isEmpty());
    QCOMPARE(rz_player_is_running(player), 0);
    QCOMPARE(rz_player_is_stop(player), 1);
    // The failed play leaves the time at the seek position.
    QCOMPARE(rz_player_get_play_time(player), quint64(500000));
    rz_player_stop(player);
    rz_player_close(player);
    rz_player_release(player);
}

void TestPlayerFilters::settingsAreKeptAndReadBack()
{
    void *player = rz_player_create(RZ_PLAYER_PLAIN);
    const double crop[] = {0.1, 0.2, 0.9, 0.8};
    // Four values in; the read returns how many it copied (4).
    QCOMPARE(rz_player_set_values(player, "SetVideoCrop", crop, 4), 1);
    double back[4] = {0, 0, 0, 0};
    QCOMPARE(rz_player_get_values(player, "SetVideoCrop", back, 4), 4u);
    QCOMPARE(back[2], 0.9);
    // A setting that was never set reads back as 0 values.
    QCOMPARE(rz_player_get_values(player, "SetVideoRotate", back, 4), 0u);

    const double size = 24;
    // The single value 24 goes with the text, and the UTF-8 text must come back unchanged.
    QCOMPARE(rz_player_set_text(player, "SetWatermarkText", "Ünïcødé ✓", &size, 1), 1);
    QCOMPARE(QString::fromUtf8(rz_player_get_text(player, "SetWatermarkText")), QString("Ünïcødé ✓"));

    // A batch takes effect at its end, all at once.
    const double rotate = 90;
    rz_player_begin_settings(player);
    rz_player_set_values(player, "SetVideoRotate", &rotate, 1);
    // Inside a batch the new value is not yet visible; it appears only after
    // rz_player_end_settings.
    QCOMPARE(rz_player_get_values(player, "SetVideoRotate", back, 1), 0u);
    rz_player_end_settings(player);
    QCOMPARE(rz_player_get_values(player, "SetVideoRotate", back, 1), 1u);
    QCOMPARE(back[0], 90.0);

    // Sound settings read back as they were given.
    const double bands[] = {1000, 2000};
    const double gains[] = {6, -3};
    QCOMPARE(rz_player_set_audio_equalize(player, bands, gains, 2), 1);
    // The read gives the two bands and then the two gains: {1000, 2000, 6, −3}.
    QCOMPARE(rz_player_get_values(player, "SetAudioEqualize", back, 4), 4u);
    QCOMPARE(back[1], 2000.0);
    QCOMPARE(back[3], -3.0);
    QCOMPARE(rz_player_set_audio_volume(player, 80), 1);
    QCOMPARE(rz_player_get_values(player, "SetAudioVolume", back, 1), 1u);
    QCOMPARE(back[0], 80.0);
    // A speed of 0 is refused.
    QCOMPARE(rz_player_change_speed(player, 0), 0);

    // A reference handle sees the same player.
    void *other = rz_player_create_reference(player);
    QVERIFY(other);
    QCOMPARE(rz_player_get_values(other, "SetVideoCrop", back, 4), 4u);
    rz_player_release(other);
    rz_player_release(player);
}

void TestPlayerFilters::asyncSeekEndsExactlyWhereAsked()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("tone.wav");
    QVERIFY(TestSupport::writeToneWav(file, 440, 3.0));
    void *player = rz_player_create(RZ_PLAYER_DEFAULT);
    QCOMPARE(rz_player_open_ex(player, file.toUtf8().constData(), 0, 0, 0, 0), 1);
    QCOMPARE(rz_player_begin_async_seek(player, 2000000), 1);
    for (quint64 t : {300000ULL, 900000ULL, 1700000ULL, 1234567ULL})
        QCOMPARE(rz_player_seek(player, t), 1);
    QCOMPARE(rz_player_end_async_seek(player), 1);
    // The time is that of the last seek, not the largest one or the value given at the start.
    QCOMPARE(rz_player_get_play_time(player), quint64(1234567));
    // Past the end lands on the end.
    QCOMPARE(rz_player_seek(player, 99000000), 1);
    QCOMPARE(rz_player_get_play_time(player), rz_player_get_duration(player));
    // A second end with no begin returns 0.
    QCOMPARE(rz_player_end_async_seek(player), 0); // none began
    rz_player_release(player);
}

void TestPlayerFilters::frameStepPausesAndMoves()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("tone.wav");
    QVERIFY(TestSupport::writeToneWav(file, 440, 3.0));
    void *player = rz_player_create(RZ_PLAYER_DEFAULT);
    // Stepping fails before a file is open.
    QCOMPARE(rz_player_frame_step(player, 1), 0);
    QCOMPARE(rz_player_open_ex(player, file.toUtf8().constData(), 0, 0, 0, 0), 1);
    // The interval is 50000 µs, so each step moves 0.05 s.
    QCOMPARE(rz_player_set_time_interval(player, 50000), 1);
    QCOMPARE(rz_player_seek(player, 1000000), 1);
    // Without video a step is one time interval.
    QCOMPARE(rz_player_frame_step(player, 1), 1);
    // One step forward: 1000000 + 50000.
    QCOMPARE(rz_player_get_play_time(player), quint64(1050000));
    QCOMPARE(rz_player_frame_step(player, -3), 1);
    // Three steps back: 1050000 − 3 × 50000 = 900000.
    QCOMPARE(rz_player_get_play_time(player), quint64(900000));
    QCOMPARE(rz_player_is_running(player), 0);
    rz_player_release(player);
}

// Builds main with a QCoreApplication. The .moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_GUILESS_MAIN(TestPlayerFilters)
#include "tst_playerfilters.moc"
