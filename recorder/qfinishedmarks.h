#pragma once
// The marks of this process's finished recordings whose records are stored
// in the history but perhaps not yet in its file. Each mark goes once the
// history file holds its record, never before: a kill at any moment leaves
// the mark or the record on disk, and the next start lists the recording
// either way. A mark kept because the history could not be written goes at
// the next start, which finds the record or makes it.

#include <QObject>
#include <QStringList>

class QFinishedMarks : public QObject
{
    Q_OBJECT
public:
    explicit QFinishedMarks(QObject *parent = nullptr);
    // Settles the marks still waiting (settleNow).
    ~QFinishedMarks() override;

    // The record of the finished recording at path is stored: its mark goes
    // once the history's writes so far have reached the file.
    void removeWhenWritten(const QString &path);
    // Closing: waits for the history's writes on their way and removes the
    // marks of the records they hold.
    void settleNow();
    // Marks still waiting for the history file.
    QStringList waiting() const { return m_waiting; }

private:
    void settle(const QStringList &paths, bool written, const QString &reason);

    QStringList m_waiting;
};
