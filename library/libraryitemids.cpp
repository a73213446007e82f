#include "library/libraryitemids.h"

#include <QMap>
#include <QMutex>
#include <QMutexLocker>

#include <deque>
#include <memory>
#include <utility>

namespace LibraryItemIds {
namespace {

// Items by id, in pages of consecutive ids: ids only grow, so a large
// history's rows, made one after another, fill whole pages and an item
// costs its pointer. A page whose items have all gone is let go, and the
// oldest pages leave the directory once empty; a page kept for one item
// among gone ones (a recording made between playlist switches) costs 4 KB.
class ItemsById
{
public:
    IBaseChunk *value(quint64 id) const
    {
        const Page *page = pageOf(id);
        return page ? page->items[id & kPageMask] : nullptr;
    }

    void append(quint64 id, IBaseChunk *item)
    {
        const quint64 number = id >> kPageBits;
        if (m_pages.empty())
            m_first = number;
        while (number - m_first >= m_pages.size())
            m_pages.emplace_back();
        std::unique_ptr<Page> &page = m_pages[size_t(number - m_first)];
        if (!page)
            page = std::make_unique<Page>();
        page->items[id & kPageMask] = item;
        ++page->live;
    }

    void remove(quint64 id)
    {
        Page *page = pageOf(id);
        if (!page || !page->items[id & kPageMask])
            return;
        page->items[id & kPageMask] = nullptr;
        if (--page->live > 0)
            return;
        m_pages[size_t((id >> kPageBits) - m_first)].reset();
        while (!m_pages.empty() && !m_pages.front()) {
            m_pages.pop_front();
            ++m_first;
        }
    }

private:
    static constexpr unsigned kPageBits = 9;
    static constexpr quint64 kPageMask = (quint64(1) << kPageBits) - 1;
    struct Page
    {
        IBaseChunk *items[size_t(1) << kPageBits] = {};
        size_t live = 0;
    };

    Page *pageOf(quint64 id) const
    {
        const quint64 number = id >> kPageBits;
        if (m_pages.empty() || number < m_first || number - m_first >= m_pages.size())
            return nullptr;
        return m_pages[size_t(number - m_first)].get();
    }

    std::deque<std::unique_ptr<Page>> m_pages;
    quint64 m_first = 0;
};

struct Registry
{
    QMutex mutex;
    quint64 nextId = 0;
    ItemsById items;
    int nextHandle = 0;
    QMap<int, Watcher> watchers;
    // The watchers as one shared list: an item that goes takes it without
    // copying each watcher (a switch of entries frees thousands of rows).
    QList<Watcher> told;
};

Registry &registry()
{
    static Registry r;
    return r;
}
} // namespace

quint64 add(IBaseChunk *item)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    const quint64 id = ++r.nextId;
    r.items.append(id, item);
    return id;
}

void remove(quint64 id, IBaseChunk *item)
{
    Registry &r = registry();
    QList<Watcher> watchers;
    {
        QMutexLocker lock(&r.mutex);
        r.items.remove(id);
        watchers = r.told;
    }
    // Read as const: a loop over the list as it is would copy each watcher.
    for (const Watcher &watcher : std::as_const(watchers))
        watcher(id, item);
}

IBaseChunk *find(quint64 id)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return id ? r.items.value(id) : nullptr;
}

int watch(Watcher watcher)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    const int handle = ++r.nextHandle;
    r.watchers.insert(handle, std::move(watcher));
    r.told = r.watchers.values();
    return handle;
}

void unwatch(int handle)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.watchers.remove(handle);
    r.told = r.watchers.values();
}

} // namespace LibraryItemIds
