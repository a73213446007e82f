#pragma once
// Reads recorded files back with the ffmpeg and ffprobe programs, which know
// nothing of the code under test.

#include <QString>
#include <QVector>

#include <utility>

namespace TestSupport {
class SourceWitness;
}

namespace MediaProbe {

struct Decoded {
    bool ok = false;
    QVector<float> mono; // 44100 Hz
    double seconds() const { return mono.size() / 44100.0; }
};

// Every sample ffmpeg decodes, as mono float at 44100 Hz.
Decoded decode(const QString &path);
// One ffprobe entry of the first audio stream ("codec_name", "sample_rate",
// "channels", "bit_rate") or of the format ("format_name"); "" when absent.
QString streamEntry(const QString &path, const QString &entry);
QString formatEntry(const QString &path, const QString &entry);
// Relative level of a tone against the whole signal in the middle of the
// decoded sound (1.0 = all energy at that frequency).
double toneShare(const QVector<float> &mono, double frequency);
// The same, judged a tenth of a second at a time over that middle second:
// the median of the tenths with sound. Sound recorded through a loaded
// server can break once where the server skipped a cycle; a break takes up
// to the whole share of one second, but only of one tenth here. For a tone
// that must be there: one that must not is judged over the whole second.
double toneShareOfTenths(const QVector<float> &mono, double frequency);
// Seconds of the decoded sound in which a tone is clearly present, counted
// in 10 ms windows.
double toneSeconds(const QVector<float> &mono);
// The pitch of a tone in the decoded sound: the frequency, to the hertz,
// whose power summed over its loud 50 ms windows is greatest. A starved
// server's breaks and gaps in the tone (on PipeWire under full load, a gap
// of 5–9 ms in most tenths of a second) spread some of its power but leave
// the peak where it is, where counting zero crossings does not (it counted
// 630–740 Hz for a 440 Hz tone so heard).
double pitch(const QVector<float> &mono);

// Seconds of tone either side of the longest silence within it: {all, 0}
// when there is none.
std::pair<double, double> toneSecondsAroundThePause(const QVector<float> &mono);

// What the witness heard so far, its first channel.
QVector<float> heardMono(const TestSupport::SourceWitness &witness);
// Waits until a tone played for `seconds` as the witness heard it (its first
// channel): a player started on a loaded machine may take a while before its
// sound comes, which a recorded time does not tell. False after ms.
bool waitHeard(const TestSupport::SourceWitness &witness, double seconds, int ms = 15000);
// Waits until the witness heard a tone end: a tenth of a second heard after
// its last loud 10 ms; the seconds of tone it heard, or -1 after ms.
double waitHeardToItsEnd(const TestSupport::SourceWitness &witness, int ms = 10000);
// Empty when `recorded` seconds of tone are at least what another client
// heard of the same sound (`heard`, from its witness) and at most what was
// `played`, within 0.05 s either way: a starved server loses some of its
// cycles for every client alike (on PipeWire up to 0.3 s of a 3 s tone
// under full load, where the recording and the witness agreed within
// 0.02 s), now and then for one client alone, and a recording can hold no
// more than it was given. Else why not.
QString holdsWhatWasHeard(double recorded, double heard, double played);
// Empty when a recorded file holds the tone: one seamless sine in its middle
// second (a share above minShare), unless the server's own sound broke while
// it recorded (as another client heard it: serverBreaks, from
// SourceWitness::breaks), when the file can be no better, and is to hold the
// tone at its pitch. Else why not.
QString holdsTheTone(const Decoded &file, int serverBreaks, double minShare = 0.8, double frequency = 440);

} // namespace MediaProbe
