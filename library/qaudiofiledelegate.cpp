/*
 * Paints the recordings table's cells and supplies the file-name editor. Text cells of audio rows
 * skip the base style's painting and are filled, lined and written here, in a colour taken from
 * the row's play state. The state cell draws a cached picture at half its pixel size. Committing a
 * name edit emits emitChangeName instead of writing to the model.
 */
#include "library/qaudiofiledelegate.h"

#include "library/qaudiofilechunk.h"
#include "library/qaudiofilemodel.h"
#include "widgetkit/qjxpicturecache.h"
#include "widgetkit/views/quianyutiliy.h"

#include <QLineEdit>
#include <QPainter>

QAudioFileDelegate::QAudioFileDelegate(QObject *parent)
    : QNameEditDelegate(parent)
{
}

void QAudioFileDelegate::prepareStatePictures()
{
    // At the ratio paint() draws them at.
    QJXPictureCache::prefetch({{QAudioFileChunk::recordingIcon(), 2.0},
                               {QAudioFileChunk::playingIcon(), 2.0},
                               {QAudioFileChunk::noFileIcon(), 2.0}},
                              1);
}

void QAudioFileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    const int column = index.column();
    // The text columns are the range ColumnName through ColumnCreated. The switch below maps them,
    // with its default serving ColumnCreated.
    const bool textColumn = column >= QAudioFileModel::ColumnName && column <= QAudioFileModel::ColumnCreated;
    // The item is null for cells whose item is not an audio row; those are left entirely to the
    // base paint.
    QAudioFileChunk *item = QAudioFileModel::rowItem(index);
    // A text cell is filled and written whole below: the style's item under
    // it, its text laid out several times over, was most of a table's paint.
    if (!textColumn || !item)
        QJXControlStyleDelegate::paint(painter, option, index);
    if (!item)
        return;
    const QRect cell = option.rect;
    const QAudioFileChunk::AudioState state = item->GetAudioState();
    if (column == QAudioFileModel::ColumnState) {
        // A normal row has no picture, and the base paint above has already drawn its cell.
        if (state == QAudioFileChunk::AudioNormal)
            return;
        // A state without a picture (a paused row) has an empty path.
        const QImage image = QJXPictureCache::picture(index.data(Qt::DecorationRole).toString(), 2.0);
        if (image.isNull())
            return;
        // Pictures are decoded at ratio 2.0 and drawn at half their size, centered: a 32×32 image
        // fills a 16×16 square in the middle of the cell.
        const int w = image.width() / 2;
        const int h = image.height() / 2;
        painter->drawImage(QRect(cell.left() + (cell.width() - w) / 2,
                                 cell.top() + (cell.height() - h) / 2, w, h),
                           image);
        return;
    }
    if (!textColumn)
        return;
    // save and restore keep this cell's pen and font from reaching the next cell painted.
    painter->save();
    QColor pen = index.data(Qt::ForegroundRole).value<QBrush>().color();
    // Red for a recording row takes precedence. The playing or paused orange appears only while no
    // recording runs.
    if (state == QAudioFileChunk::AudioRecording)
        pen = QColor(216, 45, 59);
    else if ((state == QAudioFileChunk::AudioPlaying || state == QAudioFileChunk::AudioPause)
             && !m_bRecording)
        pen = QColor(255, 132, 65);
    painter->setPen(pen);
    painter->setFont(index.data(Qt::FontRole).value<QFont>());
    QString text;
    switch (column) {
    case QAudioFileModel::ColumnName: text = QAudioFileModel::baseName(item->qtext(QRowTexts::FileName)); break;
    case QAudioFileModel::ColumnFormat: text = item->qtext(QRowTexts::Extension).toUpper(); break;
    case QAudioFileModel::ColumnArtist: text = item->qtext(QRowTexts::Artist); break;
    case QAudioFileModel::ColumnAlbum: text = item->qtext(QRowTexts::Album); break;
    case QAudioFileModel::ColumnDuration: text = item->qtext(QRowTexts::PlayTime); break;
    default: text = item->qtext(QRowTexts::CreateTime); break;
    }
    // A selected cell gets a fixed fill; any other cell uses the model's background brush.
    const QColor fill = (option.state & QStyle::State_Selected)
                            ? QColor(72, 68, 67)
                            : index.data(Qt::BackgroundRole).value<QBrush>().color();
    painter->fillRect(cell, fill);
    // The bottom line is drawn after the fill, so the fill does not cover it.
    drawBottomLine(painter, option, index);
    if (column == QAudioFileModel::ColumnFormat) {
        // The format text is centered, matching the alignment the model reports for that column.
        painter->drawText(cell, Qt::AlignCenter, text);
    } else {
        // The text sits 4 pixels in from the left edge. The name is shortened by elideName; other
        // texts are cut at the right with an ellipsis.
        const QRect textRect = cell.adjusted(4, 0, 0, 0);
        const QFontMetrics fm = painter->fontMetrics();
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                          column == QAudioFileModel::ColumnName
                              ? QUiAnyUtiliy::elideName(fm, text, textRect.width())
                              : fm.elidedText(text, Qt::ElideRight, textRect.width()));
    }
    painter->restore();
}

QWidget *QAudioFileDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    QAudioFileChunk *item = QAudioFileModel::rowItem(index);
    // Only the name cell of a row that is not deleted gets the name editor.
    if (index.column() != QAudioFileModel::ColumnName || !item || item->isDeleted())
        return QJXControlStyleDelegate::createEditor(parent, option, index);
    return createNameEditor(parent);
}

void QAudioFileDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (index.column() != QAudioFileModel::ColumnName || !edit) {
        QJXControlStyleDelegate::setEditorData(editor, index);
        return;
    }
    // The shown name is already without its extension: "a.b.mp3" edits as "a.b".
    edit->setText(index.data(Qt::DisplayRole).toString());
}

void QAudioFileDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                      const QModelIndex &index) const
{
    if (!index.isValid() || !editor || !model)
        return;
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (index.column() == QAudioFileModel::ColumnName && edit) {
        // setModelData is const, but emitting a signal needs a non-const object. The model is left
        // untouched.
        emit const_cast<QAudioFileDelegate *>(this)->emitChangeName(index, edit->text());
        return;
    }
    QJXControlStyleDelegate::setModelData(editor, model, index);
}

void QAudioFileDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                              const QModelIndex &index) const
{
    if (index.column() != QAudioFileModel::ColumnName) {
        QJXControlStyleDelegate::updateEditorGeometry(editor, option, index);
        return;
    }
    placeNameEditor(editor, option.rect);
}
