/*
 * Runs ffmpeg and ffprobe as child processes to turn a recorded file into mono float samples at
 * 44100 Hz and to read single metadata entries, then measures those samples: the share of energy
 * at one frequency, the seconds of clearly loud tone, the pitch and the longest silence. The
 * witness helpers reduce another client's interleaved stereo to its first channel and poll it
 * through QTest::qWaitFor. The two holds functions combine these measures into an empty string
 * when they pass, or a reason when they fail.
 */
#include "mediaprobe.h"

#include "testsupport.h"

#include <QProcess>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace MediaProbe {

Decoded decode(const QString &path)
{
    Decoded d;
    QProcess p;
    p.start("ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-f", "f32le", "-ac", "1", "-ar",
                       "44100", "pipe:1"});
    // A timeout or crash leaves ok false and mono empty; a nonzero exit still counts as ok when
    // any samples came out.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return d;
    const QByteArray raw = p.readAllStandardOutput();
    // A trailing partial float is dropped: 10 bytes give 2 samples and only 8 bytes are copied.
    d.mono.resize(raw.size() / 4);
    std::memcpy(d.mono.data(), raw.constData(), size_t(d.mono.size()) * 4);
    d.ok = p.exitCode() == 0 || !d.mono.isEmpty();
    return d;
}

static QString probe(const QString &path, const QString &section, const QString &entry)
{
    QProcess p;
    QStringList args{"-v", "error"};
    // Only stream queries are narrowed to the first audio stream; format entries describe the
    // whole file.
    if (section == "stream")
        args << "-select_streams" << "a:0";
    args << "-show_entries" << section + "=" + entry << "-of" << "default=nw=1:nk=1" << path;
    p.start("ffprobe", args);
    // A timeout returns the same empty string as an absent entry.
    if (!p.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString streamEntry(const QString &path, const QString &entry)
{
    return probe(path, "stream", entry);
}

QString formatEntry(const QString &path, const QString &entry)
{
    return probe(path, "format", entry);
}

static double shareIn(const float *s, int len, double frequency)
{
    const double total = TestSupport::rms(s, len);
    if (total <= 0.0)
        return 0.0;
    // Goertzel power of a sine of amplitude A over n samples is A^2/4; its rms^2 is A^2/2.
    const double power = TestSupport::goertzelPower(s, len, frequency, 44100);
    // For a pure sine of amplitude A this gives 2·(A²/4)/(A²/2) = 1.
    return 2.0 * power / (total * total);
}

double toneShare(const QVector<float> &mono, double frequency)
{
    // A second from the middle, clear of codec start-up and padding.
    const int len = qMin(44100, mono.size() / 2);
    // len is one second, or half the sound if that is shorter; under 4410 samples (sounds under
    // 8820) gives 0. For 3 s, 132300 samples, the window starts at 44100.
    if (len < 4410)
        return 0.0;
    return shareIn(mono.constData() + (mono.size() - len) / 2, len, frequency);
}

double toneShareOfTenths(const QVector<float> &mono, double frequency)
{
    const int len = qMin(44100, mono.size() / 2);
    const int tenth = 4410;
    if (len < tenth)
        return 0.0;
    const float *s = mono.constData() + (mono.size() - len) / 2;
    QVector<double> levels;
    // With len 44100 this makes ten tenths; a shorter len drops its remainder.
    for (int at = 0; at + tenth <= len; at += tenth)
        levels << TestSupport::rms(s + at, tenth);
    const double loudest = *std::max_element(levels.cbegin(), levels.cend());
    QVector<double> shares;
    for (int k = 0; k < levels.size(); ++k)
        if (loudest > 0.0 && levels[k] >= 0.1 * loudest)
            shares << shareIn(s + k * tenth, tenth, frequency);
    if (shares.isEmpty())
        return 0.0;
    std::sort(shares.begin(), shares.end());
    // For an even count this takes the upper middle: with 10 shares, index 5.
    return shares[shares.size() / 2];
}

namespace {

// The sound's 10 ms windows, whether each holds a tone clearly.
constexpr int kWindow = 441;
QVector<bool> loudWindows(const QVector<float> &mono)
{
    QVector<bool> loud;
    for (int at = 0; at + kWindow <= mono.size(); at += kWindow)
        loud << (TestSupport::rms(mono.constData() + at, kWindow) > 0.1);
    return loud;
}

} // namespace

double toneSeconds(const QVector<float> &mono)
{
    // For example, 300 loud windows give 300·441/44100 = 3.0 s.
    return loudWindows(mono).count(true) * kWindow / 44100.0;
}

double pitch(const QVector<float> &mono)
{
    // 2205 samples is 50 ms.
    const int window = 2205;
    QVector<int> loud;
    for (int at = 0; at + window <= mono.size(); at += window)
        if (TestSupport::rms(mono.constData() + at, window) > 0.1)
            loud << at;
    const auto power = [&](double frequency) {
        double sum = 0;
        for (int at : loud)
            sum += TestSupport::goertzelPower(mono.constData() + at, window, frequency, 44100);
        return sum;
    };
    // The strongest frequency, 10 Hz apart, then to the hertz around it.
    double best = 0, bestPower = 0;
    const auto scan = [&](double from, double to, double step) {
        for (double f = from; f <= to; f += step) {
            const double p = power(f);
            if (p > bestPower) {
                bestPower = p;
                best = f;
            }
        }
    };
    if (loud.isEmpty())
        return 0;
    scan(50, 4000, 10);
    // The fine scan covers ±10 Hz around the coarse best in 1 Hz steps, so it can reach below 50
    // Hz.
    scan(best - 10, best + 10, 1);
    return best;
}

std::pair<double, double> toneSecondsAroundThePause(const QVector<float> &mono)
{
    const QVector<bool> loud = loudWindows(mono);
    const int first = int(loud.indexOf(true));
    const int last = int(loud.lastIndexOf(true));
    int pauseAt = -1, pauseLength = 0;
    // Only silence strictly between the first and last loud windows counts. pauseAt ends up on the
    // last window of the longest run, and on a tie the earlier run wins.
    for (int i = first + 1, run = 0; first >= 0 && i < last; ++i) {
        run = loud[i] ? 0 : run + 1;
        if (run > pauseLength) {
            pauseLength = run;
            pauseAt = i;
        }
    }
    if (pauseAt < 0)
        return {toneSeconds(mono), 0.0};
    return {toneSeconds(mono.mid(0, pauseAt * kWindow)), toneSeconds(mono.mid(pauseAt * kWindow))};
}

QVector<float> heardMono(const TestSupport::SourceWitness &witness)
{
    const QVector<float> stereo = witness.heard();
    QVector<float> mono(stereo.size() / 2);
    for (int i = 0; i < mono.size(); ++i)
        mono[i] = stereo[2 * i];
    return mono;
}

bool waitHeard(const TestSupport::SourceWitness &witness, double seconds, int ms)
{
    return QTest::qWaitFor([&] { return toneSeconds(heardMono(witness)) >= seconds; }, ms);
}

double waitHeardToItsEnd(const TestSupport::SourceWitness &witness, int ms)
{
    double seconds = -1;
    const bool ended = QTest::qWaitFor(
        [&] {
            const QVector<float> mono = heardMono(witness);
            const int lastLoud = int(loudWindows(mono).lastIndexOf(true));
            // The predicate waits until 4410 samples (0.1 s) follow the last loud window. It takes
            // the seconds from the same snapshot it judged.
            if (lastLoud < 0 || mono.size() - (lastLoud + 1) * kWindow < 4410)
                return false;
            seconds = toneSeconds(mono);
            return true;
        },
        ms);
    return ended ? seconds : -1;
}

QString holdsWhatWasHeard(double recorded, double heard, double played)
{
    // For example, recorded 2.98, heard 3.0 and played 3.0 pass, because 2.98 ≥ 2.95 and 2.98 ≤
    // 3.05.
    if (recorded >= heard - 0.05 && recorded <= played + 0.05)
        return QString();
    return QStringLiteral("%1 s of tone recorded, %2 s heard by another client, %3 s played")
        .arg(recorded, 0, 'f', 3)
        .arg(heard, 0, 'f', 3)
        .arg(played, 0, 'f', 3);
}

QString holdsTheTone(const Decoded &file, int serverBreaks, double minShare, double frequency)
{
    const double share = toneShare(file.mono, frequency);
    // A negative serverBreaks fails before the share is judged.
    if (serverBreaks < 0)
        return QStringLiteral("the server played no tone meanwhile, as another client heard it");
    if (serverBreaks == 0)
        return share > minShare ? QString()
                                : QStringLiteral("the file does not hold the tone: share %1").arg(share);
    const double heardPitch = pitch(file.mono);
    qInfo("the server's own sound broke %d times while recording (another client heard them): share %.2f, "
          "pitch %.1f Hz",
          serverBreaks, share, heardPitch);
    // The pitch must lie within 5% of the frequency: for 440 Hz, within 22 Hz.
    return std::abs(heardPitch - frequency) < frequency / 20
               ? QString()
               : QStringLiteral("the file holds no tone of %1 Hz: %2 Hz").arg(frequency).arg(heardPitch);
}

} // namespace MediaProbe
