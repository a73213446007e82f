#pragma once
// One row of the recordings table: a history record, the playlists holding
// it, its play state and the pictures of its state column.

#include "library/qhistorychunk.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <typeinfo>

class QAudioFileChunk : public QHistoryChunk
{
public:
    enum AudioState : quint8 {
        AudioNormal = 0,
        AudioRecording = 1,
        AudioPlaying = 2,
        AudioPause = 3,
        AudioNoFile = 4,
    };

    QAudioFileChunk();
    // A copy for another library entry: the record, names and tool-tip
    // note, but neither the play state nor the fixed flag nor any per-view
    // state.
    explicit QAudioFileChunk(QAudioFileChunk *other);
    ~QAudioFileChunk() override;

    // Serial id of this row, never given to another (library/libraryitemids.h).
    quint64 itemId() const { return m_itemId; }

    // The row an item of a list is, or null. Passes over every row ask it
    // of each: the type is compared before the class tree is walked.
    static QAudioFileChunk *of(IBaseChunk *item)
    {
        if (item && typeid(*item) == typeid(QAudioFileChunk))
            return static_cast<QAudioFileChunk *>(item);
        return dynamic_cast<QAudioFileChunk *>(item);
    }
    static const QAudioFileChunk *of(const IBaseChunk *item) { return of(const_cast<IBaseChunk *>(item)); }

    void SetListsBelong(QList<std::string> names) { m_lists = std::move(names); }
    // The names as the history's record holds them.
    void SetListsFromRecord(const QStringList &names) { m_lists = listNamesOf(names); }
    static QList<std::string> listNamesOf(const QStringList &names);
    QList<std::string> GetListsBelong() const { return m_lists; }
    // Appends even when the name is there already.
    void AppendList(const std::string &name) { m_lists.append(name); }
    // First equal name, -1 when absent.
    int GetListNamePos(const std::string &name) const { return m_lists.indexOf(name); }
    std::string GetListName(int index) const { return m_lists.value(index); }
    // Removes the last equal name.
    bool RemoveList(const std::string &name);
    bool RemoveList(int index);
    void RemoveAllLists() { m_lists.clear(); }

    void SetAudioState(AudioState state) { m_state = state; }
    AudioState GetAudioState() const { return m_state; }
    // The state pictures' paths: every row names the same three files, held
    // once per process rather than by each row.
    static const QString &recordingIcon();
    static const QString &playingIcon();
    static const QString &noFileIcon();

private:
    // First, so that it packs behind the record's last fields.
    AudioState m_state = AudioNormal;
    quint64 m_itemId = 0;
    QList<std::string> m_lists;
};
