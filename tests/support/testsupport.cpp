/*
 * Helpers for the tests: texts a widget draws, captured by a paint device that rasterizes nothing,
 * and its screenshots; files and /proc entries read and written; synthetic tones written as 16-bit
 * WAV and measured by Goertzel power, RMS and a sine recurrence; and the test sound server, whose
 * processes come from the fixture's pid files and /proc comm, and which is frozen with SIGSTOP,
 * timed through schedstat, followed through pactl subscribe and recorded by parec. Most of the
 * server helpers read PULSE_RUNTIME_PATH or VELMORA_* variables from the environment. A
 * SourceWitness needs listening() before breaks(), because breaks() measures from the moment
 * listening() fixed, and breaks() ends the recording for good.
 */
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QtEndian>
#include <algorithm>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstring>

#include <sys/resource.h>

namespace TestSupport {

QString screenshotDir()
{
    // The variable wins; otherwise a screenshots folder under the working directory. The folder is
    // created on each call.
    QString dir = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = QDir::currentPath() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir;
}

namespace {

// A paint engine that keeps the texts it is asked to draw and draws nothing.
class RecordingEngine : public QPaintEngine
{
public:
    // Declaring every feature lets the painter pass text straight to drawTextItem instead of
    // emulating it through other drawing calls.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath &) override {}
    void drawRects(const QRectF *, int) override {}
    void drawRects(const QRect *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawLines(const QLine *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawPoints(const QPointF *, int) override {}
    // Texts are kept in the order they are painted, repeats included.
    void drawTextItem(const QPointF &, const QTextItem &item) override { texts << item.text(); }
    Type type() const override { return QPaintEngine::User; }
    QStringList texts;
};

class RecordingDevice : public QPaintDevice
{
public:
    explicit RecordingDevice(QSize size) : m_size(size) {}
    ~RecordingDevice() override = default;
    // The engine is mutable because this accessor is const but the painter records into it.
    QPaintEngine *paintEngine() const override { return &m_engine; }
    QStringList texts() const { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        // Needs a primary screen. The millimetre sizes follow from it: 960 px at 96 dpi gives
        // 960*254/(10*96) = 254 mm.
        const int dpi = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch());
        switch (m) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmWidthMM: return m_size.width() * 254 / (10 * dpi);
        case PdmHeightMM: return m_size.height() * 254 / (10 * dpi);
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return dpi;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        // Only metrics outside the listed ones get here.
        return 0;
    }

private:
    QSize m_size;
    mutable RecordingEngine m_engine;
};

} // namespace

QStringList drawnTexts(QWidget *widget)
{
    RecordingDevice device(widget->size());
    // render() paints the widget and its children through the recording engine, so the texts come
    // without any pixels or window being needed.
    widget->render(&device);
    return device.texts();
}

QString saveScreenshot(QWidget *widget, const QString &name)
{
    // A screenshot that was not written fails the test that asked for it.
    if (!widget) {
        // qFail marks the running test as failed, and the caller gets an empty path back.
        QTest::qFail("screenshot of a null widget", __FILE__, __LINE__);
        return QString();
    }
    const QString path = screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!widget->grab().save(path, "PNG")) {
        QTest::qFail(qPrintable(QStringLiteral("screenshot not written: ") + path), __FILE__, __LINE__);
        return QString();
    }
    return path;
}

QImage screenOf(QWidget *widget)
{
    QScreen *screen = widget->screen();
    // This grabs the native window from the screen, so it shows what is actually on screen, unlike
    // grab(). winId() creates a native window when the widget has none. Without a screen the image
    // is null.
    return screen ? screen->grabWindow(widget->window()->winId()).toImage() : QImage();
}

bool glStackLoaded()
{
    const QByteArray maps = readBytes(QStringLiteral("/proc/self/maps"));
    // Substrings that show a GL stack in the mapped files: Qt's xcb GL integration plugins, Mesa
    // GLX or EGL, or a DRI driver.
    return maps.contains("xcbglintegrations/") || maps.contains("libGLX_mesa") || maps.contains("_dri.so")
           || maps.contains("libEGL_mesa");
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads the same as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList treeOf(const QString &root)
{
    QStringList names;
    // Hidden and system entries are included, and so are directories themselves. The paths are
    // relative to root and sorted, so two trees compare as lists. A missing root gives an empty
    // list.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(root).relativeFilePath(it.next());
    names.sort();
    return names;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    // Missing parent directories are created. The result is true only when every byte was written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

qint64 bytesWritten()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    // wchar counts every byte the process passed to write calls, to pipes and terminals as well as
    // files. The number follows the six characters of "wchar:".
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

void usePrivateHome(const QString &home)
{
    // The platform is read when the application object is built, so this must run before that. A
    // platform the caller chose is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/config")));
}

QVector<float> sineTone(double frequency, double seconds, int sampleRate, int channels,
                        double amplitude, double rise)
{
    // The frame count is rounded: 0.5 s at 44100 Hz gives 22050 frames, each channel getting the
    // same value.
    const int frames = int(std::lround(seconds * sampleRate));
    QVector<float> out(frames * channels);
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / sampleRate;
        // The phase is f*t + rise*t²/2, so the frequency at time t is f + rise*t. For example, 440
        // Hz with rise 10 is at 460 Hz after 2 s.
        const float v = float(amplitude * std::sin(2.0 * M_PI * (frequency + rise * t / 2) * t));
        for (int c = 0; c < channels; ++c)
            out[i * channels + c] = v;
    }
    return out;
}

QVector<float> steppedTone(const QVector<double> &steps, int seconds, int sampleRate,
                           int channels, double amplitude)
{
    QVector<float> out;
    out.reserve(seconds * sampleRate * channels);
    for (int s = 0; s < seconds; ++s)
        out += sineTone(steps.at(s % steps.size()), 1.0, sampleRate, channels, amplitude);
    return out;
}

static void putLe32(QByteArray &b, quint32 v)
{
    char d[4];
    // Little-endian whatever the host order, as WAV requires.
    qToLittleEndian(v, d);
    b.append(d, 4);
}

static void putLe16(QByteArray &b, quint16 v)
{
    char d[2];
    qToLittleEndian(v, d);
    b.append(d, 2);
}

bool writeToneWav(const QString &path, double frequency, double seconds, int sampleRate,
                  int channels, double amplitude)
{
    return writeWav(path, sineTone(frequency, seconds, sampleRate, channels, amplitude), sampleRate, channels);
}

bool writeWav(const QString &path, const QVector<float> &samples, int sampleRate, int channels)
{
    // A 44-byte PCM header comes first. With 1 s of 44100 Hz stereo there are 88200 samples, so
    // 176400 data bytes and a RIFF size of 176436.
    const quint32 dataBytes = quint32(samples.size() * 2);
    QByteArray b;
    b.append("RIFF");
    putLe32(b, 36 + dataBytes);
    b.append("WAVEfmt ");
    putLe32(b, 16);
    putLe16(b, 1);
    putLe16(b, quint16(channels));
    putLe32(b, quint32(sampleRate));
    // Byte rate is rate*channels*2 and block align is channels*2, for 16-bit samples.
    putLe32(b, quint32(sampleRate * channels * 2));
    putLe16(b, quint16(channels * 2));
    putLe16(b, 16);
    b.append("data");
    putLe32(b, dataBytes);
    for (float s : samples)
        putLe16(b, quint16(qint16(std::lround(s * 32767.0f))));
    QFile f(path);
    // Unlike writeBytes, this creates no directories.
    return f.open(QIODevice::WriteOnly) && f.write(b) == b.size();
}

double goertzelPower(const float *samples, int count, double frequency, int sampleRate)
{
    if (count <= 0)
        return 0.0;
    // The Goertzel recurrence with coeff = 2cos(2πf/rate) leaves in s1 and s2 the state whose
    // combination below is the squared magnitude at frequency.
    const double coeff = 2.0 * std::cos(2.0 * M_PI * frequency / sampleRate);
    double s1 = 0.0, s2 = 0.0;
    for (int i = 0; i < count; ++i) {
        const double s0 = samples[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    // Dividing by count² makes the result independent of length. A sine of amplitude A exactly on
    // a bin gives about A²/4, so 0.0625 for A = 0.5.
    return power / (double(count) * count);
}

double goertzelPowerInterleaved(const QVector<float> &samples, int channels, double frequency,
                                int sampleRate)
{
    QVector<float> mono(samples.size() / qMax(1, channels));
    for (int i = 0; i < mono.size(); ++i)
        mono[i] = samples[i * channels];
    return goertzelPower(mono.constData(), mono.size(), frequency, sampleRate);
}

double rms(const float *samples, int count)
{
    // An empty buffer gives 0 rather than dividing by zero.
    if (count <= 0)
        return 0.0;
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / count);
}

double sinceStart(const QElapsedTimer &timer)
{
    return timer.elapsed() / 1000.0;
}

bool libraryIsMapped(const char *library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

qint64 lowestUntil(const std::function<quint64()> &position, const std::function<bool(quint64)> &movedOn,
                   int timeoutMs)
{
    // The first reading counts too. qWaitFor turns the event loop between polls and keeps the
    // lowest position seen until movedOn holds. On timeout the result is -1.
    quint64 lowest = position();
    const bool reached = QTest::qWaitFor(
        [&] {
            const quint64 now = position();
            lowest = std::min(lowest, now);
            return movedOn(now);
        },
        timeoutMs);
    return reached ? qint64(lowest) : -1;
}

int runProgram(const QString &program, const QStringList &args, int timeoutMs, QByteArray *output)
{
    QProcess p;
    // stdout and stderr come back as one stream. Output is written only when the program finishes
    // in time.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return -1;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
        return -1;
    }
    if (output)
        *output = p.readAll();
    // The result is -1 when the program did not start within 10 s, timed out and was killed, or
    // crashed; otherwise it is its exit code.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool soundServerIsPipeWire()
{
    return qEnvironmentVariable("VELMORA_SOUND_SERVER") == QLatin1String("pipewire");
}

double serverCycleSeconds()
{
    // The cycle is given in frames at 48 kHz: 1024 frames is about 0.0213 s. Under PulseAudio, or
    // with the variable unset, it is 0.
    return soundServerIsPipeWire() ? qEnvironmentVariableIntValue("VELMORA_SERVER_CYCLE_FRAMES") / 48000.0
                                   : 0.0;
}

int sineBreaks(const float *samples, int count, int stride, double frequency, int sampleRate,
               double tolerance)
{
    // A pure sine satisfies x[n] - 2cos(ω)x[n-1] + x[n-2] = 0, so a residual above tolerance marks
    // a break. A stride of 2 follows one channel of interleaved stereo.
    const double c = 2.0 * std::cos(2.0 * M_PI * frequency / sampleRate);
    int breaks = 0;
    for (int n = 2 * stride; n < count; n += stride) {
        // A single discontinuity enters up to three consecutive residuals, so this count can
        // exceed the number of breaks.
        const double r = samples[n] - c * samples[n - stride] + samples[n - 2 * stride];
        if (std::fabs(r) > tolerance)
            ++breaks;
    }
    return breaks;
}

QVector<int> sineBreakPlaces(const float *samples, int count, int stride, double frequency, int sampleRate,
                             double tolerance)
{
    const double c = 2.0 * std::cos(2.0 * M_PI * frequency / sampleRate);
    QVector<int> places;
    int last = -1;
    for (int n = 2 * stride; n < count; n += stride) {
        const double r = samples[n] - c * samples[n - stride] + samples[n - 2 * stride];
        if (std::fabs(r) <= tolerance)
            continue;
        // The three samples of the recurrence all see one step: a run closer
        // than a few samples is the same break.
        if (last < 0 || n - last > 10 * stride)
            places << n;
        last = n;
    }
    return places;
}

SourceWitness::SourceWitness(const QByteArray &source)
    : m_path(m_dir.filePath(QStringLiteral("heard.raw")))
{
    // parec writes the source as raw 32-bit float stereo at 44100 Hz; each frame is 8 bytes.
    m_proc.setStandardOutputFile(m_path);
    m_proc.start(QStringLiteral("parec"),
                 {QStringLiteral("--device=") + QString::fromUtf8(source),
                  QStringLiteral("--format=float32le"), QStringLiteral("--rate=44100"),
                  QStringLiteral("--channels=2"), QStringLiteral("--latency-msec=20")});
}

SourceWitness::~SourceWitness()
{
    m_proc.kill();
    m_proc.waitForFinished(5000);
}

bool SourceWitness::listening(int ms)
{
    // It waits for parec to start and for at least 4096 bytes, which is 512 frames.
    if (!m_proc.waitForStarted(ms) || !QTest::qWaitFor([this] { return QFileInfo(m_path).size() >= 4096; }, ms))
        return false;
    // Working back from what has arrived dates the first frame. 8192 bytes are 1024 frames, about
    // 23.2 ms, so the first frame is put 23.2 ms before now.
    const double heard = double(QFileInfo(m_path).size()) / (2 * sizeof(float)) / 44100;
    m_firstSample = std::chrono::steady_clock::now()
                    - std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(heard));
    return true;
}

QVector<float> SourceWitness::heard() const
{
    const QByteArray raw = readBytes(m_path);
    // Only whole frames are kept; a partly written trailing frame is dropped.
    QVector<float> samples(raw.size() / int(2 * sizeof(float)) * 2);
    std::memcpy(samples.data(), raw.constData(), size_t(samples.size()) * sizeof(float));
    return samples;
}

qint64 SourceWitness::framesHeard() const
{
    return QFileInfo(m_path).size() / qint64(2 * sizeof(float));
}

int SourceWitness::breaks(double frequency, Moment from, Moment to)
{
    // Stopping parec makes the file final. After this the witness hears nothing more.
    m_proc.terminate();
    m_proc.waitForFinished(5000);
    const QByteArray raw = readBytes(m_path);
    const auto frameAt = [this, &raw](Moment m) {
        const double s = std::chrono::duration<double>(m - m_firstSample).count();
        return std::clamp(int(s * 44100), 0, int(raw.size() / int(2 * sizeof(float))));
    };
    // The window is widened by 100 ms on each side and clamped to the frames recorded.
    const int first = frameAt(from - std::chrono::milliseconds(100));
    const int end = frameAt(to + std::chrono::milliseconds(100));
    const float *samples = reinterpret_cast<const float *>(raw.constData()) + 2 * first;
    const int count = 2 * (end - first);
    // A window in which nothing goes above 0.05 held no tone, and is reported as -1 rather than as
    // zero breaks.
    if (std::none_of(samples, samples + count, [](float v) { return std::fabs(v) > 0.05f; }))
        return -1;
    // PipeWire's resampling bends a sine by up to about 0.002 under load.
    return sineBreakPlaces(samples, count, 2, frequency, 44100, 5e-3).size();
}

bool controlSoundServer(const QString &command)
{
    // The fixture script gets the command and the parent of PULSE_RUNTIME_PATH.
    const QString fixture = qEnvironmentVariable("VELMORA_SOURCE_DIR") + QLatin1String("/tests/support/pulse-fixture.sh");
    const QString dir = QFileInfo(qEnvironmentVariable("PULSE_RUNTIME_PATH")).path();
    QByteArray said;
    // Only catches a hang: on a starved server each of the fixture's steps
    // may take its own half minute, and a request it sends again another.
    if (runProgram(fixture, {command, dir}, 120000, &said) == 0)
        return true;
    // Why the server did not start or stop, for a failure that does not come again.
    qWarning("sound fixture %s failed: %s", qPrintable(command), said.constData());
    return false;
}

qint64 soundServerProcess(const QString &name)
{
    // The parent of the runtime path holds a pids file, one pid per line. The first pid whose
    // /proc comm equals name wins. The kernel cuts comm to 15 characters, so longer names never
    // match.
    const QString dir = QFileInfo(qEnvironmentVariable("PULSE_RUNTIME_PATH")).path();
    QFile pids(dir + QLatin1String("/pids"));
    if (!pids.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : pids.readAll().split('\n')) {
        const QByteArray pid = line.trimmed();
        QFile comm(QLatin1String("/proc/") + QString::fromLatin1(pid) + QLatin1String("/comm"));
        if (!pid.isEmpty() && comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll().trimmed()) == name)
            return pid.toLongLong();
    }
    return 0;
}

qint64 pulseServerProcess()
{
    // Under PipeWire the pulse-compatible daemon is the one to find. Otherwise it is the pid file
    // in the runtime path. It is 0 when unknown.
    if (soundServerIsPipeWire())
        return soundServerProcess(QStringLiteral("pipewire-pulse"));
    QFile pid(qEnvironmentVariable("PULSE_RUNTIME_PATH") + QLatin1String("/pid"));
    return pid.open(QIODevice::ReadOnly) ? pid.readAll().trimmed().toLongLong() : 0;
}

bool StoppedServer::stop()
{
    m_pid = pulseServerProcess();
    // SIGSTOP freezes the server until resume(). The pid is kept so that resume() continues the
    // same process.
    return m_pid > 0 && ::kill(pid_t(m_pid), SIGSTOP) == 0;
}

void StoppedServer::resume()
{
    // Without a successful stop() the pid is 0 or not positive, so nothing is sent.
    if (m_pid > 0)
        ::kill(pid_t(m_pid), SIGCONT);
    m_pid = 0;
}

RunQueueDelay::RunQueueDelay(const QList<qint64> &processes)
    : m_processes(processes)
{
    // This is the baseline: each thread's time waited on the run queue when the object is made.
    for (qint64 process : processes)
        m_start.insert(process, threadDelays(process));
}

double RunQueueDelay::seconds() const
{
    qint64 sum = 0;
    for (qint64 process : m_processes) {
        const QHash<qint64, qint64> before = m_start.value(process);
        qint64 longest = 0;
        const QHash<qint64, qint64> now = threadDelays(process);
        // A thread that appeared after construction counts from 0.
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            longest = std::max(longest, it.value() - before.value(it.key(), 0));
        // Each process adds the longest single-thread wait. Threads growing 3 ms and 8 ms in one
        // process and 2 ms in another give 0.010 s.
        sum += longest;
    }
    return double(sum) / 1e9;
}

QList<qint64> RunQueueDelay::selfAndSoundServer()
{
    QList<qint64> processes{QCoreApplication::applicationPid(), pulseServerProcess()};
    if (soundServerIsPipeWire())
        processes.append(soundServerProcess(QStringLiteral("pipewire")));
    // A server process that was not found shows up as 0 and is dropped.
    processes.removeAll(0);
    return processes;
}

namespace {
// schedstat: time run, time waited to run (both ns), time slices; false
// when the thread is gone.
bool readSchedStat(const QString &file, qint64 &ran, qint64 &waited)
{
    QFile stat(file);
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // simplified() folds the trailing newline and runs of spaces, so split gives clean fields.
    const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
    if (fields.size() < 2)
        return false;
    ran = fields.at(0).toLongLong();
    waited = fields.at(1).toLongLong();
    return true;
}
} // namespace

qint64 timeScheduled(qint64 thread)
{
    qint64 ran = 0, waited = 0;
    // The result is run time plus wait time in nanoseconds, or -1 when the entry cannot be read.
    return readSchedStat(QStringLiteral("/proc/%1/schedstat").arg(thread), ran, waited) ? ran + waited : -1;
}

QHash<qint64, qint64> RunQueueDelay::threadDelays(qint64 process)
{
    QHash<qint64, qint64> delays;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(process);
    const QStringList threads = QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &thread : threads) {
        qint64 ran = 0, waited = 0;
        // A thread that ends between the listing and the read is skipped.
        if (readSchedStat(tasks + QLatin1Char('/') + thread + QLatin1String("/schedstat"), ran, waited))
            delays.insert(thread.toLongLong(), waited);
    }
    return delays;
}

ServerEvents::ServerEvents()
{
    // stdbuf -oL makes pactl flush each event line as it happens instead of when a pipe buffer
    // fills.
    m_proc.start(QStringLiteral("stdbuf"), {QStringLiteral("-oL"), QStringLiteral("pactl"), QStringLiteral("subscribe")});
}

ServerEvents::~ServerEvents()
{
    m_proc.kill();
    m_proc.waitForFinished(3000);
}

bool ServerEvents::listen()
{
    if (!m_proc.waitForStarted(5000))
        return false;
    // A volume set to what it is already changes nothing: alternate.
    int tries = 0;
    const bool listening = QTest::qWaitFor([&] {
        // Each try changes the volume of the sink named system_sound. The loop waits until an "on
        // sink" event shows the subscription is live.
        return runProgram(QStringLiteral("pactl"), {QStringLiteral("set-sink-volume"), QStringLiteral("system_sound"),
                                                    ++tries % 2 ? QStringLiteral("99%") : QStringLiteral("100%")}) == 0
               && heard("on sink");
    }, 10000);
    // The volume is put back to 100% whatever happened. The result needs both that and the event.
    return runProgram(QStringLiteral("pactl"), {QStringLiteral("set-sink-volume"), QStringLiteral("system_sound"),
                                                QStringLiteral("100%")}) == 0
           && listening;
}

bool ServerEvents::heard(const QByteArray &what)
{
    // It waits up to 20 ms for new lines and checks everything gathered since the last clear().
    m_proc.waitForReadyRead(20);
    m_events += m_proc.readAllStandardOutput();
    return m_events.contains(what);
}

void ServerEvents::clear()
{
    // Pending output is read first, so events already sent are dropped now instead of being found
    // later.
    heard(QByteArray());
    m_events.clear();
}

QByteArray serverDefault(bool source)
{
    QByteArray out;
    if (runProgram(QStringLiteral("pactl"), {source ? QStringLiteral("get-default-source")
                                                    : QStringLiteral("get-default-sink")},
                   10000, &out) != 0)
        return QByteArray("?");
    return out.trimmed();
}

QByteArray serverDefaultWhen(const std::function<bool(const QByteArray &)> &done, int timeoutMs, bool source)
{
    QByteArray current;
    (void)QTest::qWaitFor(
        [&] {
            current = serverDefault(source);
            return current != "?" && done(current);
        },
        timeoutMs);
    // The last value read is returned even after a timeout, so it may be "?" or a default done
    // rejected. The caller compares.
    return current;
}

QByteArray serverDefaultBecomes(const QByteArray &expected, int timeoutMs, bool source)
{
    return serverDefaultWhen([&](const QByteArray &d) { return d == expected; }, timeoutMs, source);
}

namespace {

// True once a client connected now is told that the default output is sink.
bool defaultOutputBecomes(const QByteArray &sink)
{
    // The change counts only once a fresh pactl query reports it, within 5 s.
    return runProgram(QStringLiteral("pactl"), {QStringLiteral("set-default-sink"), QString::fromUtf8(sink)}) == 0
           && QTest::qWaitFor([&] { return serverDefault(false) == sink; }, 5000);
}

// One client that leaves while the stopped session manager has yet to
// answer its binding of the defaults.
bool leaveWhileTheManagerIsStopped(qint64 manager, int waitMs)
{
    // The manager stays frozen while pactl info runs for up to waitMs and is then killed. This way
    // the client leaves before the manager can answer. The result reports only whether the manager
    // was resumed.
    if (::kill(pid_t(manager), SIGSTOP) != 0)
        return false;
    QProcess leaver;
    leaver.start(QStringLiteral("pactl"), {QStringLiteral("info")});
    leaver.waitForFinished(waitMs);
    leaver.kill();
    leaver.waitForFinished(5000);
    return ::kill(pid_t(manager), SIGCONT) == 0;
}

} // namespace

bool stopDefaultReports()
{
    const qint64 manager = soundServerProcess(QStringLiteral("wireplumber"));
    // Without a wireplumber process among the fixture's pids there is nothing to stall.
    if (manager <= 0)
        return false;
    // A client that stays connected tells whether the server still reports.
    ServerEvents events;
    const bool listening = events.listen();
    // The leaver must have bound the defaults before it goes: under load
    // that takes longer, so each attempt gives it more time.
    bool stopped = false;
    for (int attempt = 1; listening && !stopped && attempt <= 4; ++attempt) {
        // There are up to four attempts, and the leaver gets 300, 600, 900 and 1200 ms.
        if (!leaveWhileTheManagerIsStopped(manager, 300 * attempt))
            break;
        events.clear();
        // The default output is switched to mic_feed, and a missed "on server" event within a
        // second counts as stopped. The default must then return to system_sound, or the attempt
        // does not count.
        if (!defaultOutputBecomes("mic_feed"))
            break;
        // A server that still reports does so within milliseconds.
        stopped = !QTest::qWaitFor([&] { return events.heard("on server"); }, 1000);
        if (!defaultOutputBecomes("system_sound"))
            stopped = false;
    }
    return stopped;
}

double captureShortfallAllowance(double expectedFrames, double baseFrames)
{
    // Under PipeWire the allowance is the larger of base and 0.5% of expected: 441000 frames with
    // a base of 1024 give 2205.
    return soundServerIsPipeWire() ? qMax(baseFrames, 0.005 * expectedFrames) : baseFrames;
}


FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    // The write past the limit fails rather than ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit {};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    m_oldCurrent = qint64(limit.rlim_cur);
    // Only the soft limit changes. A value above the hard limit makes setrlimit fail, and m_set
    // stays false.
    limit.rlim_cur = rlim_t(bytes);
    m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit {};
    // The old soft limit is restored only if this object set one.
    if (!m_set || getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    limit.rlim_cur = rlim_t(m_oldCurrent);
    setrlimit(RLIMIT_FSIZE, &limit);
}

} // namespace TestSupport
