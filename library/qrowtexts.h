#pragma once
// The texts of one recordings-table row in one block: the end offset of each
// text (two bytes wide unless the texts are long), then their UTF-8 bytes one
// after another. A large library has many
// rows, and a string object per text cost a row more than its texts: an
// empty one still takes its room, a long one a block of its own.
// A block never changes once made: a change makes a new one, and copies
// share it (a playlist's copy of a row, the keys a sort or a search takes to
// a worker), counting their holders atomically, so that a block handed to
// another thread stays whole however the row changes meanwhile.

#include "common/historydocument.h"

#include <QStringView>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

class QRowTexts
{
public:
    enum Field : uint8_t {
        FilePath,
        FileName,
        Title,
        Artist,
        Album,
        Genre,
        PlayTime,
        FileSize,
        CreateTime,
        Resolution,
        Extension,
        Format,
        Image,
        FieldCount
    };

    QRowTexts() = default;
    ~QRowTexts() { release(); }
    QRowTexts(const QRowTexts &other) noexcept;
    QRowTexts &operator=(const QRowTexts &other) noexcept;
    QRowTexts(QRowTexts &&other) noexcept
        : m_word(other.m_word)
    {
        other.m_word = 0;
    }
    QRowTexts &operator=(QRowTexts &&other) noexcept;

    // Valid while this holder keeps the block (until its next change).
    std::string_view view(Field field) const;
    std::string text(Field field) const { return std::string(view(field)); }
    // Every field's view at once (where the texts are read in the history's
    // entry, one walk over it rather than one per field).
    void views(std::string_view (&out)[FieldCount]) const;
    void set(Field field, std::string_view value);
    // Every field at once, in the order of Field: one block made once.
    void setAll(const std::string_view (&values)[FieldCount]);
    // Every field at once, read where the history's entry of the record
    // keeps them: the entry's bytes are shared, not copied, and a text is
    // looked for there when it is read. Only when each of the values (the
    // record's texts, in the order of Field) reads the same there; false
    // and nothing changed else.
    bool setFromEntry(const HistoryDocument::Entry &entry, const QStringView (&values)[FieldCount]);
    // The texts are read where a history entry keeps them.
    bool readsEntry() const;
    // Both hold the same block (or none).
    bool sharesWith(const QRowTexts &other) const { return m_word == other.m_word; }
    // Asks the processor for the block ahead of a copy (a pass over many
    // rows' texts waits on memory, not on its work).
    void prefetch() const { __builtin_prefetch(reinterpret_cast<const void *>(m_word & ~kInEntry), 1); }

private:
    static constexpr uintptr_t kInEntry = 1;
    bool inEntry() const { return m_word & kInEntry; }
    void release() noexcept;
    const char *bytes() const;

    // Packed bytes held as a word (HistoryDocument::Packed::toWord): the
    // row's own block of texts, or (kInEntry set) its history entry's,
    // whose texts are looked for when read. A large library has many rows,
    // and a block of where each text lies in the entry took one 48 bytes
    // more. 0 while every text is empty.
    uintptr_t m_word = 0;
};
