/*
 * Writes one encoded audio stream to a file with libavformat and, separately, copies streams
 * between files without re-encoding. An AudioMuxer runs open(), then writePacket() for each
 * packet, then finish() (or abandon()). Every half second of output, flushToDisk() pushes buffered
 * data out and, for WAV and AIFF, patches the size fields, so a file cut short stays readable.
 * When a descriptor on the file is held, place() and settleFile() follow the file after a move or
 * removal, copying a removed file to m_keepPath. MP4-family recordings are written fragmented and,
 * at the end, rewritten as normal files through streamCopy(), which also handles time ranges,
 * chapters, priming shifts, exact end lengths and FLAC sample counts.
 */
#include "internal/audiomuxer.h"

#include "internal/avpointers.h"
#include "internal/error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <utility>
#include <vector>

namespace rz {

namespace {

// Measured in output time: a flush happens once the last packet's end is 500000 µs past the
// previous flush.
constexpr int64_t kFlushIntervalUs = 500000;
// How much unreadable data a file cut short may end with: its last fragment
// or page, written in part.
constexpr int64_t kDamagedTailBytes = 1024 * 1024;

bool isMp4Family(const AVOutputFormat *f)
{
    // Muxers listed here are written as fragmented files and then rewritten by complete().
    static const char *const names[] = {"mov", "mp4", "ipod", "3gp", "3g2", "ismv", "f4v", "psp"};
    for (const char *n : names)
        if (std::strcmp(f->name, n) == 0)
            return true;
    return false;
}

struct Alias {
    const char *name;
    const char *muxer;
};

// Names a caller may use for a file type rather than FFmpeg's muxer name.
const Alias kAliases[] = {
    {"m4a", "ipod"}, {"m4b", "ipod"}, {"m4r", "ipod"}, {"aac", "adts"}, {"wma", "asf"},
    {"aif", "aiff"}, {"aifc", "aiff"}, {"oga", "ogg"},  {"mka", "matroska"},
    {"alac", "ipod"},
};

// Only ASCII letters are changed, so the current locale has no effect on the result.
std::string lower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

} // namespace

void addChapters(AVFormatContext *ctx, const std::vector<OutputChapter> &chapters)
{
    // FFmpeg's FLAC muxer, and its Ogg muxer for Vorbis, write no chapters:
    // there they go in as the comments readers take for chapters
    // (CHAPTER001=00:00:02.000, CHAPTER001NAME=title).
    const bool flac = std::strcmp(ctx->oformat->name, "flac") == 0;
    // Only an Ogg file whose first stream is Vorbis takes the comment form; Ogg with any other
    // codec falls through to AVChapter entries.
    const bool vorbis = std::strcmp(ctx->oformat->name, "ogg") == 0 && ctx->nb_streams > 0
                        && ctx->streams[0]->codecpar->codec_id == AV_CODEC_ID_VORBIS;
    if (flac || vorbis) {
        // FLAC keeps these comments in the file's metadata, while Ogg keeps them on stream 0.
        AVDictionary **comments = flac ? &ctx->metadata : &ctx->streams[0]->metadata;
        int n = 0;
        for (const OutputChapter &c : chapters) {
            char key[32];
            char value[32];
            const uint64_t ms = c.startUs / 1000;
            std::snprintf(key, sizeof key, "CHAPTER%03d", ++n);
            // A start of 3723456000 µs is 3723456 ms, which gives "01:02:03.456".
            std::snprintf(value, sizeof value, "%02u:%02u:%02u.%03u", unsigned(ms / 3600000),
                          unsigned(ms / 60000 % 60), unsigned(ms / 1000 % 60), unsigned(ms % 1000));
            av_dict_set(comments, key, value, 0);
            // The key buffer is reused for the name key, and a chapter without a title gets only
            // its time entry.
            std::snprintf(key, sizeof key, "CHAPTER%03dNAME", n);
            if (!c.title.empty())
                av_dict_set(comments, key, c.title.c_str(), 0);
        }
        return;
    }
    int id = 0;
    for (const OutputChapter &c : chapters) {
        // If an allocation fails, the chapters added so far stay in place.
        auto *chapter = static_cast<AVChapter *>(av_mallocz(sizeof(AVChapter)));
        if (!chapter)
            return;
        chapter->id = ++id;
        // A microsecond time base lets startUs and durationUs be stored unchanged.
        chapter->time_base = AVRational{1, 1000000};
        chapter->start = int64_t(c.startUs);
        chapter->end = int64_t(c.startUs + c.durationUs);
        if (!c.title.empty())
            av_dict_set(&chapter->metadata, "title", c.title.c_str(), 0);
        // Freed with the context.
        av_dynarray_add(&ctx->chapters, reinterpret_cast<int *>(&ctx->nb_chapters), chapter);
    }
}

AudioMuxer::~AudioMuxer()
{
    abandon();
}

const AVOutputFormat *AudioMuxer::findFormat(const std::string &name, const std::string &path)
{
    // An alias maps to a muxer name, for example "M4A" → "ipod". A non-empty name always decides,
    // and only an empty one falls back to guessing from the path's extension.
    std::string n = lower(name);
    for (const Alias &a : kAliases)
        if (n == a.name)
            n = a.muxer;
    if (!n.empty())
        return av_guess_format(n.c_str(), nullptr, nullptr);
    const AVOutputFormat *byPath = av_guess_format(nullptr, path.c_str(), nullptr);
    return byPath;
}

AVCodecID AudioMuxer::defaultAudioCodec(const AVOutputFormat *format)
{
    if (!format)
        return AV_CODEC_ID_NONE;
    // FFmpeg's choice for these needs encoders Debian does not ship.
    if (std::strcmp(format->name, "ogg") == 0)
        return AV_CODEC_ID_VORBIS;
    if (std::strcmp(format->name, "caf") == 0)
        return AV_CODEC_ID_ALAC;
    // For every other format, the muxer's own default codec is used.
    return format->audio_codec;
}

bool AudioMuxer::canCarry(const AVOutputFormat *format, AVCodecID codec)
{
    // 0 is a firm no; a negative answer means FFmpeg cannot tell, and the
    // header write decides.
    return format && codec != AV_CODEC_ID_NONE
           && avformat_query_codec(format, codec, FF_COMPLIANCE_NORMAL) != 0;
}

// averr 0 gives the bare message. This always returns false, so callers can write `return
// fail(...)`.
bool AudioMuxer::fail(const std::string &what, int averr)
{
    m_error = averr ? what + ": " + avErrorText(averr) : what;
    m_errorCode = averr;
    logError(m_error);
    return false;
}

bool AudioMuxer::open(const std::string &path, const AVOutputFormat *format,
                      const AVCodecContext *encoder, const AVDictionary *metadata,
                      const std::vector<OutputChapter> &chapters)
{
    // Any previous file is dropped without a trailer, and all per-file state is reset.
    abandon();
    m_error.clear();
    m_errorCode = 0;
    m_writeFailed = false;
    m_displaced = false;
    m_keepPath.clear();
    if (!format || !encoder)
        return fail("muxer: no format or encoder");
    m_path = path;
    int ret = avformat_alloc_output_context2(&m_ctx, format, nullptr, path.c_str());
    if (ret < 0 || !m_ctx)
        return fail("muxer: " + path, ret);
    AVStream *st = avformat_new_stream(m_ctx, nullptr);
    if (!st) {
        closeFile();
        return fail("muxer: out of memory");
    }
    ret = avcodec_parameters_from_context(st->codecpar, encoder);
    if (ret < 0) {
        closeFile();
        return fail("muxer: stream parameters", ret);
    }
    st->time_base = encoder->time_base;
    // The encoder's priming length is kept for the rewrite of a fragmented file in complete().
    m_priming = encoder->initial_padding;
    if (metadata)
        av_dict_copy(&m_ctx->metadata, metadata, 0);
    ret = avio_open(&m_ctx->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (ret < 0) {
        avformat_free_context(m_ctx);
        m_ctx = nullptr;
        return fail("muxer: cannot create " + path, ret);
    }
    // This second descriptor points at the file itself, not at its name, so place() can later tell
    // whether the name still leads to it.
    if (m_follows)
        m_fileFd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    AVDictionary *opts = nullptr;
    m_fragmented = isMp4Family(format);
    // A fragmented file gets its chapters with the normal-file rewrite.
    m_chapters = chapters;
    if (!m_fragmented)
        addChapters(m_ctx, chapters);
    if (m_fragmented)
        // Fragments are cut by flushToDisk(); the empty movie header up front
        // makes every fragment on disk decodable on its own.
        av_dict_set(&opts, "movflags", "empty_moov+default_base_moof+frag_custom", 0);
    // If writing the header fails, the context and descriptor are released and the partial file is
    // removed.
    ret = avformat_write_header(m_ctx, &opts);
    av_dict_free(&opts);
    if (ret < 0) {
        abandon();
        std::remove(path.c_str());
        return fail("muxer: writing the header of " + path, ret);
    }
    m_streamTimeBase = st->time_base;
    m_lastFlushUs = 0;
    m_lastPtsUs = 0;
    avio_flush(m_ctx->pb);
    const AVCodecParameters *par = st->codecpar;
    // Size patching is on only for WAV and AIFF, and only when m_sizes finds the fields. The
    // argument is bytes per sample frame, for example 2 channels × 16 bits / 8 = 4.
    m_patchSizes = (std::strcmp(format->name, "wav") == 0 || std::strcmp(format->name, "aiff") == 0)
                   && m_sizes.locate(path, par->ch_layout.nb_channels
                                               * av_get_bits_per_sample(par->codec_id) / 8);
    return true;
}

// Rewrites the container's size fields to describe the file as it is now, then seeks back to the
// end so writing continues where it left off. It is skipped when the file has passed 4 GiB, since
// the fields are 32-bit.
void AudioMuxer::updateSizeFields()
{
    AVIOContext *pb = m_ctx->pb;
    const int64_t end = avio_tell(pb);
    const int64_t data = end - m_sizes.dataStart;
    if (data < 0 || end > 0xFFFFFFFFLL)
        return;
    auto put = [&](int64_t offset, uint32_t v) {
        avio_seek(pb, offset, SEEK_SET);
        m_sizes.bigEndian ? avio_wb32(pb, v) : avio_wl32(pb, v);
    };
    put(m_sizes.formSize, m_sizes.formValue(end));
    put(m_sizes.dataSize, m_sizes.dataValue(end));
    if (m_sizes.frameCount >= 0)
        put(m_sizes.frameCount, m_sizes.frameValue(end));
    avio_seek(pb, end, SEEK_SET);
}

bool AudioMuxer::writePacket(AVPacket *packet, AVRational encoderTimeBase)
{
    if (!m_ctx)
        return false;
    packet->stream_index = 0;
    av_packet_rescale_ts(packet, encoderTimeBase, m_streamTimeBase);
    // The end time is tracked before the failure check, so m_lastPtsUs keeps following the packets
    // even after writing has stopped.
    if (packet->pts != AV_NOPTS_VALUE)
        m_lastPtsUs = av_rescale_q(packet->pts + packet->duration, m_streamTimeBase,
                                   AVRational{1, 1000000});
    // After a write failure, packets are dropped without logging a new error.
    if (m_writeFailed)
        return false;
    int ret = av_write_frame(m_ctx, packet);
    if (ret < 0) {
        m_writeFailed = true;
        return fail("muxer: writing " + m_path, ret);
    }
    // For example, a packet ending at 520000 µs after a flush at 0 triggers the next flush.
    if (m_lastPtsUs - m_lastFlushUs >= kFlushIntervalUs)
        return flushToDisk();
    return true;
}

bool AudioMuxer::flushToDisk()
{
    if (!m_ctx || m_writeFailed)
        return false;
    // The flush mark advances before the flush is tried, so a failed flush is not immediately
    // repeated on the next packet.
    m_lastFlushUs = m_lastPtsUs;
    // Muxers that hold packets back (Ogg pages, MP4 fragments) write them out.
    if (m_ctx->oformat->flags & AVFMT_ALLOW_FLUSH) {
        int ret = av_write_frame(m_ctx, nullptr);
        if (ret < 0) {
            m_writeFailed = true;
            return fail("muxer: flushing " + m_path, ret);
        }
    }
    if (m_patchSizes)
        updateSizeFields();
    avio_flush(m_ctx->pb);
    // An AVIO error is stored in the context rather than returned by avio_flush, so it is checked
    // here.
    if (m_ctx->pb->error < 0) {
        m_writeFailed = true;
        return fail("muxer: writing " + m_path, m_ctx->pb->error);
    }
    // While the descriptor is held, the muxer keeps writing even if the file was moved or
    // unlinked; the stat check below is used only without one.
    if (m_fileFd >= 0) {
        // Written on through the file itself; its owner hears that it moved.
        std::string now;
        if (place(&now) != Place::AtItsName)
            m_displaced = true;
        return true;
    }
    // Writing on into a file whose folder was removed would lose it all at the end.
    struct stat st;
    if (::stat(m_path.c_str(), &st) != 0) {
        const int err = errno;
        m_writeFailed = true;
        return fail("muxer: " + m_path + " is gone", AVERROR(err));
    }
    return true;
}

bool AudioMuxer::finish(int64_t encodedSamples)
{
    if (!m_ctx)
        return fail("muxer: nothing open to finish");
    // The descriptor is released whether or not completion succeeds.
    const bool done = complete(encodedSamples);
    releaseFile();
    return done;
}

bool AudioMuxer::complete(int64_t encodedSamples)
{
    // The trailer is not written after a failed write; the file is closed and located (or kept) as
    // it is.
    if (m_writeFailed) {
        // The file takes nothing more: what reached it is completed by a
        // repair, where it is now.
        closeFile();
        settleFile();
        return false;
    }
    int ret = av_write_trailer(m_ctx);
    const AVOutputFormat *format = m_ctx->oformat;
    const bool fragmented = m_fragmented;
    // The I/O error is read here because closeFile() frees the context that holds it.
    const int ioError = m_ctx->pb ? m_ctx->pb->error : 0;
    closeFile();
    // The file is located (or rescued) before any trailer error is reported, so a failure still
    // leaves it where m_path says.
    if (!settleFile())
        return false;
    if (ret < 0)
        return fail("muxer: completing " + m_path, ret);
    if (ioError < 0)
        return fail("muxer: writing " + m_path, ioError);
    if (!fragmented)
        return true;
    // Readers that trust the movie header see no length in a fragmented
    // file: rewrite it as a normal one beside it, then replace it.
    const std::string temp = besidePath(m_path, "remux");
    if (!remuxStreamCopy(m_path, temp, format, m_priming, encodedSamples, m_chapters))
        return fail("muxer: the fragmented recording stays as it is: " + m_path);
    if (std::rename(temp.c_str(), m_path.c_str()) != 0) {
        std::remove(temp.c_str());
        return fail("muxer: cannot replace " + m_path);
    }
    return true;
}

void AudioMuxer::abandon()
{
    // No trailer is written: whatever reached the file stays as it is.
    closeFile();
    releaseFile();
}

void AudioMuxer::releaseFile()
{
    if (m_fileFd >= 0)
        ::close(m_fileFd);
    m_fileFd = -1;
}

// Without a held descriptor, this always answers AtItsName.
AudioMuxer::Place AudioMuxer::place(std::string *now) const
{
    struct stat held, named;
    if (m_fileFd < 0 || ::fstat(m_fileFd, &held) != 0)
        return Place::AtItsName;
    // The name may reach the file through links: the file itself decides.
    if (::stat(m_path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
        return Place::AtItsName;
    // A link count of 0 means every name of the file is gone.
    if (held.st_nlink == 0)
        return Place::Removed;
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(m_fileFd);
    // readlink does not add a terminator, and a result that fills the buffer may be cut off, so
    // both cases count as removed.
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
    static const std::string kGone = " (deleted)";
    if (n <= 0 || size_t(n) >= sizeof target)
        return Place::Removed;
    *now = std::string(target, size_t(n));
    // Linux marks the link target of an unlinked file with this suffix.
    if (now->size() > kGone.size() && now->compare(now->size() - kGone.size(), kGone.size(), kGone) == 0)
        return Place::Removed;
    return Place::Moved;
}

std::string AudioMuxer::currentPath() const
{
    std::string now;
    switch (place(&now)) {
    case Place::AtItsName:
        return m_path;
    case Place::Moved:
        return now;
    case Place::Removed:
        break;
    }
    return std::string();
}

bool AudioMuxer::settleFile()
{
    std::string now;
    switch (place(&now)) {
    case Place::AtItsName:
        return true;
    case Place::Moved:
        logError("muxer: " + m_path + " was moved; it is completed as " + now);
        m_path = now;
        return true;
    case Place::Removed:
        break;
    }
    // With no keep path set, a removed file cannot be saved and completion fails with ENOENT.
    if (m_keepPath.empty())
        return fail("muxer: " + m_path + " was removed", AVERROR(ENOENT));
    // Only this process still holds the removed file: its bytes go whole
    // into a new one, which nothing else may take meanwhile. What is copied
    // is freed as it goes (where the file system can), so that the copy
    // needs no room for a second file.
    const int out = ::open(m_keepPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0)
        return fail("muxer: " + m_path + " was removed and cannot be kept as " + m_keepPath, AVERROR(errno));
    std::vector<char> block(1 << 16);
    off_t at = 0;
    int err = 0;
    for (;;) {
        // Reads go by offset until pread returns 0 at the end of the file; EINTR retries the same
        // read.
        const ssize_t got = ::pread(m_fileFd, block.data(), block.size(), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            err = got < 0 ? errno : 0;
            break;
        }
        // write may accept only part of a block, so the loop continues from where it stopped.
        for (ssize_t put = 0; put < got && !err;) {
            const ssize_t n = ::write(out, block.data() + put, size_t(got - put));
            if (n >= 0)
                put += n;
            else if (errno != EINTR)
                err = errno;
        }
        if (err)
            break;
        ::fallocate(m_fileFd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, at, got);
        at += got;
    }
    if (!err && ::fsync(out) != 0)
        err = errno;
    if (::close(out) != 0 && !err)
        err = errno;
    // m_path moves to the keep path even after a partial copy, so repair works on what was kept.
    const std::string removed = std::exchange(m_path, m_keepPath);
    // A part is still worth more than nothing: it is repaired as a file cut short.
    if (err)
        return fail("muxer: " + removed + " was removed; only a part of it is kept as " + m_path, AVERROR(err));
    logError("muxer: " + removed + " was removed; it is kept as " + m_path);
    return true;
}

void AudioMuxer::closeFile()
{
    if (!m_ctx)
        return;
    if (m_ctx->pb)
        avio_closep(&m_ctx->pb);
    avformat_free_context(m_ctx);
    m_ctx = nullptr;
}

bool remuxStreamCopy(const std::string &input, const std::string &output,
                     const AVOutputFormat *format, int primingSamples, int64_t endSamples,
                     const std::vector<OutputChapter> &chapters)
{
    InputMedia in;
    std::string error;
    StreamCopyPlan plan;
    plan.chapters = chapters;
    plan.primingSamples = primingSamples;
    plan.endSamples = endSamples;
    // No time range is given, so the whole recording is copied with the priming shift, exact end
    // and chapters from the plan.
    return in.openOwnRecording(input) && streamCopy(in, output, format, plan, &error);
}

std::string besidePath(const std::string &path, const std::string &tag)
{
    // Searching for '/' as well keeps a dot in a folder name from being used: "/a.b/take" becomes
    // "/a.b/take.remux".
    const size_t dot = path.find_last_of("./");
    return dot != std::string::npos && path[dot] == '.'
               ? path.substr(0, dot) + "." + tag + path.substr(dot)
               : path + "." + tag;
}

int encoderPriming(const AVCodecParameters *par)
{
    if (!par)
        return 0;
    if (par->initial_padding > 0)
        return par->initial_padding;
    // A length stored in the parameters wins; otherwise AAC falls back to 1024 samples and every
    // other codec to 0.
    return par->codec_id == AV_CODEC_ID_AAC ? 1024 : 0;
}

namespace {

// The output side of a stream copy; the file is removed unless it completed.
struct CopyOutput {
    // Every early return from streamCopy runs this destructor, which removes an output file that
    // was created but not completed.
    AVFormatContext *ctx = nullptr;
    std::string path;
    bool created = false;
    bool completed = false;
    ~CopyOutput()
    {
        if (ctx) {
            if (ctx->pb)
                avio_closep(&ctx->pb);
            avformat_free_context(ctx);
        }
        if (created && !completed)
            std::remove(path.c_str());
    }
};

// Shifts a packet so that its stream begins `priming` samples before 0; the
// shift is fixed by the stream's first packet. A stream that already begins
// there (a file remuxed before) is left where it is.
void movePrimingBeforeZero(AVPacket *pkt, const AVStream *st, int priming, int64_t &shift)
{
    // At 44100 Hz in a 1/44100 time base with priming 1024, the target is -1024. A first dts of 0
    // gives a shift of 1024, while a first dts of -1024 gives a shift of 0 and leaves the stream
    // unchanged.
    if (shift == AV_NOPTS_VALUE) {
        const int64_t first = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
        if (first == AV_NOPTS_VALUE || st->codecpar->sample_rate <= 0)
            return;
        const int64_t target = -av_rescale_q(priming, AVRational{1, st->codecpar->sample_rate},
                                             st->time_base);
        shift = first - target;
    }
    if (pkt->pts != AV_NOPTS_VALUE)
        pkt->pts -= shift;
    if (pkt->dts != AV_NOPTS_VALUE)
        pkt->dts -= shift;
}

// Whether a packet of this stream can be cut at any sample: uncompressed PCM.
bool cutsAtAnySample(const AVCodecParameters *par)
{
    // Needs an exact bit depth and a block alignment, so a packet's byte size maps to a whole
    // number of sample frames.
    return par->codec_type == AVMEDIA_TYPE_AUDIO && par->sample_rate > 0
           && par->ch_layout.nb_channels > 0 && av_get_exact_bits_per_sample(par->codec_id) > 0
           && par->block_align > 0;
}

// Keeps only the samples of a PCM packet that lie inside [from, to) (in
// samples of the stream, from the input's start); false when none do.
bool trimPcmPacket(AVPacket *pkt, const AVStream *st, int64_t originSamples, int64_t from,
                   int64_t to)
{
    const AVCodecParameters *par = st->codecpar;
    const AVRational perSample{1, par->sample_rate};
    const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    // At block_align 4, a packet starting at sample 47900 with 800 bytes holds 200 samples. With
    // from = 48000, it keeps samples 48000–48100: data moves ahead 400 bytes, the size becomes
    // 400, and pts lands on 48000.
    const int64_t first = av_rescale_q(ts, st->time_base, perSample) - originSamples;
    const int64_t count = pkt->size / par->block_align;
    const int64_t keepFrom = std::max(from, first);
    const int64_t keepTo = std::min(to, first + count);
    if (keepTo <= keepFrom)
        return false;
    pkt->data += (keepFrom - first) * par->block_align;
    pkt->size = int((keepTo - keepFrom) * par->block_align);
    pkt->pts = pkt->dts = av_rescale_q(keepFrom + originSamples, perSample, st->time_base);
    pkt->duration = av_rescale_q(keepTo - keepFrom, perSample, st->time_base);
    return true;
}

// A copied FLAC stream keeps the source's STREAMINFO, which counts the
// source's samples and holds the source's checksum: the muxer rewrites the
// header at the end with this one, which counts what was copied.
bool attachStreamInfo(AVPacket *last, const AVCodecParameters *par, int64_t totalSamples)
{
    // STREAMINFO is 34 bytes, and the total-sample count is a 36-bit field that starts in the low
    // four bits of byte 13.
    constexpr int kStreamInfoSize = 34;
    if (par->extradata_size < kStreamInfoSize || totalSamples <= 0)
        return false;
    uint8_t *info = av_packet_new_side_data(last, AV_PKT_DATA_NEW_EXTRADATA, kStreamInfoSize);
    if (!info)
        return false;
    std::memcpy(info, par->extradata, kStreamInfoSize);
    info[13] = uint8_t((info[13] & 0xF0) | ((totalSamples >> 32) & 0x0F));
    info[14] = uint8_t(totalSamples >> 24);
    info[15] = uint8_t(totalSamples >> 16);
    info[16] = uint8_t(totalSamples >> 8);
    info[17] = uint8_t(totalSamples);
    std::memset(info + 18, 0, 16); // no checksum: it was the whole source's
    return true;
}

} // namespace

bool streamCopy(InputMedia &input, const std::string &output, const AVOutputFormat *format,
                const StreamCopyPlan &plan, std::string *error, int *systemError)
{
    AVFormatContext *in = input.format();
    if (!in)
        return false;
    // Codes from -1 to -4095 are passed on as negated errno values, for example AVERROR(ENOSPC)
    // gives ENOSPC; any other code gives 0.
    auto fail = [&](const std::string &what, int averr) {
        *error = averr ? what + ": " + avErrorText(averr) : what;
        if (systemError)
            *systemError = averr < 0 && averr > -4096 ? -averr : 0;
        logError("stream copy: " + *error);
        return false;
    };
    // An empty stream list means every input stream is copied, in input order.
    std::vector<int> streams = plan.streams;
    if (streams.empty())
        for (unsigned i = 0; i < in->nb_streams; ++i)
            streams.push_back(int(i));
    std::vector<int> outIndex(in->nb_streams, -1);
    CopyOutput out;
    out.path = output;
    int ret = avformat_alloc_output_context2(&out.ctx, format, nullptr, output.c_str());
    if (ret < 0 || !out.ctx)
        return fail("cannot write " + output, ret);
    av_dict_copy(&out.ctx->metadata, in->metadata, 0);
    for (int idx : streams) {
        if (idx < 0 || unsigned(idx) >= in->nb_streams)
            return fail("no stream " + std::to_string(idx), 0);
        AVStream *os = avformat_new_stream(out.ctx, nullptr);
        if (!os || avcodec_parameters_copy(os->codecpar, in->streams[idx]->codecpar) < 0)
            return fail("copying the stream parameters", 0);
        // Clearing the tag lets the output muxer choose its own tag for the codec.
        os->codecpar->codec_tag = 0;
        os->time_base = in->streams[idx]->time_base;
        os->disposition = in->streams[idx]->disposition;
        av_dict_copy(&os->metadata, in->streams[idx]->metadata, 0);
        outIndex[size_t(idx)] = os->index;
    }
    const bool ranged = plan.startUs > 0 || plan.durationUs > 0;
    // Chapters from the plan always win. Without them, the input's chapters are kept only for a
    // whole copy, shifted so that the input starts at 0 and clamped there; a ranged copy without
    // plan chapters gets none.
    if (!plan.chapters.empty()) {
        addChapters(out.ctx, plan.chapters);
    } else if (!ranged) {
        std::vector<OutputChapter> kept;
        const int64_t originUs = input.startTimeUs();
        for (unsigned i = 0; i < in->nb_chapters; ++i) {
            const AVChapter *c = in->chapters[i];
            const int64_t start = std::max<int64_t>(0, toMicroseconds(c->start, c->time_base) - originUs);
            const int64_t end = std::max<int64_t>(start, toMicroseconds(c->end, c->time_base) - originUs);
            const AVDictionaryEntry *title = av_dict_get(c->metadata, "title", nullptr, 0);
            kept.push_back({uint64_t(start), uint64_t(end - start), title ? title->value : ""});
        }
        addChapters(out.ctx, kept);
    }
    if ((ret = avio_open(&out.ctx->pb, output.c_str(), AVIO_FLAG_WRITE)) < 0)
        return fail("cannot create " + output, ret);
    out.created = true;
    if ((ret = avformat_write_header(out.ctx, nullptr)) < 0)
        return fail("writing the header of " + output, ret);

    const int64_t origin = input.startTimeUs();
    const int64_t endUs = plan.durationUs > 0 ? int64_t(plan.startUs + plan.durationUs) : INT64_MAX;
    // The seek happens only after the header is written, so a seek failure still removes the new
    // file.
    if (plan.startUs > 0 && !input.seek(plan.startUs))
        return fail("seeking in the source", 0);
    // shift holds each stream's timestamp offset. past marks a stream that has reached the range
    // end, and the read loop stops once every selected stream is past.
    std::vector<int64_t> shift(in->nb_streams, AV_NOPTS_VALUE);
    std::vector<bool> past(in->nb_streams, false);
    size_t streamsPast = 0;
    // Maps the packet to its output stream and time base and clears its byte position; the packet
    // is always unreferenced, even when writing fails.
    auto writeOut = [&](AVPacket *p) {
        const AVRational from = in->streams[p->stream_index]->time_base;
        p->stream_index = outIndex[size_t(p->stream_index)];
        av_packet_rescale_ts(p, from, out.ctx->streams[p->stream_index]->time_base);
        p->pos = -1;
        const int written = av_interleaved_write_frame(out.ctx, p);
        av_packet_unref(p);
        return written;
    };
    // An exact end applies only to audio streams in a whole copy that has a positive endSamples.
    auto endsExactly = [&](int idx) {
        return plan.endSamples > 0 && !ranged && in->streams[idx]->codecpar->sample_rate > 0
               && in->streams[idx]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
    };
    // FLAC into FLAC: the last packet carries the header that counts the copy.
    auto countsInHeader = [&](int idx) {
        return std::strcmp(format->name, "flac") == 0
               && in->streams[idx]->codecpar->codec_id == AV_CODEC_ID_FLAC;
    };
    // Only streams that need their last packet changed get a hold slot; the rest are written as
    // they arrive.
    std::vector<PacketPtr> held(in->nb_streams);
    std::vector<int64_t> firstPts(in->nb_streams, AV_NOPTS_VALUE);
    for (unsigned i = 0; i < in->nb_streams; ++i)
        if (endsExactly(int(i)) || countsInHeader(int(i)))
            held[i] = makePacket();
    PacketPtr pkt = makePacket();
    int64_t readUpTo = 0; // end of the last packet read, in input bytes
    while (streamsPast < streams.size() && (ret = input.readPacket(pkt.get())) >= 0) {
        const int idx = pkt->stream_index;
        // The furthest byte read is tracked to judge, after a read error, whether the damage lies
        // at the file's end.
        if (pkt->pos >= 0)
            readUpTo = std::max(readUpTo, pkt->pos + pkt->size);
        if (outIndex[size_t(idx)] < 0 || past[size_t(idx)]) {
            av_packet_unref(pkt.get());
            continue;
        }
        const AVRational tb = in->streams[idx]->time_base;
        int64_t doneUs = 0;
        if (ranged) {
            const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
            if (ts == AV_NOPTS_VALUE) {
                av_packet_unref(pkt.get());
                continue;
            }
            // A compressed packet belongs to the range by its middle: a packet at 9.98 s lasting
            // 40 ms has its middle at 10.00 s and is kept for a range starting at 10 s.
            const int64_t middleUs = toMicroseconds(ts, tb) + toMicroseconds(pkt->duration, tb) / 2
                                     - origin;
            const AVCodecParameters *par = in->streams[idx]->codecpar;
            if (cutsAtAnySample(par)) {
                // Uncompressed sound is cut at the exact sample.
                const int64_t rate = par->sample_rate;
                const int64_t from = av_rescale(int64_t(plan.startUs), rate, 1000000);
                const int64_t to = endUs == INT64_MAX ? INT64_MAX : av_rescale(endUs, rate, 1000000);
                const int64_t originSamples = av_rescale(origin, rate, 1000000);
                const int64_t first = av_rescale_q(ts, tb, AVRational{1, int(rate)}) - originSamples;
                // The first PCM packet starting at or after the range end marks the stream as
                // finished.
                if (first >= to) {
                    past[size_t(idx)] = true;
                    ++streamsPast;
                    av_packet_unref(pkt.get());
                    continue;
                }
                if (!trimPcmPacket(pkt.get(), in->streams[idx], originSamples, from, to)) {
                    av_packet_unref(pkt.get());
                    continue;
                }
            } else if (middleUs < int64_t(plan.startUs)) {
                av_packet_unref(pkt.get());
                continue;
            } else if (middleUs >= endUs) {
                past[size_t(idx)] = true;
                ++streamsPast;
                av_packet_unref(pkt.get());
                continue;
            }
            int64_t &s = shift[size_t(idx)];
            // The first kept packet's dts (or its pts) becomes the stream's zero.
            if (s == AV_NOPTS_VALUE)
                s = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : ts;
            if (pkt->pts != AV_NOPTS_VALUE)
                pkt->pts -= s;
            if (pkt->dts != AV_NOPTS_VALUE)
                pkt->dts -= s;
            doneUs = middleUs - int64_t(plan.startUs);
        } else {
            if (plan.primingSamples > 0 && in->streams[idx]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                movePrimingBeforeZero(pkt.get(), in->streams[idx], plan.primingSamples,
                                      shift[size_t(idx)]);
            if (pkt->pts != AV_NOPTS_VALUE)
                doneUs = std::max<int64_t>(0, toMicroseconds(pkt->pts, tb) - origin);
        }
        if (firstPts[size_t(idx)] == AV_NOPTS_VALUE && pkt->pts != AV_NOPTS_VALUE)
            firstPts[size_t(idx)] = pkt->pts;
        // The new packet is held and the previous one is written instead. On the first swap the
        // slot held an empty packet (no data, no side data), so nothing is written.
        if (held[size_t(idx)]) {
            // Held back until the next one: the last gets its true length.
            std::swap(held[size_t(idx)], pkt);
            if (!pkt->data && !pkt->side_data_elems)
                continue;
        }
        if ((ret = writeOut(pkt.get())) < 0)
            return fail("writing " + output, ret);
        if (plan.progress && !plan.progress(uint64_t(doneUs)))
            return fail("stopped", 0);
    }
    if (ret < 0 && ret != AVERROR_EOF) {
        // Only damage at the very end is what a cut-short file looks like;
        // anywhere else the copy would lose what follows.
        const int64_t size = in->pb ? avio_size(in->pb) : -1;
        // A read error is accepted as the end of the input only when the plan allows it, the read
        // was not interrupted with AVERROR_EXIT, and at most 1 MiB of a known-size file is left
        // unread. For example, 49.5 MB read of 50 MB leaves 0.5 MB, which passes.
        const bool damagedTail = plan.endAtDamage && ret != AVERROR_EXIT && size > 0
                                 && size - readUpTo <= kDamagedTailBytes;
        if (!damagedTail)
            return fail(InputMedia::unreadRestText(input.path(), ret), 0);
    }
    for (size_t idx = 0; idx < held.size(); ++idx) {
        AVPacket *last = held[idx].get();
        if (!last || (!last->data && !last->side_data_elems))
            continue;
        const AVStream *st = in->streams[idx];
        const AVRational perSample{1, st->codecpar->sample_rate};
        if (endsExactly(int(idx))) {
            // The last packet's duration is stretched to reach endSamples, but never shortened.
            const int64_t end = av_rescale_q(plan.endSamples, perSample, st->time_base);
            if (last->pts != AV_NOPTS_VALUE && end > last->pts)
                last->duration = end - last->pts;
        }
        if (countsInHeader(int(idx)) && last->pts != AV_NOPTS_VALUE
            && firstPts[idx] != AV_NOPTS_VALUE && st->codecpar->sample_rate > 0) {
            // The total runs from the first packet's pts to the end of the last packet, converted
            // to samples.
            const int64_t total = av_rescale_q(last->pts + last->duration - firstPts[idx],
                                               st->time_base, perSample);
            if (!attachStreamInfo(last, st->codecpar, total))
                return fail("counting the samples of " + output, 0);
        }
        if ((ret = writeOut(last)) < 0)
            return fail("writing " + output, ret);
    }
    ret = av_write_trailer(out.ctx);
    if (ret < 0)
        return fail("completing " + output, ret);
    if (out.ctx->pb->error < 0)
        return fail("writing " + output, out.ctx->pb->error);
    // Closing can still fail while flushing, so its result decides success too.
    if ((ret = avio_closep(&out.ctx->pb)) < 0)
        return fail("writing " + output, ret);
    // Marking the copy complete keeps CopyOutput's destructor from removing the finished file.
    out.completed = true;
    return true;
}

} // namespace rz
