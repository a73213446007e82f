#include "library/qrowtexts.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <limits>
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

namespace {

// The row's texts where its history entry keeps them: the entry's first
// path, its first child's values (the last of a name), the file name the
// path's last part. Empty where the entry has none. Asked for the path
// alone, the walk ends with the entry's own element.
void entryTexts(const char *packed, std::string_view (&found)[QRowTexts::FieldCount], bool pathOnly = false)
{
    using Name = HistoryDocument::Name;
    std::fill(std::begin(found), std::end(found), std::string_view());
    bool pathRead = false;
    HistoryDocument::Entry::visitAttributes(packed, [&](const HistoryDocument::Attribute &a) {
        const std::string_view value(a.value.data, size_t(std::max(0, a.value.size)));
        if (a.element == 0) {
            if (a.name == Name::ConvertedPath && !pathRead) {
                found[QRowTexts::FilePath] = value;
                pathRead = true;
            }
            return true;
        }
        if (pathOnly || a.element > 1)
            return false; // the playlists' names: not the row's texts
        using T = QRowTexts;
        static const std::pair<Name, T::Field> fields[] = {
            {Name::ImgPath, T::Image}, {Name::Title, T::Title},      {Name::Resolution, T::Resolution},
            {Name::Time, T::PlayTime}, {Name::Size, T::FileSize},    {Name::CreateTime, T::CreateTime},
            {Name::Format, T::Format}, {Name::Extend, T::Extension}, {Name::Artist, T::Artist},
            {Name::Album, T::Album},   {Name::Genre, T::Genre}};
        for (const auto &[name, field] : fields)
            if (a.name == name)
                found[field] = value;
        return true;
    });
    const std::string_view path = found[QRowTexts::FilePath];
    const size_t slash = path.rfind('/');
    found[QRowTexts::FileName] = path.substr(slash == std::string_view::npos ? 0 : slash + 1);
}

} // namespace

QRowTexts::QRowTexts(const QRowTexts &other) noexcept
    : m_word(other.m_word)
{
    HistoryDocument::Packed::holdWord(m_word & ~kInEntry);
}

QRowTexts &QRowTexts::operator=(const QRowTexts &other) noexcept
{
    if (m_word != other.m_word) {
        QRowTexts copy(other);
        std::swap(m_word, copy.m_word);
    }
    return *this;
}

QRowTexts &QRowTexts::operator=(QRowTexts &&other) noexcept
{
    if (this != &other) {
        release();
        m_word = std::exchange(other.m_word, 0);
    }
    return *this;
}

void QRowTexts::release() noexcept
{
    HistoryDocument::Packed::releaseWord(std::exchange(m_word, 0) & ~kInEntry);
}

const char *QRowTexts::bytes() const
{
    return HistoryDocument::Packed::wordData(m_word & ~kInEntry);
}

std::string_view QRowTexts::view(Field field) const
{
    if (!m_word || field >= FieldCount)
        return {};
    if (inEntry()) {
        std::string_view found[FieldCount];
        entryTexts(bytes(), found, field == FilePath || field == FileName);
        return found[field];
    }
    const char *own = bytes();
    const uint32_t begin = field == 0 ? 0 : endOf(own, field - 1);
    const uint32_t end = endOf(own, field);
    const size_t header = headerSize(static_cast<unsigned char>(own[0]));
    return std::string_view(own + header + begin, end - begin);
}

void QRowTexts::views(std::string_view (&out)[FieldCount]) const
{
    if (inEntry()) {
        entryTexts(bytes(), out);
        return;
    }
    for (int f = 0; f < FieldCount; ++f)
        out[f] = view(Field(f));
}

void QRowTexts::set(Field field, std::string_view value)
{
    if (field >= FieldCount)
        return;
    std::string_view values[FieldCount];
    views(values);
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
    // A row's texts are short: two-byte offsets but for a rare long one.
    const unsigned width = total <= std::numeric_limits<uint16_t>::max() ? 2 : 4;
    const size_t header = headerSize(width);
    if (header + total > size_t(std::numeric_limits<int>::max()))
        throw std::length_error("row texts over 2 GiB");
    // The values may be views into the old block: it goes once the new one is made.
    HistoryDocument::Packed block{int(header + total)};
    char *bytes = block.data();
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
    m_word = block.toWord();
}

bool QRowTexts::readsEntry() const
{
    return inEntry();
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
    const HistoryDocument::Packed &packed = entry.packed();
    if (packed.isEmpty())
        return false;
    std::string_view found[FieldCount];
    entryTexts(packed.constData(), found);
    // Only texts read exactly as the record gives them are taken from the
    // entry (a path with backslashes, a format filled in are not, nor a
    // value the file holds escaped: the entry keeps the escape, which the
    // record's own text never equals), so a view never shows an escape.
    for (int f = 0; f < FieldCount; ++f)
        if (!sameText(found[f], values[f]))
            return false;
    release();
    m_word = packed.toWord() | kInEntry;
    return true;
}
