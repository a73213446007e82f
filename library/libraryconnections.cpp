/*
 * Wires the library's playlist panel, the file table's helper objects and the play bar together
 * through Qt signal-slot connections. connectPanelAndTable sends the panel's requests (list
 * switch, deletions, membership, list renaming, the playing chunk) to the table's controller,
 * menu, deletion, membership and playback helpers, and routes their playing-list reports back to
 * the panel. connectTableAndPlayBar links the table's playback, editing, renaming, deletion,
 * membership and recording helpers to the bar, and links the bar's play reports back to playback.
 * QObject::connect is called without Qt::UniqueConnection, so calling either function twice for
 * the same objects makes each slot run twice per signal.
 */
#include "library/libraryconnections.h"

#include "controls/qplaycontrolwgt.h"
#include "library/qfilelistwgt.h"
#include "library/qlibrarydeletion.h"
#include "library/qlibraryediting.h"
#include "library/qlibraryplayback.h"
#include "library/qlibraryplaylistwgt.h"
#include "library/qlibraryrenaming.h"
#include "library/qlibrarytablecontroller.h"
#include "library/qlibrarytablemenu.h"
#include "library/qplaylistmembership.h"
#include "library/qrecordingrows.h"

namespace LibraryConnections {

void connectPanelAndTable(QLibraryPlayListWgt *panel, QFileListWgt *table)
{
    using P = QLibraryPlayListWgt;
    // Every panel–table link uses a direct connection, so the slot has finished by the time emit
    // returns, on whatever thread emitted. The emitter's code after the emit therefore sees the
    // list already switched or the files already removed.
    const auto direct = Qt::DirectConnection;
    QObject::connect(panel, &P::emitCurrentListChanged, table->controller(),
                     &QLibraryTableController::OnChangeList, direct);
    QObject::connect(panel, &P::emitPlayListsModified, table->tableMenu(),
                     &QLibraryTableMenu::OnPlayListsModified, direct);
    QObject::connect(panel, &P::emitDeleteFilesOfCurList, table->deletion(),
                     &QLibraryDeletion::OnDeleteFilesOfCurList, direct);
    QObject::connect(panel, &P::emitRemoveCurPlayList, table->deletion(),
                     &QLibraryDeletion::OnRemoveCurPlayList, direct);
    QObject::connect(panel, &P::emitRemoveAllPlayLists, table->membership(),
                     &QPlaylistMembership::OnRemoveAllPlayLists, direct);
    QObject::connect(panel, &P::emitAddAudioToList, table->membership(), &QPlaylistMembership::OnAddToList,
                     direct);
    QObject::connect(panel, &P::emitChangePlayListName, table->membership(),
                     &QPlaylistMembership::OnChangeLibraryListName, direct);
    QObject::connect(panel, &P::emitPlayingLibChunk, table->playback(),
                     &QLibraryPlayback::OnSetPlayingLibChunk, direct);
    // Three different helpers (playback, deletion and membership) all report the playing list to
    // this one panel slot.
    QObject::connect(table->playback(), &QLibraryPlayback::emitPlayingList, panel, &P::OnSetPlayingList,
                     direct);
    QObject::connect(table->deletion(), &QLibraryDeletion::emitPlayingList, panel, &P::OnSetPlayingList,
                     direct);
    QObject::connect(table->membership(), &QPlaylistMembership::emitPlayingList, panel, &P::OnSetPlayingList,
                     direct);
}

void connectTableAndPlayBar(QFileListWgt *table, QPlayControlWgt *bar, QLibraryPlayListWgt *panel)
{
    using B = QPlayControlWgt;
    QLibraryPlayback *playback = table->playback();
    // These links use the default connection type. It is queued when the emitter and the bar live
    // in different threads and direct otherwise.
    QObject::connect(playback, &QLibraryPlayback::emitPlayOrder, bar, &B::OnSetPlayOrder);
    QObject::connect(playback, &QLibraryPlayback::emitPlayingFilePath, bar, &B::OnSetPlayFile);
    QObject::connect(playback, &QLibraryPlayback::emitPlayOrPause, bar, &B::OnPlayOrPause);
    QObject::connect(table->editing(), &QLibraryEditing::emitPlayOrPause, bar, &B::OnPlayOrPause);
    QObject::connect(table->renaming(), &QLibraryRenaming::emitRenameAudioFile, bar, &B::OnRenameAudioFile);
    QObject::connect(table->renaming(), &QLibraryRenaming::emitContinuePlayAfterEdit, bar,
                     &B::OnContinuePlayAfterEdit);
    QObject::connect(table->editing(), &QLibraryEditing::emitContinuePlayAfterEdit, bar,
                     &B::OnContinuePlayAfterEdit);
    // This is the only direct link to the bar. The bar's slot runs inside the emit, so the file is
    // closed before the renaming code after the emit goes on.
    QObject::connect(table->renaming(), &QLibraryRenaming::emitCloseFileIfIsPlaying, bar,
                     &B::OnCloseFileIfIsPlaying, Qt::DirectConnection);
    QObject::connect(table->deletion(), &QLibraryDeletion::emitRemovePlayFiles, bar, &B::OnRemoveFiles);
    QObject::connect(table->deletion(), &QLibraryDeletion::emitRemoveAllPlayFiles, bar, &B::OnRemoveAllFiles);
    QObject::connect(table->membership(), &QPlaylistMembership::emitRemoveAllPlayFiles, bar,
                     &B::OnRemoveAllFiles);
    QObject::connect(table->membership(), &QPlaylistMembership::emitAppendPlayFiles, bar, &B::OnAppendPlayList);
    QObject::connect(table->recordings(), &QRecordingRows::emitAppendPlayFiles, bar, &B::OnAppendPlayList);
    // The bar's reports travel back to the same playback helper whose signals feed the bar above.
    QObject::connect(bar, &B::emitPlayingFilePath, playback, &QLibraryPlayback::OnChangPlayingFile);
    QObject::connect(bar, &B::emitPlayOrPauseState, playback, &QLibraryPlayback::OnSetPlayOrPauseState);
    QObject::connect(bar, &B::emitFinishPlay, playback, &QLibraryPlayback::OnFinishPlayList);
    // A null panel is allowed. The finish signal then reaches only playback.
    if (panel)
        QObject::connect(bar, &B::emitFinishPlay, panel, &QLibraryPlayListWgt::OnFinishPlayList);
}

} // namespace LibraryConnections
