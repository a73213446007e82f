/*
 * Deletes handed-over rows a slice per event-loop turn. m_rows holds the pointers, and m_next
 * counts those at its front already deleted. release appends rows and arms a zero-interval
 * single-shot timer. releasePart deletes up to RowParts::rows() per tick and rearms while rows
 * remain. The destructor deletes whatever is left.
 */
#include "library/qrowrelease.h"

#include "library/rowparts.h"
#include "library/rowpass.h"

QRowRelease::QRowRelease(QObject *parent)
    : QObject(parent)
{
    m_nextPart.setSingleShot(true);
    m_nextPart.setInterval(0);
    connect(&m_nextPart, &QTimer::timeout, this, &QRowRelease::releasePart);
}

QRowRelease::~QRowRelease()
{
    RowPass::forEach(m_rows, m_next, m_rows.size(), RowPass::RowsAndTexts, [](IBaseChunk *row) { delete row; });
}

void QRowRelease::release(std::vector<IBaseChunk *> rows)
{
    if (rows.empty())
        return;
    // The rows deleted already are not kept.
    m_rows.erase(m_rows.begin(), m_rows.begin() + std::ptrdiff_t(m_next));
    // After the erase the deleted prefix is gone, so indexing restarts at the front.
    m_next = 0;
    if (m_rows.empty())
        m_rows = std::move(rows);
    else
        m_rows.insert(m_rows.end(), rows.begin(), rows.end());
    if (!m_nextPart.isActive())
        m_nextPart.start();
}

void QRowRelease::releasePart()
{
    if (m_busy && m_busy()) {
        // Nothing is deleted this turn; the busy check runs again next turn.
        m_nextPart.start();
        return;
    }
    const size_t to = std::min(m_rows.size(), m_next + RowParts::rows());
    // A row lets go of its texts as it goes: those ahead are asked of memory.
    RowPass::forEach(m_rows, m_next, to, RowPass::RowsAndTexts, [](IBaseChunk *row) { delete row; });
    m_next = to;
    if (m_next < m_rows.size()) {
        m_nextPart.start();
        return;
    }
    m_rows.clear();
    // Returns the pointer array's memory after a large batch.
    m_rows.shrink_to_fit();
    m_next = 0;
}
