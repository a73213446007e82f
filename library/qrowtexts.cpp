#include "library/qrowtexts.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

namespace {

// The block: one byte telling the width of the offsets (2 or 4 bytes), the
// end of each text at that width, then the texts.
size_t headerSize(unsigned width)
{
    return 1 + size_t(width) * QRowTexts::FieldCount;
}

uint32_t endOf(const char *block, int field)
{
    const unsigned width = static_cast<unsigned char>(block[0]);
    if (width == 2) {
        uint16_t end;
        std::memcpy(&end, block + 1 + 2 * size_t(field), sizeof end);
        return end;
    }
    uint32_t end;
    std::memcpy(&end, block + 1 + 4 * size_t(field), sizeof end);
    return end;
}

} // namespace

struct QRowTexts::Block
{
    std::atomic<uint32_t> holders{1};
    // The texts are views into a history entry's bytes, not the bytes
    // that follow.
    bool inEntry = false;
    // Followed by the bytes: the width, the ends, the texts.
    char *bytes() { return reinterpret_cast<char *>(this + 1); }
    const char *bytes() const { return reinterpret_cast<const char *>(this + 1); }
};

// A row whose texts are those of its history record reads them where the
// history keeps them: the entry's bytes are shared, never copied, and the
// block holds only where each text is packed there (the file name is the
// path's last part). A large history has many rows: 40 bytes each.
struct QRowTexts::EntryBlock : QRowTexts::Block
{
    static constexpr uint16_t kNone = 0xFFFF; // an empty text
    HistoryDocument::Entry entry;
    uint16_t place[FieldCount - 1]; // by field, the file name left out
    uint16_t placeOf(int field) const { return place[field < FileName ? field : field - 1]; }
    void setPlace(int field, uint16_t at) { place[field < FileName ? field : field - 1] = at; }
};

QRowTexts::QRowTexts(const QRowTexts &other) noexcept
    : m_block(other.m_block)
{
    if (m_block)
        m_block->holders.fetch_add(1, std::memory_order_relaxed);
}

QRowTexts &QRowTexts::operator=(const QRowTexts &other) noexcept
{
    if (m_block == other.m_block)
        return *this;
    if (other.m_block)
        other.m_block->holders.fetch_add(1, std::memory_order_relaxed);
    release();
    m_block = other.m_block;
    return *this;
}

QRowTexts &QRowTexts::operator=(QRowTexts &&other) noexcept
{
    if (this != &other) {
        release();
        m_block = other.m_block;
        other.m_block = nullptr;
    }
    return *this;
}

void QRowTexts::release() noexcept
{
    Block *block = std::exchange(m_block, nullptr);
    // The last holder, on whatever thread, frees it: the others' reads
    // happen before (acquire on the last count).
    if (block && block->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        if (block->inEntry) {
            delete static_cast<EntryBlock *>(block);
            return;
        }
        block->~Block();
        ::operator delete(block);
    }
}

std::string_view QRowTexts::view(Field field) const
{
    if (!m_block || field >= FieldCount)
        return {};
    if (m_block->inEntry) {
        const auto *in = static_cast<const EntryBlock *>(m_block);
        const uint16_t place = in->placeOf(field == FileName ? FilePath : field);
        if (place == EntryBlock::kNone)
            return {};
        const HistoryDocument::Text text = in->entry.valueAt(place);
        const std::string_view value(text.data, size_t(text.size));
        return field == FileName ? value.substr(value.rfind('/') + 1) : value;
    }
    const char *bytes = m_block->bytes();
    const uint32_t begin = field == 0 ? 0 : endOf(bytes, field - 1);
    const uint32_t end = endOf(bytes, field);
    const size_t header = headerSize(static_cast<unsigned char>(bytes[0]));
    return std::string_view(bytes + header + begin, end - begin);
}

void QRowTexts::set(Field field, std::string_view value)
{
    if (field >= FieldCount)
        return;
    std::string_view values[FieldCount];
    for (int f = 0; f < FieldCount; ++f)
        values[f] = view(Field(f));
    values[field] = value;
    // The views point into the old block until the new one is made.
    setAll(values);
}

void QRowTexts::setAll(const std::string_view (&values)[FieldCount])
{
    size_t total = 0;
    for (const std::string_view &value : values)
        total += value.size();
    if (total == 0) {
        release();
        return;
    }
    if (total > std::numeric_limits<uint32_t>::max())
        throw std::length_error("row texts over 4 GiB");
    // A row's texts are short: two-byte offsets but for a rare long one.
    const unsigned width = total <= std::numeric_limits<uint16_t>::max() ? 2 : 4;
    const size_t header = headerSize(width);
    // The values may be views into the old block: it goes once the new one is made.
    Block *block = new (::operator new(sizeof(Block) + header + total)) Block;
    char *bytes = block->bytes();
    bytes[0] = char(width);
    uint32_t end = 0;
    for (int f = 0; f < FieldCount; ++f) {
        if (!values[f].empty())
            std::memcpy(bytes + header + end, values[f].data(), values[f].size());
        end += uint32_t(values[f].size());
        if (width == 2) {
            const uint16_t narrow = uint16_t(end);
            std::memcpy(bytes + 1 + 2 * size_t(f), &narrow, sizeof narrow);
        } else {
            std::memcpy(bytes + 1 + 4 * size_t(f), &end, sizeof end);
        }
    }
    release();
    m_block = block;
}

bool QRowTexts::readsEntry() const
{
    return m_block && m_block->inEntry;
}

namespace {

// The same text in UTF-8 and UTF-16; ASCII, most of what rows hold, is
// compared in place.
bool sameText(std::string_view utf8, QStringView text)
{
    if (utf8.size() == size_t(text.size())) {
        size_t i = 0;
        while (i < utf8.size() && static_cast<unsigned char>(utf8[i]) < 0x80 && text[int(i)].unicode() < 0x80) {
            if (utf8[i] != char(text[int(i)].unicode()))
                return false;
            ++i;
        }
        if (i == utf8.size())
            return true;
    }
    const QByteArray encoded = text.toUtf8();
    return size_t(encoded.size()) == utf8.size()
           && (utf8.empty() || std::memcmp(encoded.constData(), utf8.data(), utf8.size()) == 0);
}

} // namespace

bool QRowTexts::setFromEntry(const HistoryDocument::Entry &entry, const QStringView (&values)[FieldCount])
{
    using Name = HistoryDocument::Name;
    auto made = std::make_unique<EntryBlock>();
    made->inEntry = true;
    // The entry is read where the block keeps it, so that the places are
    // those of the bytes it holds.
    made->entry = entry;
    HistoryDocument::Text found[FieldCount];
    int places[FieldCount] = {};
    bool pathRead = false;
    made->entry.visitAttributes([&](const HistoryDocument::Attribute &a) {
        if (a.element == 0) {
            if (a.name == Name::ConvertedPath && !pathRead) {
                found[FilePath] = a.value;
                places[FilePath] = a.place;
                pathRead = true;
            }
            return true;
        }
        if (a.element > 1)
            return false; // the playlists' names: not the row's texts
        static const std::pair<Name, Field> fields[] = {
            {Name::ImgPath, Image}, {Name::Title, Title},      {Name::Resolution, Resolution},
            {Name::Time, PlayTime}, {Name::Size, FileSize},    {Name::CreateTime, CreateTime},
            {Name::Format, Format}, {Name::Extend, Extension}, {Name::Artist, Artist},
            {Name::Album, Album},   {Name::Genre, Genre}};
        for (const auto &[name, field] : fields) {
            if (a.name == name) {
                found[field] = a.value;
                places[field] = a.place;
            }
        }
        return true;
    });
    const std::string_view path(found[FilePath].data, size_t(std::max(0, found[FilePath].size)));
    const size_t slash = path.rfind('/');
    const size_t nameAt = slash == std::string_view::npos ? 0 : slash + 1;
    // Only texts read exactly as the record gives them are taken from the
    // entry (a path with backslashes, a format filled in are not).
    for (int f = 0; f < FieldCount; ++f) {
        const std::string_view text = f == FileName
                                          ? path.substr(nameAt)
                                          : std::string_view(found[f].data, size_t(std::max(0, found[f].size)));
        if (!sameText(text, values[f]))
            return false;
        if (f == FileName)
            continue;
        if (text.empty()) {
            made->setPlace(f, EntryBlock::kNone);
            continue;
        }
        if (places[f] >= EntryBlock::kNone)
            return false; // beyond what the places can count
        made->setPlace(f, uint16_t(places[f]));
    }
    release();
    m_block = made.release();
    return true;
}
