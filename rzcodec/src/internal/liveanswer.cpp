/*
 * Turns the now-playing answers one live recognition reads, one after another, into the answer
 * that counts for its file. offer takes the stream and player keys out of each read. When the read
 * names nothing but its stream plays on, offer may stand the answer before in for it. It then lets
 * follow time which track has been named for the settle time, updates the held-back flags, and
 * hands the tags to SettledAnswer. holdBack resets those flags, so it comes before the reads of a
 * file that follows a cut.
 */
#include "internal/liveanswer.h"

#include "rzcodec/recognizer.h"

#include <sstream>

namespace rz {

namespace {

std::string valueOf(const Tags &tags, const char *key)
{
    // A missing key reads as an empty string, so a key absent from both answers compares equal in
    // sameTrack.
    auto it = tags.find(key);
    return it == tags.end() ? std::string() : it->second;
}

// Reads, then erases, so the RZ_NOW_PLAYING_* keys never reach SettledAnswer or any track
// comparison; a missing key gives "" and the erase does nothing.
std::string take(Tags &tags, const char *key)
{
    std::string value = valueOf(tags, key);
    tags.erase(key);
    return value;
}

// Whole-word match in a whitespace-separated list: in "a b", "b" is found and "ab" is not; an
// empty item is never found, since >> yields no empty word.
bool listed(const std::string &list, const std::string &item)
{
    std::istringstream words(list);
    std::string word;
    while (words >> word) {
        if (word == item)
            return true;
    }
    return false;
}

} // namespace

bool LiveAnswer::sameTrack(const Tags &a, const Tags &b)
{
    for (const char *key : {"title", "artist", "album"}) {
        if (valueOf(a, key) != valueOf(b, key))
            return false;
    }
    return true;
}

void LiveAnswer::holdBack(const Tags &previous)
{
    // An answer without a title leaves m_heldBack empty, which skips every held-back check in
    // offer.
    m_heldBack = SettledAnswer::namesTitle(previous) ? previous : Tags();
    m_anotherHeard = false;
    m_heldBackHolds = m_heldBackRead = m_heldBackSounded = false;
}

bool LiveAnswer::playsOn(const std::string &streams, const std::string &players) const
{
    // The emptiness checks are needed: an empty player is never found by listed, so it would pass
    // the not-listed test.
    return SettledAnswer::namesTitle(m_settled.answer()) && !m_answerStream.empty() && !m_answerPlayer.empty()
           && listed(streams, m_answerStream) && !listed(players, m_answerPlayer);
}

void LiveAnswer::follow(const Tags &tags, Clock::time_point now)
{
    if (SettledAnswer::namesTitle(tags)) {
        m_silent = false;
        // The start time moves only when the track changes, so repeated reads of one track add up:
        // with a settle time of 1 s and reads every 0.3 s from 0 s, the read at 1.2 s makes it
        // lastHeard.
        if (!sameTrack(tags, m_hearing))
            m_hearingSince = now;
        m_hearing = tags;
        if (now - m_hearingSince >= SettledAnswer::kSettleTime)
            m_lastHeard = m_hearing;
        return;
    }
    // Clearing m_hearing makes a track named again after any untitled read start its settle time
    // anew.
    m_hearing.clear();
    if (!m_silent) {
        m_silent = true;
        m_silentSince = now;
    } else if (now - m_silentSince >= SettledAnswer::kSettleTime) {
        m_lastHeard.clear();
    }
}

bool LiveAnswer::offer(Tags tags, const std::string &source, Clock::time_point now, bool sound)
{
    // Taken out first, so namesTitle, sameTrack and SettledAnswer see only the track's own tags.
    const std::string stream = take(tags, RZ_NOW_PLAYING_ANSWER_STREAM);
    const std::string player = take(tags, RZ_NOW_PLAYING_ANSWER_PLAYER);
    const std::string playing = take(tags, RZ_NOW_PLAYING_STREAMS);
    const std::string players = take(tags, RZ_NOW_PLAYING_PLAYERS);
    if (SettledAnswer::namesTitle(tags)) {
        m_answerStream = stream;
        m_answerPlayer = player;
    } else if (playsOn(playing, players)) {
        // Its player has gone, its sound plays on: read as the same answer.
        tags = m_settled.answer();
    } else {
        m_answerStream.clear();
        m_answerPlayer.clear();
    }
    // follow sees the stood-in answer too, so a gone player whose stream plays on is not timed as
    // silence.
    follow(tags, now);
    const bool titled = SettledAnswer::namesTitle(tags);
    const bool heldBackRead = titled && !m_heldBack.empty() && sameTrack(tags, m_heldBack);
    // Another track was read: the one held back may play again.
    if (titled && !m_heldBack.empty() && !heldBackRead)
        m_anotherHeard = true;
    // Sound between two reads of the track held back was its sound: players
    // name the next track before its sound comes.
    if (sound && heldBackRead && m_heldBackRead)
        m_heldBackSounded = true;
    // Stored only after the sound check above, which needs the value of the read before.
    m_heldBackRead = heldBackRead;
    // Cleared on every read: heldAtEnd holds only while the latest read settled on the track held
    // back.
    m_heldBackHolds = false;
    if (!m_settled.offer(std::move(tags), source, now))
        return false;
    // The held-back track counts here only if another track was read since holdBack; otherwise
    // end() may still complete it through heldAtEnd.
    if (!m_heldBack.empty() && sameTrack(m_settled.answer(), m_heldBack)) {
        m_heldBackHolds = true;
        return m_anotherHeard;
    }
    return true;
}

} // namespace rz
