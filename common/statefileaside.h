#pragma once
// Sets a damaged state file aside so that at every instant one complete file
// holds every whole record. The damaged file is first kept under the first
// free "<path>.bad[.N]" (a hard link, or a synced copy where the file system
// links none; an older copy is never overwritten) with the folder synced;
// then the caller replaces the file at path atomically with what could be
// read of it (written, synced, renamed over it); only then is the set-aside
// done and noted for the user (StateFileNotices). A kill before the rename
// leaves the damaged file at path, which the next read sets aside again; a
// kill after it leaves the replacement and the kept copy.
//
// A set-aside not done (the replacement could not be written) goes back:
// the kept name is removed and the file at path stays as it was, so that a
// disk refusing the replacement does not gather copies. What holds no
// bytes (a pipe, a device, a link to one) is moved aside instead: no record
// can be lost with it.

#include <QString>

#include <functional>

class StateFileAside
{
public:
    // The moments of a set-aside, for tests that end the process there.
    enum class Step {
        Kept,     // the damaged file is kept under its new name too
        Written,  // the replacement is written, not yet at path
        Replaced, // the replacement stands at path, not yet noted
    };

    // Keeps what stands at path now, damaged for the reason given;
    // isKept() says whether it could (when not, the log says why).
    StateFileAside(const QString &path, const QString &reason);
    // Not done: the kept name goes again.
    ~StateFileAside();
    StateFileAside(const StateFileAside &) = delete;
    StateFileAside &operator=(const StateFileAside &) = delete;

    bool isKept() const { return !m_keptAs.isEmpty(); }
    QString keptAs() const { return m_keptAs; }
    // Why nothing could be kept.
    QString errorString() const { return m_error; }
    // The atomic write of the replacement calls this once its file is
    // written, before it is synced and takes the name (its beforeCommit).
    void written() const;
    // The replacement stands at path: the kept copy stays, logged and noted
    // for the user with the reason and the entries the replacement holds.
    void done(int entriesKept);

    // Called at each step on the thread that takes it; tests end the
    // process there. Set while no state file is set aside.
    static void setStepHook(std::function<void(Step step, const QString &path)> hook);

private:
    // Keeps a regular file: a hard link, else a copy.
    bool keepRegular();
    bool keepByCopy();
    // Moves what holds no bytes to a free name.
    bool moveAside();
    // Moves what is at from to the first free "<path>.bad[.N]", never over
    // a name taken; false with m_error set when it cannot.
    bool takeFreeName(const QByteArray &from);
    void reached(Step step) const;

    QString m_path;
    QString m_reason;
    QString m_keptAs;
    QString m_error;
    bool m_moved = false;
    bool m_done = false;
};
