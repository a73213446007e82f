/*
 * Builds library rows that register themselves with LibraryItemIds for a serial id on construction
 * and unregister in the destructor, which also tells the registry's watchers. The copying
 * constructor delegates to the default one, so a copy always gets a fresh id. The three
 * state-picture paths are composed once per process and shared by every row, and the list-name
 * helpers edit the row's playlist names.
 */
#include "library/qaudiofilechunk.h"

#include "common/qianyutil.h"
#include "library/libraryitemids.h"

// A row is one block of the allocator's 96-byte size (88 bytes and its
// header): a large library holds a row per record, and one more field
// would make every row a block of 112.
static_assert(sizeof(void *) != 8 || sizeof(QAudioFileChunk) <= 88, "a row outgrew its block");

QAudioFileChunk::QAudioFileChunk()
    : m_itemId(LibraryItemIds::add(this))
{
    setVideoType(false);
}

QAudioFileChunk::QAudioFileChunk(QAudioFileChunk *other)
    : QAudioFileChunk()
{
    // A null source yields an empty row that still has its own id.
    if (!other)
        return;
    m_lists = other->m_lists;
    copyRecordOf(*other);
    setToolTipText(other->getToolTipText());
}

QAudioFileChunk::~QAudioFileChunk()
{
    // Watchers are called with this pointer while the row is being destroyed.
    LibraryItemIds::remove(m_itemId, this);
}

namespace {
struct StateIcons
{
    QString recording;
    QString playing;
    QString noFile;
};

const StateIcons &stateIcons()
{
    // The lambda runs on the first call only, building the resource folder path once.
    static const StateIcons icons = [] {
        const QString folder = QIAnyUtil::getResourcePath() + QStringLiteral("/image/FileList/");
        return StateIcons{folder + QStringLiteral("icon_recording.png"),
                          folder + QStringLiteral("icon_playing.png"),
                          folder + QStringLiteral("icon_nofile.png")};
    }();
    return icons;
}
} // namespace

const QString &QAudioFileChunk::recordingIcon()
{
    return stateIcons().recording;
}

const QString &QAudioFileChunk::playingIcon()
{
    return stateIcons().playing;
}

const QString &QAudioFileChunk::noFileIcon()
{
    return stateIcons().noFile;
}

QList<std::string> QAudioFileChunk::listNamesOf(const QStringList &names)
{
    QList<std::string> made;
    made.reserve(names.size());
    for (const QString &name : names)
        made << name.toStdString();
    return made;
}

bool QAudioFileChunk::RemoveList(const std::string &name)
{
    // With duplicate names, the last one appended is the one removed.
    const int at = m_lists.lastIndexOf(name);
    if (at < 0)
        return false;
    m_lists.removeAt(at);
    return true;
}

bool QAudioFileChunk::RemoveList(int index)
{
    // An index out of range leaves the list unchanged and returns false.
    if (index < 0 || index >= m_lists.size())
        return false;
    m_lists.removeAt(index);
    return true;
}
