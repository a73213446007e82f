/*
 * Implements the list item base. Flags and the column mask live directly in the object, while
 * seldom-set attributes and the key/value store share one lazily made Rare block. Setters go
 * through setRare, which skips allocation when a default value is written to an item that has no
 * block yet. Getters go through rare, which answers defaults while the block is missing. The check
 * state and date go through the inherited key/value store, whose storage storedValues also places
 * in that block.
 */
#include "ibasechunk.h"

#include <QMutex>

const char *const IBaseChunk::CheckKey = "Item_check_key";
const char *const IBaseChunk::DateKey = "CHUNK_DATE_KEY";

// Only an item made with withMutex gets a mutex; a Rare block made later by a setter has none, so
// Lock stays a no-op for it.
IBaseChunk::IBaseChunk(bool withMutex)
{
    // Unchecked is the store's answer for a key never set: a large list's
    // items carry no entry for it.
    if (withMutex) {
        m_rare = std::make_unique<Rare>();
        m_rare->mutex = std::make_unique<QMutex>();
    }
}

IBaseChunk::~IBaseChunk() = default;

// Unlike most attributes, the check state is kept under CheckKey in the key/value store rather
// than in a field.
void IBaseChunk::SetCheck(int state) { setIntValue(CheckKey, state); }
int IBaseChunk::GetCheck() { return getIntValue(CheckKey); }
void IBaseChunk::SetTitle(std::string title)
{
    setRare(&Rare::title, std::move(title));
}
std::string IBaseChunk::GetTitle()
{
    return rare(&Rare::title);
}
void IBaseChunk::SetID(int id)
{
    setRare(&Rare::id, id);
}
int IBaseChunk::GetID()
{
    return rare(&Rare::id);
}
void IBaseChunk::SetOwner(void *owner)
{
    setRare(&Rare::owner, owner);
}
void *IBaseChunk::GetOwner()
{
    return rare(&Rare::owner);
}
void IBaseChunk::setDate(std::string date) { setStringValue(DateKey, std::move(date)); }
std::string IBaseChunk::getDate() { return getStringValue(DateKey); }
void IBaseChunk::setHash(std::string hash)
{
    setRare(&Rare::hash, std::move(hash));
}
std::string IBaseChunk::getHash()
{
    return rare(&Rare::hash);
}
void IBaseChunk::setLocation(std::string location)
{
    setRare(&Rare::location, std::move(location));
}
std::string IBaseChunk::getLocation()
{
    return rare(&Rare::location);
}
void IBaseChunk::setEnable(bool enable) { m_enable = enable; }
bool IBaseChunk::getEnable() { return m_enable; }
void IBaseChunk::SetFilterId(std::string filterId)
{
    setRare(&Rare::filterId, std::move(filterId));
}
std::string IBaseChunk::GetFilterId()
{
    return rare(&Rare::filterId);
}
void IBaseChunk::setItemSearchText(std::string text)
{
    setRare(&Rare::searchText, std::move(text));
}
std::string IBaseChunk::getItemSearchText()
{
    return rare(&Rare::searchText);
}
void IBaseChunk::setImage(std::string path)
{
    setRare(&Rare::image, std::move(path));
}
std::string IBaseChunk::GetImage()
{
    return rare(&Rare::image);
}
void IBaseChunk::setThumbnailImage(std::string path)
{
    setRare(&Rare::thumbnailImage, std::move(path));
}
std::string IBaseChunk::getThumbnailImage()
{
    return rare(&Rare::thumbnailImage);
}
void IBaseChunk::SetImageLen(int length)
{
    setRare(&Rare::imageLength, length);
}
int IBaseChunk::GetImageLen()
{
    return rare(&Rare::imageLength);
}
void IBaseChunk::setData(void *data)
{
    setRare(&Rare::data, data);
}
void *IBaseChunk::getData()
{
    return rare(&Rare::data);
}
void IBaseChunk::setIsDeleted(bool deleted) { m_deleted = deleted; }
bool IBaseChunk::isDeleted() { return m_deleted; }
void IBaseChunk::setSortValue(double value)
{
    setRare(&Rare::sortValue, value);
}
double IBaseChunk::getSortValue()
{
    return rare(&Rare::sortValue);
}
void IBaseChunk::setControlShow(bool show) { m_controlShow = show; }
bool IBaseChunk::getControlShow() { return m_controlShow; }
void IBaseChunk::setToolTipText(std::string text)
{
    setRare(&Rare::toolTipText, std::move(text));
}
std::string IBaseChunk::getToolTipText()
{
    return rare(&Rare::toolTipText);
}
void IBaseChunk::setItemMaskImage(std::string path)
{
    setRare(&Rare::maskImage, std::move(path));
}
std::string IBaseChunk::getItemMakeImage()
{
    return rare(&Rare::maskImage);
}

template<typename T>
void IBaseChunk::setRare(T Rare::*field, T value)
{
    if (!m_rare) {
        // Example: SetTitle("") on a fresh item returns here and allocates nothing; once the block
        // exists, even default values are written into it.
        if (value == T())
            return;
        m_rare = std::make_unique<Rare>();
    }
    (*m_rare).*field = std::move(value);
}

template<typename T>
T IBaseChunk::rare(T Rare::*field) const
{
    // Reads never allocate: a missing block reads as every field's default, so GetID() gives 0.
    return m_rare ? (*m_rare).*field : T();
}

void IBaseChunk::Reset()
{
    // Without the block the three fields already read as defaults. The block itself, the store
    // values and the mutex all stay after a reset.
    if (!m_rare)
        return;
    m_rare->id = 0;
    m_rare->owner = nullptr;
    m_rare->title.clear();
}

bool IBaseChunk::remove()
{
    return true;
}

QDataStorage::Values *IBaseChunk::storedValues(bool make)
{
    if (!m_rare) {
        // With make false, a read on an item that has never stored anything gets null and
        // allocates nothing; with make true the block is created.
        if (!make)
            return nullptr;
        m_rare = std::make_unique<Rare>();
    }
    return &m_rare->values;
}

void IBaseChunk::setColumnEnable(int column, bool on)
{
    // Out-of-range columns are ignored when set; getColumnEnable reports them as enabled, negative
    // ones included.
    if (column < 0 || column > 31)
        return;
    // Example: column 3 gives bit 0x8, and turning it off clears only that bit of the all-ones
    // default.
    const uint32_t bit = 1u << column;
    m_columnEnableMask = on ? (m_columnEnableMask | bit) : (m_columnEnableMask & ~bit);
}

bool IBaseChunk::getColumnEnable(int column) const
{
    if (column < 0 || column > 31)
        return true;
    return (m_columnEnableMask >> column) & 1u;
}

void IBaseChunk::Lock()
{
    if (m_rare && m_rare->mutex)
        m_rare->mutex->lock();
}

void IBaseChunk::UnLock()
{
    if (m_rare && m_rare->mutex)
        m_rare->mutex->unlock();
}
