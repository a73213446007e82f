/*
 * Holds an item's control records as a copy-on-write block. share() adopts a block other items
 * hold, attributeOf() reads it in place, and every write path goes through own(), which first
 * gives the item a block of its own.
 */
#include "qchunkcontrol.h"

QChunkControl::~QChunkControl() = default;

void QChunkControl::share(Shared records)
{
    m_records = std::move(records);
}

// A count above one means another item still holds the block, so its records are copied before any
// write. A null block becomes an empty one.
QChunkControl::Records &QChunkControl::own()
{
    // Items of one list live on one thread: no other holder appears meanwhile.
    if (!m_records)
        m_records = makeShared(Records());
    else if (m_records->ref.loadRelaxed() > 1)
        m_records = makeShared(m_records->records);
    return m_records->records;
}

void QChunkControl::addControl(QWidget *widget, controlType type)
{
    if (!widget)
        return;
    ControlAttribute record;
    record.type = type;
    Records &records = own();
    for (auto &entry : records) {
        if (entry.first == widget) {
            entry.second = record;
            return;
        }
    }
    records.emplace_back(widget, record);
}

ControlAttribute *QChunkControl::getControlAttribute(QWidget *widget)
{
    // The read-only check comes first, so asking for an unregistered widget never copies a shared
    // block.
    if (!attributeOf(widget))
        return nullptr;
    for (auto &entry : own())
        if (entry.first == widget)
            return &entry.second;
    return nullptr;
}

const ControlAttribute *QChunkControl::attributeOf(QWidget *widget) const
{
    if (!m_records)
        return nullptr;
    for (const auto &entry : m_records->records)
        if (entry.first == widget)
            return &entry.second;
    return nullptr;
}
