#include "library/qlibrarytablecontroller.h"

#include "common/qvideosettingxml.h"
#include "library/librarytexts.h"
#include "library/qaudiofilechunk.h"
#include "library/qaudiofilemodel.h"
#include "library/qaudiofilesortmodel.h"
#include "library/qaudiofiletableview.h"
#include "library/qentrycopier.h"
#include "library/qinfolinetotals.h"
#include "library/qlibrarychunk.h"
#include "library/qlibraryrows.h"
#include "library/qrowcontrols.h"
#include "library/qrowrelease.h"
#include "library/qrowsearchjob.h"
#include "library/qrowsortjob.h"
#include "library/rowpass.h"
#include "widgetkit/qjxlineedit.h"

#include <QFileInfo>
#include <QLabel>

#include <algorithm>
#include <string>

QLibraryTableController::QLibraryTableController(QLibraryRows &rows, const QRowControls &controls,
                                                 QAudioFileTableView *view, QAudioFileSortModel *sortModel,
                                                 QLabel *info, QJXLineEdit *search, QObject *parent)
    : QObject(parent)
    , m_rows(rows)
    , m_controls(controls)
    , m_view(view)
    , m_sortModel(sortModel)
    , m_info(info)
    , m_search(search)
    , m_sortJob(new QRowSortJob(rows, this))
    , m_totals(new QInfoLineTotals(rows, sortModel, this))
    , m_searchJob(new QRowSearchJob(rows, *sortModel, *m_totals, this))
    , m_release(new QRowRelease(this))
    , m_copier(new QEntryCopier(rows, controls, *m_release, this))
{
    // An entry's copies made over several turns are shown once made; old
    // copies go in turns of their own, after that.
    connect(m_copier, &QEntryCopier::made, this, &QLibraryTableController::takeCopies);
    m_release->waitWhile([this] { return m_copier->isMaking() || m_rows.untold() > 0; });
    // The info line follows whatever the table shows.
    connect(m_totals, &QInfoLineTotals::changed, this, &QLibraryTableController::showTotals);
    connect(sortModel, &QAudioFileSortModel::orderRequested, this,
            [this](int column, Qt::SortOrder order) { m_sortJob->sortBy(QRowOrder(column, order)); });
    connect(search, &QLineEdit::textChanged, this, &QLibraryTableController::OnSearchTextChange);
    connect(view, &QAbstractItemView::clicked, this, &QLibraryTableController::OnClickItem);
    connect(view, &QAbstractItemView::entered, this, &QLibraryTableController::OnHoverItem);
}

bool QLibraryTableController::isAllRecordings(QLibraryChunk *entry) const
{
    return entry && entry->isAllRecordings();
}

void QLibraryTableController::OnChangeList(quint64 entryId)
{
    // Only a live entry: a signal may name one that is gone.
    QLibraryChunk *entry = LibraryItemIds::itemOf<QLibraryChunk>(entryId);
    if (!entry)
        return;
    // Copies begun for another entry are not wanted any more.
    m_copier->cancel();
    if (holdsCopies(entry) && !m_rows.entries().isFresh(entry->GetTitle())) {
        // The table shows what it shows until they are made.
        m_copier->make(entry);
        return;
    }
    showEntry(entry);
}

bool QLibraryTableController::holdsCopies(QLibraryChunk *entry) const
{
    return !isAllRecordings(entry) && (entry->GetListType() == QLibraryChunk::ListAll || entry->isPlaylist());
}

void QLibraryTableController::showEntry(QLibraryChunk *entry)
{
    m_totals->recountAround([&] {
        m_search->clear();
        m_rows.current().setShownEntry(entry);
        if (!m_rows.entries().isFresh(entry->GetTitle())) {
            m_rows.entries().markFresh(entry->GetTitle());
            if (isAllRecordings(entry))
                m_rows.setAllEntry(entry);
        }
        if (isAllRecordings(entry))
            purgeGoneRows();
        m_rows.show(entry->GetAudioDatasList());
    });
    showLoading();
}

void QLibraryTableController::takeCopies(quint64 entryId)
{
    QLibraryChunk *entry = LibraryItemIds::itemOf<QLibraryChunk>(entryId);
    if (!entry)
        return;
    QEntryCopier::Made made = m_copier->take();
    // The old copies leave the entry, then the table (when it shows them),
    // then every reference; they go a part per turn after that.
    std::vector<IBaseChunk *> old;
    old.swap(entry->rowsToEdit());
    entry->SetAudioDatasList(std::move(made.copies));
    QLibraryCurrent &current = m_rows.current();
    if (made.playing)
        current.setPlayingRow(made.playing);
    m_rows.entries().markFresh(entry->GetTitle());
    showEntry(entry);
    for (const QAudioFileChunk *held : {current.playingRow(), current.editingRow()})
        if (held && std::find(old.begin(), old.end(), held) != old.end())
            current.forgetRow(held->itemId());
    m_release->release(std::move(old));
}

void QLibraryTableController::purgeGoneRows()
{
    // Master rows whose files were found gone leave the library, unless
    // they play.
    if (!m_rows.mayHoldGoneRows())
        return;
    std::vector<QAudioFileChunk *> gone;
    bool playingGone = false;
    for (IBaseChunk *item : m_rows.all()) {
        auto *row = QAudioFileChunk::of(item);
        if (!row || !row->isDeleted())
            continue;
        const int state = row->GetAudioState();
        if (state < QAudioFileChunk::AudioRecording || state > QAudioFileChunk::AudioPause)
            gone.push_back(row);
        else
            playingGone = true;
    }
    m_rows.setMayHoldGoneRows(playingGone);
    if (gone.empty())
        return;
    // The rows go in one change of the lists and the model, before any of
    // them is freed.
    m_rows.forgetRows(std::vector<IBaseChunk *>(gone.begin(), gone.end()));
    // A gone file's path may name another recording by now (one renamed
    // to it): that one keeps its record. Their records in one change of
    // the history.
    QAudioFileChunk *recording = m_rows.current().recordingRow();
    const auto stillListed = [&](std::string_view path) {
        if (recording && !recording->isDeleted() && recording->textView(QRowTexts::FilePath) == path)
            return true;
        const std::vector<QAudioFileChunk *> rows = m_rows.mastersAt(path);
        return std::any_of(rows.begin(), rows.end(), [](QAudioFileChunk *row) { return !row->isDeleted(); });
    };
    QStringList records;
    for (QAudioFileChunk *row : gone)
        if (!stillListed(row->textView(QRowTexts::FilePath)))
            records << row->qtext(QRowTexts::FilePath);
    for (QAudioFileChunk *row : gone)
        delete row;
    QVideoSettingXml::removeConvertedInfos(records);
}

void QLibraryTableController::OnHistoryJoined()
{
    m_historyLoaded = true;
    QLibraryChunk *entry = m_rows.current().shownEntry();
    if (entry && !isAllRecordings(entry)) {
        // A playlist chosen while the history was read is made again with its rows.
        m_rows.entries().markAllStale();
        OnChangeList(entry->itemId());
        return;
    }
    m_totals->recountAround([&] { m_rows.show(m_rows.all()); });
}

void QLibraryTableController::OnRowsJoined()
{
    // The info line followed the rows as they came, went or changed.
    m_rows.entries().markAllStale();
}

void QLibraryTableController::OnSearchTextChange(const QString &text)
{
    m_searchJob->searchFor(text);
    showLoading();
}

void QLibraryTableController::DisplayListInfo()
{
    if (m_historyLoaded)
        m_totals->recount();
    showLoading();
}

void QLibraryTableController::showLoading()
{
    if (m_info && !m_historyLoaded) {
        m_info->setText(tr("Loading recordings..."));
        m_info->adjustSize();
    }
}

void QLibraryTableController::showTotals()
{
    if (!m_info || !m_historyLoaded)
        return;
    m_info->setText(QString::number(m_totals->count()) + tr(" Audios, ")
                    + LibraryTexts::sizeText(m_totals->bytes()) + QStringLiteral(", ")
                    + LibraryTexts::timeText(m_totals->seconds()));
    m_info->adjustSize();
}

void QLibraryTableController::OnClickItem(const QModelIndex &index)
{
    QAudioFileChunk *item = QAudioFileModel::rowItem(index);
    if (!item || item == m_rows.current().recordingRow() || !item->getEnable())
        return;
    const bool exists = QFileInfo::exists(item->qtext(QRowTexts::FilePath));
    const bool wasGone = item->GetAudioState() == QAudioFileChunk::AudioNoFile;
    item->setIsDeleted(!exists);
    if (!exists) {
        item->setEnable(false);
        item->SetAudioState(QAudioFileChunk::AudioNoFile);
        QRowControls::setHidden(item, m_controls.editButton(), true);
    } else if (wasGone) {
        item->setEnable(true);
        item->SetAudioState(QAudioFileChunk::AudioNormal);
        QRowControls::setHidden(item, m_controls.editButton(), false);
    }
    if (!exists || wasGone) {
        // Every entry makes its copies again: the file is gone, or back.
        m_rows.entries().markAllStale();
        m_rows.setFileGone(item->textView(QRowTexts::FilePath), !exists);
    }
    m_rows.rowChanged(item);
}

void QLibraryTableController::OnHoverItem(const QModelIndex &index)
{
    QAudioFileChunk *item = QAudioFileModel::rowItem(index);
    QAudioFileChunk *recording = m_rows.current().recordingRow();
    if (!item || item == recording || item->GetAudioState() == QAudioFileChunk::AudioNoFile)
        return;
    QRowControls::setHidden(item, m_controls.editButton(), recording != nullptr);
}
