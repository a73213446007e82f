// Trim range, segment playback and frame steps of the preview.

#include "media/jxplayermanager.h"

#include "media/jxplayerclass.h"

void JXPlayerManager::setTrimTime(uint64_t start, uint64_t end)
{
    m_trim.set(start, end);
    if (!hasPlayer())
        return;
    // The play end is set before the seek, so playback from the new start already stops at the
    // range's end.
    keepPlayEnd();
    m_player->Seek_Player(start);
}

// Stores the range and marks it as trimmed, then restartInRange stops playback, seeks to
// playStart, zeroes both time texts and reports the new range. Without a player nothing is stored.
void JXPlayerManager::onTrim(uint64_t startTime, uint64_t endTime)
{
    if (!hasPlayer())
        return;
    m_trim.playEnd = endTime;
    m_trim.isTrim = true;
    m_trim.playStart = startTime;
    restartInRange();
}

void JXPlayerManager::onTrimChapter(uint64_t startTime, uint64_t endTime)
{
    onTrim(startTime, endTime);
}

// Clears the range back to zero on both ends, so restartInRange seeks to the media's start and
// reports 0, 0.
void JXPlayerManager::onReset()
{
    if (!hasPlayer())
        return;
    m_trim.isTrim = false;
    m_trim.playEnd = 0;
    m_trim.playStart = 0;
    restartInRange();
}

void JXPlayerManager::restartInRange()
{
    // Stopping comes first, so the seek leaves a stopped player at the range start rather than one
    // still running.
    onStop();
    m_player->Seek_Player(m_trim.playStart);
    showTime(0);
    showTime2(0);
    emit emitTrimTimeChange(m_trim.playStart, m_trim.playEnd);
}

void JXPlayerManager::keepPlayEnd()
{
    m_player->SetPlayEnd_Player(m_trim.stopAt());
}

// Positions are fractions of the media's duration, turned into times by m_trim.at. Only the first
// call of a trim play seeks to the segment start; later calls only move the segment bounds and
// resume from where playback is.
void JXPlayerManager::onTrimPlay(float startPos, float endPos)
{
    if (!hasPlayer())
        return;
    const uint64_t duration = m_player->GetDuration_Player();
    m_trim.segmentStart = m_trim.at(startPos, duration);
    m_trim.segmentEnd = m_trim.at(endPos, duration);
    if (!m_trim.isTrimPlaying) {
        m_trim.isTrimPlaying = true;
        m_player->Seek_Player(m_trim.segmentStart);
    }
    onPlay();
    emit emitPlayState(true);
    emit emitTrimPlayState(true);
}

void JXPlayerManager::onTrimPause()
{
    basePause();
    emit emitPlayState(false);
    emit emitTrimPlayState(false);
}

void JXPlayerManager::onPreviousStep(bool isSeek, float value)
{
    if (!hasPlayer())
        return;
    // Pausing clears isTrimPlaying, so the next onTrimPlay seeks to its segment start again.
    if (!m_player->IsPause_Player()) {
        m_trim.isTrimPlaying = false;
        onTrimPause();
    }
    const uint64_t target = m_trim.at(value, m_player->GetDuration_Player());
    if (isSeek)
        m_player->Seek_Player(target);
    // Steps back only while the target lies after the range start; at or before it, a seek just
    // redraws the frame it landed on.
    if (target > m_trim.playStart)
        m_player->FrameStep_Player(-1);
    else if (isSeek)
        m_player->UpdateVideoFrame_Player();
    reportStep();
}

void JXPlayerManager::onNextStep(bool isSeek, float value)
{
    if (!hasPlayer())
        return;
    if (!m_player->IsPause_Player()) {
        m_trim.isTrimPlaying = false;
        onTrimPause();
    }
    // The target is one unit past the time the fraction gives.
    const uint64_t target = m_trim.at(value, m_player->GetDuration_Player()) + 1;
    if (isSeek)
        m_player->Seek_Player(target);
    // A range end at or before its start runs to the media's end.
    if (!m_trim.hasEnd() || target < m_trim.playEnd)
        m_player->FrameStep_Player(1);
    else if (isSeek)
        m_player->UpdateVideoFrame_Player();
    reportStep();
}

void JXPlayerManager::reportStep()
{
    const uint64_t t = m_player->GetVideoTime_Player();
    // Time since the range start, held at zero before it; a zero player time also gives zero. For
    // example t = 5000 with playStart = 2000 gives 3000.
    const uint64_t relative = t ? (t > m_trim.playStart ? t - m_trim.playStart : 0) : 0;
    // The fraction of the play length is sent once as 0 to 1 and once as a percentage.
    const auto percent = float(JXTrimRange::fraction(relative, getPlaylength()) * 100.0);
    emit emitPlayProgress(percent / 100.0);
    emit emitStartEndProgressValue(percent);
    showTime2(relative);
}
