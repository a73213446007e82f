/*
 * Opens media for reading through FFmpeg, from a file, a URL, a DVD folder's title or a caller's
 * byte callbacks, and hands out its packets and decoded frames. Every open goes through
 * openContext. It installs the interrupt callback, the check on further opens and a demuxer
 * whitelist, then probes the streams and refuses input with nothing usable. A Deadline object arms
 * a time and byte budget around an FFmpeg call, and interrupted checks that budget, and the
 * caller's own stop flag, through m_watched. StreamDecoder wraps one stream's codec. MediaDecoder
 * reads packets through InputMedia::readPacket, feeds them to the decoders of the chosen streams
 * and drains them all once the input ends.
 */
#include "internal/inputmedia.h"

#include "internal/dvdifo.h"
#include "internal/error.h"
#include "internal/globals.h"
#include "internal/inputlimits.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <chrono>
#include <cstring>
#include <thread>

namespace rz {

namespace {
bool isUrl(const std::string &path)
{
    return path.find("://") != std::string::npos;
}

bool isAttachedPicture(const AVStream *s)
{
    // A cover picture carried as a video stream; the stream counts below leave such streams out.
    return s->disposition & AV_DISPOSITION_ATTACHED_PIC;
}

int64_t steadyNowNs()
{
    // A monotonic clock, so deadlines do not move when the wall clock is set.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void logInputError(const std::string &what, int averr)
{
    logError(what + ": " + InputMedia::readErrorText(averr));
}

// Reads past that many damaged stretches in a row are enough: a reader
// that keeps failing while it moves has nothing left to find.
constexpr int kMaxDamagedReadsInARow = 10000;

bool isPlayableSound(const AVCodecParameters *p)
{
    // Channel count and sample rate must both lie in the closed ranges of inputlimits.h; a stream
    // of 0 channels or 0 Hz fails the lower bounds.
    return p->ch_layout.nb_channels > 0 && p->ch_layout.nb_channels <= kMaxInputChannels
        && p->sample_rate >= kMinInputSampleRate && p->sample_rate <= kMaxInputSampleRate;
}

// Why the first sound stream cannot be played, for the message of a refused
// file ("" when there is none).
std::string unplayableSoundText(const AVFormatContext *ctx)
{
    // Returns at the first audio stream that fails isPlayableSound, so a file with several names
    // only that one; the text begins with a space so it can follow the main message.
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVCodecParameters *p = ctx->streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_AUDIO && !isPlayableSound(p))
            return " (sound of " + std::to_string(p->sample_rate) + " Hz in "
                + std::to_string(p->ch_layout.nb_channels) + " channels; playable are "
                + std::to_string(kMinInputSampleRate) + " to " + std::to_string(kMaxInputSampleRate)
                + " Hz in 1 to " + std::to_string(kMaxInputChannels) + ")";
    }
    return std::string();
}

// Demuxers that open further files or sockets of their own, past the check
// of InputMedia::openNested: a list of them could name a pipe or a device.
bool isRefusedDemuxer(const char *name)
{
    static const char *const refused[] = {"concat", "imf", "sdp", "rtsp", "rtp", "sap"};
    for (const char *r : refused)
        if (std::strcmp(name, r) == 0)
            return true;
    return false;
}

// Every demuxer but the refused ones, as FFmpeg's format whitelist.
const char *allowedDemuxers()
{
    // Built once on first use, as a function-local static initialised once even under threads, by
    // walking every demuxer FFmpeg registers and joining the allowed names with commas; the
    // returned pointer stays valid for the whole process.
    static const std::string list = [] {
        std::string names;
        void *it = nullptr;
        while (const AVInputFormat *f = av_demuxer_iterate(&it)) {
            if (isRefusedDemuxer(f->name))
                continue;
            if (!names.empty())
                names += ',';
            names += f->name;
        }
        return names;
    }();
    return list.c_str();
}

// The refused demuxer a failed open chose, for its message ("" when none):
// probed anew, as FFmpeg says no more than "invalid argument".
std::string refusedFormatOf(const std::string &url)
{
    // URLs are left unprobed; a local path is reopened and up to 64 KiB probed without the
    // whitelist, only to learn which demuxer the failed open must have picked.
    if (url.empty() || isUrl(url))
        return std::string();
    AVIOContext *pb = nullptr;
    if (avio_open2(&pb, url.c_str(), AVIO_FLAG_READ, nullptr, nullptr) < 0)
        return std::string();
    const AVInputFormat *format = nullptr;
    std::string name;
    // A failed probe or an allowed format gives "", so the caller falls back to FFmpeg's own error
    // text.
    if (av_probe_input_buffer2(pb, &format, url.c_str(), nullptr, 0, 64 * 1024) >= 0 && format
        && isRefusedDemuxer(format->name))
        name = format->name;
    avio_closep(&pb);
    return name;
}

bool isProtocol(const char *url, const char *name)
{
    // Null for a URL that no protocol claims, which then matches no name.
    const char *protocol = avio_find_protocol_name(url);
    return protocol && std::strcmp(protocol, name) == 0;
}

bool hasUsableStream(const AVFormatContext *ctx)
{
    // One usable stream is enough: playable sound, video with a size that is not a cover, or a
    // subtitle stream FFmpeg recognises.
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVCodecParameters *p = ctx->streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_AUDIO && isPlayableSound(p))
            return true;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO && p->width > 0 && p->height > 0
            && !isAttachedPicture(ctx->streams[i]))
            return true;
        if (p->codec_type == AVMEDIA_TYPE_SUBTITLE && p->codec_id != AV_CODEC_ID_NONE)
            return true; // a subtitle file
    }
    return false;
}
bool isDir(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "VTS_01_1.VOB" -> title set 1, part 1; false for other names.
bool parseVobName(const std::string &name, int *titleSet, int *part)
{
    // Fixed layout "VTS_NN_P.VOB": 12 characters, with digits at 4, 5 and 7; "VTS_12_3.VOB" gives
    // title set 12, part 3, while "VTS_1_3.VOB" is refused for its length.
    if (name.size() != 12 || name.compare(0, 4, "VTS_") != 0 || name[6] != '_'
        || name.compare(8, 4, ".VOB") != 0 || !isdigit(name[4]) || !isdigit(name[5])
        || !isdigit(name[7]))
        return false;
    *titleSet = (name[4] - '0') * 10 + (name[5] - '0');
    *part = name[7] - '0';
    return *part >= 1; // part 0 holds the menus
}

} // namespace

// Limits the time and the reading of the FFmpeg calls made in its scope.
class InputMedia::Deadline
{
public:
    // Arms limits for the calls made while this object lives; resetting m_limitReached first makes
    // it report only on this scope's calls.
    Deadline(InputMedia &media, int ms) : m_media(media)
    {
        media.m_limitReached = false;
        // An own recording gets no deadline, so m_deadlineNs stays 0 and interrupted lets every
        // call run.
        if (media.m_unbounded)
            return;
        const AVIOContext *pb = media.m_watched ? media.m_watched->pb : nullptr;
        // The byte budget counts from what was already read, so each call may read
        // kMaxBytesPerCall more; before the open has a reader the base is 0.
        m_media.m_byteLimit = (pb ? pb->bytes_read : 0) + kMaxBytesPerCall;
        // The milliseconds become nanoseconds: 2000 ms is 2,000,000,000 ns past now.
        m_media.m_deadlineNs = steadyNowNs() + int64_t(ms) * 1000000;
    }
    ~Deadline()
    {
        // Disarms both limits for any FFmpeg work done outside a Deadline's scope.
        m_media.m_deadlineNs = 0;
        m_media.m_byteLimit = 0;
    }
    Deadline(const Deadline &) = delete;
    Deadline &operator=(const Deadline &) = delete;

private:
    InputMedia &m_media;
};

// Called by FFmpeg between its reads, on the thread of the call.
int InputMedia::interrupted(void *self)
{
    const auto *media = static_cast<InputMedia *>(self);
    // Checked first, so the caller's stop works even when no Deadline is armed.
    if (media->m_interruptedByCaller.load())
        return 1;
    const int64_t deadline = media->m_deadlineNs.load();
    // 0 means no Deadline is armed, so neither time nor bytes are checked.
    if (deadline == 0)
        return 0;
    const AVIOContext *pb = media->m_watched ? media->m_watched->pb : nullptr;
    // Either limit ends the call: bytes read past m_byteLimit when one is set, or the clock past
    // the deadline.
    const bool reached = (pb && media->m_byteLimit > 0 && pb->bytes_read > media->m_byteLimit)
                         || steadyNowNs() > deadline;
    // Recorded so seek can tell a search cut short by the limits from a real answer; the flag is
    // mutable and atomic, so it can be set through this const pointer.
    if (reached)
        media->m_limitReached = true;
    return reached ? 1 : 0;
}

bool InputMedia::openDvdTitle(const std::string &folder, int title)
{
    // Any earlier input is closed before the folder is scanned.
    close();
    // A folder holding VIDEO_TS is read through it; otherwise the folder is taken as VIDEO_TS
    // itself.
    std::string videoTs = folder + "/VIDEO_TS";
    if (!isDir(videoTs))
        videoTs = folder;
    DIR *dir = opendir(videoTs.c_str());
    if (!dir) {
        logError("opening DVD folder " + folder + ": cannot read it");
        return false;
    }
    // The title set with the most bytes is the main title.
    std::map<int, std::map<int, std::string>> parts;
    std::map<int, int64_t> sizes;
    // Only regular files named like title-set VOBs count; parts are keyed by number so each set's
    // files come out in part order, and their sizes are summed per set.
    while (dirent *entry = readdir(dir)) {
        int titleSet, part;
        if (!parseVobName(entry->d_name, &titleSet, &part))
            continue;
        const std::string file = videoTs + "/" + entry->d_name;
        struct stat st;
        if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        parts[titleSet][part] = file;
        sizes[titleSet] += st.st_size;
    }
    closedir(dir);
    if (sizes.empty()) {
        logError("opening DVD folder " + folder + ": no title found");
        return false;
    }
    // A title is found through the title table; a folder without one
    // names title sets by their numbers.
    int main = title >= 1 ? dvdTitleSet(videoTs, title) : 0;
    // A title that dvdTitleSet does not resolve (it gave 0) is taken as a title set number as it
    // stands.
    if (title >= 1 && main == 0)
        main = title;
    // Without a title the largest set wins; on equal sizes max_element keeps the first, the lowest
    // set number.
    if (title < 1)
        main = std::max_element(sizes.begin(), sizes.end(), [](auto &a, auto &b) {
                   return a.second < b.second;
               })->first;
    // The chosen set may have no VOB files here, such as a title resolving to set 5 in a folder
    // with only sets 1 and 2.
    if (parts.find(main) == parts.end()) {
        logError("opening DVD folder " + folder + ": no title " + std::to_string(main));
        return false;
    }
    // Parts are joined as "concat:A|B|C" in part order; a '|' inside a file name would split it,
    // so such a name refuses the title.
    std::string url = "concat:";
    bool first = true;
    for (const auto &p : parts[main]) {
        if (p.second.find('|') != std::string::npos) {
            logError("opening DVD folder " + folder + ": unusable file name " + p.second);
            return false;
        }
        url += (first ? "" : "|") + p.second;
        first = false;
    }
    // openUrl closes again and runs the full open, so m_format is set once it returns true.
    if (!openUrl(url, folder))
        return false;
    // The program stream has no chapters: they come from the title's IFO.
    if (m_format->nb_chapters == 0) {
        // Chapters are added only when the container gave none; ids count from 1.
        int id = 0;
        for (const DvdChapter &c : dvdChapters(videoTs, main)) {
            // A failed allocation stops adding chapters, but the title stays open.
            auto *chapter = static_cast<AVChapter *>(av_mallocz(sizeof(AVChapter)));
            if (!chapter)
                break;
            chapter->id = ++id;
            // A microsecond time base, matching startUs, endUs and startTimeUs.
            chapter->time_base = AVRational{1, 1000000};
            // Chapters count from the title's start, as positions do.
            chapter->start = int64_t(c.startUs) + startTimeUs();
            chapter->end = int64_t(c.endUs) + startTimeUs();
            av_dynarray_add(&m_format->chapters, reinterpret_cast<int *>(&m_format->nb_chapters), chapter);
        }
    }
    return true;
}

bool InputMedia::open(const std::string &path)
{
    // Ordinary opens are bounded; openOwnRecording sets the flag the other way, and each setting
    // lasts until the next of these calls.
    m_unbounded = false;
    return openFile(path);
}

bool InputMedia::openFile(const std::string &path)
{
    close();
    if (path.empty()) {
        logError("opening media: empty path");
        return false;
    }
    std::string url;
    if (isUrl(path)) {
        // Network URLs are refused while the global switch is off, checked at each open.
        if (!globals().networkEnabled.load()) {
            logError("opening " + path + ": network access is off");
            return false;
        }
        url = path;
    } else {
        // The file protocol keeps names with a colon from reading as a protocol.
        url = "file:" + path;
    }
    const std::string local = isUrl(path) ? (path.rfind("file://", 0) == 0 ? path.substr(7) : "")
                                          : path;
    std::string why;
    // isRegularFile fills why with the reason that is logged on refusal.
    if (!local.empty() && !isRegularFile(local, &why)) {
        logError("opening " + path + ": " + why);
        return false;
    }
    return openUrl(url, path);
}

bool InputMedia::openUrl(const std::string &url, const std::string &path)
{
    // Closes here too, since openDvdTitle and outside callers come straight to openUrl.
    close();
    limitFfmpegAllocations();
    AVFormatContext *ctx = avformat_alloc_context();
    if (!ctx) {
        logAvError("opening " + path, AVERROR(ENOMEM));
        return false;
    }
    // openContext takes the context: on success m_format owns it, and a failed avformat_open_input
    // frees it.
    return openContext(ctx, url.c_str(), path);
}

// FFmpeg reads a caller's byte source through this: the callbacks, the
// position they have reached, and the buffer FFmpeg fills from them.
struct InputMedia::SourceIo
{
    // The read buffer size handed to avio_alloc_context.
    static constexpr int kBufferSize = 64 * 1024;

    ByteSource source;
    // Byte offset reached by read and seek, the base of SEEK_CUR.
    uint64_t position = 0;
    AVIOContext *io = nullptr;

    ~SourceIo()
    {
        if (io) {
            // FFmpeg may swap the buffer it was given, so the one it holds now is the one freed.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    static int read(void *opaque, uint8_t *out, int size)
    {
        auto *self = static_cast<SourceIo *>(opaque);
        // A negative size asks for 0 bytes; a source answering 0 is taken as the end.
        const uint32_t n = self->source.read(self->source.context, out, uint32_t(std::max(size, 0)));
        if (n == 0)
            return AVERROR_EOF;
        // A source that returns more than asked is clamped, so the answer and position count only
        // what fits in FFmpeg's buffer.
        const int got = int(std::min<uint32_t>(n, uint32_t(size)));
        self->position += uint64_t(got);
        return got;
    }

    static int64_t seek(void *opaque, int64_t offset, int whence)
    {
        auto *self = static_cast<SourceIo *>(opaque);
        // Without a length callback the length is unknown, as with a 0xFFFFFFFF answer.
        const uint32_t length = self->source.length ? self->source.length(self->source.context)
                                                    : 0xFFFFFFFFu;
        const bool known = length != 0xFFFFFFFFu;
        // AVSEEK_SIZE asks only for the total length, -1 when unknown; AVSEEK_FORCE is masked off,
        // so a forced seek is handled like any other.
        if ((whence & ~AVSEEK_FORCE) == AVSEEK_SIZE)
            return known ? int64_t(length) : -1;
        int64_t target;
        switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: target = offset; break;
        // Position 1000 with offset -200 targets byte 800.
        case SEEK_CUR: target = int64_t(self->position) + offset; break;
        case SEEK_END:
            if (!known)
                return -1;
            target = int64_t(length) + offset;
            break;
        default: return -1;
        }
        // A negative target, a missing seek callback or any answer but 1 gives -1; position moves
        // only on success.
        if (target < 0 || !self->source.seek || self->source.seek(self->source.context, uint64_t(target)) != 1)
            return -1;
        self->position = uint64_t(target);
        return target;
    }
};

InputMedia::InputMedia() = default;
InputMedia::~InputMedia()
{
    // close releases the format context before the byte source it reads.
    close();
}

bool InputMedia::openSource(const ByteSource &source, const std::string &name)
{
    close();
    // read is the one callback required; seek and length may be absent.
    if (!source.read) {
        logError("opening " + name + ": no read callback");
        return false;
    }
    limitFfmpegAllocations();
    auto io = std::make_unique<SourceIo>();
    io->source = source;
    auto *buffer = static_cast<unsigned char *>(av_malloc(SourceIo::kBufferSize));
    // Without a buffer io->io stays null and the out-of-memory path below is taken; av_free of
    // null does nothing.
    if (buffer)
        io->io = avio_alloc_context(buffer, SourceIo::kBufferSize, 0, io.get(), &SourceIo::read,
                                    nullptr, source.seek ? &SourceIo::seek : nullptr);
    if (!io->io) {
        av_free(buffer);
        logAvError("opening " + name, AVERROR(ENOMEM));
        return false;
    }
    // Without a seek callback FFmpeg is told the input reads forward only, which isStreamed then
    // reports.
    io->io->seekable = source.seek ? AVIO_SEEKABLE_NORMAL : 0;
    AVFormatContext *ctx = avformat_alloc_context();
    if (!ctx) {
        logAvError("opening " + name, AVERROR(ENOMEM));
        // io still owns the reader here, so this return frees it.
        return false;
    }
    ctx->pb = io->io;
    // Marks pb as the caller's, so closing the context leaves the reader to m_source.
    ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Moved before openContext so the reader outlives the context on every path; after a failed
    // open the context is already freed, and then the reader goes too.
    m_source = std::move(io);
    if (!openContext(ctx, nullptr, name)) {
        m_source.reset();
        return false;
    }
    return true;
}

// Called by FFmpeg for the input itself and for every further resource a
// demuxer opens (playlist entries, segments). Those are local regular files
// only, or remote addresses when the input itself is one; anything else
// (a pipe, a device, a socket) is refused before it is opened.
int InputMedia::openNested(AVFormatContext *s, AVIOContext **pb, const char *url, int flags,
                           AVDictionary **options)
{
    auto *self = static_cast<InputMedia *>(s->opaque);
    // Writes, and calls without an owner or a URL, are refused outright.
    if (!self || !url || (flags & AVIO_FLAG_WRITE))
        return AVERROR(EPERM);
    // The input the caller asked for is opened as it stands; the checks below are for what a
    // demuxer names.
    if (url == self->m_openedUrl)
        return avio_open2(pb, url, flags, &s->interrupt_callback, options);
    const std::string named = "opening " + std::string(url) + " named by " + self->m_openingPath;
    // Anything but the file protocol may only be http or https, and only when the top input is
    // itself a URL and networking is on; a local playlist naming a web address is refused.
    if (!isProtocol(url, "file")) {
        const bool remote = isUrl(self->m_openedUrl) && globals().networkEnabled.load()
            && (isProtocol(url, "http") || isProtocol(url, "https"));
        if (!remote) {
            logError(named + ": only local files may be named");
            return AVERROR(EPERM);
        }
        return avio_open2(pb, url, flags, &s->interrupt_callback, options);
    }
    // The "file:" prefix is stripped for the regular-file check, then put back so a name with a
    // colon is not read as a protocol.
    std::string local = url;
    if (local.rfind("file:", 0) == 0)
        local.erase(0, 5);
    std::string why;
    if (!isRegularFile(local, &why)) {
        logError(named + ": " + why);
        return AVERROR(EPERM);
    }
    return avio_open2(pb, ("file:" + local).c_str(), flags, &s->interrupt_callback, options);
}

bool InputMedia::openContext(AVFormatContext *ctx, const char *url, const std::string &path)
{
    // FFmpeg hands this object back to interrupted through interrupt_callback.opaque and to
    // openNested through ctx->opaque.
    ctx->interrupt_callback.callback = &InputMedia::interrupted;
    ctx->interrupt_callback.opaque = this;
    ctx->opaque = this;
    ctx->io_open = &InputMedia::openNested;
    // A copy owned and freed by the context; probing cannot pick a demuxer left off the list.
    ctx->format_whitelist = av_strdup(allowedDemuxers());
    m_openedUrl = url ? url : "";
    m_openingPath = path;
    // Set before the open so the interrupt callback can count bytes through ctx->pb as soon as the
    // demuxer creates it.
    m_watched = ctx;
    // One Deadline spans both avformat_open_input and avformat_find_stream_info, so the probe
    // shares the open's time and byte budget.
    Deadline deadline(*this, kOpenDeadlineMs);
    int ret = avformat_open_input(&ctx, url, nullptr, nullptr);
    if (ret < 0) {
        m_watched = nullptr; // freed by the failed open
        // Refusal by the whitelist surfaces as EINVAL, and only then is the file probed again to
        // name the refused format; a callback source has no URL and skips this.
        const std::string refused = ret == AVERROR(EINVAL) && url ? refusedFormatOf(url) : "";
        // EPERM comes from openNested refusing a resource the input named.
        if (ret == AVERROR(EPERM))
            logError("opening " + path + ": it names a resource that may not be read");
        else if (!refused.empty())
            logError("opening " + path + ": a " + refused
                     + " list of other resources, which is not opened");
        else
            logInputError("opening " + path, ret);
        return false;
    }
    // From here m_format owns the context, so close() frees it on the later failures.
    m_format.reset(ctx);
    ret = avformat_find_stream_info(ctx, nullptr);
    if (ret < 0) {
        logInputError("reading stream information of " + path, ret);
        close();
        return false;
    }
    if (!hasUsableStream(ctx)) {
        // A demuxer chosen by the file name alone can "open" anything.
        logError("opening " + path + ": no usable audio, video or subtitle stream"
                 + unplayableSoundText(ctx));
        close();
        return false;
    }
    // m_path is set only on success, so a failed open leaves it empty after close.
    m_path = path;
    return true;
}

bool InputMedia::openOwnRecording(const std::string &path)
{
    // Lifts the deadlines for this open and for every read and seek until the next open().
    m_unbounded = true;
    return openFile(path);
}

void InputMedia::close()
{
    // m_watched is cleared first so the interrupt callback stops reading the context; m_format
    // goes before m_source, whose reader it uses.
    m_watched = nullptr;
    m_format.reset();
    m_source.reset();
    m_path.clear();
}

int InputMedia::bestStream(AVMediaType type) const
{
    if (!m_format)
        return -1;
    // A negative answer or a cover falls back to the first non-cover stream of the kind.
    int best = av_find_best_stream(m_format.get(), type, -1, -1, nullptr, 0);
    if (best >= 0 && !isAttachedPicture(m_format->streams[best]))
        return best;
    // av_find_best_stream may pick a cover; look for a real one.
    return nthStream(type, 0);
}

int InputMedia::attachedPictureStream() const
{
    if (!m_format)
        return -1;
    // Only a cover that carries picture bytes counts.
    for (unsigned i = 0; i < m_format->nb_streams; ++i)
        if (isAttachedPicture(m_format->streams[i]) && m_format->streams[i]->attached_pic.size > 0)
            return int(i);
    return -1;
}

int InputMedia::streamCount(AVMediaType type) const
{
    int n = 0;
    if (!m_format)
        return 0;
    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
        const AVStream *s = m_format->streams[i];
        if (s->codecpar->codec_type == type && !isAttachedPicture(s))
            ++n;
    }
    return n;
}

int InputMedia::nthStream(AVMediaType type, int n) const
{
    if (!m_format || n < 0)
        return -1;
    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
        const AVStream *s = m_format->streams[i];
        // n counts down past each matching stream: with n = 1 the first match leaves n at 0 and
        // the second is returned.
        if (s->codecpar->codec_type == type && !isAttachedPicture(s) && n-- == 0)
            return int(i);
    }
    return -1;
}

uint64_t InputMedia::durationUs() const
{
    if (!m_format)
        return 0;
    // The container's duration is already in microseconds (AV_TIME_BASE); only without one are the
    // streams' durations converted from their own time bases and the longest taken.
    if (m_format->duration > 0)
        return uint64_t(m_format->duration);
    int64_t longest = 0;
    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
        const AVStream *s = m_format->streams[i];
        if (s->duration > 0)
            longest = std::max(longest, toMicroseconds(s->duration, s->time_base));
    }
    return uint64_t(longest);
}

int64_t InputMedia::startTimeUs() const
{
    // An unknown start counts as 0; a container start of 1,400,000 µs puts position 0 at that
    // time.
    if (!m_format || m_format->start_time == AV_NOPTS_VALUE)
        return 0;
    return m_format->start_time;
}

std::string InputMedia::readErrorText(int averr)
{
    // An interrupted call says why in words of its own.
    if (averr == AVERROR_EXIT)
        return "stopped, too slow or too much data without anything usable";
    return avErrorText(averr);
}

std::string InputMedia::unreadRestText(const std::string &path, int averr)
{
    return "the rest of " + (path.empty() ? std::string("the file") : path) + " could not be read ("
           + readErrorText(averr) + ")";
}

int InputMedia::readPacket(AVPacket *packet)
{
    if (!m_format)
        return AVERROR(EINVAL);
    // Each failed read that still moved the reader counts as one damaged stretch; the loop retries
    // until a packet, the end, or a failure that must be returned.
    for (int damaged = 0;; ++damaged) {
        // The position before the read, to see whether a failed read moved forward; a demuxer
        // without its own reader gives 0.
        const int64_t before = m_format->pb ? avio_tell(m_format->pb) : 0;
        int ret;
        {
            // Each attempt gets its own Deadline, so a long damaged stretch does not spend one
            // call's time.
            Deadline deadline(*this, kReadDeadlineMs);
            ret = av_read_frame(m_format.get(), packet);
        }
        if (ret >= 0 || ret == AVERROR_EOF)
            return ret;
        const AVIOContext *pb = m_format->pb;
        // Reads on only when the read was not interrupted, the reader has no error of its own, the
        // position grew, and fewer than kMaxDamagedReadsInARow failed in a row; three advancing
        // failures then a good read give the packet with one logged line.
        const bool readOn = ret != AVERROR_EXIT && pb && pb->error == 0 && avio_tell(m_format->pb) > before
                            && damaged < kMaxDamagedReadsInARow;
        // A long damaged stretch fails many reads: its first one is told.
        if (damaged == 0 || !readOn)
            logInputError("reading " + m_path, ret);
        if (!readOn)
            return ret;
    }
}

bool InputMedia::seek(uint64_t positionUs)
{
    if (!m_format)
        return false;
    // Positions are 0-based, so the container start is added: 5 s into a file starting at 1.4 s is
    // sought at 6,400,000 µs.
    const int64_t target = int64_t(positionUs) + startTimeUs();
    Deadline deadline(*this, kSeekDeadlineMs);
    // Stream -1 means AV_TIME_BASE units; the window INT64_MIN..target takes the key frame at or
    // before the position.
    int ret = avformat_seek_file(m_format.get(), -1, INT64_MIN, target, target, 0);
    // An interrupted first attempt is final; other failures try av_seek_frame backward under the
    // same Deadline.
    if (ret < 0 && ret != AVERROR_EXIT)
        ret = av_seek_frame(m_format.get(), -1, target, AVSEEK_FLAG_BACKWARD);
    // A search for the place that the limits cut short may still answer
    // success, at a place it never verified (a file padded with zeros landed
    // 6 s early): it failed.
    if (ret >= 0 && m_limitReached)
        ret = AVERROR_EXIT;
    // The reader's failure is the limits' own, not the file's: left set, it
    // would end every later read too, a seek back to where the play was
    // included.
    if (m_limitReached && m_format->pb) {
        m_format->pb->error = 0;
        m_format->pb->eof_reached = 0;
    }
    if (ret < 0) {
        logInputError("seeking in " + m_path, ret);
        return false;
    }
    return true;
}

// False without an open input or without a reader of its own; true when the reader reports no
// normal seeking, as a callback source without a seek callback does.
bool InputMedia::isStreamed() const
{
    // A demuxer that opens its files itself has no byte stream of its own.
    return m_format && m_format->pb && !(m_format->pb->seekable & AVIO_SEEKABLE_NORMAL);
}

bool StreamDecoder::open(const InputMedia &input, int streamIndex)
{
    // Closed first, so a failed open leaves the decoder without a codec.
    close();
    AVFormatContext *fmt = input.format();
    if (!fmt || streamIndex < 0 || unsigned(streamIndex) >= fmt->nb_streams) {
        logError("opening decoder: no such stream");
        return false;
    }
    const AVStream *stream = fmt->streams[streamIndex];
    // Sound is held to the same limits as in hasUsableStream, so a file opened for another stream
    // can still have its sound refused here.
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && !isPlayableSound(stream->codecpar)) {
        logError("opening decoder of " + input.path() + ": sound of "
                 + std::to_string(stream->codecpar->sample_rate) + " Hz in "
                 + std::to_string(stream->codecpar->ch_layout.nb_channels)
                 + " channels cannot be played");
        return false;
    }
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        logError("opening decoder of " + input.path() + ": no decoder for "
                 + avcodec_get_name(stream->codecpar->codec_id));
        return false;
    }
    CodecContextPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx) {
        logAvError("opening decoder", AVERROR(ENOMEM));
        return false;
    }
    int ret = avcodec_parameters_to_context(ctx.get(), stream->codecpar);
    if (ret < 0) {
        logAvError("opening decoder of " + input.path(), ret);
        return false;
    }
    // Packet times are read in the stream's time base, which m_timeBase keeps for callers.
    ctx->pkt_timebase = stream->time_base;
    if (globals().threadedDecoding.load()) {
        // Threads are capped at 4 and floored at 1, since hardware_concurrency may answer 0: 16
        // cores give 4, an unknown count gives 1.
        ctx->thread_count = int(std::min(4u, std::max(1u, std::thread::hardware_concurrency())));
    } else {
        ctx->thread_count = 1;
    }
    ret = avcodec_open2(ctx.get(), codec, nullptr);
    if (ret < 0) {
        logAvError("opening decoder " + std::string(codec->name) + " of " + input.path(), ret);
        return false;
    }
    // The codec becomes this object's only once fully open; every earlier return drops it with
    // ctx.
    m_codec = std::move(ctx);
    m_stream = streamIndex;
    m_timeBase = stream->time_base;
    return true;
}

void StreamDecoder::close()
{
    m_codec.reset();
    m_stream = -1;
}

int StreamDecoder::send(const AVPacket *packet)
{
    // Without an open codec the call fails with EINVAL before reaching FFmpeg.
    if (!m_codec)
        return AVERROR(EINVAL);
    return avcodec_send_packet(m_codec.get(), packet);
}

int StreamDecoder::receive(AVFrame *frame)
{
    if (!m_codec)
        return AVERROR(EINVAL);
    return avcodec_receive_frame(m_codec.get(), frame);
}

void StreamDecoder::flush()
{
    if (m_codec)
        avcodec_flush_buffers(m_codec.get());
}

bool MediaDecoder::addStream(int streamIndex)
{
    StreamDecoder d;
    // A decoder that fails to open adds nothing; an open one replaces any decoder already kept for
    // that index.
    if (!d.open(m_input, streamIndex))
        return false;
    m_decoders[streamIndex] = std::move(d);
    return true;
}

StreamDecoder *MediaDecoder::decoder(int streamIndex)
{
    auto it = m_decoders.find(streamIndex);
    return it == m_decoders.end() ? nullptr : &it->second;
}

int MediaDecoder::receiveAny(AVFrame *frame, int *streamIndex)
{
    bool anyLeft = false;
    // Decoders are asked in stream index order, so when several have frames the lowest index is
    // served first.
    for (auto &entry : m_decoders) {
        int ret = entry.second.receive(frame);
        if (ret >= 0) {
            if (streamIndex)
                *streamIndex = entry.first;
            return 1;
        }
        // The decoder wants more packets, so input is still needed.
        if (ret == AVERROR(EAGAIN)) {
            anyLeft = true;
            continue;
        }
        if (ret != AVERROR_EOF) {
            // A broken frame: skip it, the stream goes on.
            logAvError("decoding " + m_input.path(), ret);
            anyLeft = true;
        }
    }
    // 0 only when every decoder answered AVERROR_EOF, that is, all are drained.
    return anyLeft ? AVERROR(EAGAIN) : 0;
}

int MediaDecoder::next(AVFrame *frame, int *streamIndex)
{
    if (m_decoders.empty() || !m_input.isOpen())
        return AVERROR(EINVAL);
    for (;;) {
        int got = receiveAny(frame, streamIndex);
        if (got == 1)
            return 1;
        // After the input's end, with all decoders drained, the saved read result is returned: 0
        // at a clean end, else the error.
        if (m_inputDone && got == 0)
            return m_readError;
        if (m_inputDone) {
            // Drained decoders answer EOF; anything still pending gets one more try.
            int again = receiveAny(frame, streamIndex);
            return again == 1 ? 1 : m_readError;
        }
        // Any read attempt leaves the start, even one that fails.
        m_atStart = false;
        int ret = m_input.readPacket(m_packet.get());
        if (ret < 0) {
            // The end, or a failure: decode what arrived first. An input
            // read only forward (a stream) ends when its source closes,
            // which a reader may tell as an error.
            m_inputDone = true;
            // A clean end, or any failure of a streamed input, ends as 0; on a seekable input the
            // error is kept and returned once the decoders are drained.
            m_readError = ret == AVERROR_EOF || m_input.isStreamed() ? 0 : ret;
            // A null packet puts each decoder into draining, so it gives out its buffered frames.
            for (auto &entry : m_decoders)
                entry.second.send(nullptr);
            continue;
        }
        // Packets of streams without a decoder are dropped; an EAGAIN from send passes unlogged.
        StreamDecoder *d = decoder(m_packet->stream_index);
        if (d) {
            int sent = d->send(m_packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN))
                logAvError("decoding " + m_input.path(), sent);
        }
        // Unreferenced each round so the reused m_packet holds nothing into the next read.
        av_packet_unref(m_packet.get());
    }
}

bool MediaDecoder::seek(uint64_t positionUs)
{
    // A failed seek may have moved the reader, or dropped what it had read ahead.
    m_atStart = false;
    // A failed seek leaves m_inputDone and the decoders as they were, but atStart false.
    if (!m_input.seek(positionUs))
        return false;
    // Flushed only after the input has moved, so no frame from before the seek comes out after it.
    for (auto &entry : m_decoders)
        entry.second.flush();
    // The input may be read again, even after it had reached its end.
    m_inputDone = false;
    m_readError = 0;
    // Only a seek to 0 counts as being at the start.
    m_atStart = positionUs == 0;
    return true;
}

} // namespace rz
