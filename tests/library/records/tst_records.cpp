// Library records (rows, copies, playlist names, entries owning their rows)
// and the recordings model: roles, flags and the order of "Created Time".

#include "common/historydocument.h"
#include "common/qvideosettingxml.h"
#include "library/libraryitemids.h"
#include "library/librarytexts.h"
#include "library/qaudiofilechunk.h"
#include "library/qaudiofilemodel.h"
#include "library/qaudiofilesortmodel.h"
#include "library/qlibrarychunk.h"
#include "library/qhistoryloadjob.h"
#include "library/qlibraryrows.h"
#include "library/qrowcontrols.h"
#include "library/qrowsortjob.h"
#include "widgetkit/views/qjxitemroles.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Counts CountedRow destructions across the whole run, so entriesOwnTheirRows sets it back to zero
// before it counts anything.
int g_destroyed = 0;

// Adds only a counting destructor to QAudioFileChunk, so a test can see exactly when an entry
// deletes a row it holds.
class CountedRow : public QAudioFileChunk
{
public:
    ~CountedRow() override { ++g_destroyed; }
};

// Builds a heap row that the caller owns, with its file name, a path under "/music/", the text
// after the last dot as its extension, a created time and a state. For example, "a.b.mp3" gets the
// extension "mp3", and "plain" gets an empty one.
QAudioFileChunk *row(const std::string &name, const std::string &created,
                     QAudioFileChunk::AudioState state = QAudioFileChunk::AudioNormal)
{
    auto *r = new QAudioFileChunk;
    r->SetFileName(name);
    r->SetFilePath("/music/" + name);
    // rfind takes the last dot, so a name with several dots such as "a.b.mp3" keeps only "mp3" as
    // its extension, not "b.mp3".
    const auto dot = name.rfind('.');
    // A name with no dot gets an empty extension; a name that ends in a dot also gets an empty
    // one, because substr at the end returns "".
    r->SetFileExent(dot == std::string::npos ? std::string() : name.substr(dot + 1));
    r->SetCreateTime(created);
    r->SetAudioState(state);
    return r;
}

// Model, proxy and the rows they show, torn down in the right order.
struct Table
{
    // The vector the model reads through the pointer given in setDatas; the Table owns every row
    // in it and deletes them in its destructor.
    std::vector<IBaseChunk *> rows;
    // Members are destroyed in reverse order of declaration, so the proxy goes first, then the
    // model, and the row vector it points at outlives both.
    QAudioFileModel model;
    QAudioFileSortModel sort;
    Table()
    {
        // Eight headers give the eight columns that modelRolesAndFlags expects; the first and last
        // are blank and show no display text.
        model.setHeaderList({"", "File Name", "Format", "Artist", "Album", "Duration", "Created Time", ""});
        // The model keeps a pointer to this vector, so every later push_back must be followed by
        // refresh before the model or proxy is read.
        model.setDatas(&rows);
        sort.setSourceModel(&model);
        // With a dynamic sort filter, the proxy re-sorts and re-filters when the source reports
        // changes, instead of keeping the order it had when sort was last called.
        sort.setDynamicSortFilter(true);
    }
    // Takes the rows out of the vector, refreshes the model over the now-empty vector, and only
    // then deletes the rows. The model therefore never refers to a freed row, even during the
    // refresh.
    ~Table()
    {
        // swap moves every pointer into the local vector and leaves rows empty in one step.
        std::vector<IBaseChunk *> gone;
        gone.swap(rows);
        // This refresh runs while the rows are still alive; deleting them first would let the
        // model read freed memory.
        model.refresh();
        for (IBaseChunk *r : gone)
            delete r;
    }
    // Appends the row, which the Table now owns, and refreshes so both the model and the proxy see
    // it before the next check.
    void add(QAudioFileChunk *r)
    {
        rows.push_back(r);
        model.refresh();
    }
    // Reads the name column in the proxy's row order, so the list reflects both sorting and
    // search. The names come back without their extension, as the model displays them.
    QStringList namesInViewOrder()
    {
        QStringList names;
        for (int i = 0; i < sort.rowCount(); ++i)
            names << sort.index(i, QAudioFileModel::ColumnName).data().toString();
        return names;
    }
};

// The same rows kept in the table's order: a click on a header asks for
// another order, a changed row moves to its new place.
struct OrderedTable
{
    // Holds the rows and drives the model given in setModel. It is declared before job, because
    // job is built from a reference to it.
    QLibraryRows rows;
    QAudioFileModel model;
    QAudioFileSortModel sort;
    // Built after rows, because members are initialised in declaration order and the job keeps
    // rows as its target.
    QRowSortJob job{rows};
    OrderedTable()
    {
        model.setHeaderList({"", "File Name", "Format", "Artist", "Album", "Duration", "Created Time", ""});
        rows.setModel(&model);
        sort.setSourceModel(&model);
        // The proxy's orderRequested signal turns a requested column and direction into a
        // QRowOrder for the job. The lambda captures this, and the connection ends when sort is
        // destroyed with the table.
        QObject::connect(&sort, &QAudioFileSortModel::orderRequested,
                         [this](int column, Qt::SortOrder order) { job.sortBy(QRowOrder(column, order)); });
    }
    // Copies out every row first, then empties what is shown, then empties the full set, and
    // deletes the rows last, so nothing still shown or held points at a freed row.
    ~OrderedTable()
    {
        const std::vector<IBaseChunk *> gone = rows.all();
        rows.show({});
        rows.setAll({});
        for (IBaseChunk *r : gone)
            delete r;
    }
    // addRow passes ownership to the table, which the destructor honours by deleting every row
    // that all() returns.
    void add(QAudioFileChunk *r) { rows.addRow(r); }
    // Reports that a row's texts changed so the table can move it; changedCreatedTimeMovesTheRow
    // and searchAsTyped depend on this call after each edit.
    void changed(QAudioFileChunk *r) { rows.rowChanged(r); }
    QStringList namesInViewOrder()
    {
        QStringList names;
        for (int i = 0; i < sort.rowCount(); ++i)
            names << sort.index(i, QAudioFileModel::ColumnName).data().toString();
        return names;
    }
};
} // namespace

// QtTest runs these private slots in declaration order, and each slot ending in _data supplies the
// rows for the slot of the same name that follows it.
class TestLibraryRecords : public QObject
{
    Q_OBJECT
private slots:
    void rowDefaultsAndCopies();
    void playlistNamesOfARow();
    void entriesOwnTheirRows();
    void modelRolesAndFlags();
    void createdTimeOrdersByDateWithTheRecordingOnTop();
    void malformedCreatedTimesSortSafely_data();
    void malformedCreatedTimesSortSafely();
    void tiedCreatedTimesOrderNamesAsQStringsDo();
    void numbersOfTheRowFollowTheirTexts_data();
    void numbersOfTheRowFollowTheirTexts();
    void changedCreatedTimeMovesTheRow();
    void searchAsTyped_data();
    void searchAsTyped();
    void textsOfARowKeepApartAtAnyLength();
    void rowTextsAreReadWhereTheHistoryKeepsThem_data();
    void rowTextsAreReadWhereTheHistoryKeepsThem();
    void aLargeHistoryIsReadOnSeveralThreadsAsInOnePass();
    void idsOfManyRowsThatComeAndGo();
    void fileSizesLookedUpInTheirFolder();
};

// A history chunk reports the video type and an audio row does not. A fresh row starts in the
// normal state. A copy keeps every text, the new-add flag and the playlist names, but drops the
// playing state, the fixed flag and the deleted flag.
void TestLibraryRecords::rowDefaultsAndCopies()
{
    QHistoryChunk history;
    QVERIFY(history.getVideoType());
    QAudioFileChunk fresh;
    QVERIFY(!fresh.getVideoType());
    QCOMPARE(fresh.GetAudioState(), QAudioFileChunk::AudioNormal);

    std::unique_ptr<QAudioFileChunk> playing(row("song.mp3", "01-02-2024 10:00", QAudioFileChunk::AudioPlaying));
    playing->setFixedItem(true);
    playing->setIsDeleted(true);
    playing->SetTitle("Song");
    playing->setArtist("Artist");
    playing->setAlbum("Album");
    playing->setGenre("Pop");
    playing->setPlayTime("00:03:10");
    playing->SetFileSize("3 MB");
    playing->SetResolution("0*0");
    playing->SetFileFormat("mp3");
    playing->setNewAdd(true);
    playing->setImage("/img.png");
    playing->SetListsBelong({"Road", "Night"});

    // Copies from a pointer; the checks below show what is carried over and what starts afresh.
    QAudioFileChunk copy(playing.get());
    // The source row was playing, fixed and deleted, yet the copy is normal, not fixed and not
    // deleted, so these three never carry over.
    QCOMPARE(copy.GetAudioState(), QAudioFileChunk::AudioNormal);
    QVERIFY(!copy.getFixedItem());
    QVERIFY(!copy.isDeleted());
    QCOMPARE(copy.GetFilePath(), playing->GetFilePath());
    QCOMPARE(copy.GetFileName(), std::string("song.mp3"));
    QCOMPARE(copy.GetTitle(), std::string("Song"));
    QCOMPARE(copy.GetArtist(), std::string("Artist"));
    QCOMPARE(copy.GetAlbum(), std::string("Album"));
    QCOMPARE(copy.GetGenre(), std::string("Pop"));
    QCOMPARE(copy.getPlayTime(), std::string("00:03:10"));
    QCOMPARE(copy.GetFileSize(), std::string("3 MB"));
    QCOMPARE(copy.GetCreateTime(), std::string("01-02-2024 10:00"));
    QCOMPARE(copy.GetFileFormat(), std::string("mp3"));
    QCOMPARE(copy.GetFileExent(), std::string("mp3"));
    QVERIFY(copy.isNewAdd());
    QCOMPARE(copy.GetImage(), std::string("/img.png"));
    QCOMPARE(copy.GetListsBelong(), QList<std::string>({"Road", "Night"}));
}

// AppendList accepts duplicates, so the list is A, B, A. GetListNamePos returns the first match
// and is case-sensitive ("a" gives -1). Removing "A" leaves A, B, which means the later duplicate
// went.
void TestLibraryRecords::playlistNamesOfARow()
{
    QAudioFileChunk r;
    r.AppendList("A");
    r.AppendList("B");
    r.AppendList("A");
    QCOMPARE(r.GetListNamePos("A"), 0);
    QCOMPARE(r.GetListNamePos("a"), -1);
    QVERIFY(r.RemoveList(std::string("A")));
    QCOMPARE(r.GetListsBelong(), QList<std::string>({"A", "B"}));
    QVERIFY(!r.RemoveList(std::string("C")));
    // Indices outside 0..size-1 are refused: with two names, -1 and 2 both fail, while 1 removes
    // "B".
    QVERIFY(!r.RemoveList(-1));
    QVERIFY(!r.RemoveList(2));
    QVERIFY(r.RemoveList(1));
    QCOMPARE(r.GetListsBelong(), QList<std::string>({"A"}));
    r.RemoveAllLists();
    QVERIFY(r.GetListsBelong().isEmpty());
}

// An entry ignores a null row and deletes any row it removes. Replacing its pointer list deletes
// nothing, and destroying the entry deletes the rows it still holds.
void TestLibraryRecords::entriesOwnTheirRows()
{
    g_destroyed = 0;
    auto *a = new CountedRow;
    a->SetTitle("a");
    auto *b = new CountedRow;
    b->SetTitle("b");
    auto *c = new CountedRow;
    c->SetTitle("c");
    {
        QLibraryChunk entry;
        QCOMPARE(entry.GetListType(), QLibraryChunk::ListCustom);
        entry.AddAudioChunk(nullptr);
        entry.AddAudioChunk(a);
        entry.AddAudioChunk(b);
        entry.AddAudioChunk(c);
        // Four calls but three rows, because the nullptr added first is not kept.
        QCOMPARE(entry.GetAudioDatasList().size(), size_t(3));
        QVERIFY(entry.DeleteOneAudioChunk(static_cast<IBaseChunk *>(b)));
        QCOMPARE(g_destroyed, 1);
        // A second removal of the same pointer fails, and the counter stays at 1, so the row is
        // not deleted twice.
        QVERIFY(!entry.DeleteOneAudioChunk(static_cast<IBaseChunk *>(b)));
        // Only titles were set on these rows, so the text "c" finds the row titled "c"; "zzz"
        // finds nothing and deletes nothing.
        QVERIFY(entry.DeleteOneAudioChunk(std::string("c")));
        QVERIFY(!entry.DeleteOneAudioChunk(std::string("zzz")));
        QCOMPARE(g_destroyed, 2);
        // Replacing the pointers leaves the old rows alive.
        std::vector<IBaseChunk *> kept = entry.GetAudioDatasList();
        entry.SetAudioDatasList({});
        QCOMPARE(g_destroyed, 2);
        // Hands the kept rows back so the entry's destructor frees a, the only row left, bringing
        // the count to 3.
        entry.SetAudioDatasList(kept);
    }
    QCOMPARE(g_destroyed, 3);
}

void TestLibraryRecords::modelRolesAndFlags()
{
    Table t;
    // Both testers check the model's and the proxy's consistency on every change made while they
    // live, and report any failure as a test failure.
    QAbstractItemModelTester modelTester(&t.model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester sortTester(&t.sort, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Its display name is "a.b", cut at the last dot, and its format column shows the extension in
    // upper case, "MP3".
    QAudioFileChunk *dotted = row("a.b.mp3", "02-01-2021 09:00");
    dotted->setArtist("Art");
    dotted->setAlbum("Alb");
    dotted->setPlayTime("00:00:05");
    t.add(dotted);
    t.add(row("plain", "02-01-2021 09:01", QAudioFileChunk::AudioPlaying));
    t.add(row("x.m4a", "02-01-2021 09:02", QAudioFileChunk::AudioPause));
    t.add(row("y.wav", "02-01-2021 09:03", QAudioFileChunk::AudioNoFile));
    t.add(row("z.wav", "02-01-2021 09:04", QAudioFileChunk::AudioRecording));
    // The column count follows the header list given in the constructor, and the row count follows
    // the five rows added.
    QCOMPARE(t.model.columnCount(), 8);
    QCOMPARE(t.model.rowCount(), 5);

    auto cell = [&](int r, int c, int role = Qt::DisplayRole) { return t.model.index(r, c).data(role); };
    QCOMPARE(cell(0, 1).toString(), QString("a.b"));
    QCOMPARE(cell(0, 2).toString(), QString("MP3"));
    QCOMPARE(cell(0, 3).toString(), QString("Art"));
    QCOMPARE(cell(0, 4).toString(), QString("Alb"));
    QCOMPARE(cell(0, 5).toString(), QString("00:00:05"));
    QCOMPARE(cell(0, 6).toString(), QString("02-01-2021 09:00"));
    // The blank first and last columns hold no display data at all, not even empty strings.
    QVERIFY(!cell(0, 0).isValid());
    QVERIFY(!cell(0, 7).isValid());
    QCOMPARE(cell(1, 1).toString(), QString("plain"));
    QCOMPARE(cell(2, 2).toString(), QString("M4A"));
    // The format column gives a text alignment; the value is compared as a plain int.
    QCOMPARE(cell(0, 2, Qt::TextAlignmentRole).toInt(), 132);

    // State pictures: playing, missing file and recording; none when idle or paused.
    QVERIFY(!cell(0, 0, Qt::DecorationRole).isValid());
    QCOMPARE(cell(1, 0, Qt::DecorationRole).toString().section('/', -1), QString("icon_playing.png"));
    QVERIFY(!cell(2, 0, Qt::DecorationRole).isValid());
    QCOMPARE(cell(3, 0, Qt::DecorationRole).toString().section('/', -1), QString("icon_nofile.png"));
    QCOMPARE(cell(4, 0, Qt::DecorationRole).toString().section('/', -1), QString("icon_recording.png"));
    QVERIFY(!cell(1, 1, Qt::DecorationRole).isValid());

    // No check boxes, even where the base keeps its check column.
    t.model.setCheckInColumn(0);
    for (int c = 0; c < 8; ++c)
        QVERIFY(!cell(0, c, Qt::CheckStateRole).isValid());
    // The ItemPointer role hands back the row object itself, the same address that was added.
    QCOMPARE(cell(0, 1, QJXItemRole::ItemPointer).value<void *>(), static_cast<void *>(dotted));

    // On the source model, every column of a row shares one flags value.
    for (int c = 0; c < 8; ++c)
        QCOMPARE(int(t.model.flags(t.model.index(0, c))), 45);
    // Through the proxy the name cell is edited in place and starts no drag.
    const QModelIndex name = t.sort.mapFromSource(t.model.index(0, 1));
    // Through the proxy, the name column has a different flags value from the source, and the next
    // line checks that dragging is not part of it.
    QCOMPARE(int(t.sort.flags(name)), 35);
    QVERIFY(!(t.sort.flags(name) & Qt::ItemIsDragEnabled));
    // A column other than the name keeps dragging through the proxy.
    QVERIFY(t.sort.flags(t.sort.mapFromSource(t.model.index(0, 3))) & Qt::ItemIsDragEnabled);
    // An invalid index gets no flags.
    QCOMPARE(int(t.sort.flags(QModelIndex())), 0);
}

// Created times written day-month-year are compared as dates, so "31-12-2019" comes before
// "15-06-2020" even though its text is greater. A fixed recording row stays at the top in either
// direction, whatever its date.
void TestLibraryRecords::createdTimeOrdersByDateWithTheRecordingOnTop()
{
    OrderedTable t;
    t.add(row("summer.mp3", "15-06-2020 10:00"));
    t.add(row("winter.mp3", "02-01-2021 09:00"));
    t.add(row("late.mp3", "31-12-2019 23:59"));
    // The same minute: by file name, whatever their folders.
    QAudioFileChunk *lower = row("bMinute.mp3", "02-01-2021 09:05");
    lower->SetFilePath("/a/bMinute.mp3");
    t.add(lower);
    QAudioFileChunk *upper = row("Bminute.mp3", "02-01-2021 09:05");
    upper->SetFilePath("/z/Bminute.mp3");
    t.add(upper);
    QAudioFileChunk *running = row("running.mp3", "01-01-2000 00:00", QAudioFileChunk::AudioRecording);
    running->setFixedItem(true);
    t.add(running);

    // Ascending puts the recording last, and descending puts it first. The two 09:05 rows tie and
    // are ordered by name: "Bminute" comes before "bMinute" because 'B' is below 'b', and their
    // folders /z and /a play no part.
    t.sort.sort(QAudioFileModel::ColumnCreated, Qt::AscendingOrder);
    QCOMPARE(t.namesInViewOrder(),
             QStringList({"late", "summer", "winter", "Bminute", "bMinute", "running"}));
    t.sort.sort(QAudioFileModel::ColumnCreated, Qt::DescendingOrder);
    QCOMPARE(t.namesInViewOrder().first(), QString("running"));
    QCOMPARE(t.namesInViewOrder().last(), QString("late"));

    // Once complete, the recording takes its place by its date.
    running->SetAudioState(QAudioFileChunk::AudioNormal);
    running->setFixedItem(false);
    t.changed(running);
    t.sort.sort(QAudioFileModel::ColumnCreated, Qt::AscendingOrder);
    QCOMPARE(t.namesInViewOrder().first(), QString("running"));

    // Other columns compare their texts.
    t.sort.sort(QAudioFileModel::ColumnName, Qt::AscendingOrder);
    QCOMPARE(t.namesInViewOrder().first(), QString("Bminute"));
}

// Each row gives a created text and whether parseCreatedTime accepts it. Only the day-month-year
// hour:minute shape with a four-digit year passes, so a five-digit year or any missing field is
// refused.
void TestLibraryRecords::malformedCreatedTimesSortSafely_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wellFormed");
    QTest::newRow("good") << "15-06-2020 10:00" << true;
    QTest::newRow("no blank") << "15-06-2020" << false;
    QTest::newRow("two date fields") << "06-2020 10:00" << false;
    QTest::newRow("one time field") << "15-06-2020 10" << false;
    QTest::newRow("letters") << "aa-bb-cccc dd:ee" << false;
    QTest::newRow("wide year") << "01-01-20201 00:00" << false;
    QTest::newRow("blank only") << " " << false;
    QTest::newRow("dashes only") << "-- ::" << false;
}

void TestLibraryRecords::malformedCreatedTimesSortSafely()
{
    QFETCH(QString, text);
    QFETCH(bool, wellFormed);
    // parseCreatedTime returns an optional; an empty optional is what puts the row below every
    // date when sorting.
    QCOMPARE(QHistoryChunk::parseCreatedTime(text.toStdString()).has_value(), wellFormed);
    if (wellFormed)
        QCOMPARE(*QHistoryChunk::parseCreatedTime(text.toStdString()), Q_INT64_C(202006151000));

    OrderedTable t;
    // Placed against one date in 1999 and one in 2030, a good text lands between them, and a bad
    // one lands first.
    t.add(row("odd.mp3", text.toStdString()));
    t.add(row("older.mp3", "01-01-1999 00:00"));
    t.add(row("newer.mp3", "01-01-2030 00:00"));
    t.sort.sort(QAudioFileModel::ColumnCreated, Qt::AscendingOrder);
    const QStringList order = t.namesInViewOrder();
    QCOMPARE(order.size(), 3);
    // A text that is no date sorts below every date, whatever it spells.
    if (!wellFormed)
        QCOMPARE(order, QStringList({"odd", "older", "newer"}));
    else
        QCOMPARE(order, QStringList({"older", "odd", "newer"}));
}

void TestLibraryRecords::tiedCreatedTimesOrderNamesAsQStringsDo()
{
    // Names compared by UTF-16 code unit: a character above U+FFFF (a
    // surrogate pair) comes before U+E000..U+FFFF, although its UTF-8 and
    // its code point are greater.
    const QStringList names = {QString::fromUtf8("\xEF\xBC\xA1.mp3"),      // U+FF21
                               QString::fromUtf8("\xF0\x9F\x98\x80.mp3"),  // U+1F600
                               QString::fromUtf8("\xF0\x9F\x98\x81.mp3"),  // U+1F601
                               QString::fromUtf8("\xC3\xA9t\xC3\xA9.mp3"), // été
                               QString::fromUtf8("\xC3\xA9.mp3"),
                               QStringLiteral("Zed.mp3"),
                               QStringLiteral("zed.mp3"),
                               QStringLiteral("zed2.mp3"),
                               QString::fromUtf8("\xE2\x82\xAC.mp3")};  // €
    // All nine rows share one created time, so their order comes from their names alone.
    OrderedTable t;
    for (const QString &name : names)
        t.add(row(name.toStdString(), "02-01-2021 09:05"));
    t.sort.sort(QAudioFileModel::ColumnCreated, Qt::AscendingOrder);
    QStringList expected;
    // baseName strips the extension the same way the name column does, so the expected list
    // matches what the view shows.
    for (const QString &name : names)
        expected << QAudioFileModel::baseName(name);
    // std::sort uses QString's operator<, which compares UTF-16 code units; the view must order
    // ties the same way.
    std::sort(expected.begin(), expected.end());
    QCOMPARE(t.namesInViewOrder(), expected);
    QVERIFY(expected.indexOf(QString::fromUtf8("\xF0\x9F\x98\x80")) < expected.indexOf(QString::fromUtf8("\xEF\xBC\xA1")));
}

// Each row pairs a created text with a played text of some odd shape. The test never fixes their
// numbers, only that every path agrees with the parsing functions.
void TestLibraryRecords::numbersOfTheRowFollowTheirTexts_data()
{
    QTest::addColumn<QString>("created");
    QTest::addColumn<QString>("played");
    QTest::newRow("as written") << "15-06-2020 10:07" << "01:02:03";
    QTest::newRow("long hours") << "31-12-1999 23:59" << "123:00:01";
    QTest::newRow("short fields") << "5-6-2020 1:2" << "1:2:3";
    QTest::newRow("signs and blanks") << "15-+6-2020  10:00" << "+1:-2: 3";
    QTest::newRow("not a time") << "yesterday" << "long";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("four fields") << "15-06-2020 10:00" << "00:01:02:03";
}

void TestLibraryRecords::numbersOfTheRowFollowTheirTexts()
{
    // The numbers a row keeps for sorting and for the info line are the
    // ones its texts give, whatever the shape and however the text came.
    QFETCH(QString, created);
    QFETCH(QString, played);
    QAudioFileChunk r;
    // Valid values are set first, so a refused later text must clear the key rather than keep the
    // old one; a stale key from 01-01-2001 would fail the comparison below.
    r.SetCreateTime("01-01-2001 00:00");
    r.setPlayTime("00:00:09");
    r.SetCreateTime(created.toStdString());
    r.setPlayTime(played.toStdString());
    QCOMPARE(r.createdTimeKey(), QHistoryChunk::parseCreatedTime(created.toStdString()));
    QCOMPARE(r.playSeconds(), LibraryTexts::secondsFromText(played));
    // A copy carries both numbers unchanged.
    QAudioFileChunk copy(&r);
    QCOMPARE(copy.createdTimeKey(), r.createdTimeKey());
    QCOMPARE(copy.playSeconds(), r.playSeconds());

    // The same texts arriving as a record through setFromRecord must give the same numbers as the
    // setters do.
    convertedInfo info;
    info.convertedPath = QStringLiteral("/music/x.mp3");
    info.createTime = created;
    info.time = played;
    QHistoryChunk fromRecord;
    fromRecord.setFromRecord(info);
    QCOMPARE(fromRecord.createdTimeKey(), r.createdTimeKey());
    QCOMPARE(fromRecord.playSeconds(), r.playSeconds());
}

// In descending order, moving the time to 2022 and calling changed brings the row to the top. A
// text that is not a date then sends it below every date, which is last when descending.
void TestLibraryRecords::changedCreatedTimeMovesTheRow()
{
    OrderedTable t;
    QAudioFileChunk *edited = row("edited.mp3", "01-01-2020 10:00");
    t.add(edited);
    t.add(row("middle.mp3", "01-01-2021 10:00"));
    t.sort.sort(QAudioFileModel::ColumnCreated, Qt::DescendingOrder);
    QCOMPARE(t.namesInViewOrder(), QStringList({"middle", "edited"}));
    // A new text (an edit's output, a completed recording) takes its key along.
    edited->SetCreateTime("01-01-2022 10:00");
    t.changed(edited);
    QCOMPARE(t.namesInViewOrder(), QStringList({"edited", "middle"}));
    edited->SetCreateTime("not a date");
    t.changed(edited);
    QCOMPARE(t.namesInViewOrder(), QStringList({"middle", "edited"}));
}

void TestLibraryRecords::searchAsTyped_data()
{
    // Each step: the text in the field, then the names shown (in the
    // table's order, newest first; a created time that is no date last). "=>" between steps renames "beta" to
    // "alphabeta" before the next one.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("shown");
    // "a" matches all six rows. The été row matches through its created text, "not a date", since
    // neither its name nor its artist holds an "a". The order is newest first: zed 09:04, beta
    // 09:02, alphabet 09:01, alpha 09:00, then the 1999 row, and the row with no date last.
    QTest::newRow("typing narrows") << QStringList({"a", "al", "alp", "alpha"})
                                    << QStringList({"zed,beta,alphabet,alpha,\u212aelvin,\u00e9t\u00e9",
                                                    "alphabet,alpha", "alphabet,alpha", "alphabet,alpha"});
    QTest::newRow("deleting widens") << QStringList({"alphab", "alpha", "al", ""})
                                     << QStringList({"alphabet", "alphabet,alpha", "alphabet,alpha",
                                                     "zed,beta,alphabet,alpha,\u212aelvin,\u00e9t\u00e9"});
    QTest::newRow("any letter case") << QStringList({"ALP", "AlPhAbE"})
                                     << QStringList({"alphabet,alpha", "alphabet"});
    // These match other cells in turn: alpha's artist "The Band", été's artist, beta's play time,
    // zed's created time, and the format column of the three mp3 rows.
    QTest::newRow("other cells") << QStringList({"band", "zo\u00eb", "00:03", "2021 09:04", "MP3"})
                                 << QStringList(
                                        {"alpha", "\u00e9t\u00e9", "beta", "zed", "beta,alphabet,alpha"});
    QTest::newRow("accented text, either case")
        << QStringList({"\u00c9T", "t\u00e9"}) << QStringList({"\u00e9t\u00e9", "\u00e9t\u00e9"});
    // The Kelvin sign folds to a plain k.
    QTest::newRow("a letter that folds to a plain one")
        << QStringList({"kel", "KELV"}) << QStringList({"\u212aelvin", "\u212aelvin"});
    // After "=>" renames beta, the already-typed "alpha" now matches it, and it shows first
    // because its 09:02 time is the newest of the three.
    QTest::newRow("a row renamed while typing")
        << QStringList({"alph", "=>", "alpha"})
        << QStringList({"alphabet,alpha", "", "alphabeta,alphabet,alpha"});
    // None of these texts occurs in any cell, so each shows no rows; "(" and "[a" would be
    // incomplete as regular expressions, yet the search still runs.
    QTest::newRow("a pattern's signs are plain text")
        << QStringList({"a.b", "(", "[a"}) << QStringList({"", "", ""});
}

void TestLibraryRecords::searchAsTyped()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, shown);
    OrderedTable t;
    QAudioFileChunk *alpha = row("alpha.mp3", "02-01-2021 09:00");
    alpha->setArtist("The Band");
    t.add(alpha);
    t.add(row("alphabet.mp3", "02-01-2021 09:01"));
    QAudioFileChunk *beta = row("beta.mp3", "02-01-2021 09:02");
    beta->setPlayTime("00:03:00");
    t.add(beta);
    t.add(row("zed.wav", "02-01-2021 09:04"));
    // The literal is split so the "e" of "elvin" is not read as part of the \xAA hex escape, since
    // 'e' is a hex digit.
    t.add(row("\xE2\x84\xAA"
              "elvin.flac",
              "01-01-1999 00:00"));
    // Its created text is not a date, so it sorts below every dated row.
    QAudioFileChunk *accented = row("\xC3\xA9t\xC3\xA9.ogg", "not a date");
    accented->setArtist("Zo\xC3\xAB");
    t.add(accented);
    for (int i = 0; i < steps.size(); ++i) {
        if (steps[i] == "=>") {
            beta->SetFileName("alphabeta.mp3");
            t.changed(beta);
            continue;
        }
        // Filtering happens in the proxy, and each step replaces the previous text rather than
        // adding to it.
        t.sort.setSearchText(steps[i]);
        QCOMPARE(t.namesInViewOrder().join(','), shown[i]);
    }
}

void TestLibraryRecords::textsOfARowKeepApartAtAnyLength()
{
    // A row keeps its texts in one block; a long one (a tag can hold tens
    // of kilobytes) and changes of any one of them leave the others whole.
    convertedInfo info;
    info.convertedPath = QStringLiteral("/music/Grüße/späť.flac");
    // 40,000 copies of a two-byte character make a title far longer than the others.
    info.title = QString(40000, QChar(0x00E9)); // 80,000 bytes of UTF-8
    info.artist = QStringLiteral("Ärtist \U0001F3B5");
    info.album = QString();
    info.genre = QStringLiteral("Jazz");
    info.time = QStringLiteral("01:02:03");
    info.size = QStringLiteral("12 MB");
    info.createTime = QStringLiteral("15-06-2020 10:07");
    info.resolution = QStringLiteral("0*0");
    info.extend = QStringLiteral("flac");
    info.format = QStringLiteral("flac");
    info.imgPath = QStringLiteral("/covers/a.png");
    QAudioFileChunk r;
    // setFromRecord takes the file name from the last path component, "späť.flac", as expectAll
    // checks.
    r.setFromRecord(info);
    const auto expectAll = [&info](QAudioFileChunk &row) {
        QCOMPARE(QString::fromStdString(row.GetFilePath()), info.convertedPath);
        QCOMPARE(row.GetFileName(), std::string("späť.flac"));
        QCOMPARE(QString::fromStdString(row.GetTitle()), info.title);
        QCOMPARE(row.qtext(QRowTexts::Artist), info.artist);
        QCOMPARE(QString::fromStdString(row.GetAlbum()), info.album);
        QCOMPARE(QString::fromStdString(row.GetGenre()), info.genre);
        QCOMPARE(QString::fromStdString(row.getPlayTime()), info.time);
        QCOMPARE(QString::fromStdString(row.GetFileSize()), info.size);
        QCOMPARE(QString::fromStdString(row.GetCreateTime()), info.createTime);
        QCOMPARE(QString::fromStdString(row.GetResolution()), info.resolution);
        QCOMPARE(QString::fromStdString(row.GetFileExent()), info.extend);
        QCOMPARE(QString::fromStdString(row.GetFileFormat()), info.format);
        QCOMPARE(QString::fromStdString(row.GetImage()), info.imgPath);
    };
    expectAll(r);
    // "01:02:03" gives 1×3600 + 2×60 + 3 = 3723 seconds.
    QCOMPARE(r.playSeconds(), qint64(3723));
    QAudioFileChunk copy(&r);
    expectAll(copy);

    // One text changed at a time, across the length where short offsets end.
    info.album = QString(70000, QLatin1Char('a'));
    r.setAlbum(info.album.toStdString());
    expectAll(r);
    info.title = QStringLiteral("Short");
    r.SetTitle(info.title.toStdString());
    expectAll(r);
    info.album = QStringLiteral("Album");
    r.setAlbum(info.album.toStdString());
    expectAll(r);
    QAudioFileChunk again(&r);
    expectAll(again);
    // The title alone goes with a reset.
    r.Reset();
    info.title.clear();
    expectAll(r);

    // On an empty row, setting the format leaves the extension empty, so the two texts are kept
    // apart, and setting "" clears the format again.
    QAudioFileChunk empty;
    QCOMPARE(empty.GetFilePath(), std::string());
    empty.SetFileFormat("wav");
    QCOMPARE(empty.GetFileFormat(), std::string("wav"));
    QCOMPARE(empty.GetFileExent(), std::string());
    empty.SetFileFormat("");
    QCOMPARE(empty.GetFileFormat(), std::string());
}

void TestLibraryRecords::idsOfManyRowsThatComeAndGo()
{
    // Rows of a large library come and go in any order (a playlist's copies,
    // a deleted entry's thousands): every live row is found by its id, and
    // a gone row's id finds nothing, through the table's growth and
    // shrinking.
    std::vector<std::unique_ptr<QAudioFileChunk>> rows;
    std::vector<quint64> goneIds;
    // A fixed seed makes the random removals the same on every run.
    QRandomGenerator random(43);
    const auto check = [&] {
        for (const std::unique_ptr<QAudioFileChunk> &r : rows) {
            QCOMPARE(LibraryItemIds::find(r->itemId()), static_cast<IBaseChunk *>(r.get()));
        }
        for (quint64 id : goneIds)
            QVERIFY(!LibraryItemIds::find(id));
    };
    for (int round = 0; round < 3; ++round) {
        // The rounds grow to 20,000 and shrink to 2,000, shrink further to 30 (already above the
        // 300 target, so nothing is added), then grow back to 20,000 and shrink to 2,000.
        const int target = round == 1 ? 300 : 20000;
        while (int(rows.size()) < target)
            rows.push_back(std::make_unique<QAudioFileChunk>());
        check();
        // Most go, picked at random; a few stay through every round.
        while (int(rows.size()) > target / 10) {
            // bounded returns a value in [0, size), so at is always a valid index.
            const size_t at = random.bounded(quint32(rows.size()));
            goneIds.push_back(rows[at]->itemId());
            // Swapping with the last row and popping removes it in constant time, and the
            // unique_ptr destroys it, after which its id must find nothing.
            std::swap(rows[at], rows.back());
            rows.pop_back();
        }
        check();
    }
    // Id 0 finds no row.
    QCOMPARE(LibraryItemIds::find(0), static_cast<IBaseChunk *>(nullptr));
}

void TestLibraryRecords::rowTextsAreReadWhereTheHistoryKeepsThem_data()
{
    QTest::addColumn<QByteArray>("path");       // as History.xml holds it
    QTest::addColumn<QByteArray>("attributes"); // of its info element, as the file holds them
    QTest::addColumn<QString>("format");        // filled in by the pass (none: as read)
    QTest::addColumn<bool>("shared");           // the row reads the entry's bytes
    // Every attribute the info element can hold, with ordinary text, used by several rows below.
    const QByteArray usual =
        "Img_path_=\"/covers/a.png\" Title_=\"A title\" Resolutin_=\"0*0\" Time_=\"00:03:10\" "
        "Size_=\"3.10 MB\" Create_time_=\"07-12-2026 09:41\" Format_=\"mp3\" Extend_=\"mp3\" "
        "Artist_=\"Band\" Album_=\"Record\" Genre_=\"Pop\" Video_file=\"N\" New_file=\"N\"";
    // Plain texts are read straight from the entry's bytes, so the row shares them.
    QTest::newRow("every text") << QByteArray("/music/a.mp3") << usual << QString() << true;
    // Entity references are decoded into the texts the record holds, and the row still reads them
    // from the entry.
    QTest::newRow("escaped characters")
        << QByteArray("/music/Tom &amp; Jerry.mp3")
        << QByteArray(
               "Title_=\"Rock &amp; &quot;Roll&quot; &lt;live&gt;\" Artist_=\"&#x41;&#66;\" Extend_=\"mp3\"")
        << QString() << true;
    QTest::newRow("several scripts") << QByteArray("/music/Gr\xC3\xBC\xC3\x9F"
                                                   "e/\xE6\x97\xA5\xE6\x9C\xAC.flac")
                                     << QByteArray(
                                            "Artist_=\"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\" "
                                            "Album_=\"\xCE\xA3\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1\" "
                                            "Title_=\"\xF0\x9F\x8E\xB5\" Extend_=\"flac\"")
                                     << QString() << true;
    // What XML cannot carry, as the file holds it escaped: the row keeps
    // the texts the record reads, never the escapes.
    QTest::newRow("escaped texts") << QByteArray("/music/a\xEF\xB7\x90"
                                                 "0001b.mp3")
                                   << QByteArray("Title_=\"t\xEF\xB7\x90"
                                                 "001Ft\" Artist_=\"\xEF\xB7\x90"
                                                 "FDD0\" Extend_=\"mp3\"")
                                   << QString() << false;
    // An empty title and attributes left out entirely both read as empty texts, still shared with
    // the entry.
    QTest::newRow("empty and missing texts")
        << QByteArray("/music/b.wav") << QByteArray("Title_=\"\" Extend_=\"wav\"") << QString() << true;
    // A backslash is part of a name: the path reads as written.
    QTest::newRow("a backslash in a name") << QByteArray("%1/AC\\DC/c.mp3") << usual << QString() << true;
    // A path written elsewhere with backslashes, whose file has slashes, is
    // read with slashes: not the entry's text, the row keeps its own.
    QTest::newRow("backslashes for slashes") << QByteArray("%1\\old\\c.mp3") << usual << QString() << false;
    // A format the pass filled in is not the entry's: the row keeps its own.
    QTest::newRow("a format filled in") << QByteArray("/music/e.mp3") << usual << QString("MP3") << false;
    // Texts whose lengths take more than a byte where they are packed.
    QTest::newRow("long texts") << QByteArray("/music/" + QByteArray(300, 'p') + ".mp3")
                                << QByteArray("Title_=\"" + QByteArray(200, 't') + "\" Artist_=\""
                                              + QByteArray(20000, 'a') + "\" Extend_=\"mp3\"")
                                << QString() << true;
    // A text longer than a 16-bit place could count is still read there.
    QByteArray long_;
    for (int i = 0; i < 40000; ++i)
        long_ += "\xC3\xA9"; // 80,000 bytes of UTF-8
    QTest::newRow("a tag of 80,000 bytes")
        << QByteArray("/music/d.mp3") << QByteArray("Title_=\"" + long_ + "\" Extend_=\"mp3\"") << QString()
        << true;
}

void TestLibraryRecords::rowTextsAreReadWhereTheHistoryKeepsThem()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, attributes);
    QFETCH(QString, format);
    QFETCH(bool, shared);
    // In a folder of the test's own ("%1"), where the file is there.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    path.replace("%1", QFile::encodeName(dir.path()));
    // onDisk is the path with "\old\" turned into "/old/", where the "backslashes for slashes" row
    // expects its file; for every other row it equals the path.
    const QString onDisk = QString::fromUtf8(path).replace(QStringLiteral("\\old\\"),
                                                           QStringLiteral("/old/"));
    // Only the two backslash rows create a file. For "AC\DC" the backslash stays in the folder's
    // name; for the other row the file goes under /old/.
    if (path.contains('\\')) {
        QVERIFY(QDir().mkpath(QFileInfo(onDisk).path()));
        QFile file(onDisk);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Waits on the history first, then rewrites the history file's whole content with a single
    // entry holding one info element and the list name "Road".
    QVideoSettingXml::waitForHistory();
    const QString file = QVideoSettingXml::historyFilePath();
    QDir().mkpath(QFileInfo(file).path());
    QFile history(file);
    QVERIFY(history.open(QIODevice::WriteOnly | QIODevice::Truncate));
    history.write("<ROOTITEM>\n    <Path_item Converted_path_=\"" + path + "\">\n        <CONVERTED_INFO_ "
                  + attributes + "/>\n        <List_name ListName=\"Road\"/>\n    </Path_item>\n</ROOTITEM>\n");
    history.close();

    std::vector<std::unique_ptr<QAudioFileChunk>> rows;
    std::vector<convertedInfo> records;
    QVideoSettingXml::HistoryStartChanges changes;
    // The first callback may change each record before it becomes a row. It fills in a format only
    // when the row's column is non-null, and returning true keeps the record.
    QVideoSettingXml::readHistoryAtStart(
        [&format](convertedInfo &info) {
            if (!format.isNull())
                info.format = format;
            return true;
        },
        changes, QVideoSettingXml::TakeWithEntry([&](convertedInfo &info, const HistoryDocument::Entry &entry) {
            rows.emplace_back(QRowControls::recordRow(info, 1, nullptr, &entry));
            records.push_back(info);
        }));
    QCOMPARE(rows.size(), size_t(1));
    QAudioFileChunk &row = *rows.front();
    const convertedInfo &info = records.front();
    // Whether the row reads the entry's bytes must match the shared column for this case.
    QCOMPARE(row.texts().readsEntry(), shared);
    // Every text reads as the record gives it, wherever it is kept.
    const auto texts = [](const QAudioFileChunk &r) {
        QStringList t;
        for (int f = 0; f < QRowTexts::FieldCount; ++f)
            t << r.qtext(QRowTexts::Field(f));
        return t;
    };
    // The expected file name is everything after the last '/', so a backslash inside a name stays
    // part of it.
    const QString name = info.convertedPath.mid(info.convertedPath.lastIndexOf('/') + 1);
    // Listed in QRowTexts field order, because texts() walks fields 0 to FieldCount-1.
    const QStringList expected = {
        info.convertedPath, name,        info.title,  info.artist,     info.album,
        info.genre,         info.time,   info.size,   info.createTime, info.resolution,
        info.extend,        info.format, info.imgPath};
    QCOMPARE(texts(row), expected);
    // For backslash rows, the record's path is the one on disk: unchanged for "AC\DC", and with
    // slashes for the "\old\" row.
    if (path.contains('\\'))
        QCOMPARE(info.convertedPath, onDisk);

    // A copy shares them; a change gives the row texts of its own, the
    // copy keeps what it had.
    QAudioFileChunk copy(&row);
    QVERIFY(copy.texts().sharesWith(row.texts()));
    row.setArtist("Another");
    // Changing one text is enough for the row to stop reading the entry; the copy keeps reading
    // its shared texts.
    QVERIFY(!row.texts().readsEntry());
    QCOMPARE(texts(copy), expected);
    QStringList changed = expected;
    changed[QRowTexts::Artist] = "Another";
    QCOMPARE(texts(row), changed);
}

void TestLibraryRecords::aLargeHistoryIsReadOnSeveralThreadsAsInOnePass()
{
    // Enough records for the pass to share them out among threads: what
    // comes back is what one pass over the file gives, in file order and
    // in the table's order.
    constexpr int kRecords = 33000;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const auto pathOf = [&folder](int i) { return folder.filePath(QStringLiteral("rec_%1.mp3").arg(i)); };
    // The moduli pick overlapping sets: i=3 has no file, i=5 is a video, i=2 has no format, i=1 is
    // new, and a single record can fall into several sets.
    const auto missing = [](int i) { return i % 7 == 3; };
    const auto video = [](int i) { return i % 11 == 5; };
    const auto noFormat = [](int i) { return i % 13 == 2; };
    const auto isNew = [](int i) { return i % 5 == 1; };
    const QStringList lists[] = {{}, {"Road"}, {"Road", "Night"}};
    QByteArray xml = "<ROOTITEM>\n";
    for (int i = 0; i < kRecords; ++i) {
        // Records without a file get nothing on disk, so the pass must report them as dropped.
        if (!missing(i))
            QVERIFY(QFile(pathOf(i)).open(QIODevice::WriteOnly));
        // Each a minute after the one before.
        const QString created = QStringLiteral("%1-01-2024 %2:%3")
                                    .arg(1 + i / 1440, 2, 10, QLatin1Char('0'))
                                    .arg(i / 60 % 24, 2, 10, QLatin1Char('0'))
                                    .arg(i % 60, 2, 10, QLatin1Char('0'));
        // Records without a format are written with an empty Format_ attribute.
        xml += "    <Path_item Converted_path_=\"" + pathOf(i).toUtf8()
               + "\">\n        <CONVERTED_INFO_ Title_=\"title " + QByteArray::number(i)
               + "\" Create_time_=\"" + created.toUtf8() + "\" Format_=\"" + (noFormat(i) ? "" : "MPEG")
               + "\" Extend_=\"mp3\" Video_file=\"" + (video(i) ? "Y" : "N") + "\" New_file=\""
               + (isNew(i) ? "Y" : "N") + "\"/>\n";
        // List names cycle by i%3 through none, one and two.
        for (const QString &list : lists[i % 3])
            xml += "        <List_name ListName=\"" + list.toUtf8() + "\"/>\n";
        xml += "    </Path_item>\n";
    }
    xml += "</ROOTITEM>\n";
    QVideoSettingXml::waitForHistory();
    const QString history = QVideoSettingXml::historyFilePath();
    QDir().mkpath(QFileInfo(history).path());
    QFile file(history);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Checks that every byte was written before the pass reads the file.
    QCOMPARE(file.write(xml), qint64(xml.size()));
    file.close();

    QStringList rowPaths, rowless, formatsToFill;
    QSet<QString> dropped, unmarked;
    // Builds the expected outcome: missing records are dropped, videos come back without rows, and
    // every other record becomes a row. Prepending reverses file order into newest first, since a
    // later i has a later time.
    for (int i = 0; i < kRecords; ++i) {
        if (missing(i)) {
            dropped << pathOf(i);
            continue;
        }
        if (video(i))
            rowless << pathOf(i);
        else
            rowPaths.prepend(pathOf(i)); // the newest first
        if (!video(i) && noFormat(i))
            formatsToFill << pathOf(i);
        // New records are counted whether or not they are videos; only missing ones are skipped by
        // the continue above.
        if (isNew(i))
            unmarked << pathOf(i);
    }

    // The shared pointer is captured by value in the callback, so the list names stay alive for as
    // long as any copy of the callback holds them.
    auto names = std::make_shared<QRowControls::ListNames>();
    QHistoryLoadJob::Progress progress;
    // The callback builds a row when takesRow accepts the record and returns nullptr otherwise.
    // The result comes back ordered by created time, newest first.
    QHistoryLoadJob::Result result = QHistoryLoadJob::read(
        [names](const convertedInfo &info, qint64 bytes, const HistoryDocument::Entry &entry) -> IBaseChunk * {
            return QRowControls::takesRow(info, {}) ? QRowControls::recordRow(info, bytes, names.get(), &entry)
                                                    : nullptr;
        },
        &progress, QRowOrder(QAudioFileModel::ColumnCreated, Qt::DescendingOrder));
    // Every record is counted as read, including those later dropped or left without a row.
    QCOMPARE(progress.recordsRead.load(), kRecords);
    QStringList paths;
    for (const std::unique_ptr<IBaseChunk> &item : result.rows) {
        const auto *row = static_cast<const QAudioFileChunk *>(item.get());
        paths << row->qtext(QRowTexts::FilePath);
        // "title " is six characters, so mid(6) leaves the record's number, which picks the list
        // names to expect.
        const int i = row->qtext(QRowTexts::Title).mid(6).toInt();
        // A single failure names the row's path, rather than running a separate comparison for
        // each of the rows.
        if (!row->texts().readsEntry() || row->qtext(QRowTexts::Title) != "title " + QString::number(i))
            QFAIL(qPrintable("the texts of " + paths.last()));
        QList<std::string> expectedLists;
        for (const QString &list : lists[i % 3])
            expectedLists << list.toStdString();
        QCOMPARE(row->GetListsBelong(), expectedLists);
    }
    QCOMPARE(paths, rowPaths);
    QCOMPARE(result.rowless, rowless);
    QCOMPARE(result.formatsToFill, formatsToFill);
    QCOMPARE(result.changes.dropped, dropped);
    QCOMPARE(result.changes.unmarked, unmarked);
    // The pass reports no changed formats for this file.
    QVERIFY(result.changes.formats.isEmpty());
}

// Sizes looked up through a folder kept open answer as a look at each whole
// path does, from one folder to another and back, for what is not there and
// for links; a folder moved between looks is looked in where it went.
void TestLibraryRecords::fileSizesLookedUpInTheirFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Writes a file of the given size and reports whether both the open and the full write
    // succeeded.
    const auto make = [&dir](const QString &name, int bytes) {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(QByteArray(bytes, 'x')) == bytes;
    };
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("a")) && QDir(dir.path()).mkpath(QStringLiteral("b")));
    QVERIFY(make(QStringLiteral("a/one.wav"), 11) && make(QStringLiteral("a/two.wav"), 22));
    QVERIFY(make(QStringLiteral("b/three.wav"), 33) && make(QStringLiteral("four.wav"), 44));
    // A link to an existing file reports the size of its target, 33.
    QVERIFY(
        QFile::link(dir.filePath(QStringLiteral("b/three.wav")), dir.filePath(QStringLiteral("a/link.wav"))));
    // A link to a file that does not exist reports -1, like a missing file.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("b/gone.wav")),
                        dir.filePath(QStringLiteral("a/dangling.wav"))));
    const QString cwd = QDir::currentPath();
    // The current folder is set to the temporary one, so the relative "-four.wav" look finds
    // four.wav there.
    QVERIFY(QDir::setCurrent(dir.path()));
    // Each look is a path and the size expected: -1 for anything missing, for a file written with
    // a trailing slash as if it were a folder, and for the empty path.
    const struct
    {
        const char *path;
        qint64 bytes;
    } looks[] = {
        {"a/one.wav", 11},  {"a/two.wav", 22},      {"a/missing.wav", -1}, {"b/three.wav", 33},
        {"a/link.wav", 33}, {"a/dangling.wav", -1}, {"four.wav", 44},      {"none/one.wav", -1},
        {"a/one.wav/", -1}, {"a/one.wav", 11},      {"-four.wav", 44},     {"", -1},
    };
    LibraryTexts::FileSizes sizes;
    for (const auto &look : looks) {
        // A leading "-" names a path relative to the current folder.
        const QString name = QString::fromUtf8(look.path);
        const QString path = name.startsWith(QLatin1Char('-')) ? name.mid(1)
                             : name.isEmpty()                  ? QString()
                                                               : dir.filePath(name);
        // The FileSizes object, which keeps a folder open between looks, must answer exactly as a
        // fresh look at the whole path does.
        QCOMPARE(sizes.bytes(path), look.bytes);
        QCOMPARE(LibraryTexts::fileBytes(path), look.bytes);
    }
    // Restores the starting folder before the rename below.
    QVERIFY(QDir::setCurrent(cwd));
    // The folder looked in last goes elsewhere: its files are found there.
    QVERIFY(QDir(dir.path()).rename(QStringLiteral("a"), QStringLiteral("moved")));
    QCOMPARE(sizes.bytes(dir.filePath(QStringLiteral("a/two.wav"))), 22);
    // The folder's new name finds the same file.
    QCOMPARE(sizes.bytes(dir.filePath(QStringLiteral("moved/two.wav"))), 22);
    QCOMPARE(sizes.bytes(dir.filePath(QStringLiteral("a/one.wav"))), -1);
}

// QTEST_MAIN supplies main() and runs every test slot, and the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestLibraryRecords)
#include "tst_records.moc"
