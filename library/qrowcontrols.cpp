/*
 * Makes the four in-cell buttons once and groups Play with Pause and Edit with Delete into two
 * delegate controls, each sized from one of its buttons. It also builds one shared set of Edit and
 * Delete records that the rows it makes take. Every row starts from bareRow: empty, copied from a
 * master, or filled from a record by recordRow. addControls then attaches the shared records, a
 * step recordRow leaves out. ListNames keeps one name list per set of playlist names behind a
 * mutex, so rows made by several workers can share them.
 */
#include "library/qrowcontrols.h"

#include "common/qianyutil.h"
#include "library/librarytexts.h"
#include "library/qaudiofilechunk.h"
#include "widgetkit/views/qchunkcontrol.h"
#include "widgetkit/views/qdelegatecontrol.h"
#include "widgetkit/views/qjxstylebutton.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace {
// Plain concatenation, so each name carries its own leading separator, as every one here does.
QString resource(const char *name)
{
    return QIAnyUtil::getResourcePath() + QLatin1String(name);
}

std::unique_ptr<QJXStyleButton> button(const char *toolTip, const char *image)
{
    auto made = std::make_unique<QJXStyleButton>();
    // Translated under the "QFileListWgt" context, so texts filed for that context apply here.
    made->setToolTip(QCoreApplication::translate("QFileListWgt", toolTip));
    made->setButtonImage(resource(image));
    return made;
}


} // namespace

QRowControls::QRowControls()
    : m_play(button("Play", "/image/FileList/btn_play.png"))
    , m_pause(button("Pause", "/image/FileList/btn_pause.png"))
    , m_edit(button("Edit", "/image/FileList/btn_edit.png"))
    , m_delete(button("Delete", "/image/FileList/btn_delete.png"))
    , m_playControl(std::make_unique<QDelegateControl>(0))
    , m_operate(std::make_unique<QDelegateControl>(7))
{
    // Play and Pause are kept for their clicks only: rows show their state
    // through the state column's picture.
    m_playControl->addButton(m_play.get());
    m_playControl->addButton(m_pause.get());
    // The group's drawn size is taken from Pause alone.
    m_playControl->setDrawWidth(m_pause->width());
    m_playControl->setDrawHeight(m_pause->height());
    m_playControl->setHoverShow(false);
    m_operate->addButton(m_edit.get());
    m_operate->addButton(m_delete.get());
    m_operate->setDrawWidth(m_delete->width());
    m_operate->setDrawHeight(m_delete->height());
    m_operate->setDrawSpacing(12);
    // Only the type is set; every other field keeps its default in both records.
    ControlAttribute shown;
    shown.type = controlTypeButton;
    m_records = QChunkControl::makeShared(QChunkControl::Records{{m_edit.get(), shown}, {m_delete.get(), shown}});
}

QRowControls::~QRowControls() = default;

QAudioFileChunk *QRowControls::bareRow()
{
    // The caller owns the new row.
    return new QAudioFileChunk;
}

void QRowControls::prepareRecordRows()
{
    // Called only for its effect; the returned value is dropped.
    QAudioFileChunk::playingIcon();
}

QAudioFileChunk *QRowControls::newRow() const
{
    QAudioFileChunk *row = bareRow();
    addControls(row);
    return row;
}

QAudioFileChunk *QRowControls::copyOf(QAudioFileChunk *master) const
{
    auto *copy = new QAudioFileChunk(master);
    addControls(copy);
    return copy;
}

QAudioFileChunk *QRowControls::rowOf(const convertedInfo &info, qint64 bytes) const
{
    QAudioFileChunk *row = recordRow(info, bytes);
    addControls(row);
    return row;
}

void QRowControls::addControls(IBaseChunk *row) const
{
    // A null row is ignored.
    if (row)
        row->getChunkControl()->share(m_records);
}

void QRowControls::setHidden(IBaseChunk *row, QJXStyleButton *button, bool hidden)
{
    if (!row || !button)
        return;
    // Read first: a row written to keeps records of its own.
    const ControlAttribute *record = row->getChunkControl()->attributeOf(button);
    // A row without a record for the button has nothing to hide, and an unchanged value returns
    // before the write, so the row stays on the shared set.
    if (!record || record->hidden == hidden)
        return;
    row->getChunkControl()->getControlAttribute(button)->hidden = hidden;
}

bool QRowControls::takesRow(const convertedInfo &info, const QSet<QString> &inRepair)
{
    // The path is made absolute before the lookup, so inRepair must hold absolute paths; an empty
    // set skips that work.
    return !info.videoFile
           && (inRepair.isEmpty() || !inRepair.contains(QFileInfo(info.convertedPath).absoluteFilePath()));
}

QAudioFileChunk *QRowControls::recordRow(const convertedInfo &info, qint64 bytes, ListNames *shared,
                                         const HistoryDocument::Entry *entry)
{
    QAudioFileChunk *row = bareRow();
    row->setFromRecord(info, entry);
    // A negative bytes means the file is measured here, and any negative result is stored as 0:
    // bytes = -1 with a measure of -1 gives 0.
    row->SetFileBytes(std::max<qint64>(0, bytes < 0 ? LibraryTexts::fileBytes(info.convertedPath) : bytes));
    // With shared, rows whose name lists are equal get the list made for the first of them;
    // without it, each row gets its own.
    row->SetListsBelong(shared ? shared->of(info.listNames) : QAudioFileChunk::listNamesOf(info.listNames));
    return row;
}

QList<std::string> QRowControls::ListNames::of(const QStringList &names)
{
    // The lookup and the insert happen under one lock, so the hash never changes between them.
    QMutexLocker lock(&m_mutex);
    const auto made = m_made.constFind(names);
    if (made != m_made.cend())
        return made.value();
    return m_made.insert(names, QAudioFileChunk::listNamesOf(names)).value();
}
