#include "library/qlibrarydeletion.h"

#include "common/qconverteroperate.h"
#include "common/qvideosettingxml.h"
#include "library/qaudiofilechunk.h"
#include "library/qaudiofilemodel.h"
#include "library/qaudiofiletableview.h"
#include "library/qlibrarychunk.h"
#include "library/qlibraryquestions.h"
#include "library/qlibraryrows.h"

#include <QFileInfo>
#include <QItemSelectionModel>
#include <QTimer>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>

QLibraryDeletion::QLibraryDeletion(QLibraryRows &rows, QAudioFileTableView *view, QWidget *owner,
                                   QObject *parent)
    : QObject(parent)
    , m_rows(rows)
    , m_view(view)
    , m_owner(owner)
{
}

QLibraryDeletion::~QLibraryDeletion()
{
    // No row can be told any more; the history still must not list a file
    // that is gone.
    for (const Running &running : m_running) {
        if (!running.job)
            continue;
        QStringList gone;
        for (const QFileDisposal::Outcome &outcome : running.job->finish())
            if (outcome.gone)
                gone << outcome.path;
        if (!gone.isEmpty())
            QVideoSettingXml::removeConvertedInfos(recordsToForget(gone, running.taken));
    }
}

bool QLibraryDeletion::takeOut(const QString &path)
{
    if (!m_deleting.contains(path))
        return true;
    for (const Running &running : m_running)
        if (running.job && !running.job->withdraw(path))
            return false;
    m_deleting.remove(path);
    return true;
}

int QLibraryDeletion::showAskDlg(const QString &text)
{
    return QLibraryQuestions::askRemoveOrDelete(m_owner, text);
}

void QLibraryDeletion::removeFromEntry(const std::vector<QAudioFileChunk *> &rows)
{
    QLibraryChunk *list = m_rows.current().shownEntry();
    if (!list || (!list->isAllRecordings() && !list->isLatestRecordings() && !list->isPlaylist()))
        return;
    std::vector<IBaseChunk *> going;
    if (list->isAllRecordings()) {
        // The entry's rows are the master rows themselves: out of every
        // list, then gone.
        QVideoSettingXml::removeConvertedInfos(pathsOf(rows));
        going.assign(rows.begin(), rows.end());
        m_rows.entries().markAllStale();
    } else {
        // The master rows know the playlists; a copy made before a change
        // may not.
        std::unordered_set<std::string_view> paths;
        for (QAudioFileChunk *row : rows)
            paths.insert(row->textView(QRowTexts::FilePath));
        const auto masters = m_rows.mastersOf(paths);
        const std::string title = list->GetTitle();
        // Only the field that changes is rewritten in each record: not new
        // any more (after a restart too), or out of this playlist wholly.
        const QVector<bool> held = list->isLatestRecordings()
                                       ? QVideoSettingXml::clearNewMarks(pathsOf(rows))
                                       : QVideoSettingXml::leavePlaylist(pathsOf(rows),
                                                                         QString::fromStdString(title));
        for (size_t i = 0; i < rows.size(); ++i) {
            QAudioFileChunk *row = rows[i];
            if (!held.at(int(i)))
                continue; // its record is gone: the row stays
            const auto found = masters.find(row->textView(QRowTexts::FilePath));
            QAudioFileChunk *master = found != masters.end() ? found->second : nullptr;
            if (list->isLatestRecordings()) {
                row->setNewAdd(false);
                if (master)
                    master->setNewAdd(false);
            } else {
                QAudioFileChunk *own = master ? master : row;
                while (own->RemoveList(title)) { }
                row->SetListsBelong(own->GetListsBelong());
            }
            going.push_back(row);
        }
    }
    if (going.empty())
        return;
    m_rows.forgetRows(going);
    if (!list->isAllRecordings()) {
        // The entry's copies are its own: they leave its list, then go.
        const std::unordered_set<IBaseChunk *> gone(going.begin(), going.end());
        std::vector<IBaseChunk *> kept = list->GetAudioDatasList();
        kept.erase(
            std::remove_if(kept.begin(), kept.end(), [&gone](IBaseChunk *r) { return gone.count(r) > 0; }),
            kept.end());
        list->SetAudioDatasList(std::move(kept));
    }
    for (IBaseChunk *row : going)
        delete row;
}

void QLibraryDeletion::deleteFiles(const std::vector<QAudioFileChunk *> &rows, bool wholeEntry)
{
    QStringList paths;
    for (QAudioFileChunk *row : rows) {
        const QString path = row->qtext(QRowTexts::FilePath);
        if (m_deleting.contains(path))
            continue;
        m_deleting.insert(path);
        paths << path;
    }
    // The records are only held here: the worker reads in each the folder
    // its file's folder walk stops at.
    const QVector<QVideoSettingXml::HeldRecord> records = QVideoSettingXml::holdRecords(paths);
    QVector<QFileDisposal::Request> files;
    files.reserve(paths.size());
    TakenFiles taken;
    taken.reserve(paths.size());
    for (int i = 0; i < paths.size(); ++i) {
        files.append({paths.at(i), records.at(i)});
        Taken &file = taken[paths.at(i)];
        for (QAudioFileChunk *row : m_rows.mastersAt(paths.at(i).toStdString()))
            file.masters.push_back(row->itemId());
        file.record = records.at(i);
    }
    if (files.isEmpty())
        return;
    auto *job = new QFileDisposal(this);
    connect(job, &QFileDisposal::disposed, this,
            [this, job](const QFileDisposal::Outcomes &outcomes) { filesDisposed(job, outcomes); });
    m_running.push_back({job, wholeEntry ? m_rows.current().shownEntry() : nullptr, std::move(taken)});
    job->start(files, QConverterOperate::getConverterPath());
}

void QLibraryDeletion::filesDisposed(QFileDisposal *job, const QFileDisposal::Outcomes &outcomes)
{
    LibraryItemRef<QLibraryChunk> wholeEntry;
    TakenFiles taken;
    const auto running = std::find_if(m_running.begin(), m_running.end(),
                                      [job](const Running &r) { return r.job == job; });
    if (running != m_running.end()) {
        wholeEntry = running->wholeEntry;
        taken = std::move(running->taken);
        m_running.erase(running);
    }
    job->deleteLater();
    QStringList gone;
    QStringList kept;
    for (const QFileDisposal::Outcome &outcome : outcomes) {
        if (outcome.withdrawn) {
            // Taken out by a rename: it left the deleting files then.
            kept << tr("%1: it was renamed before its turn came").arg(outcome.path);
            continue;
        }
        m_deleting.remove(outcome.path);
        if (outcome.gone)
            gone << outcome.path;
        else
            kept << tr("%1: %2").arg(outcome.path, outcome.reason);
    }
    if (!gone.isEmpty())
        forgetFiles(gone, taken);
    QLibraryChunk *entry = wholeEntry.get();
    if (kept.isEmpty() && entry && entry == m_rows.current().shownEntry())
        shownEntryEmptied();
    if (!kept.isEmpty()) {
        constexpr int kListed = 10;
        QString text = tr("%n file(s) could not be deleted and stay in the library:", nullptr, kept.size());
        text += QLatin1Char('\n') + QStringList(kept.mid(0, kListed)).join(QLatin1Char('\n'));
        if (kept.size() > kListed)
            text += QLatin1Char('\n') + tr("and %n more.", nullptr, kept.size() - kListed);
        // Told once this change is over, not from inside it.
        QTimer::singleShot(0, this, [this, text] { QLibraryQuestions::tell(m_owner, text); });
    }
    emit deletionEnded();
}

QStringList QLibraryDeletion::recordsToForget(const QStringList &paths, const TakenFiles &taken)
{
    // Compared as the history holds them, unpacked by no one.
    QVector<QVideoSettingXml::HeldRecord> held;
    held.reserve(paths.size());
    for (const QString &path : paths)
        held << taken.value(path).record;
    const QVector<QVideoSettingXml::HeldState> states = QVideoSettingXml::heldStates(paths, held);
    QStringList forget;
    forget.reserve(paths.size());
    for (int i = 0; i < paths.size(); ++i) {
        const QVideoSettingXml::HeldState state = states.at(i);
        if (state == QVideoSettingXml::HeldState::None)
            continue;
        // Another record of a file that is there again: a recording that
        // took the name after the file was deleted.
        if (state == QVideoSettingXml::HeldState::Other && taken.contains(paths.at(i))
            && QFileInfo::exists(paths.at(i)))
            continue;
        forget << paths.at(i);
    }
    return forget;
}

void QLibraryDeletion::forgetFiles(const QStringList &paths, const TakenFiles &taken)
{
    QLibraryCurrent &current = m_rows.current();
    // The records in one change of the history.
    QVideoSettingXml::removeConvertedInfos(recordsToForget(paths, taken));
    std::vector<std::string> texts;
    texts.reserve(size_t(paths.size()));
    for (const QString &path : paths)
        texts.push_back(path.toStdString());
    const std::unordered_set<std::string_view> gone(texts.begin(), texts.end());
    // The master rows taken with the files, found by id (by path when none
    // were taken); the running recording's row is never taken: the name its
    // tags plan may be a deleted file's. A row that came for a path since
    // (a recording that took the name) is not theirs and stays.
    const QAudioFileChunk *recording = current.recordingRow();
    std::vector<IBaseChunk *> going;
    for (int i = 0; i < paths.size(); ++i) {
        const std::string_view path = texts[size_t(i)];
        const auto found = taken.constFind(paths.at(i));
        if (found == taken.constEnd()) {
            for (QAudioFileChunk *row : m_rows.mastersAt(path))
                going.push_back(row);
            continue;
        }
        for (quint64 id : found->masters) {
            auto *row = dynamic_cast<QAudioFileChunk *>(m_rows.rowOfId(id));
            if (row && row != recording && row->textView(QRowTexts::FilePath) == path)
                going.push_back(row);
        }
    }
    const std::unordered_set<const IBaseChunk *> goingRows(going.begin(), going.end());
    // The paths that stay listed by a row of their own.
    std::unordered_set<std::string_view> stillListed;
    for (std::string_view path : gone)
        for (QAudioFileChunk *row : m_rows.mastersAt(path))
            if (!goingRows.count(row))
                stillListed.insert(path);
    const auto goes = [&](const IBaseChunk *item) {
        if (goingRows.count(item))
            return true;
        const auto *row = dynamic_cast<const QAudioFileChunk *>(item);
        if (!row || row == recording)
            return false;
        const std::string_view path = row->textView(QRowTexts::FilePath);
        return gone.count(path) > 0 && stillListed.count(path) == 0;
    };
    // Whichever row of them plays, in whatever entry, plays no more.
    const QAudioFileChunk *playing = current.playingRow();
    const bool wasPlaying = playing && goes(playing);
    if (wasPlaying)
        current.setPlayingRow(nullptr);
    // The shown entry's own copies go with them; other entries make theirs
    // again when next shown.
    QLibraryChunk *shown = current.shownEntry();
    std::vector<IBaseChunk *> kept;
    bool shownChanged = false;
    if (shown && !shown->isAllRecordings()) {
        for (IBaseChunk *item : shown->GetAudioDatasList()) {
            const bool copyGoes = !goingRows.count(item) && goes(item);
            (copyGoes ? going : kept).push_back(item);
            shownChanged = shownChanged || copyGoes;
        }
    }
    m_rows.entries().markAllStale();
    // The rows in one change of the table.
    m_rows.forgetRows(going);
    if (shownChanged)
        shown->SetAudioDatasList(std::move(kept));
    for (IBaseChunk *row : going)
        delete row;
    showEntryRows();
    // The bar lets go of the files no row lists any more.
    QStringList unlisted;
    for (int i = 0; i < paths.size(); ++i)
        if (!stillListed.count(texts[size_t(i)]))
            unlisted << paths.at(i);
    emit emitRemovePlayFiles(unlisted);
    if (wasPlaying && current.playingEntry())
        current.playingEntry()->SetIsPlaying(false);
}

void QLibraryDeletion::showEntryRows()
{
    if (QLibraryChunk *entry = m_rows.current().shownEntry())
        m_rows.show(entry->GetAudioDatasList());
}

void QLibraryDeletion::takeRows(const std::vector<QAudioFileChunk *> &rows, int answer)
{
    if (rows.empty())
        return;
    if (answer == 2) {
        deleteFiles(rows, false);
        return;
    }
    QLibraryCurrent &current = m_rows.current();
    const QStringList paths = pathsOf(rows);
    const bool wasPlaying = current.playingRow()
                            && std::find(rows.begin(), rows.end(), current.playingRow()) != rows.end();
    removeFromEntry(rows);
    showEntryRows();
    if (current.playingEntry() == current.shownEntry())
        emit emitRemovePlayFiles(paths);
    if (wasPlaying && current.playingEntry())
        current.playingEntry()->SetIsPlaying(false);
}

void QLibraryDeletion::OnActDeleteFile()
{
    const QList<QAudioFileChunk *> selected = m_view->selectedRows();
    if (selected.isEmpty())
        return;
    const int answer = showAskDlg(
        tr("Do you want to delete the selected files or just move \nthe files from the list?"));
    if (answer == 0)
        return;
    QAudioFileChunk *recording = m_rows.current().recordingRow();
    std::vector<QAudioFileChunk *> taken;
    for (auto it = selected.crbegin(); it != selected.crend(); ++it) {
        QAudioFileChunk *row = *it;
        if (row->GetAudioState() == QAudioFileChunk::AudioRecording || row == recording)
            continue;
        taken.push_back(row);
    }
    takeRows(taken, answer);
}

void QLibraryDeletion::OnDeleteItem(const QModelIndex &index)
{
    if (!index.isValid() || !index.model())
        return;
    QAudioFileChunk *row = QAudioFileModel::rowItem(index);
    if (!row || row == m_rows.current().recordingRow())
        return;
    const int answer = showAskDlg(
        tr("Do you want to delete the selected files or just move \nthe files from the list?"));
    if (answer == 0)
        return;
    takeRows({row}, answer);
}

void QLibraryDeletion::OnActDeleteAllFiles()
{
    const int answer = showAskDlg(
        tr("Do you want to delete all files or just move the \nfiles from the list?"));
    if (answer == 1)
        OnRemoveCurPlayList();
    else if (answer == 2)
        OnDeleteFilesOfCurList();
    else
        return;
    showEntryRows();
}

std::vector<QAudioFileChunk *> QLibraryDeletion::takeableRows(const std::vector<IBaseChunk *> &rows) const
{
    // Last first; the running recording is never taken.
    std::vector<QAudioFileChunk *> taken;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (auto *row = dynamic_cast<QAudioFileChunk *>(*it); row && row != m_rows.current().recordingRow())
            taken.push_back(row);
    return taken;
}

QStringList QLibraryDeletion::pathsOf(const std::vector<QAudioFileChunk *> &rows)
{
    QStringList paths;
    paths.reserve(int(rows.size()));
    for (QAudioFileChunk *row : rows)
        paths << row->qtext(QRowTexts::FilePath);
    return paths;
}

void QLibraryDeletion::shownEntryEmptied()
{
    showEntryRows();
    const QLibraryCurrent &current = m_rows.current();
    if (current.playingEntry() && current.playingEntry() == current.shownEntry()) {
        emit emitRemoveAllPlayFiles();
        emit emitPlayingList(0);
    }
}

void QLibraryDeletion::OnRemoveCurPlayList()
{
    if (QLibraryChunk *entry = m_rows.current().shownEntry()) {
        removeFromEntry(takeableRows(entry->GetAudioDatasList()));
        shownEntryEmptied();
    }
}

void QLibraryDeletion::OnDeleteFilesOfCurList()
{
    QLibraryChunk *entry = m_rows.current().shownEntry();
    if (!entry || entry->GetAudioDatasList().empty())
        return;
    const std::vector<QAudioFileChunk *> taken = takeableRows(entry->GetAudioDatasList());
    if (!entry->isPlaylist()) {
        // The rows go as their files do.
        deleteFiles(taken, true);
        return;
    }
    // A playlist goes at once (the panel removes it next); its files
    // follow, and one that stays is left in no playlist of that name.
    deleteFiles(taken, false);
    removeFromEntry(taken);
    m_rows.entries().markAllStale();
    shownEntryEmptied();
}

void QLibraryDeletion::OnDeleteAllFiles()
{
    QLibraryCurrent &current = m_rows.current();
    deleteFiles(takeableRows(m_rows.all()), false);
    emit emitRemoveAllPlayFiles();
    emit emitPlayingList(0);
    current.setPlayingRow(nullptr);
    current.setEditingRow(nullptr);
    m_view->viewport()->update();
}
