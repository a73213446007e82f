/*
 * Answers the codec layer's now-playing query for one recording source. lookup takes the sound
 * server's streams that the monitored output hears and drops the paused ones. It then asks each
 * MPRIS2 player on the session bus whether it is playing and plays one of them, and falls back to
 * the streams' own media properties when no player names a usable title. boundedTag cuts every tag
 * to its bound, and a player's local art URL is read through one cover reader shared by all
 * look-ups. acquire and release count users: the first installs query, the last uninstalls it
 * before taking the reader away.
 */
#include "media/jxnowplaying.h"

#include "media/jxcoverreader.h"
#include "media/medialog.h"

#include "common/statefile.h"

#include "rzcodec/recognizer.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>

namespace {

// Bounds each blocking bus call. A call that times out yields a non-reply message, which every
// caller here treats like an error, so a player that does not answer costs at most this much per
// call.
constexpr int kCallTimeoutMs = 250;
// Used both as the limit on one cover read and as the wait for the reader's shutdown in release.
constexpr std::chrono::milliseconds kCoverWait{1000};
// Bus names starting with this are taken as players; namesOf skips it by sizeof minus one, the
// array's length without its terminating zero.
const char kPlayerPrefix[] = "org.mpris.MediaPlayer2.";
const char kPlayerInterface[] = "org.mpris.MediaPlayer2.Player";
const char kRootInterface[] = "org.mpris.MediaPlayer2";

// One connection of our own: the lookup runs on a thread of the codec layer.
QDBusConnection sessionBus()
{
    // The named connection is opened once per process; later calls only look it up by name.
    static std::once_flag once;
    static QString name = QStringLiteral("velmora-now-playing");
    std::call_once(once, [] { QDBusConnection::connectToBus(QDBusConnection::SessionBus, name); });
    return QDBusConnection(name);
}

// Reads one property with the standard Properties.Get call on the fixed MPRIS2 object path. An
// error reply, a timeout or an empty reply gives an invalid QVariant, which callers read as an
// empty string.
QVariant property(QDBusConnection &bus, const QString &service, const QString &name,
                  const char *interface = kPlayerInterface)
{
    QDBusMessage msg = QDBusMessage::createMethodCall(service, "/org/mpris/MediaPlayer2",
                                                      "org.freedesktop.DBus.Properties", "Get");
    msg << QString(interface) << name;
    const QDBusMessage reply = bus.call(msg, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QVariant();
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// Lists such as artist or genre arrive either as a still-marshalled QDBusArgument or as a string
// list, and both are joined, so ["A", "B"] becomes "A, B". Any other value goes through toString.
QString joined(const QVariant &v)
{
    if (v.canConvert<QDBusArgument>()) {
        QStringList list;
        v.value<QDBusArgument>() >> list;
        return list.join(", ");
    }
    if (v.type() == QVariant::StringList)
        return v.toStringList().join(", ");
    return v.toString();
}

// The tag as a recording takes it: cut to its bound (JXNowPlaying), said
// once for each text cut, not at every look-up while it plays.
QByteArray boundedTag(const char *key, const QString &value)
{
    // Comment and lyrics get the larger text bound, and every other key gets the tag bound. A
    // value within its bound is returned whole.
    const bool text = qstrcmp(key, "comment") == 0 || qstrcmp(key, "lyrics") == 0;
    const int bound = text ? JXNowPlaying::kMaxTextChars : JXNowPlaying::kMaxTagChars;
    if (value.size() <= bound)
        return value.toUtf8();
    // Holds one hash of the last cut value per key, shared by all calls, hence the mutex. A title
    // polled on every look-up is warned about once, and a different over-long value for the same
    // key warns again.
    static std::mutex mutex;
    static QHash<QByteArray, uint> lastCut; // by key, the text last cut
    const uint seen = qHash(value);
    bool tell = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto last = lastCut.find(key);
        tell = last == lastCut.end() || *last != seen;
        lastCut.insert(key, seen);
    }
    if (tell)
        qCWarning(lcMedia).noquote() << QStringLiteral("now playing: the %1 named is %2 characters long; "
                                                       "the recording takes its first %3")
                                            .arg(QLatin1String(key))
                                            .arg(value.size())
                                            .arg(bound);
    // The bound counts QString units, so the cut comes before the UTF-8 conversion, whose byte
    // count can be larger.
    return StateFile::cut(value, bound).toUtf8();
}

// Who uses the source, and the cover reader while anybody does.
struct Users
{
    // A look-up copying the reader pointer takes only mutex. If it took installing, it would wait
    // on a release that is itself waiting for that look-up to end.
    std::mutex installing; // the count, the source's and the reader's start and end
    int count = 0;
    std::mutex mutex; // the reader, as a look-up takes it
    std::unique_ptr<JXCoverReader> covers;
};

Users &users()
{
    static Users u;
    return u;
}

// Asked on the codec layer's look-up thread, which ends before the reader goes.
QByteArray coverFromUrl(const QString &text, const QString &track)
{
    // Only file URLs are read; any other scheme, or an empty URL, gives no cover.
    const QUrl url(text);
    if (!url.isLocalFile())
        return QByteArray();
    JXCoverReader *reader;
    {
        Users &u = users();
        std::lock_guard<std::mutex> lock(u.mutex);
        reader = u.covers.get();
    }
    // Null before the first acquire and after the last release.
    if (!reader)
        return QByteArray();
    QString problem;
    // Hands the reader the file's encoded path, the URL joined by a newline to the track's names,
    // and kCoverWait as its limit.
    const QByteArray cover = reader->cover(QFile::encodeName(url.toLocalFile()), text + '\n' + track,
                                           kCoverWait, &problem);
    // A reported problem is logged, and the call still returns whatever the reader gave;
    // tagsOfMetadata skips an empty result.
    if (!problem.isEmpty())
        qCWarning(lcMedia).noquote() << "now playing: the cover" << url.toLocalFile()
                                     << "is left out:" << problem;
    return cover;
}

// Maps MPRIS2 xesam metadata onto recogniser keys. put drops empty values, so a key missing from
// the map is absent from the tags rather than present and empty.
JXNowPlaying::Tags tagsOfMetadata(const QVariantMap &meta)
{
    JXNowPlaying::Tags tags;
    auto put = [&tags](const char *key, const QString &value) {
        if (!value.isEmpty())
            tags.insert(key, boundedTag(key, value));
    };
    put("title", joined(meta.value("xesam:title")));
    put("artist", joined(meta.value("xesam:artist")));
    put("album", joined(meta.value("xesam:album")));
    put("album_artist", joined(meta.value("xesam:albumArtist")));
    put("genre", joined(meta.value("xesam:genre")));
    put("composer", joined(meta.value("xesam:composer")));
    put("comment", joined(meta.value("xesam:comment")));
    put("lyrics", joined(meta.value("xesam:asText")));
    // Numbers are taken only when present, since toInt on a missing value would put a track or
    // disc of 0.
    if (meta.contains("xesam:trackNumber"))
        put("track", QString::number(meta.value("xesam:trackNumber").toInt()));
    if (meta.contains("xesam:discNumber"))
        put("disc", QString::number(meta.value("xesam:discNumber").toInt()));
    const QString created = joined(meta.value("xesam:contentCreated"));
    put("date", created);
    // The year is the first four characters of the creation stamp. With no stamp, left gives an
    // empty string and put drops it.
    put("year", created.left(4));
    // The cover is looked up with the title, artist and album already cut to their bounds, one per
    // line.
    const QByteArray cover = coverFromUrl(
        joined(meta.value("mpris:artUrl")),
        QString::fromUtf8(tags.value("title") + '\n' + tags.value("artist") + '\n' + tags.value("album")));
    if (!cover.isEmpty())
        tags.insert("cover_image", cover);
    return tags;
}

// The players on the bus, each with its connection's process.
struct Player
{
    QString service;
    QString pid; // empty when the bus does not say
};

// False when the bus did not list its names.
bool listPlayers(QDBusConnection &bus, QVector<Player> &players)
{
    // Returns false only when the name list itself fails. Each player costs a second blocking call
    // for its process id, and when that call fails the player is kept with an empty pid.
    QDBusMessage list = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                       "org.freedesktop.DBus", "ListNames");
    const QDBusMessage reply = bus.call(list, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    for (const QString &service : reply.arguments().first().toStringList()) {
        if (!service.startsWith(kPlayerPrefix))
            continue;
        QDBusMessage ask = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                          "org.freedesktop.DBus", "GetConnectionUnixProcessID");
        ask << service;
        const QDBusMessage pid = bus.call(ask, QDBus::Block, kCallTimeoutMs);
        Player p{service, QString()};
        if (pid.type() == QDBusMessage::ReplyMessage && !pid.arguments().isEmpty())
            p.pid = QString::number(pid.arguments().first().toUInt());
        players.append(p);
    }
    return true;
}

// The names a player goes by: its bus name's first part after the prefix,
// and what its root object calls it.
QStringList namesOf(QDBusConnection &bus, const QString &service)
{
    // Takes the first part after the prefix, so "org.mpris.MediaPlayer2.foo.instance7" gives
    // "foo". Identity and DesktopEntry from the root interface follow, and any name the player did
    // not give is dropped.
    QStringList names{service.mid(int(sizeof(kPlayerPrefix)) - 1).section('.', 0, 0)};
    for (const char *key : {"Identity", "DesktopEntry"})
        names << property(bus, service, key, kRootInterface).toString();
    names.removeAll(QString());
    return names;
}

// A title counts only when it is non-empty and is not just the played file's name; location is the
// file's URL or path.
bool knownTitle(const JXNowPlaying::Tags &tags, const QString &location)
{
    const QString title = QString::fromUtf8(tags.value("title"));
    return !title.isEmpty()
           && !JXNowPlaying::isFileNameTitle(title, QString::fromUtf8(tags.value("artist")), location);
}

// Installed by acquire with a null context, which goes unused. Stream indices and player names are
// each joined by spaces. The answer keys are added only when a player gave the answer, so a
// stream-property answer, which names no player, adds neither.
void query(void *, const char *source, RZTagPut put, void *target)
{
    JXNowPlaying::Origin origin;
    JXNowPlaying::Tags tags = JXNowPlaying::lookup(QByteArray(source), &origin);
    // Whose sound it is, besides the tags (rzcodec/recognizer.h).
    QStringList streams;
    for (quint32 index : origin.streams)
        streams << QString::number(index);
    tags.insert(RZ_NOW_PLAYING_STREAMS, streams.join(' ').toUtf8());
    tags.insert(RZ_NOW_PLAYING_PLAYERS, origin.players.join(' ').toUtf8());
    if (origin.stream >= 0 && !origin.player.isEmpty()) {
        tags.insert(RZ_NOW_PLAYING_ANSWER_STREAM, QByteArray::number(origin.stream));
        tags.insert(RZ_NOW_PLAYING_ANSWER_PLAYER, origin.player.toUtf8());
    }
    // Each value goes out as a pointer and a byte count; the pointer stays valid only until query
    // returns.
    for (auto it = tags.constBegin(); it != tags.constEnd(); ++it)
        put(target, it.key().toUtf8().constData(), it.value().constData(), uint32_t(it.value().size()));
}

} // namespace

void JXNowPlaying::acquire()
{
    Users &u = users();
    std::lock_guard<std::mutex> installing(u.installing);
    // Every call after the first only counts.
    if (u.count++ > 0)
        return;
    {
        // The reader exists before query is installed, so a look-up through this source never
        // finds it missing.
        std::lock_guard<std::mutex> lock(u.mutex);
        u.covers = std::make_unique<JXCoverReader>();
    }
    rz_recognizer_set_now_playing_source(&query, nullptr);
}

void JXNowPlaying::release()
{
    Users &u = users();
    std::lock_guard<std::mutex> installing(u.installing);
    // A release with no matching acquire leaves count at zero and does nothing, and any release
    // but the last only counts.
    if (u.count == 0 || --u.count > 0)
        return;
    // Waits for a look-up under way, which may still ask for a cover.
    rz_recognizer_set_now_playing_source(nullptr, nullptr);
    // The reader is moved out under the lock, so a later cover request sees null. Its shutdown is
    // bounded by kCoverWait, and a reader still busy after that is logged.
    std::unique_ptr<JXCoverReader> covers;
    {
        std::lock_guard<std::mutex> lock(u.mutex);
        covers = std::move(u.covers);
    }
    if (covers && !covers->shutdown(kCoverWait))
        qCWarning(lcMedia) << "now playing: a cover is still being read; its reader is left to end by itself";
}

// heardBy fills heard with the streams into the output the source monitors and elsewhere with the
// rest. It fails when the source monitors no output, which gives empty tags.
JXNowPlaying::Tags JXNowPlaying::lookup(const QByteArray &source, Origin *origin)
{
    QVector<PulsePlayingStream> heard, elsewhere;
    if (source.isEmpty() || !PulsePlayingStreams::heardBy(source, heard, elsewhere))
        return Tags();
    // A paused stream plays nothing, yet it is still its program's.
    const QVector<PulsePlayingStream> onServer = heard + elsewhere;
    // Paused streams leave heard only after onServer is built, so a paused stream still tells
    // playsOneOf which process owns a stream.
    heard.erase(std::remove_if(heard.begin(), heard.end(), [](const PulsePlayingStream &s) { return s.corked; }),
                heard.end());
    if (heard.isEmpty())
        return Tags();
    // Origin's streams are the unpaused heard ones; fromMediaPlayers clears them again when the
    // bus cannot answer.
    if (origin) {
        for (const PulsePlayingStream &s : heard)
            origin->streams << s.index;
    }
    Tags tags = fromMediaPlayers(heard, onServer, origin);
    // Stream properties are tried only when no player gave a title, and their result then replaces
    // the player's tags whole.
    if (tags.value("title").isEmpty())
        tags = fromSoundStreams(heard, origin);
    return tags;
}

JXNowPlaying::Tags JXNowPlaying::fromMediaPlayers(const QVector<PulsePlayingStream> &heard,
                                                  const QVector<PulsePlayingStream> &onServer, Origin *origin)
{
    QDBusConnection bus = sessionBus();
    QVector<Player> players;
    if (!bus.isConnected() || heard.isEmpty() || !listPlayers(bus, players)) {
        // Which players have gone is not known: no answer holds on its stream.
        if (origin)
            origin->streams.clear();
        return Tags();
    }
    // pids holds every player's id, empty ones included; playsOneOf checks a stream's id for
    // emptiness before looking it up here.
    QStringList pids;
    for (const Player &p : players) {
        pids << p.pid;
        if (origin)
            origin->players << p.service;
    }
    for (const Player &player : players) {
        // Names are asked only inside playsOneOf, and only when process ids decide nothing, so a
        // player matched by its process costs no name calls.
        quint32 stream = 0;
        if (property(bus, player.service, "PlaybackStatus").toString() != "Playing"
            || !playsOneOf(
                player.pid, [&bus, &player] { return namesOf(bus, player.service); }, heard, onServer, pids,
                &stream))
            continue;
        // Metadata arrives either still marshalled or already as a map; the first is unpacked and
        // the second converted directly.
        const QVariant meta = property(bus, player.service, "Metadata");
        QVariantMap map;
        if (meta.canConvert<QDBusArgument>())
            meta.value<QDBusArgument>() >> map;
        else
            map = meta.toMap();
        const Tags tags = tagsOfMetadata(map);
        // A player whose title is only a file name is passed over and the next playing player gets
        // its turn, so the first match in bus listing order wins.
        if (knownTitle(tags, joined(map.value("xesam:url")))) {
            if (origin) {
                origin->stream = stream;
                origin->player = player.service;
            }
            return tags;
        }
    }
    return Tags();
}

bool JXNowPlaying::playsOneOf(const QString &playerPid, const std::function<QStringList()> &namesOfPlayer,
                              const QVector<PulsePlayingStream> &heard,
                              const QVector<PulsePlayingStream> &onServer, const QStringList &playerPids,
                              quint32 *stream)
{
    // Say the player's pid is 100. A heard stream of process 100 matches at once. If process 100
    // owns a stream only on another output, ownsAStream stops every name match and the result is
    // false. With no pid known, a stream of another player's process is skipped, and one of an
    // unrelated process named "Foo" matches a player name "foo", case ignored.
    auto processOf = [](const PulsePlayingStream &s) { return s.properties.value("application.process.id"); };
    // A player's own stream, wherever it plays, is known by its process:
    // then its name is no proof for any other stream.
    const bool ownsAStream = !playerPid.isEmpty()
                             && std::any_of(onServer.begin(), onServer.end(), [&](const PulsePlayingStream &s) {
                                    return processOf(s) == playerPid;
                                });
    QStringList names;
    bool namesAsked = false;
    for (const PulsePlayingStream &s : heard) {
        const QString pid = processOf(s);
        if (stream)
            *stream = s.index; // meaningful only when true comes back
        if (!playerPid.isEmpty() && pid == playerPid)
            return true;
        // A stream of another player's process is never this one's, whatever its name.
        if (ownsAStream || (!pid.isEmpty() && playerPids.contains(pid)))
            continue;
        // Names cost bus calls, so they are asked once, at the first stream that needs them.
        if (!namesAsked) {
            names = namesOfPlayer();
            namesAsked = true;
        }
        for (const char *key : {"application.name", "application.process.binary", "application.id"}) {
            const QString name = s.properties.value(key);
            if (!name.isEmpty() && names.contains(name, Qt::CaseInsensitive))
                return true;
        }
    }
    return false;
}

JXNowPlaying::Tags JXNowPlaying::fromSoundStreams(const QVector<PulsePlayingStream> &streams, Origin *origin)
{
    // Paused streams are skipped here as well, since a caller may pass streams that lookup has not
    // filtered.
    for (const PulsePlayingStream &s : streams) {
        if (s.corked)
            continue;
        Tags tags;
        auto put = [&](const char *key, const char *property) {
            const QString v = s.properties.value(property);
            if (!v.isEmpty())
                tags.insert(key, boundedTag(key, v));
        };
        put("title", "media.title");
        put("artist", "media.artist");
        put("album", "media.album");
        put("copyright", "media.copyright");
        // The stream's own file name serves as location. Only the stream index goes to origin, and
        // its player stays empty.
        if (knownTitle(tags, s.properties.value("media.filename"))) {
            if (origin)
                origin->stream = s.index;
            return tags;
        }
    }
    return Tags();
}

bool JXNowPlaying::isFileNameTitle(const QString &title, const QString &artist, const QString &location)
{
    // Any named artist makes the title count as real.
    if (!artist.trimmed().isEmpty())
        return false;
    if (!location.isEmpty()) {
        // A location with a scheme is a URL and its path's last part is used; otherwise it is a
        // plain path. "/music/a.b.flac" gives "a.b.flac", which matches whole or as "a.b", without
        // its last extension.
        const QUrl url(location);
        const QString file = url.scheme().isEmpty() ? QFileInfo(location).fileName() : url.fileName();
        if (!file.isEmpty() && (title == file || title == QFileInfo(file).completeBaseName()))
            return true;
    }
    // Otherwise a trimmed title ending in a listed media extension counts, case ignored: "Song.MP3
    // " matches and "Song" does not.
    static const QRegularExpression mediaFile(
        QStringLiteral(
            "\\.(aac|ac3|aif|aiff|alac|ape|avi|caf|flac|m4a|m4b|mka|mkv|mov|mp2|mp3|mp4|mpc|oga|ogg|"
            "opus|wav|webm|wma|wv)$"),
        QRegularExpression::CaseInsensitiveOption);
    return mediaFile.match(title.trimmed()).hasMatch();
}
