#pragma once
// Rows nobody lists any more (an entry's old copies, made again) deleted a
// part per turn of the event loop, from the next turn on: 20,000 copies let
// go of at once held the window as long as making them. Whoever hands rows
// over has taken them out of every list and reference first. What is left
// goes at once when the release goes.

#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

class IBaseChunk;

class QRowRelease : public QObject
{
    Q_OBJECT
public:
    explicit QRowRelease(QObject *parent = nullptr);
    ~QRowRelease() override;

    // The rows are this release's to delete.
    void release(std::vector<IBaseChunk *> rows);
    // Nothing is deleted in a turn in which this holds (other parts run
    // then: a turn with both would take as long as both).
    void waitWhile(std::function<bool()> busy) { m_busy = std::move(busy); }
    // Rows handed over and not deleted yet.
    size_t pending() const { return m_rows.size() - m_next; }

private:
    void releasePart();

    std::vector<IBaseChunk *> m_rows;
    size_t m_next = 0;
    QTimer m_nextPart;
    std::function<bool()> m_busy;
};
