/*
 * Runs one conversion job. It names the output with the first free numbered path, then hands
 * copies of the source, output path and request to a worker that destroys the previous converter
 * and creates and starts a new one. startToConverter sets m_starting and gives the task to the
 * m_start watcher. onStarted runs when the watcher finishes or from takeStart; it moves the
 * worker's converter into m_converter and reports a failed start. A cancel during the start only
 * sets m_startCancelled, which the worker checks before it creates the converter and again after
 * it starts it.
 */
#include "convert/jxconverterobject.h"

#include "common/testhook.h"
#include "recorder/cavencodeparam.h"

#include <QFile>
#include <QtConcurrent>

#include <utility>

namespace {
TestHook g_startHook;
} // namespace

// Runs on the converter's thread. It forwards each report through setConverProgress, whose signal
// is queued over to the object's thread.
void convertPro(unsigned int progress, void *user, convertState state)
{
    if (user)
        static_cast<JXConverterObject *>(user)->setConverProgress(progress, state);
}

JXConverterObject::JXConverterObject(QObject *parent) : QObject(parent)
{
    // These registrations let the queued connection below carry convertState and uint32_t
    // arguments.
    qRegisterMetaType<convertState>("convertState");
    qRegisterMetaType<uint32_t>("uint32_t");
    // seedConvertPro is emitted from the converter's thread, so AutoConnection queues it and
    // UpdataConverPro runs on the object's thread.
    connect(this, SIGNAL(seedConvertPro(uint32_t, convertState)), this,
            SLOT(UpdataConverPro(uint32_t, convertState)), Qt::AutoConnection);
    // The watcher's finished signal is one of two ways a start is taken back; takeStart is the
    // other.
    connect(&m_start, &QFutureWatcherBase::finished, this, &JXConverterObject::onStarted);
}

JXConverterObject::~JXConverterObject()
{
    // The converter reports to this object: it goes first.
    takeStart();
    DestroyAVConverter(m_converter);
}

void JXConverterObject::setConvertParamConfig(ConvertConfig config)
{
    m_config = config;
}

ConvertConfig JXConverterObject::getConvertParamConfig() const
{
    return m_config;
}

void JXConverterObject::setConverProgress(unsigned int progress, convertState state)
{
    emit seedConvertPro(progress, state);
}

// Splits at the last dot and drops any earlier `word` from the base, then tries numbers from 1
// padded to three digits until no file has that path. Example: folder "/out/",
// "clip_Trim_002.mp4", "_Trim" gives base "clip", then "/out/clip_Trim_001.mp4", then "_002" if
// that exists. `folder` is joined with no separator added. The loop ends only at a free path.
QString JXConverterObject::numberedPath(const QString &folder, const QString &fileName,
                                        const QString &word, QString &outName)
{
    const int dot = fileName.lastIndexOf('.');
    const QString extension = dot >= 0 ? fileName.mid(dot + 1) : QString();
    QString base = dot >= 0 ? fileName.left(dot) : fileName;
    // A name made by an earlier job of this kind does not grow.
    const int earlier = base.lastIndexOf(word);
    if (earlier >= 0)
        base = base.left(earlier);
    QString path;
    for (qint64 n = 1;; ++n) {
        const QString number = QString("%1").arg(n, 3, 10, QChar('0'));
        if (dot >= 0) {
            path = QString("%1%2" + word + "_%3.%4").arg(folder, base, number, extension);
            outName = QString("%1" + word + "_%2.%3").arg(base, number, extension);
        } else {
            path = QString("%1%2" + word + "_%3").arg(folder, base, number);
            outName = QString("%1" + word + "_%2").arg(base, number);
        }
        if (!QFile::exists(path))
            return path;
    }
}

QString JXConverterObject::getOutputPath(QString folder, QString fileName, QString &outName)
{
    return numberedPath(folder, fileName, QStringLiteral("_Trim"), outName);
}

QString JXConverterObject::getEditOutputPath(QString folder, QString fileName, QString &outName)
{
    return numberedPath(folder, fileName, QStringLiteral("_Edit"), outName);
}

void JXConverterObject::startToConverter()
{
    const QByteArray source = m_config.sourcePath.toUtf8();
    if (!m_config.param)
        m_config.param = new CAVEncodeParam; // the output's extension decides the format
    CAVEncodeParam *param = m_config.param;
    // Any start or end time, or plainCut, makes the job a trim: its tags are cleared and its name
    // takes "_Trim". Otherwise the name takes "_Edit".
    const bool trim = param->editConfig.startTime != 0 || param->editConfig.endTime != 0
                      || param->plainCut;
    QString outName;
    QString outPath;
    if (trim) {
        param->tags.clear();
        outPath = getOutputPath(m_config.outputFolder, m_config.sourceFileName, outName);
    } else {
        outPath = getEditOutputPath(m_config.outputFolder, m_config.sourceFileName, outName);
    }
    m_config.outputFileName = outName;
    m_config.outputPath = outPath;

    // Two starts at once do not happen (the progress dialog is modal); one
    // would wait here for the other.
    takeStart();
    emit emitConvertedStart();
    // Opening the source and making the output wait on the disk, as does
    // ending a job still running: a worker does both.
    IAVConverter *previous = std::exchange(m_converter, nullptr);
    m_starting = true;
    m_startCancelled = false;
    // The worker gets its own copies of the paths and the request, and `this` as the callback's
    // user.
    m_start.setFuture(QtConcurrent::run([this, previous, source, output = outPath.toUtf8(),
                                         request = CAVEncodeParam(*param)]() mutable {
        g_startHook.run();
        DestroyAVConverter(previous);
        Started started;
        // Cancelled before it began: nothing is opened or made.
        if (m_startCancelled)
            return started;
        started.converter = CreateAVConverter();
        started.ok = started.converter->StartConvert(source.constData(), output.constData(), &request, this,
                                                     convertPro, false);
        // Cancelled while it began: stopped at once, which reports the stop.
        if (started.ok && m_startCancelled)
            started.converter->StopConvert();
        return started;
    }));
}

void JXConverterObject::setStartHook(std::function<void()> hook)
{
    g_startHook.set(std::move(hook));
}

// Blocks until a pending start's task ends, then takes its result at once. The m_starting check in
// onStarted stops the later finished signal from taking it a second time.
void JXConverterObject::takeStart()
{
    if (!m_starting)
        return;
    m_start.waitForFinished();
    onStarted();
}

// Stores the converter even when it was stopped by a cancel. Its stop report still arrives through
// UpdataConverPro.
void JXConverterObject::onStarted()
{
    if (!m_starting)
        return;
    m_starting = false;
    const Started started = m_start.result();
    m_converter = started.converter;
    if (!started.ok)
        emit emitConvertedFinish(false);
}

// While a start is under way this only marks it. Otherwise it stops and destroys the running
// converter; with none it does nothing.
void JXConverterObject::onCancelConvert()
{
    if (m_starting) {
        m_startCancelled = true;
        return;
    }
    if (!m_converter)
        return;
    m_converter->StopConvert();
    DestroyAVConverter(m_converter);
    m_converter = nullptr;
}

// Every report updates the progress. Any state other than convertProgress ends the job, and it
// counts as a success only for convertFinished.
void JXConverterObject::UpdataConverPro(uint32_t progress, convertState state)
{
    emit emitConvertProgress(progress);
    if (state == convertProgress)
        return;
    emit emitConvertedFinish(state == convertFinished);
}
