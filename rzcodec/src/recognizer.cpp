// The recogniser role. Live: the poller's thread asks the registered "now
// playing" source about the recorded source until it names a title that
// holds, and goes on asking, less often, what plays until the recognition
// stops. File: the file's own tags.

#include "rzcodec/recognizer.h"

#include "internal/audiohandles.h"
#include "internal/avpointers.h"
#include "internal/error.h"
#include "internal/handle.h"
#include "internal/inputlimits.h"
#include "internal/inputmedia.h"
#include "internal/nowplayingpoller.h"

#include <memory>
#include <mutex>
#include <string>

namespace rz {

namespace {

// FFmpeg's tag names for the recogniser's keys where they differ.
const char *ffmpegKeyOf(const std::string &key)
{
    // Only "year" is renamed; every other key is looked up under its own name.
    if (key == "year")
        return "date";
    // The pointer lives only as long as key. At the call in readFileTags, key is a temporary
    // string that lasts until the lookup finishes.
    return key.c_str();
}

} // namespace

// Holds one recognition at a time: live from a stream's sound, with the queries run by the shared
// poller, or from a file's tags read at open. Every method here takes m_control before a run's own
// mutex, never the other way round.
class RecognizerHandle : public Handle
{
public:
    static constexpr Role kRole = Role::Recognizer;
    RecognizerHandle() : Handle(kRole) {}
    ~RecognizerHandle() override { close(); }

    bool openLive(StreamHandle *stream)
    {
        // close takes m_control itself, so it runs before the lock here; calling it under the lock
        // would deadlock on the non-recursive mutex.
        close();
        std::lock_guard<std::mutex> lock(m_control);
        m_stream = std::make_unique<StreamHandle>(*stream);
        m_mode = Mode::Live;
        return true;
    }

    bool openFile(const std::string &path)
    {
        close();
        Tags tags;
        // On failure the earlier source is already closed, so the handle is left in Mode::None.
        if (!readFileTags(path, tags))
            return false;
        std::lock_guard<std::mutex> lock(m_control);
        m_fileTags = std::move(tags);
        m_mode = Mode::File;
        return true;
    }

    bool start()
    {
        std::lock_guard<std::mutex> lock(m_control);
        // A run stays until close, not just until stop, so a second start after stop fails until
        // the handle is closed.
        if (m_mode == Mode::None || m_run)
            return false;
        m_run = std::make_shared<LiveRun>();
        // File runs never reach the poller. They are made ended, and complete only when the tags
        // name a title.
        if (m_mode == Mode::File) {
            m_run->ended = true;
            if (SettledAnswer::namesTitle(m_fileTags)) {
                m_run->result = m_fileTags;
                m_run->complete = true;
            }
            return true;
        }
        m_run->source = m_source;
        m_run->sound = m_stream->queue;
        // Only the first start after followCut passes on what the previous run heard last. The
        // flag is cleared either way.
        if (m_followsCut)
            m_run->answer.holdBack(m_lastHeard);
        m_followsCut = false;
        // From here the poller's thread shares the run, so later changes to it take its mutex.
        NowPlayingPoller::instance().add(m_run);
        return true;
    }

    void setSource(const char *source)
    {
        std::lock_guard<std::mutex> lock(m_control);
        // Null counts as an empty source. A live run already under way takes up the new value; a
        // file run ignores it.
        m_source = source ? source : "";
        if (m_run && m_mode == Mode::Live) {
            std::lock_guard<std::mutex> runLock(m_run->mutex);
            m_run->source = m_source;
        }
    }

    void followCut()
    {
        std::lock_guard<std::mutex> lock(m_control);
        m_followsCut = true;
    }

    void end()
    {
        std::lock_guard<std::mutex> lock(m_control);
        // File runs were made ended at start, so only live runs are told.
        if (m_run && m_mode == Mode::Live)
            m_run->end();
    }

    bool completed() const
    {
        std::lock_guard<std::mutex> lock(m_control);
        if (!m_run)
            return false;
        std::lock_guard<std::mutex> runLock(m_run->mutex);
        return m_run->complete;
    }

    void stop()
    {
        std::lock_guard<std::mutex> lock(m_control);
        stopRun();
    }

    void close()
    {
        std::lock_guard<std::mutex> lock(m_control);
        stopRun();
        // Unlike stop, this drops the run and its result, so value returns null afterwards and
        // start can make a new run.
        m_run.reset();
        m_stream.reset();
        m_fileTags.clear();
        m_mode = Mode::None;
    }

    const void *value(const std::string &key, uint32_t *length) const
    {
        // Zeroed first, so the length reads 0 on every null return.
        if (length)
            *length = 0;
        std::lock_guard<std::mutex> lock(m_control);
        if (!m_run)
            return nullptr;
        std::lock_guard<std::mutex> runLock(m_run->mutex);
        auto it = m_run->result.find(key);
        if (it == m_run->result.end() || it->second.empty())
            return nullptr;
        if (length)
            *length = uint32_t(it->second.size());
        // Points into the string held in the run's result map, not into a copy.
        return it->second.data();
    }

private:
    enum class Mode { None, Live, File };

    // Never waits for a look-up under way; what it heard last is kept for
    // the file a cut makes next. The result stays until close.
    void stopRun()
    {
        // File runs were never given to the poller, so there is nothing to remove.
        if (!m_run || m_mode != Mode::Live)
            return;
        NowPlayingPoller::instance().remove(m_run);
        std::lock_guard<std::mutex> runLock(m_run->mutex);
        // Taken under the run's mutex, since the poller's thread may still be writing it.
        m_lastHeard = m_run->answer.lastHeard();
        m_run->ended = true;
    }

    static bool readFileTags(const std::string &path, Tags &tags)
    {
        // The shared input: only regular files, in bounded time and memory.
        InputMedia input;
        if (!input.open(path))
            return false;
        const AVFormatContext *fmt = input.format();
        // Both "date" and "year" read FFmpeg's date tag; "year" keeps only its first four
        // characters.
        static const char *const keys[] = {"title", "artist", "album_artist", "album", "comment",
                                           "composer", "copyright", "date", "disc", "genre",
                                           "grouping", "lyrics", "track", "year"};
        auto lookup = [fmt](const char *key) -> const char * {
            if (AVDictionaryEntry *e = av_dict_get(fmt->metadata, key, nullptr, 0))
                return e->value;
            // Ogg and FLAC keep tags on the stream.
            for (unsigned i = 0; i < fmt->nb_streams; ++i)
                if (AVDictionaryEntry *e = av_dict_get(fmt->streams[i]->metadata, key, nullptr, 0))
                    return e->value;
            return nullptr;
        };
        for (const char *key : keys) {
            const char *v = lookup(ffmpegKeyOf(key));
            // Some files name this tag with a space instead of an underscore.
            if (!v && std::string(key) == "album_artist")
                v = lookup("album artist");
            // Missing and empty values are both left out of tags.
            if (v && *v)
                tags[key] = std::string(key) == "year" ? std::string(v).substr(0, 4) : std::string(v);
        }
        const int cover = input.attachedPictureStream();
        if (cover >= 0) {
            const AVPacket &pic = fmt->streams[cover]->attached_pic;
            // An oversized cover is logged and skipped, but the other tags are still returned.
            if (pic.size <= kMaxCoverBytes)
                tags["cover_image"] = std::string(reinterpret_cast<const char *>(pic.data), size_t(pic.size));
            else
                logError("recogniser: the cover picture of " + path + " is too large, left out");
        }
        return true;
    }

    mutable std::mutex m_control; // never held while waiting on a look-up
    Mode m_mode = Mode::None;
    std::unique_ptr<StreamHandle> m_stream;
    Tags m_fileTags;
    std::shared_ptr<LiveRun> m_run; // the recognition since start, until close
    // Kept across recognitions: what a live one listens to, what the last
    // one heard last, and whether the next follows a cut.
    std::string m_source;
    Tags m_lastHeard;
    bool m_followsCut = false;
};

} // namespace rz

using rz::RecognizerHandle;
using rz::StreamHandle;
using rz::handleCast;

extern "C" {

void rz_recognizer_set_now_playing_source(RZNowPlayingQuery query, void *context)
{
    // Set on the shared poller, so it serves every recogniser handle, not one.
    rz::NowPlayingPoller::instance().setSource(query, context);
}

void *rz_recognizer_create(uint32_t flags)
{
    (void)flags;
    return rz::toHandle(new RecognizerHandle);
}

RZResult rz_recognizer_set_source(void *recognizer, const char *source)
{
    auto *r = handleCast<RecognizerHandle>(recognizer, "rz_recognizer_set_source");
    if (!r)
        return RZ_FAILED;
    r->setSource(source);
    return RZ_OK;
}

RZResult rz_recognizer_open(void *recognizer, void *reserved1, void *stream, void *reserved2)
{
    (void)reserved1;
    (void)reserved2;
    auto *r = handleCast<RecognizerHandle>(recognizer, "rz_recognizer_open");
    auto *s = handleCast<StreamHandle>(stream, "rz_recognizer_open");
    // openLive cannot fail, so a failure here means one of the two handles did not cast.
    return r && s && r->openLive(s) ? RZ_OK : RZ_FAILED;
}

RZResult rz_recognizer_open_file(void *recognizer, const char *path)
{
    auto *r = handleCast<RecognizerHandle>(recognizer, "rz_recognizer_open_file");
    if (!r || !path)
        return RZ_FAILED;
    return r->openFile(path) ? RZ_OK : RZ_FAILED;
}

RZResult rz_recognizer_follow_cut(void *recognizer)
{
    auto *r = handleCast<RecognizerHandle>(recognizer, "rz_recognizer_follow_cut");
    if (!r)
        return RZ_FAILED;
    r->followCut();
    return RZ_OK;
}

RZResult rz_recognizer_end(void *recognizer)
{
    auto *r = handleCast<RecognizerHandle>(recognizer, "rz_recognizer_end");
    if (!r)
        return RZ_FAILED;
    r->end();
    return RZ_OK;
}

RZResult rz_recognizer_start(void *recognizer)
{
    auto *r = handleCast<RecognizerHandle>(recognizer, "rz_recognizer_start");
    return r && r->start() ? RZ_OK : RZ_FAILED;
}

RZResult rz_recognizer_completed(void *recognizer)
{
    auto *r = handleCast<RecognizerHandle>(recognizer, "rz_recognizer_completed");
    // Returns 1 when complete and 0 otherwise, including for a bad handle.
    return r && r->completed() ? 1 : 0;
}

RZResult rz_recognizer_stop(void *recognizer)
{
    auto *r = handleCast<RecognizerHandle>(recognizer, "rz_recognizer_stop");
    if (!r)
        return RZ_FAILED;
    r->stop();
    return RZ_OK;
}

RZResult rz_recognizer_close(void *recognizer)
{
    auto *r = handleCast<RecognizerHandle>(recognizer, "rz_recognizer_close");
    if (!r)
        return RZ_FAILED;
    r->close();
    return RZ_OK;
}

const void *rz_recognizer_value(void *recognizer, const char *key, uint32_t *length)
{
    // Zeroed even when the handle or key is bad.
    if (length)
        *length = 0;
    auto *r = handleCast<RecognizerHandle>(recognizer, "rz_recognizer_value");
    if (!r || !key)
        return nullptr;
    return r->value(key, length);
}

void rz_recognizer_release(void *recognizer)
{
    // Deleting a null result does nothing; the destructor runs close first.
    delete handleCast<RecognizerHandle>(recognizer, "rz_recognizer_release");
}

void *rz_stream_create_from_track(void *track)
{
    auto *s = handleCast<StreamHandle>(track, "rz_stream_create_from_track");
    // A new handle copied from the one given; null when it does not cast.
    return s ? rz::toHandle(new StreamHandle(*s)) : nullptr;
}

} // extern "C"
