#pragma once
// Where a stopped recording's file is finished when it lost the name it was
// opened with while it was recorded: moved or renamed (alone or with its
// folder), it is finished under its new name; removed, the codec-layer
// recorder writes it whole again under a free name: its own, in its folder
// made again, else in the default output folder or the home folder. Its
// mark names the new path before the old one's goes, so that a mark always
// names a path the file has or is about to have. Disk work: the recording
// finisher runs it on its worker, between the recorder's stop and finish.

#include <QString>

class QRecordingPlace
{
public:
    enum Change { Unchanged, Moved, Removed };
    struct Result
    {
        Change change = Unchanged;
        // Where the file is finished; the opened path for one that could not
        // be kept.
        QString path;
        // The folder went (moved or removed), not only the file.
        bool folderChanged = false;
        // Removed, and no folder could take it again.
        bool nowhereToKeep = false;
    };

    // Before the finish: where the file of `recorder`, opened at `opened`,
    // is to be finished; its mark follows.
    static Result settle(void *recorder, const QString &opened);
    // After the finish: `settled` moved once more meanwhile is followed by
    // its mark; the path the file has.
    static QString follow(void *recorder, const QString &settled);

private:
    static QString keptPathFor(const QString &opened);
    static void moveMark(const QString &from, const QString &to);
    QRecordingPlace() = default;
};
