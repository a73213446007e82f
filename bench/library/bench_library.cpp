// The recordings table over a large history: History.xml with N records
// (and N small files) is loaded (read on a worker until its rows joined),
// shown and sorted by created time both ways (on a worker). Prints
// milliseconds per step for 10,000 and 100,000 recordings, then what some
// of the rows' own work costs the GUI thread there: the keys a sort takes
// to its worker, 1,000 master rows found by their paths, a playlist of one
// record in five shown with its copies made anew and "All Recordings"
// again (the longest turn of each), and a row added at the top of the
// shown rows against one at their end. Runs in a private data folder;
// QT_QPA_PLATFORM=offscreen is used when unset.

#include "testsupport.h"

#include "common/qvideosettingxml.h"
#include "library/libraryconnections.h"
#include "library/qaudiofilemodel.h"
#include "library/qaudiofilesortmodel.h"
#include "library/qaudiofiletableview.h"
#include "library/qfilelistwgt.h"
#include "library/qlibrarychunk.h"
#include "library/qlibraryloader.h"
#include "library/qlibraryplaylistwgt.h"
#include "library/qlibraryrows.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
// One record in five is on it.
const QString kPlaylist = QStringLiteral("Road");

// History.xml as the store writes it, made in one go.
bool writeHistory(const QString &folder, int count)
{
    QFile history(QVideoSettingXml::historyFilePath());
    if (!history.open(QIODevice::WriteOnly))
        return false;
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOTITEM>\n";
    for (int i = 0; i < count; ++i) {
        const QString path = QStringLiteral("%1/REC_%2.mp3").arg(folder).arg(i, 6, 10, QLatin1Char('0'));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        const int day = 1 + (i * 7919) % 28, month = 1 + (i * 104729) % 12, year = 2000 + i % 26;
        xml +=
            QStringLiteral(
                "    <Path_item Converted_path_=\"%1\">\n"
                "        <CONVERTED_INFO_ Img_path_=\"\" Resolutin_=\"0*0\" Title_=\"\" Time_=\"00:0%2:1%3\""
                " Size_=\"%4.00 KB\" Create_time_=\"%5-%6-%7 %8:%9\" Format_=\"MP3\" Extend_=\"mp3\""
                " Artist_=\"\" Album_=\"\" Genre_=\"\" Video_file=\"N\" New_file=\"N\"/>\n")
                .arg(path)
                .arg(i % 10)
                .arg(i % 10)
                .arg(i % 900)
                .arg(day, 2, 10, QLatin1Char('0'))
                .arg(month, 2, 10, QLatin1Char('0'))
                .arg(year)
                .arg(i % 24, 2, 10, QLatin1Char('0'))
                .arg(i % 60, 2, 10, QLatin1Char('0'))
                .toUtf8();
        if (i % 5 == 0)
            xml += "        <List_name ListName=\"" + kPlaylist.toUtf8() + "\"/>\n";
        xml += "    </Path_item>\n";
    }
    xml += "</ROOTITEM>\n";
    return history.write(xml) == xml.size();
}

void run(const QString &root, int count)
{
    const QString folder = QStringLiteral("%1/files-%2").arg(root).arg(count);
    QDir().mkpath(folder);
    if (!writeHistory(folder, count)) {
        std::printf("%d recordings: cannot write the history\n", count);
        return;
    }
    QElapsedTimer timer;
    timer.start();
    // The settings store's own share: reading the history file.
    const int records = QVideoSettingXml::analysisConvertedInfo().size();
    const qint64 parse = timer.restart();
    QLibraryPlayListWgt panel;
    QFileListWgt table;
    // The history is read on a worker: the load lasts until its rows joined
    // and the table was told them all (a part a turn); the longest turn of
    // the GUI thread meanwhile.
    QElapsedTimer oneTurn;
    double longestTurn = 0;
    while (!table.loader()->historyLoaded() || table.rows().untold() > 0) {
        oneTurn.start();
        if (QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents))
            longestTurn = std::max(longestTurn, oneTurn.nsecsElapsed() / 1e6);
        else
            QThread::msleep(1);
    }
    const qint64 load = timer.restart();
    LibraryConnections::connectPanelAndTable(&panel, &table);
    panel.SetTBViewCurrentIndex(1);
    const qint64 entry = timer.restart();
    table.resize(900, 600);
    table.show();
    QApplication::processEvents();
    const QPixmap shot = table.grab();
    const qint64 show = timer.restart();
    // A click on the header asks for the order; the rows take it once sorted
    // on a worker.
    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        table.sortModel()->sort(QAudioFileModel::ColumnCreated, order);
        while (table.rows().order() != QRowOrder(QAudioFileModel::ColumnCreated, order))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    const qint64 sort = timer.restart();
    std::printf(
        "%6d recordings: load %5lld ms (of which reading History.xml %lld ms; its longest turn %.1f "
        "ms), show the entry %4lld ms, first paint %3lld ms, sort twice %5lld ms; %d of %d rows shown\n",
        count, load, parse, longestTurn, entry, show, sort, table.sortModel()->rowCount(), records);

    // The rows' own share of a few steps, on the GUI thread.
    const QLibraryRows &rows = table.rows();
    const QRowOrder byName(QAudioFileModel::ColumnName, Qt::AscendingOrder);
    QElapsedTimer part;
    part.start();
    const size_t keys = byName.keysOf(rows.all()).size();
    const double keysMs = part.nsecsElapsed() / 1e6;
    std::vector<std::string> paths;
    const std::vector<IBaseChunk *> &all = rows.all();
    for (size_t i = 0; i < all.size() && paths.size() < 1000; i += all.size() / 1000 + 1)
        paths.push_back(static_cast<QAudioFileChunk *>(all[i])->GetFilePath());
    part.restart();
    size_t found = 0;
    for (const std::string &path : paths)
        found += rows.masterOf(path) ? 1 : 0;
    const double mastersMs = part.nsecsElapsed() / 1e6;
    std::printf("%6d recordings, the rows' share: the keys a sort takes %.1f ms (%zu rows), %zu master "
                "rows found by their paths %.2f ms\n",
                count, keysMs, keys, found, mastersMs);

    // The playlist shown, its copies made anew each time (as after a
    // change to the rows), then "All Recordings" again.
    int listRow = -1;
    for (int i = 0; panel.entryAt(i); ++i)
        if (panel.entryAt(i)->GetTitle() == kPlaylist.toStdString())
            listRow = i;
    if (listRow < 0) {
        std::printf("%6d recordings: the playlist is not listed\n", count);
        return;
    }
    // The copies are made, and the rows told to the table, a part per turn
    // of the event loop: the longest turn (what the window waits for) and
    // all of them until the table shows every row.
    const auto inTurns = [&](const std::function<void()> &act, int shownRows, std::vector<double> &longest,
                             std::vector<double> &whole) {
        QElapsedTimer clock;
        clock.start();
        part.restart();
        act();
        double most = part.nsecsElapsed() / 1e6;
        while (table.sortModel()->rowCount() != shownRows || table.rows().untold() > 0) {
            part.restart();
            QCoreApplication::processEvents();
            most = std::max(most, part.nsecsElapsed() / 1e6);
        }
        longest.push_back(most);
        whole.push_back(clock.nsecsElapsed() / 1e6);
    };
    const auto spread = [](std::vector<double> &ms) {
        std::sort(ms.begin(), ms.end());
        return QStringLiteral("min %1 median %2 max %3")
            .arg(ms.front(), 0, 'f', 1)
            .arg(ms[ms.size() / 2], 0, 'f', 1)
            .arg(ms.back(), 0, 'f', 1);
    };
    const int onList = (count + 4) / 5;
    const int everyRow = int(rows.all().size());
    std::vector<double> listTurn, listWhole, allTurn, allWhole;
    for (int turn = 0; turn < 7; ++turn) {
        // What a change to the rows does to the entry.
        const_cast<QLibraryRows &>(table.rows()).entries().markStale(kPlaylist.toStdString());
        inTurns([&] { panel.SetTBViewCurrentIndex(listRow); }, onList, listTurn, listWhole);
        inTurns([&] { panel.SetTBViewCurrentIndex(1); }, everyRow, allTurn, allWhole);
    }
    std::printf("%6d recordings: the playlist shown with its %d copies made: its longest turn %s ms, "
                "until every row is shown %s ms\n",
                count, onList, qPrintable(spread(listTurn)), qPrintable(spread(listWhole)));
    std::printf("%6d recordings: All Recordings shown again: its longest turn %s ms, until every row is "
                "shown %s ms\n",
                count, qPrintable(spread(allTurn)), qPrintable(spread(allWhole)));

    // What every step that changes the shown rows ends with: the table painted whole.
    QWidget *viewport = table.tableView()->viewport();
    std::vector<double> paintMs;
    for (int turn = 0; turn < 21; ++turn) {
        part.restart();
        viewport->repaint();
        paintMs.push_back(part.nsecsElapsed() / 1e6);
    }
    std::sort(paintMs.begin(), paintMs.end());
    std::printf("%6d recordings: the shown rows painted (%dx%d), min %.2f median %.2f max %.2f ms\n", count,
                viewport->width(), viewport->height(), paintMs.front(), paintMs[paintMs.size() / 2],
                paintMs.back());

    // A new row at the top of the shown rows (a recording started) and one
    // at their end: what the lists, the model, the proxy and the view do
    // for it, the repaint left out.
    QLibraryRows &owner = const_cast<QLibraryRows &>(table.rows());
    std::vector<double> topMs, endMs;
    for (int turn = 0; turn < 21; ++turn) {
        for (const bool top : {true, false}) {
            auto *row = new QAudioFileChunk;
            const QString name = QStringLiteral("added-%1.mp3").arg(turn);
            row->SetFileName(name.toStdString());
            row->SetFilePath((folder + QLatin1Char('/') + name).toStdString());
            row->SetCreateTime(top ? "01-01-2099 10:00" : "01-01-1990 10:00");
            part.restart();
            owner.addRow(row);
            (top ? topMs : endMs).push_back(part.nsecsElapsed() / 1e6);
            QApplication::processEvents();
            owner.forgetRow(row);
            delete row;
            QApplication::processEvents();
        }
    }
    std::sort(topMs.begin(), topMs.end());
    std::sort(endMs.begin(), endMs.end());
    std::printf("%6d recordings: a row added at the top, min %.3f median %.3f max %.3f ms; at the end, "
                "min %.3f median %.3f max %.3f ms\n",
                count, topMs.front(), topMs[topMs.size() / 2], topMs.back(), endMs.front(),
                endMs[endMs.size() / 2], endMs.back());
}
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    TestSupport::usePrivateHome(home.path());
    QApplication app(argc, argv);
    QVideoSettingXml::AppendPlayList(kPlaylist);
    {
        // Fonts, styles and pictures load once per process; not the library's cost.
        QLibraryPlayListWgt warmPanel;
        QFileListWgt warmTable;
        warmTable.show();
        warmTable.grab();
    }
    for (int count : {10000, 100000})
        run(home.path(), count);
    return 0;
}
