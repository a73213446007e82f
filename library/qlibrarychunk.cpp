/*
 * Implements one library panel entry: an IBaseChunk that registers in LibraryItemIds for as long
 * as it lives. It owns a vector of row pointers, and it deletes a row when that row is removed or
 * when the entry is destroyed. The entry classifies itself by list type and by its translated
 * title. copyTest captures the entry's kind and title once, so the CopyTest it returns can judge
 * many master rows without asking the entry again. holdsCopyOf is the one-row form of that test.
 */
#include "library/qlibrarychunk.h"

#include "library/libraryitemids.h"
#include "library/qaudiofilechunk.h"
#include "library/qhistorychunk.h"
#include "library/rowpass.h"

#include <QCoreApplication>

#include <algorithm>

QLibraryChunk::QLibraryChunk()
    : IBaseChunk(false)
    , m_itemId(LibraryItemIds::add(this))
{
}

QLibraryChunk::~QLibraryChunk()
{
    // Gone for everyone before its rows go.
    LibraryItemIds::remove(m_itemId, this);
    ClearAudioDatasList();
}

void QLibraryChunk::AddAudioChunk(IBaseChunk *row)
{
    if (row)
        m_rows.push_back(row);
}

bool QLibraryChunk::holds(const IBaseChunk *row) const
{
    return row && std::find(m_rows.begin(), m_rows.end(), row) != m_rows.end();
}

bool QLibraryChunk::DeleteOneAudioChunk(IBaseChunk *row)
{
    auto it = std::find(m_rows.begin(), m_rows.end(), row);
    // A null row is refused even when the vector holds a null pointer, so nothing is erased or
    // deleted for it.
    if (it == m_rows.end() || !row)
        return false;
    m_rows.erase(it);
    delete row;
    return true;
}

bool QLibraryChunk::DeleteOneAudioChunk(const std::string &title)
{
    // Each row is null-checked because SetAudioDatasList and rowsToEdit can put any pointer in the
    // vector. Only the first match goes, so two rows with the same title need two calls.
    auto it = std::find_if(m_rows.begin(), m_rows.end(),
                           [&](IBaseChunk *row) { return row && row->GetTitle() == title; });
    if (it == m_rows.end())
        return false;
    IBaseChunk *row = *it;
    m_rows.erase(it);
    delete row;
    return true;
}

void QLibraryChunk::ClearAudioDatasList()
{
    std::vector<IBaseChunk *> rows;
    // Swapping first leaves m_rows empty before any row is deleted, so anything reached while the
    // rows go sees an entry with no rows instead of dangling pointers.
    rows.swap(m_rows);
    // A row lets go of its texts as it goes: those ahead are asked of memory.
    RowPass::forEach(rows, RowPass::RowsAndTexts, [](IBaseChunk *row) { delete row; });
}

void QLibraryChunk::setFixedItem(bool fixed)
{
    setBoolValue(kFixedItemKey, fixed);
}

bool QLibraryChunk::getFixedItem()
{
    return getBoolValue(kFixedItemKey);
}

bool QLibraryChunk::isAllRecordings() const
{
    // The translated title is compared at call time, so the check follows the current language. A
    // ListAll entry with any other title is neither All nor Latest Recordings.
    return m_type == ListAll
           && const_cast<QLibraryChunk *>(this)->GetTitle()
                  == QCoreApplication::translate("QFileListWgt", "All Recordings").toStdString();
}

bool QLibraryChunk::isLatestRecordings() const
{
    return m_type == ListAll
           && const_cast<QLibraryChunk *>(this)->GetTitle()
                  == QCoreApplication::translate("QFileListWgt", "Latest Recordings").toStdString();
}

bool QLibraryChunk::holdsCopyOf(const QAudioFileChunk &master) const
{
    return copyTest()(master);
}

QLibraryChunk::CopyTest QLibraryChunk::copyTest() const
{
    CopyTest test;
    // For example, a ListCustom entry titled Jazz gives Named with Jazz, and a ListAll entry
    // titled Latest Recordings gives NewRows. All Recordings and every other type keep NoCopies.
    if (isPlaylist()) {
        test.m_kind = CopyTest::Named;
        test.m_title = const_cast<QLibraryChunk *>(this)->GetTitle();
    } else if (m_type == ListAll && !isAllRecordings()) {
        test.m_kind = CopyTest::NewRows;
    }
    return test;
}

bool QLibraryChunk::CopyTest::operator()(const QAudioFileChunk &master) const
{
    // A row whose file is gone never counts, whatever the kind.
    if (m_kind == NoCopies || master.GetAudioState() == QAudioFileChunk::AudioNoFile)
        return false;
    if (m_kind == Named)
        return master.GetListNamePos(m_title) >= 0;
    // This line is reached only for NewRows.
    return master.isNewAdd() && master.GetAudioState() != QAudioFileChunk::AudioRecording;
}
