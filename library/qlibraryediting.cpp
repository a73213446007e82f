/*
 * Drives the editing of one library recording. OnEditItem pauses whatever plays, opens a modal
 * QVideoEditingDlg on the row, and afterwards resumes playback and either keeps or disposes of the
 * files the dialog saved. While the dialog runs, stepping moves the edited row through the sorted
 * table. The dialog's convert requests go to a lazily built JXConverterObject, whose queued
 * signals drive a progress dialog. m_cutsGo and m_cutUnderway together decide where a finished cut
 * goes: back to the dialog, into the library, to the bin, or nowhere. A finished conversion that
 * is not a cut becomes a new recording row.
 */
#include "library/qlibraryediting.h"

#include "common/qconverteroperate.h"
#include "common/qianyutil.h"
#include "common/qvideosettingxml.h"
#include "convert/convertconfig.h"
#include "convert/jxconverterobject.h"
#include "convert/qconvertprogressdlg.h"
#include "editor/qvideoeditingdlg.h"
#include "library/librarylog.h"
#include "library/librarytexts.h"
#include "library/qaudiofilechunk.h"
#include "library/qaudiofilemodel.h"
#include "library/qaudiofilesortmodel.h"
#include "library/qaudiofiletableview.h"
#include "library/qfiledisposal.h"
#include "library/qlibrarychunk.h"
#include "library/qlibraryquestions.h"
#include "library/qlibraryrows.h"
#include "library/qrecordingprobe.h"
#include "library/qrowcontrols.h"
#include "recorder/cavencodeparam.h"

#include <QFileInfo>
#include <QWidget>

QLibraryEditing::QLibraryEditing(QLibraryRows &rows, const QRowControls &controls, QAudioFileTableView *view,
                                 QAudioFileSortModel *sortModel, QWidget *owner, QObject *parent)
    : QObject(parent)
    , m_rows(rows)
    , m_controls(controls)
    , m_view(view)
    , m_sortModel(sortModel)
    , m_owner(owner)
{
}

// A null row, the running recording, a row marked deleted and a row whose file is missing are all
// refused. Both opening and stepping use this test.
bool QLibraryEditing::isEditable(QAudioFileChunk *row) const
{
    return row && row != m_rows.current().recordingRow() && !row->isDeleted()
           && QFileInfo::exists(row->qtext(QRowTexts::FilePath));
}

void QLibraryEditing::OnEditItem(const QModelIndex &index)
{
    // Only one edit runs at a time: while m_pEditDlg is set, a second request does nothing.
    if (m_pEditDlg || !index.isValid() || !index.model() || !m_owner)
        return;
    QAudioFileChunk *item = QAudioFileModel::rowItem(index);
    if (!isEditable(item))
        return;
    // Kept as ids: the dialog runs an event loop in which rows may go.
    const LibraryItemRef<QAudioFileChunk> itemRef = item;
    QLibraryCurrent &current = m_rows.current();
    const LibraryItemRef<QAudioFileChunk> playingRef = current.playingRow();
    QAudioFileChunk *playing = playingRef.get();
    // Only a row in Playing or Pause has a file open in the bar. wasPlaying records which state it
    // was in, so that the same state can be restored afterwards.
    const bool hadFile = playing
                         && (playing->GetAudioState() == QAudioFileChunk::AudioPlaying
                             || playing->GetAudioState() == QAudioFileChunk::AudioPause);
    bool wasPlaying = false;
    if (hadFile) {
        wasPlaying = playing->GetAudioState() == QAudioFileChunk::AudioPlaying;
        // The bar is paused and the row is shown paused before the dialog opens.
        emit emitPlayOrPause(false);
        playing->SetAudioState(QAudioFileChunk::AudioPause);
        m_rows.rowChanged(playing);
    }

    // The editing row is set before exec, because stepping and OnConvertFile look it up there.
    current.setEditingRow(item);
    m_view->selectRow(index.row());
    m_pEditDlg = new QVideoEditingDlg(m_owner);
    QVideoEditingDlg *dialog = m_pEditDlg;
    // A table without a main window keeps the dialog's own window flags.
    if (QWidget *parent = m_owner->parentWidget())
        dialog->setWindowFlags(parent->window()->windowFlags());
    dialog->setVideoFile(item->qtext(QRowTexts::FilePath), 0, 0);
    connect(dialog, &QVideoEditingDlg::emitAudioTagChange, this, &QLibraryEditing::emitAudioTagChange);
    connect(dialog, QOverload<VEEditConfig, bool>::of(&QVideoEditingDlg::emitConvertFile), this,
            &QLibraryEditing::OnConvertFile);
    connect(dialog, &QVideoEditingDlg::emitPreviousFile, this, &QLibraryEditing::OnPreviousItem);
    connect(dialog, &QVideoEditingDlg::emitNextFile, this, &QLibraryEditing::OnNextItem);
    connect(dialog, &QVideoEditingDlg::emitSaveConvertFileList, this, &QLibraryEditing::OnSaveConvertFileList);
    connect(this, &QLibraryEditing::emitConvertFilePath, dialog, &QVideoEditingDlg::emitConvertFilePath);
    // Closed (its segments handed over just before): a cut still being
    // written goes the way they go.
    connect(dialog, &QDialog::finished, this, [this](int result) {
        m_cutsGo = result == QDialog::Accepted ? CutsGo::ToLibrary : CutsGo::ToBin;
    });
    // While the dialog is open, finished cuts return to it.
    m_cutsGo = CutsGo::ToDialog;

    // exec runs a nested event loop, so rows, the playing row and the editing row may all change
    // before it returns.
    const bool accepted = dialog->exec() != 0;
    // Stepping in the dialog may have moved the edited row.
    QAudioFileChunk *edited = current.editingRow();
    const QString editedPath = edited ? edited->qtext(QRowTexts::FilePath) : QString();
    VEEditConfig config;
    dialog->getEditConfig(config);
    const bool effect = dialog->GetIsSetAudioEffect();
    // The dialog goes over the turns after; nothing of this object reaches it any more.
    m_pEditDlg = nullptr;
    // Both directions are disconnected, so the closing dialog can no longer step rows or start
    // conversions, and it receives no more cut paths.
    disconnect(dialog, nullptr, this, nullptr);
    disconnect(this, nullptr, dialog, nullptr);
    dialog->closeInParts();
    // With no cut being written, the session ends here. Otherwise m_cutsGo keeps the value set by
    // finished until takeCut or a failure consumes it.
    if (!m_cutUnderway)
        m_cutsGo = CutsGo::Nowhere;
    if (accepted) {
        emit filesKept(m_listConvertFiles);
        // Example: a range of 0 to 0 with an effect set still needs a whole-file conversion, so
        // OnConvertFile runs with the editing row still set. Any other accepted case clears the
        // editing row now.
        if (config.startTime == 0 && config.endTime == 0 && effect)
            OnConvertFile(config, false);
        else
            current.setEditingRow(nullptr);
    } else {
        // On a rejected dialog, the files it saved are disposed of.
        QFileDisposal::disposeFiles(m_listConvertFiles);
        current.setEditingRow(nullptr);
    }
    m_listConvertFiles.clear();

    // The playing row is looked up again by its reference, because it may have gone during the
    // dialog.
    playing = playingRef.get();
    if (hadFile && playing && current.playingRow() == playing) {
        // Playback continues only when the accepted edit was made on the file that is playing.
        if (accepted && playing->qtext(QRowTexts::FilePath) == editedPath)
            emit emitContinuePlayAfterEdit(wasPlaying);
        // Also when the bar kept the file open: it then resumes from here.
        emit emitPlayOrPause(wasPlaying);
        if (wasPlaying) {
            playing->SetAudioState(QAudioFileChunk::AudioPlaying);
            m_rows.rowChanged(playing);
        }
        // The playing entry is marked stale by its title.
        if (current.playingEntry())
            m_rows.entries().markStale(current.playingEntry()->GetTitle());
    }
    // The edited row is refreshed only if it still exists.
    if (QAudioFileChunk *row = itemRef.get())
        m_rows.rowChanged(row);
}

void QLibraryEditing::OnPreviousItem()
{
    stepEditingRow(-1);
}

void QLibraryEditing::OnNextItem()
{
    stepEditingRow(1);
}

void QLibraryEditing::stepEditingRow(int direction)
{
    if (!m_pEditDlg)
        return;
    QLibraryCurrent &current = m_rows.current();
    const int count = m_sortModel->rowCount();
    // The search starts from the view's current row, but the editing row's position in sort order
    // takes precedence when it is found.
    int at = m_view->currentIndex().row();
    for (int r = 0; r < count; ++r) {
        if (QAudioFileModel::rowItem(m_sortModel->index(r, QAudioFileModel::ColumnName))
            == current.editingRow()) {
            at = r;
            break;
        }
    }
    // The running recording and files gone from the disk cannot be edited.
    for (int r = at + direction; r >= 0 && r < count; r += direction) {
        const QModelIndex index = m_sortModel->index(r, QAudioFileModel::ColumnName);
        QAudioFileChunk *item = QAudioFileModel::rowItem(index);
        if (!isEditable(item))
            continue;
        m_view->setCurrentIndex(index);
        m_view->selectRow(r);
        current.setEditingRow(item);
        // The new file is loaded into the open dialog, and then the dialog's settings are reset.
        m_pEditDlg->setVideoFile(item->qtext(QRowTexts::FilePath), 0, 0);
        m_pEditDlg->InitSettings();
        return;
    }
}

void QLibraryEditing::OnSaveConvertFileList(QStringList pathList)
{
    m_listConvertFiles = pathList;
}

void QLibraryEditing::GetConvertParamConfig(ConvertConfig &config, QAudioFileChunk *row) const
{
    // A config that already carries a param is left unchanged, and a null row adds nothing.
    // Callers then check config.param.
    if (!row || config.param)
        return;
    CAVEncodeParam param;
    param.discSource = false;
    param.plainCut = true;
    const QString format = row->qtext(QRowTexts::Format);
    qCDebug(lcLibrary) << "------format:" << format;
    // A prober's list of names ("mov,mp4,m4a,...") names no muxer: the
    // output's extension decides then.
    if (!format.isEmpty() && !format.contains(QLatin1Char(',')))
        param.setFormatName(format.toLower().toUtf8().constData());
    // The parameters are copied onto the heap for the config. The source paths come from the row,
    // and the output folder from the converter settings.
    config.param = new CAVEncodeParam(param);
    config.sourcePath = row->qtext(QRowTexts::FilePath);
    config.outputFolder = QConverterOperate::getConverterPath();
    config.sourceExtension = row->qtext(QRowTexts::Extension);
    config.sourceFileName = row->qtext(QRowTexts::FileName);
}

void QLibraryEditing::OnConvertFile(VEEditConfig editConfig, bool bLossLess)
{
    // The converter and the progress dialog are built on first use and then reused. The
    // converter's signals are queued, so they arrive through the event loop.
    if (!m_pConverter) {
        m_pConvertProgressDlg = new QConvertProgressDlg(m_owner ? m_owner->parentWidget() : nullptr);
        m_pConverter = new JXConverterObject(this);
        connect(m_pConvertProgressDlg, &QConvertProgressDlg::emitCancel, this,
                &QLibraryEditing::OnCancelConvert);
        connect(m_pConverter, &JXConverterObject::emitConvertedStart, this,
                &QLibraryEditing::OnConvertedStart, Qt::QueuedConnection);
        connect(m_pConverter, &JXConverterObject::emitConvertedFinish, this,
                &QLibraryEditing::OnConvertedFinish, Qt::QueuedConnection);
        connect(m_pConverter, &JXConverterObject::emitConvertProgress, this,
                &QLibraryEditing::OnConvertProgress, Qt::QueuedConnection);
    }
    QAudioFileChunk *editing = m_rows.current().editingRow();
    if (!editing)
        return;
    ConvertConfig config;
    GetConvertParamConfig(config, editing);
    if (!config.param)
        return;
    // Example: start 2000 with end 5000 gives a duration of 3000. End 0, or start 2000 with end
    // 1000, gives 0.
    config.param->rangeStart = editConfig.startTime;
    // An end before the start would wrap around: such a range means the end.
    config.param->rangeDuration = editConfig.endTime > editConfig.startTime
                                      ? editConfig.endTime - editConfig.startTime
                                      : 0;
    config.editConfig = editConfig;
    config.param->editConfig = editConfig;
    // The lossless flag overrides the plainCut default set in GetConvertParamConfig.
    config.param->plainCut = bLossLess;
    config.param->tags.setFrom(editConfig.audioTagInfo);
    m_pConverter->setConvertParamConfig(config);
    m_pConverter->startToConverter();
    // A new job ends the one before.
    m_cutUnderway = editConfig.startTime != 0 || editConfig.endTime != 0 || bLossLess;
}

void QLibraryEditing::OnConvertedStart()
{
    if (!m_pConvertProgressDlg)
        return;
    // exec blocks until OnConvertedFinish closes the dialog. Progress and finish signals are
    // queued, so they are delivered inside this loop.
    m_pConvertProgressDlg->setProgressValue(0.0f);
    m_pConvertProgressDlg->exec();
}

void QLibraryEditing::OnConvertProgress(uint percent)
{
    if (m_pConvertProgressDlg)
        m_pConvertProgressDlg->setProgressValue(float(percent));
}

void QLibraryEditing::OnCancelConvert()
{
    if (m_pConverter)
        m_pConverter->onCancelConvert();
}

void QLibraryEditing::OnConvertedFinish(bool seccess)
{
    if (m_pConvertProgressDlg)
        m_pConvertProgressDlg->close();
    // sender is the job whose finish arrived. When there is no sender, the current converter is
    // used.
    auto *job = qobject_cast<JXConverterObject *>(sender());
    if (!job)
        job = m_pConverter;
    if (!job)
        return;
    const ConvertConfig config = job->getConvertParamConfig();
    // Whether the job was a cut is decided again from the finished job's own config, by the same
    // rule OnConvertFile used.
    const bool cut = config.param
                     && (config.param->editConfig.startTime != 0 || config.param->editConfig.endTime != 0
                         || config.param->plainCut);
    if (cut)
        m_cutUnderway = false;
    // A job reported finished but without its file is a failure too.
    if (!seccess || !config.param || !QFileInfo(config.outputPath).isFile()) {
        // The closed dialog's session ends with its last cut.
        if (cut && !m_pEditDlg)
            m_cutsGo = CutsGo::Nowhere;
        // On a failure the user is told, and no row or file is added.
        QLibraryQuestions::tell(m_owner, tr("Cut out failure."));
        return;
    }
    if (cut) {
        // A cut goes wherever m_cutsGo sends it, not into a new row.
        takeCut(config.outputPath);
        return;
    }
    // A conversion that finishes with no editing row left adds nothing.
    if (!m_rows.current().editingRow())
        return;
    addEditedRecording(config);
}

void QLibraryEditing::takeCut(const QString &path)
{
    // m_cutsGo is read before the reset below, so this cut still goes where the session said.
    const CutsGo goes = m_cutsGo;
    // The closed dialog's session ends with its last cut.
    if (!m_pEditDlg)
        m_cutsGo = CutsGo::Nowhere;
    switch (goes) {
    case CutsGo::ToDialog:
        emit emitConvertFilePath(path);
        break;
    case CutsGo::ToLibrary:
        emit filesKept({path});
        break;
    case CutsGo::ToBin:
        QFileDisposal::disposeFiles({path});
        break;
    case CutsGo::Nowhere:
        // No dialog asked for it (it cannot be told apart from a file the
        // user made): left where it is.
        qCWarning(lcLibrary) << "a cut's file came with no edit open:" << path;
        break;
    }
}

void QLibraryEditing::addEditedRecording(const ConvertConfig &config)
{
    QLibraryCurrent &current = m_rows.current();
    QAudioFileChunk *source = current.editingRow();
    if (!source)
        return;
    // The source's record gives the copy its tags; a source without one
    // lends the row's own values instead.
    convertedInfo info;
    if (std::optional<convertedInfo> record = QVideoSettingXml::GetConvertedInfo(
            source->qtext(QRowTexts::FilePath))) {
        info = *record;
    } else {
        info.title = QString::fromStdString(source->GetTitle());
        info.artist = source->qtext(QRowTexts::Artist);
        info.album = source->qtext(QRowTexts::Album);
        info.genre = source->qtext(QRowTexts::Genre);
        info.imgPath = QString::fromStdString(source->GetImage());
        info.resolution = source->qtext(QRowTexts::Resolution);
        info.format = source->qtext(QRowTexts::Format);
        info.extend = source->qtext(QRowTexts::Extension);
    }
    // Size, creation text and duration come from the output file itself. A file the probe cannot
    // open gets a duration of zero.
    const QFileInfo file(config.outputPath);
    const QRecordingProbe::Info probed = QRecordingProbe::probe(config.outputPath);
    info.convertedPath = config.outputPath;
    info.size = QIAnyUtil::size2String(quint64(file.size()));
    info.createTime = LibraryTexts::createdText(file);
    info.time = QRecordingProbe::durationText(probed.opened ? probed.microseconds : 0);
    QLibraryChunk *entry = current.shownEntry();
    // The copy counts as new only when the shown entry is Latest Recordings, and it names only the
    // shown playlist. Any lists from the source's record are dropped.
    info.newFile = entry && entry->isLatestRecordings();
    info.listNames.clear();
    const bool custom = entry && entry->isPlaylist();
    if (custom)
        info.listNames << QString::fromStdString(entry->GetTitle());

    // The new master row is added to the library.
    QAudioFileChunk *row = m_controls.newRow();
    row->setFromRecord(info);
    row->SetFileName(config.outputFileName.toStdString());
    row->SetFileBytes(file.size());
    if (custom)
        row->SetListsBelong({entry->GetTitle()});
    m_rows.addRow(row);
    // All Recordings already shows the master rows. Any other entry gets a copy only when the new
    // row belongs to it.
    if (entry && !entry->isAllRecordings() && (custom || info.newFile))
        m_rows.showRow(m_controls.copyOf(row));
    // The record is saved, every entry is marked stale, and the editing row is cleared.
    QVideoSettingXml::SaveConvertedInfo(info);
    m_rows.entries().markAllStale();
    current.setEditingRow(nullptr);
}
