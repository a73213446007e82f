#pragma once
// What the desktop says is playing into the output a recording hears: the
// media players on the session bus (MPRIS2) whose own sound stream plays
// there, and the properties of the sound streams playing there. It is the
// recogniser's source of live results.

#include "platform/audio/pulseplayingstreams.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class JXNowPlaying
{
public:
    using Tags = QMap<QString, QByteArray>; // recogniser keys → values
    // What a player or a stream names is cut to these lengths (characters,
    // UTF-16 units): a title, a name or a genre, and a comment or lyrics.
    // Longer ones are no track's: they would be written into the file, its
    // name and the library's record.
    static constexpr int kMaxTagChars = 1024;
    static constexpr int kMaxTextChars = 32 * 1024;

    // The lookup is the codec layer's recogniser source while anybody uses
    // it (a recogniser, from its making to its end). The last user's
    // release waits for a look-up under way and ends the cover reader's
    // thread: call it before the program's end.
    static void acquire();
    static void release();

    // Whose sound a look-up heard: the recogniser keeps a player's answer
    // while the player has left the bus and the stream it named plays on.
    struct Origin
    {
        QVector<quint32> streams; // playing into the output, not paused; none when the bus did not answer
        QStringList players;      // the media players on the bus
        qint64 stream = -1;       // the stream the answer names, -1: none
        QString player;           // the player that gave it, "" for a stream's own
    };

    // What plays into the output whose monitor is `source`: the media
    // players first, then the streams. Empty when nothing there names a
    // title, or the source monitors no output.
    static Tags lookup(const QByteArray &source, Origin *origin = nullptr);
    // The tags of the first playing player that plays one of `heard` (see
    // playsOneOf; `onServer`: every stream of the server) and names a known
    // title; with `origin`, the players on the bus, and the answer's
    // stream and player.
    static Tags fromMediaPlayers(const QVector<PulsePlayingStream> &heard,
                                 const QVector<PulsePlayingStream> &onServer, Origin *origin = nullptr);
    // Whether one of `heard` is a player's own sound: a stream of its
    // process (`playerPid`, empty when the bus does not say); or, while its
    // process owns no stream of `onServer` and the stream's process is none
    // of `playerPids` (every player's), a stream that goes by one of its
    // names (asked only then). `stream`: the index of that stream.
    static bool playsOneOf(const QString &playerPid, const std::function<QStringList()> &namesOfPlayer,
                           const QVector<PulsePlayingStream> &heard,
                           const QVector<PulsePlayingStream> &onServer, const QStringList &playerPids,
                           quint32 *stream = nullptr);
    // The tags of the first of `streams` that plays and names a known title
    // ("media.title", "media.artist", ...); with `origin`, that stream.
    static Tags fromSoundStreams(const QVector<PulsePlayingStream> &streams, Origin *origin = nullptr);
    // A title that is only the name of the file being played (the last part
    // of `location`, a URL or a path, or a name with a media file's
    // extension) while no artist is named: players announce that for a
    // moment before the file's tags.
    static bool isFileNameTitle(const QString &title, const QString &artist, const QString &location);
};
