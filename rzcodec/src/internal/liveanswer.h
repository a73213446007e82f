#pragma once
// What one file of a live recognition takes from the answers it reads one
// after another: an answer counts once it has held for the settle time
// (SettledAnswer). A file that follows a cut holds back the track the file
// before heard last, which the player may still name over the silence that
// ends it: that track names this file only once another track was read
// since, or when it still holds as the file ends and the file held its
// sound. A track heard last is one named for the settle time: a track
// named only in the last moment before a cut starts in the next file.
// An answer a player gave also holds while the player has left the bus
// and the stream it named plays on: a player may end before its sound.

#include "internal/settledanswer.h"

namespace rz {

class LiveAnswer
{
public:
    using Clock = SettledAnswer::Clock;

    // This file follows a cut; `previous` is what the file before heard
    // last (none: nothing is held back).
    void holdBack(const Tags &previous);
    // The answer about `source` read at `now`, with whose sound it heard
    // (the RZ_NOW_PLAYING_* keys, taken out of the tags); `sound`: the
    // recorded sound held sound since the read before. True once it counts
    // for this file: answer() is then that answer.
    bool offer(Tags tags, const std::string &source, Clock::time_point now, bool sound);
    // The file's sound ends: true when the track held back has held for the
    // settle time up to the last answer read, and the file held its sound
    // (sound came between two reads naming it); answer() is then that answer.
    bool heldAtEnd() const { return m_heldBackHolds && m_heldBackSounded; }
    const Tags &answer() const { return m_settled.answer(); }
    // The track named last for the settle time, for the file that may
    // follow this one; none once nothing has named a track for that long.
    const Tags &lastHeard() const { return m_lastHeard; }

    // Whether two answers name the same track: a cover or a genre arriving
    // late makes no other track.
    static bool sameTrack(const Tags &a, const Tags &b);

private:
    // Whether a read that names nothing still hears the answer read before:
    // its player left the bus and the stream it named plays on.
    bool playsOn(const std::string &streams, const std::string &players) const;
    void follow(const Tags &tags, Clock::time_point now);

    SettledAnswer m_settled;
    std::string m_answerStream; // of the answer read last, with its player
    std::string m_answerPlayer;
    Tags m_heldBack;
    bool m_anotherHeard = false; // a track other than the one held back was read
    bool m_heldBackHolds = false;
    bool m_heldBackRead = false; // the read before named the track held back
    bool m_heldBackSounded = false;
    Tags m_lastHeard;
    Tags m_hearing; // the track read last, named since m_hearingSince
    Clock::time_point m_hearingSince;
    bool m_silent = false;
    Clock::time_point m_silentSince;
};

} // namespace rz
