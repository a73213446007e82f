/*
 * Drives one sound recording through the codec-layer recorder, with screen pictures taken only for
 * its thumbnail and screenshots. A start is prepared on the owner's thread (format, sources, tags,
 * mixing), then run inline or on a start thread: the sources start, the file opens and is marked,
 * the sources begin handing blocks on, and the recorder runs; the outcome comes back to the
 * owner's thread. A stop hands the recorder, path and tags to a QRecordingFinisher, whose queued
 * report completes it here with the history record and the user's messages. m_starting and the
 * finisher's pending state make stops and new starts wait for, or defer behind, work on those
 * threads.
 */
#include "recorder/qrecordobject.h"
#include "common/diskrefusal.h"
#include "recorder/recorderlog.h"

#include "common/qconvertersetting.h"
#include "common/qianyutil.h"
#include "common/qrecordingmarker.h"
#include "common/qvideosettingxml.h"
#include "recorder/cavencodeparam.h"
#include "recorder/qrecognizedtags.h"
#include "recorder/qrecordareainfo.h"
#include "recorder/qrecordaudioobject.h"
#include "recorder/qrecorderinputs.h"
#include "recorder/recordingscreenframe.h"

#include "rzcodec/config.h"
#include "rzcodec/recorder.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimerEvent>

#include <cerrno>
#include <cstring>

#include <pthread.h>

namespace {

enum Source { SystemSound = 1, Microphone = 2 };

} // namespace

QRecordObject::QRecordObject(QObject *parent)
    : QObject(parent), m_tags(std::make_shared<QRecognizedTags>()), m_recorder(rz_recorder_create(-1))
{
    // Both tracks have this object as parent, yet the destructor deletes them itself, before the
    // recorder they push into is released.
    m_track1 = new QRecordAudioObject(QRecordAudioObject::SystemSoundTrack, this);
    m_track2 = new QRecordAudioObject(QRecordAudioObject::MicrophoneTrack, this);
    m_mainInput = std::make_unique<QRecorderMainInput>(m_recorder);
    // Queued: several reports of one loss arrive in turn, and onSourceLost drops those after the
    // first.
    for (QRecordAudioObject *track : {m_track1, m_track2}) {
        // Reported on the capture thread, handled here on the owner's.
        connect(track, &QRecordAudioObject::emitSourceLost, this,
                [this, track](bool serverGone) { onSourceLost(track, serverGone); },
                Qt::QueuedConnection);
    }
    // Taken on the capture thread: the finish reads them once that thread has
    // handed on its last sound, so tags of the recording's end are not lost.
    // A recognised song names the recording, never the voice of the microphone.
    connect(m_track1, &QRecordAudioObject::emitRecognizedAudioTagInfo, this,
            [this](const JXRecognizerAudioTagInfo &tags) { recognizedTags()->put(tags); },
            Qt::DirectConnection);
    // Metatypes registered so these types can travel through queued signals.
    m_imageWriter = std::make_unique<RecordingImageWriter>();
    qRegisterMetaType<uint64_t>("uint64_t");
    qRegisterMetaType<convertedInfo>();
    qRegisterMetaType<unsigned char *>("unsigned char*");
}

// The order matters: a stop and the finisher's join complete the file before the marks are
// settled, and the captures and inputs are gone before rz_recorder_release frees the recorder they
// feed.
QRecordObject::~QRecordObject()
{
    // A recording running or finishing at the end is completed before anything goes.
    stopRecorder();
    waitForFinish();
    m_finishedMarks.settleNow();
    m_imageWriter.reset();
    // The captures go before the recorder they push into.
    delete m_track1;
    delete m_track2;
    m_track1 = m_track2 = nullptr;
    m_mainInput.reset();
    m_streamInput.reset();
    rz_recorder_release(m_recorder);
    m_recorder = nullptr;
}

// Under m_tagsMutex because capture threads fetch the tags object through this while prepareStart
// replaces it; the shared pointer keeps a replaced object alive for a finisher that still holds
// it.
std::shared_ptr<QRecognizedTags> QRecordObject::recognizedTags()
{
    std::lock_guard<std::mutex> guard(m_tagsMutex);
    return m_tags;
}

QString QRecordObject::converterTimer(uint64_t microseconds)
{
    return QIAnyUtil::duration2String(microseconds);
}

// 0 without settings or for audio only; a width of 0 in the settings means the width of the
// recorded area.
unsigned QRecordObject::getVideoWidth() const
{
    const AttributeSetting *a = QConverterSetting::m_attributeSetting;
    if (!a || a->onlyAudio)
        return 0;
    return a->width ? a->width : unsigned(QRecordAreaInfo::getAreaInfo()->getRecordSize().width());
}

unsigned QRecordObject::getVideoHeight() const
{
    const AttributeSetting *a = QConverterSetting::m_attributeSetting;
    if (!a || a->onlyAudio)
        return 0;
    return a->height ? a->height : unsigned(QRecordAreaInfo::getAreaInfo()->getRecordSize().height());
}

// Every field is set first, so nothing is carried over from an earlier use of param; then only
// what the settings give is filled in.
void QRecordObject::getEncodeParam(CAVEncodeParam *param)
{
    if (!param)
        return;
    const AttributeSetting empty;
    const AttributeSetting &a = QConverterSetting::m_attributeSetting ? *QConverterSetting::m_attributeSetting : empty;
    // Fields the recording does not use start from zero, not from their defaults.
    param->videoCodec = 0;
    param->width = param->height = 0;
    param->frameRate100 = 0;
    param->containerFlag = 0;
    param->frameRateNum = param->frameRateDen = 0;
    param->videoBitRate = 0;
    param->quality = 0;
    param->audioCodec = 0;
    param->sampleRate = param->channels = 0;
    for (int32_t &v : param->audioExtra) v = 0;
    param->audioBitRate = 0;
    param->audioQuality = 0;
    for (int32_t &v : param->orientation) v = 0;
    param->flag = 0;
    param->backgroundColor = 0;
    param->range1[0] = param->range1[1] = param->range2[0] = param->range2[1] = 0;
    param->scale1[0] = param->scale1[1] = param->scale2[0] = param->scale2[1] = 0;
    for (int32_t &v : param->values24) v = 0;
    param->text25.clear();
    param->text27.clear();
    param->text30.clear();
    for (int32_t &v : param->values26) v = 0;
    for (int32_t &v : param->values28) v = 0;
    param->values31[0] = param->values31[1] = 0;
    param->values31[2] = 255;
    param->factors32[0] = param->factors32[1] = 100.0;
    for (int32_t &v : param->values33) v = 0;
    for (int32_t &v : param->values34) v = 0;
    for (int32_t &v : param->values35) v = 0;
    for (int32_t &v : param->audioPercent) v = 0;
    param->tags.clear();

    qCDebug(lcRecorder) << "------format:" << a.format;
    param->setFormatName(a.format.toLower().toUtf8().constData());
    param->videoCodec = a.onlyAudio ? -1 : a.videoCodec;
    param->audioCodec = a.audioCodec;
    const QString f = a.format;
    // 1 only for AVI, mpegts or MPEG1VIDEO, whatever their case; 0 for every other format.
    param->containerFlag = f.compare("AVI", Qt::CaseInsensitive) == 0
                                   || f.compare("mpegts", Qt::CaseInsensitive) == 0
                                   || f.compare("MPEG1VIDEO", Qt::CaseInsensitive) == 0
                               ? 1
                               : 0;
    param->height = a.onlyAudio ? 0 : (a.height ? a.height : unsigned(QRecordAreaInfo::getAreaInfo()->getRecordSize().height()));
    param->width = a.onlyAudio ? 0 : (a.width ? a.width : unsigned(QRecordAreaInfo::getAreaInfo()->getRecordSize().width()));
    param->videoBitRate = a.videoBitRate;
    param->frameRate100 = 0;
    param->frameRateNum = a.frameRateNum;
    param->frameRateDen = a.frameRateDen;
    param->quality = a.quality;
    // A negative channel count in the settings becomes 0 before the unsigned cast.
    param->channels = uint32_t(qMax(0, a.channels));
    param->sampleRate = a.sampleRate;
    param->audioBitRate = a.audioBitRate;
    // Caps the OGG bit rate at low sample rates: 22050 Hz asked at 192 becomes 160, while 44100 Hz
    // at 192 stays 192.
    if (a.audioEncoder == "OGG" && a.sampleRate < 32000 && a.audioBitRate > 160)
        param->audioBitRate = 160;
    param->audioQuality = a.quality;
    param->pictureBytes = nullptr;
    param->pictureLength = 0;
}

void QRecordObject::SetConvertConfig(void *config, CAVEncodeParam *param)
{
    if (param)
        param->applyEncoderSettings(config, m_video, m_audio);
}

// Returns true when at least one source runs; mixing comes back false when the recorder is to have
// one input only. A track held over a cut counts as running without a new start, since isHolding()
// comes first in the or.
bool QRecordObject::startSources(bool system, bool mic, bool &mixing, StartOutcome &out)
{
    bool micRuns = false, systemRuns = false;
    // Sources held over a cut run on; one no longer chosen stops.
    if (!mic)
        m_track2->setStop();
    if (!system)
        m_track1->setStop();
    if (mic) {
        micRuns = m_track2->isHolding() || m_track2->setStart();
        if (!micRuns) {
            qCWarning(lcRecorder) << "microphone did not start:" << m_track2->errorString();
            out.failedSources.emplace_back(Microphone, m_track2->errorString());
        }
    }
    if (system) {
        systemRuns = m_track1->isHolding() || m_track1->setStart();
        if (!systemRuns) {
            qCWarning(lcRecorder) << "system sound did not start:" << m_track1->errorString();
            out.failedSources.emplace_back(SystemSound, m_track1->errorString());
        }
    }
    // Only the microphone needs moving: prepareStart already connected system sound to the main
    // input, while in mixing the microphone feeds the stream input.
    if (mixing && !(micRuns && systemRuns)) {
        // One of the two is missing: the other is the recorder's only input.
        mixing = false;
        if (micRuns) {
            m_track2->setInputStream(nullptr);
            m_track2->setRecorder(m_mainInput.get());
        }
    }
    return micRuns || systemRuns;
}

namespace {
// Deleter so a unique_ptr calls rz_config_release for the configuration.
struct ConfigRelease
{
    void operator()(void *config) const { rz_config_release(config); }
};
// Owns a recorder configuration, so every return of the start path lets go of it once.
using ConfigHandle = std::unique_ptr<void, ConfigRelease>;

std::mutex g_hookMutex;
std::function<void()> g_beforeStart;
} // namespace

void QRecordObject::setBeforeStartHook(std::function<void()> hook)
{
    std::lock_guard<std::mutex> guard(g_hookMutex);
    g_beforeStart = std::move(hook);
}

void QRecordObject::stopSources()
{
    m_track1->setStop();
    m_track2->setStop();
}

// removeFile is used only once the file was opened: the recorder is stopped and finished first so
// that it lets go of the file before the file and its mark are removed.
void QRecordObject::abandonStart(bool removeFile)
{
    stopSources();
    if (removeFile) {
        rz_recorder_stop(m_recorder);
        rz_recorder_finish(m_recorder);
        QFile::remove(m_outputPath);
        QRecordingMarker::remove(m_outputPath);
    }
}

// Synchronous start: prepares, runs and completes on the calling thread, returning whether the
// recording runs.
bool QRecordObject::startRecorder(const QString &path, float volume, bool video)
{
    // The recorder and the sources are free once the last file is complete.
    waitForFinish();
    StartJob job;
    return prepareStart(path, volume, video, job) && completeStart(runStart(std::move(job)));
}

// Asynchronous start: the run happens on a thread of its own, and takeStart completes it on the
// owner's thread through a queued call; true only says the start is under way.
bool QRecordObject::beginRecorder(const QString &path, float volume, bool video)
{
    waitForFinish();
    StartJob job;
    if (!prepareStart(path, volume, video, job))
        return false;
    m_starting = true;
    m_stopWhenStarted = false;
    m_starter = std::thread([this, job = std::move(job)]() mutable {
        pthread_setname_np(pthread_self(), "rec-start");
        m_startOutcome = runStart(std::move(job));
        QMetaObject::invokeMethod(
            this, [this] { takeStart(); }, Qt::QueuedConnection);
    });
    return true;
}

// The owner's-thread half of a start: fails at once without a format and extension, otherwise
// stops any recording still holding a file, resets the per-recording state and fills job for
// runStart. Track prepareStart calls happen here because they must run on the thread that owns the
// tracks.
bool QRecordObject::prepareStart(const QString &path, float volume, bool video, StartJob &job)
{
    m_errorString.clear();
    const AttributeSetting *format = QConverterSetting::m_attributeSetting;
    if (!format || format->format.trimmed().isEmpty() || format->extension.trimmed().isEmpty()) {
        // Without a container the file could not be named or written.
        m_errorString = tr("No output format is chosen.");
        qCWarning(lcRecorder) << "recording cannot start:" << m_errorString;
        stopSources();
        return false;
    }
    // A new start while a file is open completes that file first, so the recorder is free for the
    // new one.
    if (m_hasFile) {
        stopRecorder();
        waitForFinish();
    }
    m_video = video;
    m_hasFile = true;
    m_writeFailureReported = false;
    m_recordedTime = 0;
    m_outputPath = path;
    {
        // Before any source takes sound for it; a cut's held sources
        // recognise again once they hand on what they held.
        std::lock_guard<std::mutex> guard(m_tagsMutex);
        // Replaced, not cleared: a finisher still running reads the old object through its job.
        m_tags = std::make_shared<QRecognizedTags>();
    }
    m_outputPathUtf8 = path.toUtf8();

    const auto param = std::make_unique<CAVEncodeParam>();
    getEncodeParam(param.get());
    job.config = rz_config_create();
    SetConvertConfig(job.config, param.get());
    job.muxer = param->formatName() ? QByteArray(param->formatName()) : QByteArray();

    m_track1->setRecorder(m_mainInput.get());
    m_track2->setRecorder(m_mainInput.get());
    m_track1->setVolume(volume);
    m_track2->setInputStream(nullptr);

    QRecordAreaInfo *area = QRecordAreaInfo::getAreaInfo();
    job.system = area->getRecordAudioType(SystemSound);
    job.micChosen = area->getRecordAudioType(Microphone);
    // The microphone is used only when chosen and valid; micChosen is kept to word the error when
    // it is chosen but invalid.
    job.mic = job.micChosen && area->getAudioRecordValid(Microphone);
    job.mixing = job.system && job.mic;
    // With both sources, the microphone feeds a second input stream that the recorder mixes, and
    // no longer pushes into the main input.
    if (job.mixing) {
        m_streamInput = std::make_shared<QRecorderStreamInput>();
        job.streamInput = m_streamInput;
        m_track2->setRecorder(nullptr);
        m_track2->setInputStream(m_streamInput);
    }
    if (job.system)
        m_track1->prepareStart();
    if (job.mic)
        m_track2->prepareStart();
    qCDebug(lcRecorder) << "sources: system sound" << job.system << "valid" << area->getAudioRecordValid(SystemSound)
                        << "microphone" << job.micChosen << "valid" << job.mic;
    m_thumbnail = {};
    fillConvertedInfo(job.mark, m_outputPath, false, 0, QDateTime());
    resetRecordRect();
    m_screenshotRequested = false;
    return true;
}

// Runs on the start thread or inline; it touches the recorder and the sources, which is why stops
// are deferred while m_starting. The hook is copied under the lock and called outside it.
QRecordObject::StartOutcome QRecordObject::runStart(StartJob job)
{
    {
        std::function<void()> hook;
        {
            std::lock_guard<std::mutex> guard(g_hookMutex);
            hook = g_beforeStart;
        }
        if (hook)
            hook();
    }
    StartOutcome out;
    // From here each return below releases the configuration exactly once.
    const ConfigHandle config(job.config);
    bool mixing = job.mixing;
    if (!startSources(job.system, job.mic, mixing, out)) {
        // Nothing to record from: no file is made rather than a silent one.
        QString why;
        // The wording follows what was tried: no source at all, only one (that one's error), or
        // both (both errors joined by a semicolon).
        if (!job.system && !job.mic)
            why = job.micChosen ? tr("the microphone is not available") : tr("no source is chosen");
        else if (!job.mic)
            why = m_track1->errorString();
        else if (!job.system)
            why = m_track2->errorString();
        else
            why = QStringLiteral("%1; %2").arg(m_track1->errorString(), m_track2->errorString());
        out.error = why.isEmpty() ? tr("No sound source could be started.")
                                  : tr("No sound source could be started: %1.").arg(why);
        abandonStart(false);
        return out;
    }
    // mixing may have been cleared by startSources, so the second input is added only when both
    // sources really run.
    if (mixing) {
        rz_config_set_input_count(config.get(), 2);
        rz_config_add_input_stream(config.get(), job.streamInput->stream());
    }
    if (!rz_recorder_open(m_recorder, m_outputPathUtf8.constData(), job.muxer.constData(), config.get())) {
        const QString problem = writeProblem(rz_recorder_error_code(m_recorder), true);
        out.error = problem.isEmpty() ? QString::fromUtf8(rz_recorder_error_text(m_recorder))
                                      : tr("The file cannot be created: %1.").arg(problem);
        qCWarning(lcRecorder) << "recording cannot start:" << rz_recorder_error_text(m_recorder);
        abandonStart(false);
        return out;
    }
    {
        // Marked before any sound is taken: a recording the process does not
        // live to finish is repaired at the next start.
        readFileFacts(job.mark, m_outputPath);
        QRecordingMarker::write(job.mark, QString::fromUtf8(job.muxer));
    }
    // Only after the mark is on disk do the tracks hand blocks to the recorder, so no taken sound
    // belongs to an unmarked file.
    m_track1->setStartRecorder(true);
    m_track2->setStartRecorder(true);
    // Anything but 1 counts as a failure, and the opened file is removed with its mark.
    if (rz_recorder_run(m_recorder) != 1) {
        // The file holds nothing usable: it goes, and no record is stored.
        out.error = QString::fromUtf8(rz_recorder_error_text(m_recorder));
        qCWarning(lcRecorder) << "recording cannot run:" << out.error;
        abandonStart(true);
        return out;
    }
    out.started = true;
    return out;
}

// Failed sources are reported even when the other one started the recording. On failure m_hasFile
// goes false, so a later stop takes the path that has no file.
bool QRecordObject::completeStart(const StartOutcome &out)
{
    for (const auto &[track, reason] : out.failedSources)
        emit emitRecordSourceFailed(track, reason);
    if (!out.started) {
        m_errorString = out.error;
        m_streamInput.reset();
        m_hasFile = false;
        return false;
    }
    qCDebug(lcRecorder) << "timer Start:" << QDateTime::currentDateTime();
    startTimers();
    m_stopped = false;
    InitCursor();
    return true;
}

// Called by the queued report of the start thread or by waitForFinish; m_starting makes the second
// of the two a no-op.
void QRecordObject::takeStart()
{
    // The queued report of a start already taken by a wait.
    if (!m_starting)
        return;
    m_starter.join();
    m_starting = false;
    const bool started = completeStart(std::exchange(m_startOutcome, {}));
    // A stop asked while starting is carried out now. Without a started recording, completion is
    // reported unsuccessful so those waiting for the stop hear of it.
    if (std::exchange(m_stopWhenStarted, false)) {
        if (started) {
            stopRecorder(m_sourcesWhenStarted);
        } else {
            // The stop waits for a completed recording, and there is none.
            convertedInfo info;
            getConvertedInfo(info);
            emit emitRecordingCompleted(info, false, 0);
        }
    }
    if (!started)
        emit emitRecordStartFailed(m_errorString);
}

void QRecordObject::InitCursor()
{
    m_overlayImages.load(*QRecordAreaInfo::getAreaInfo(), QSize(m_areaWidth, m_areaHeight));
}

// While a file is open, its sources either hold for the next start (a cut) or are asked to stop,
// and the finisher takes over the recorder. Without a file it only lets go of sources and of the
// stream input.
void QRecordObject::stopRecorder(SourcesAfterStop sources)
{
    if (m_starting) {
        // The worker has the recorder and the sources: carried out once it is done.
        m_stopWhenStarted = true;
        m_sourcesWhenStarted = sources;
        return;
    }
    if (!m_hasFile || !m_recorder) {
        // A second stop, or one between a cut and its next start: held
        // sources let go (a second cut keeps them for the start to come);
        // a finish under way has its sources stopping already.
        if (!isFinishing()) {
            stopSources();
        } else if (sources != KeepSourcesForNextStart) {
            // Only held tracks are asked to stop: the others were already asked when that finish
            // began.
            for (QRecordAudioObject *track : {m_track1, m_track2}) {
                if (track->isHolding())
                    track->requestStop();
            }
        }
        m_streamInput.reset();
        m_track2->setInputStream(nullptr);
        return;
    }
    // On a cut the sources stay running and holding, so stoppingSources stays empty and the
    // finisher does not wait for them; otherwise it waits for their last sound.
    const bool keep = sources == KeepSourcesForNextStart;
    if (keep) {
        // Either way, a source has handed the recorder what it took by now.
        m_track1->holdForNextRecording();
        m_track2->holdForNextRecording();
        m_track1->setStartRecorder(false);
        m_track2->setStartRecorder(false);
    } else {
        // The sources end on their own; the finish waits for their last sound.
        m_track1->requestStop();
        m_track2->requestStop();
    }
    killTimers();
    m_hasFile = false;
    m_stopped = true;
    QRecordingFinisher::Job job;
    job.recorder = m_recorder;
    job.path = m_outputPath;
    if (!keep)
        job.stoppingSources = {m_track1, m_track2};
    // Moving empties m_streamInput; the job keeps the stream alive until the finisher's recorder
    // no longer reads it.
    job.keepAlive = std::move(m_streamInput);
    // Taken now, so a next start replacing m_tags leaves this recording's tags to its finisher.
    job.tags = recognizedTags();
    job.thumbnail = m_thumbnail;
    m_track2->setInputStream(nullptr);
    // The callback runs on the finisher's worker, so completion is queued onto the owner's thread.
    m_finisher.start(std::move(job), [this] {
        QMetaObject::invokeMethod(
            this, [this] { completeFinish(); }, Qt::QueuedConnection);
    });
}

// The start comes first: a stop deferred during it starts a finisher, which the second step then
// completes.
void QRecordObject::waitForFinish()
{
    if (m_starting)
        takeStart();
    if (m_finisher.isPending())
        completeFinish();
}

// Called by the queued report of the finisher or by waitForFinish; once taken, the other call
// finds nothing pending.
void QRecordObject::completeFinish()
{
    // The queued report of a finish already completed by a wait.
    if (!m_finisher.isPending())
        return;
    const QRecordingFinisher::Outcome out = m_finisher.take();
    // The larger of the timer's last reading and the finisher's final one.
    m_recordedTime = qMax(m_recordedTime, out.recordedTime);
    convertedInfo info;
    fillConvertedInfo(info, out.tagging.path, out.fileKept, out.fileSize, out.created);
    info.imgPath = out.thumbnail;
    info.title = out.tagging.title;
    info.artist = out.tagging.artist;
    info.album = out.tagging.album;
    info.genre = out.tagging.genre;
    if (out.fileKept) {
        // A complete file's mark goes once the file of the history holds its
        // record; an incomplete one's stays for its repair at the next start.
        if (QVideoSettingXml::SaveConvertedInfo(info) && out.finished)
            m_finishedMarks.removeWhenWritten(info.convertedPath);
        emit emitFinishRecordFile(info.convertedPath);
    }
    // A file moved or removed while it was recorded: whatever stopped the
    // recording, the user learns where it is now.
    const bool placeChanged = out.place.change != QRecordingPlace::Unchanged;
    // A moved or removed file gets the place report instead, and a failure already reported by
    // onWriteFailed is not reported twice.
    if (out.writeFailed && !m_writeFailureReported && !placeChanged) {
        // It failed while the last sound was written: told once the stop is done.
        m_writeFailureReported = true;
        QString problem = writeProblem(out.errorCode);
        if (problem.isEmpty())
            problem = tr("the file cannot be written (%1)").arg(out.errorText);
        m_errorString = tr("Recording stopped: %1. %2")
                            .arg(problem, out.fileKept ? tr("What was recorded so far is saved.")
                                                       : tr("Nothing of it could be kept."));
        qCWarning(lcRecorder) << "recording stopped:" << m_errorString;
        // Queued, so the error arrives after the completion signal emitted below.
        QMetaObject::invokeMethod(
            this, [this, message = m_errorString] { emit emitRecordError(message); }, Qt::QueuedConnection);
    }
    // A place change outranks the reason the stop recorded; the stored reason is dropped either
    // way so it cannot leak into the next recording.
    const std::unique_ptr<StopReport> report = placeChanged ? placeReport(out) : std::move(m_stopReport);
    m_stopReport.reset();
    emit emitRecordingCompleted(info, out.fileKept, out.fileSize);
    if (out.fileKept && out.tagging.tagsNotWritten)
        emit emitTagsNotWritten(info.convertedPath);
    if (report) {
        m_errorString =
            tr("Recording stopped: %1. %2").arg(report->why, out.fileKept ? report->kept : report->lost);
        emit emitRecordError(m_errorString);
    }
}

// Builds the why/kept/lost texts for a moved or removed file, e.g. a moved folder gives "the
// folder X was moved or renamed" and "The recording (length) is finished where it is now: path.".
std::unique_ptr<QRecordObject::StopReport> QRecordObject::placeReport(const QRecordingFinisher::Outcome &out) const
{
    const QString folder = QDir::toNativeSeparators(QFileInfo(out.openedPath).absolutePath());
    const QString path = QDir::toNativeSeparators(out.tagging.path);
    const QString length = converterTimer(out.recordedTime);
    auto report = std::make_unique<StopReport>();
    if (out.place.change == QRecordingPlace::Moved) {
        report->why = out.place.folderChanged ? tr("the folder %1 was moved or renamed").arg(folder)
                                              : tr("the file was moved or renamed");
        report->kept = tr("The recording (%1) is finished where it is now: %2.").arg(length, path);
    } else {
        report->why = out.place.folderChanged ? tr("the folder %1 was removed").arg(folder)
                                              : tr("the file was removed");
        report->kept = tr("What was recorded (%1) is saved again as %2.").arg(length, path);
    }
    if (!out.finished)
        report->kept += QLatin1Char(' ')
                        + tr("It could not be completed (%1); the next start completes it.").arg(out.finishError);
    // Without a folder to take the file, that is the reason given; otherwise the finisher's own
    // error.
    const QString reason = out.place.nowhereToKeep ? tr("no folder can take it") : out.finishError;
    report->lost = out.recordedTime == 0
                       ? tr("Nothing had been recorded yet.")
                       : tr("What was recorded (%1) could not be kept: %2.").arg(length, reason);
    return report;
}

// Queued from a capture thread. Only a track whose current run ended by itself counts; after the
// first report stopRecorder clears m_hasFile, so a second track reporting the same loss returns
// early.
void QRecordObject::onSourceLost(QRecordAudioObject *track, bool serverGone)
{
    // A report of an earlier run, or the second track of the same loss.
    if (!m_hasFile || !track->sourceLost())
        return;
    qCWarning(lcRecorder) << "recording stopped:" << track->errorString();
    const QString why = serverGone ? tr("the sound server went away")
                        : track->track() == QRecordAudioObject::SystemSoundTrack
                            ? tr("the system sound device went away")
                            : tr("the microphone went away");
    m_stopReport.reset(
        new StopReport{why, tr("What was recorded so far is saved."), tr("Nothing had been recorded yet.")});
    stopRecorder();
}

// Turns an errno-style code into user text, empty for 0. diskRefusal comes first; ENOENT and
// ENOTDIR are told apart by whether the file is being created and, if not, whether its folder
// still exists.
QString QRecordObject::writeProblem(int code, bool creating) const
{
    if (code == 0)
        return QString();
    const QString folder = QDir::toNativeSeparators(QFileInfo(m_outputPath).absolutePath());
    const QString refused = diskRefusal(code, folder);
    if (!refused.isEmpty())
        return refused;
    switch (code) {
    case ENOENT:
    case ENOTDIR:
        if (creating)
            return tr("the folder %1 does not exist and cannot be made").arg(folder);
        return QFileInfo::exists(folder) ? tr("the file was removed")
                                         : tr("the folder %1 was removed").arg(folder);
    default:
        return tr("the file cannot be written (%1)").arg(QString::fromLocal8Bit(std::strerror(code)));
    }
}

// Reported once per recording (prepareStart clears the flag); the stored report is shown when the
// finish completes.
void QRecordObject::onWriteFailed()
{
    if (!m_hasFile || m_writeFailureReported)
        return;
    m_writeFailureReported = true;
    QString why = writeProblem(rz_recorder_error_code(m_recorder));
    if (why.isEmpty())
        why = tr("the file cannot be written (%1)").arg(QString::fromUtf8(rz_recorder_error_text(m_recorder)));
    qCWarning(lcRecorder) << "recording stopped: the file cannot be written:" << rz_recorder_error_text(m_recorder);
    m_stopReport.reset(
        new StopReport{why, tr("What was recorded so far is saved."), tr("Nothing of it could be kept.")});
    stopRecorder();
}

// Ignored without a file, and while the start thread owns the recorder.
void QRecordObject::pauseRecorder()
{
    if (!m_hasFile || m_starting)
        return;
    killTimers();
    rz_recorder_pause(m_recorder);
}

void QRecordObject::continueRecorder()
{
    if (!m_hasFile || m_starting)
        return;
    // The timers come back only when the recorder really runs again.
    if (rz_recorder_run(m_recorder) == 1)
        startTimers();
}

// Each timer starts only when its id is 0, so a second call starts none twice. Screen frames every
// 10 ms for video, recorded time every 100 ms, level blocks every 50 ms for audio only.
void QRecordObject::startTimers()
{
    if (m_video && !m_screenTimer)
        m_screenTimer = startTimer(10, Qt::CoarseTimer);
    if (!m_recordTimeTimer)
        m_recordTimeTimer = startTimer(100, Qt::CoarseTimer);
    if (!m_video && !m_audioDataTimer) {
        m_audioDataTimer = startTimer(50, Qt::CoarseTimer);
        // Reset so the first tick after a start shows a block.
        m_levelsShownAt = 0;
    }
}

void QRecordObject::killTimers()
{
    for (int *id : {&m_screenTimer, &m_recordTimeTimer, &m_audioDataTimer}) {
        if (*id)
            killTimer(*id);
        *id = 0;
    }
}

void QRecordObject::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_recordTimeTimer) {
        // Checked before the move, so a failing write is reported as such rather than only
        // stopping the recording.
        if (rz_recorder_write_failed(m_recorder)) {
            onWriteFailed();
            return;
        }
        if (rz_recorder_file_moved(m_recorder)) {
            // Finished where the file is now; the user hears where once it is.
            qCWarning(lcRecorder) << "recording stopped: its file" << m_outputPath << "was moved or removed";
            stopRecorder();
            return;
        }
        // A reading of 0 is skipped, so the display is not reset to zero.
        if (const uint64_t t = rz_recorder_get_time(m_recorder)) {
            m_recordedTime = t;
            emit emitRecordTime(t);
        }
    } else if (event->timerId() == m_audioDataTimer) {
        if (m_video || !m_audio)
            return;
        // The displays repaint for each block: none while no new sound came.
        const uint64_t taken = rz_recorder_get_level_frames(m_recorder);
        if (taken == m_levelsShownAt)
            return;
        m_levelsShownAt = taken;
        // Copied into the room of the last block: twenty blocks a second allocate nothing.
        uint32_t size = rz_recorder_copy_level_block(
            m_recorder, reinterpret_cast<unsigned char *>(m_levelBlock.data()), uint32_t(m_levelBlock.size()));
        // The recorder returns the size it needs when the buffer is too small; the buffer grows
        // once and the copy is repeated. A block still too large, or none, is skipped.
        if (size > uint32_t(m_levelBlock.size())) {
            m_levelBlock.resize(int(size));
            size = rz_recorder_copy_level_block(m_recorder,
                                                reinterpret_cast<unsigned char *>(m_levelBlock.data()),
                                                uint32_t(m_levelBlock.size()));
        }
        if (size == 0 || size > uint32_t(m_levelBlock.size()))
            return;
        auto *block = reinterpret_cast<unsigned char *>(m_levelBlock.data());
        // Bytes 24 to 27 of the block are read as a little-endian 32-bit value.
        const uint32_t rate = uint32_t(block[24]) | uint32_t(block[25]) << 8 | uint32_t(block[26]) << 16
                              | uint32_t(block[27]) << 24;
        emit emitAudioData(block, int(rate / 2));
    } else if (event->timerId() == m_screenTimer) {
        takeScreenFrame();
    }
}

// Grabs a frame only while the recording has no thumbnail yet (m_thumbnail is cleared at each
// start) or a screenshot is asked; each request is served once.
void QRecordObject::takeScreenFrame()
{
    // The recorder takes sound only: a frame serves the pictures alone, and
    // is grabbed only when one of them needs it.
    const bool thumbnail = !m_thumbnail.valid();
    if (!thumbnail && !m_screenshotRequested)
        return;
    int scaleX = 1, scaleY = 1;
    QRecordAreaInfo::getAreaInfo()->getScale(scaleX, scaleY);
    const QImage frame = RecordingScreenFrame::grab(QRect(m_areaX, m_areaY, m_areaWidth, m_areaHeight),
                                                    scaleX, scaleY, m_overlayImages.watermark());
    if (frame.isNull())
        return;
    if (m_screenshotRequested) {
        m_screenshotRequested = false;
        m_imageWriter->saveScreenshot(frame, m_screenshotPath);
    }
    if (thumbnail)
        m_thumbnail = m_imageWriter->saveThumbnail(frame, m_outputPath);
}

// Does not wait: empty until the thumbnail's writing is done.
QString QRecordObject::thumbnailPath() const
{
    if (!m_thumbnail.valid() || m_thumbnail.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return QString();
    return m_thumbnail.get();
}

void QRecordObject::getConvertedInfo(convertedInfo &info)
{
    fillConvertedInfo(info, m_outputPath, false, 0, QDateTime());
    readFileFacts(info, m_outputPath);
}

void QRecordObject::readFileFacts(convertedInfo &info, const QString &path)
{
    const QFileInfo file(path);
    const bool exists = file.exists();
    setFileFacts(info, exists, exists ? file.size() : 0,
                 file.birthTime().isValid() ? file.birthTime() : file.lastModified());
}

void QRecordObject::fillConvertedInfo(convertedInfo &info, const QString &path, bool exists, qint64 size,
                                      const QDateTime &created) const
{
    info.imgPath = thumbnailPath();
    // Backslashes become slashes; resolution reads e.g. "0*0" for audio only.
    info.convertedPath = QString(path).replace('\\', '/');
    info.resolution = QString("%1*%2").arg(getVideoWidth()).arg(getVideoHeight());
    setFileFacts(info, exists, size, created);
    if (const AttributeSetting *a = QConverterSetting::m_attributeSetting) {
        info.format = a->format;
        info.extend = a->extension;
    }
    info.time = converterTimer(m_recordedTime);
    info.videoFile = m_video;
    info.newFile = true;
}

// A missing file counts as size 0.
void QRecordObject::setFileFacts(convertedInfo &info, bool exists, qint64 size, const QDateTime &created)
{
    info.size = QIAnyUtil::size2String(exists ? quint64(size) : 0);
    info.createTime = created.toString("dd-MM-yyyy hh:mm");
}

void QRecordObject::screenshotImg(const QString &path)
{
    m_screenshotPath = path;
    m_screenshotRequested = true;
}

void QRecordObject::resetRecordRect()
{
    QRecordAreaInfo *area = QRecordAreaInfo::getAreaInfo();
    m_areaX = area->getStartPt().x();
    m_areaY = area->getStartPt().y();
    m_areaWidth = area->getRecordSize().width();
    m_areaHeight = area->getRecordSize().height();
}

// The bytes are taken as 16-bit stereo frames of 4 bytes each: len 4096 gives 1024 frames, a
// trailing part of a frame is dropped, and less than 4 bytes is refused. Nothing is pushed once
// the recording stopped.
bool QRecordObject::micRecordBuffer(unsigned char *data, int len)
{
    if (m_stopped || !m_recorder || !data || len < 4)
        return false;
    void *frame = rz_audioframe_create();
    rz_audioframe_set_format(frame, RZ_SAMPLE_S16, 44100, 2, 3);
    rz_audioframe_set_data(frame, data, uint32_t(len / 4));
    const bool ok = rz_recorder_push_frame(m_recorder, frame) != 0;
    rz_audioframe_release(frame);
    return ok;
}
