#pragma once
// New names and tags for recordings: the name typed in the file-name cell
// (the file is moved, never over another, and its record follows) and the
// tags edited in the edit dialog (the record and the rows follow).

#include "media/veaudiotaginfo.h"

#include <QModelIndex>
#include <QObject>
#include <QPointer>

#include <string>

class QLibraryDeletion;
class QLibraryRows;

class QLibraryRenaming : public QObject
{
    Q_OBJECT
public:
    // A file being deleted is renamed only once the deletion let go of it.
    QLibraryRenaming(QLibraryRows &rows, QLibraryDeletion *deletion, QObject *parent = nullptr);

signals:
    void emitCloseFileIfIsPlaying(QString path);
    void emitRenameAudioFile(QString oldPath, QString newPath);
    void emitContinuePlayAfterEdit(bool bPlay);

public slots:
    // True when the file got the title as its name (or a free "title(n)").
    // A row whose file a deletion is on its way to is taken out of it first;
    // one whose file is being deleted already is not renamed.
    bool OnRenameFile(const QModelIndex &index, QString title);
    // The tags of the row in the edit dialog.
    void OnAudioTagChange(VEAudioTagInfo tagInfo, QString imagePath);

private:
    // The playing entry's copies of the file, when its rows are not renamed
    // with the shown or the master rows.
    void renamePlayingCopies(const std::string &oldPath, const QString &newName, const QString &newPath);

    QLibraryRows &m_rows;
    QPointer<QLibraryDeletion> m_deletion;
};
