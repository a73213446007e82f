// Kill campaigns over the set-aside of a damaged History.xml, the store
// running in copies of this program (it runs itself as them):
//  1. A copy that starts on a damaged history of N records (one record's
//     '<' garbled) is killed with SIGKILL every step (2 ms) from its first
//     write (the damaged file's kept name appearing, told by inotify) to
//     past its last (what could be read of it taking the file's name).
//     After each kill a file must stand at the path, the damaged bytes be
//     kept, and the next start (another copy) read every whole record, none
//     made up.
//  2. Two copies start on one damaged history, the second some time after
//     the first (0 ms, one stagger, two, ... over the rounds), each reading
//     it as at start and adding M records. Every round the file must hold
//     every whole record and both copies' records, the damaged file be set
//     aside once, and no copy report success while a record is missing
//     from the file or from its own view.
// Any record lost, made up or a set-aside twice makes it fail (exit 1).
//   bench_setaside [--records N] [--step-us U] [--rounds R] [--added M] [--stagger-ms S]
// Run it in a folder of its own: tests/support/run-test.sh -- build/bin/bench_common_setaside
#include "historyfile.h"
#include "namewatch.h"

#include "common/qianyutil.h"
#include "common/qvideosettingxml.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

namespace {

struct Options
{
    int records = 30000;
    int stepUs = 2000;
    int rounds = 20;
    int added = 258;
    int staggerMs = 50;
};

QString historyPath()
{
    return QVideoSettingXml::historyFilePath();
}

int garbledIndex(int records)
{
    return records / 2;
}

QString copyPath(const QString &copy, int n)
{
    return QStringLiteral("/music/%1/REC_%2.mp3").arg(copy).arg(n);
}

// The history of records whose middle record lost its '<'.
QByteArray damagedHistory(int records)
{
    QByteArray bytes = BenchHistory::historyBytes(records, false);
    const QByteArray path = BenchHistory::record(garbledIndex(records), false).convertedPath.toUtf8();
    bytes[bytes.lastIndexOf("<Path_item", bytes.indexOf(path))] = '&';
    return bytes;
}

QSet<QString> wholeRecords(int records)
{
    QSet<QString> paths;
    for (int i = 0; i < records; ++i)
        if (i != garbledIndex(records))
            paths.insert(BenchHistory::record(i, false).convertedPath);
    return paths;
}

QSet<QString> copysRecords(const QString &copy, int added)
{
    QSet<QString> paths;
    for (int n = 0; n < added; ++n)
        paths.insert(copyPath(copy, n));
    return paths;
}

QSet<QString> pathsRead()
{
    QSet<QString> paths;
    for (const convertedInfo &info : QVideoSettingXml::analysisConvertedInfo())
        paths.insert(info.convertedPath);
    return paths;
}

int missingFrom(const QSet<QString> &read, const QSet<QString> &expected)
{
    int missing = 0;
    for (const QString &path : expected)
        missing += read.contains(path) ? 0 : 1;
    return missing;
}

// ---- The copies ----

// Starts on the history as the program does.
int readAsACopy()
{
    QVideoSettingXml::analysisConvertedInfo();
    return QVideoSettingXml::waitForHistory() ? 0 : 1;
}

// The next start: what it reads against the whole records and the copies'.
int countAsTheNextStart(int records, int added, const QStringList &copies)
{
    const QSet<QString> read = pathsRead();
    QSet<QString> expected = wholeRecords(records);
    std::printf("read %d whole-missing %d", int(read.size()), missingFrom(read, expected));
    for (const QString &copy : copies) {
        const QSet<QString> own = copysRecords(copy, added);
        std::printf(" %s-missing %d", qPrintable(copy), missingFrom(read, own));
        expected.unite(own);
    }
    std::printf(" invented %d\n", int(read.size()) - (int(expected.size()) - missingFrom(read, expected)));
    return 0;
}

// Set up, then told to go: starts on the history, adds its records one
// save at a time and says whether it reports success and what its own
// view lacks.
int changeAsACopy(const QString &copy, int records, int added)
{
    std::puts("ready");
    std::fflush(stdout);
    std::string line;
    if (!std::getline(std::cin, line) || line != "go")
        return 2;
    QVideoSettingXml::HistoryStartChanges changes;
    QVideoSettingXml::readHistoryAtStart([](convertedInfo &) { return true; }, changes, [](convertedInfo &) {});
    QVideoSettingXml::applyHistoryStartChanges(changes);
    bool ok = true;
    for (int n = 0; n < added; ++n) {
        convertedInfo info;
        info.convertedPath = copyPath(copy, n);
        info.title = copy;
        ok = QVideoSettingXml::SaveConvertedInfo(info) && ok;
    }
    ok = QVideoSettingXml::waitForHistory() && ok;
    const QSet<QString> view = pathsRead();
    std::printf("view-missing %d\n",
                missingFrom(view, wholeRecords(records)) + missingFrom(view, copysRecords(copy, added)));
    return ok ? 0 : 1;
}

// ---- The campaigns ----

void freshFolder()
{
    QDir(QIAnyUtil::getAppDataPath()).removeRecursively();
    QDir().mkpath(QIAnyUtil::getAppDataPath());
}

int keptCopies()
{
    return QDir(QIAnyUtil::getAppDataPath())
        .entryList({QFileInfo(historyPath()).fileName() + QStringLiteral(".bad*")}, QDir::Files)
        .size();
}

std::unique_ptr<QProcess> startCopy(const QStringList &arguments)
{
    auto copy = std::make_unique<QProcess>();
    copy->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    copy->start(QCoreApplication::applicationFilePath(), arguments);
    copy->waitForStarted();
    return copy;
}

// The numbers a copy printed after each word: "read 5 invented 0".
int numberAfter(const QByteArray &output, const QByteArray &word)
{
    const QList<QByteArray> words = output.simplified().split(' ');
    const int at = words.indexOf(word);
    return at >= 0 && at + 1 < words.size() ? words.at(at + 1).toInt() : -1;
}

QByteArray nextStart(const Options &o, const QStringList &copies = {})
{
    QStringList arguments{QStringLiteral("--count"), QString::number(o.records), QString::number(o.added)};
    const std::unique_ptr<QProcess> copy = startCopy(arguments + copies);
    copy->waitForFinished(-1);
    return copy->readAllStandardOutput();
}

bool killCampaign(const Options &o)
{
    const QByteArray damaged = damagedHistory(o.records);
    const QString folder = QIAnyUtil::getAppDataPath();
    const QString kept = QFileInfo(historyPath()).fileName() + QStringLiteral(".bad");
    const QString name = QFileInfo(historyPath()).fileName();
    // One copy left alone: how long its writes take.
    freshFolder();
    QFile::remove(historyPath());
    QFile file(historyPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(damaged) != damaged.size())
        return false;
    file.close();
    qint64 spanUs = 0;
    {
        NameWatch watch(folder);
        const std::unique_ptr<QProcess> copy = startCopy({QStringLiteral("--read")});
        if (!watch.waitFor(kept, 60000))
            return false;
        QElapsedTimer clock;
        clock.start();
        if (!watch.waitFor(name, 60000))
            return false;
        spanUs = clock.nsecsElapsed() / 1000;
        copy->waitForFinished(-1);
    }
    std::printf("kill campaign: %d records (%.1f MB), first write to last %.1f ms; a kill every %.1f ms\n",
                o.records, damaged.size() / 1e6, spanUs / 1000.0, o.stepUs / 1000.0);
    int kills = 0, beforeReplaced = 0, finished = 0, noFile = 0, notKept = 0, lost = 0, invented = 0;
    for (qint64 delayUs = 0; delayUs <= spanUs + 2 * o.stepUs; delayUs += o.stepUs) {
        freshFolder();
        QFile round(historyPath());
        if (!round.open(QIODevice::WriteOnly) || round.write(damaged) != damaged.size())
            return false;
        round.close();
        NameWatch watch(folder);
        const std::unique_ptr<QProcess> copy = startCopy({QStringLiteral("--read")});
        if (!watch.waitFor(kept, 60000))
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        ::kill(pid_t(copy->processId()), SIGKILL);
        copy->waitForFinished(-1);
        if (copy->exitStatus() == QProcess::NormalExit) {
            ++finished;
        } else {
            ++kills;
        }
        const bool there = QFileInfo(historyPath()).isFile();
        noFile += there ? 0 : 1;
        QFile at(historyPath());
        beforeReplaced += there && at.open(QIODevice::ReadOnly) && at.readAll() == damaged ? 1 : 0;
        QFile keptFile(folder + QLatin1Char('/') + kept);
        notKept += keptFile.open(QIODevice::ReadOnly) && keptFile.readAll() == damaged ? 0 : 1;
        const QByteArray count = nextStart(o);
        const int missing = numberAfter(count, "whole-missing");
        const int madeUp = numberAfter(count, "invented");
        lost += missing;
        invented += madeUp;
        if (missing != 0 || madeUp != 0 || !there)
            std::printf("  killed %.1f ms after the first write: %s", delayUs / 1000.0, count.constData());
    }
    std::printf("  %d kills (%d before the damaged file was replaced), %d copies done before their kill; "
                "no file left %d times, damaged bytes not kept %d times; next start: %d whole records lost, "
                "%d made up\n",
                kills, beforeReplaced, finished, noFile, notKept, lost, invented);
    return noFile == 0 && notKept == 0 && lost == 0 && invented == 0;
}

bool twoCopiesCampaign(const Options &o)
{
    const QByteArray damaged = damagedHistory(o.records);
    const QStringList copies{QStringLiteral("first"), QStringLiteral("second")};
    std::printf("two copies: %d records, %d added by each, the second %d ms later each round\n", o.records,
                o.added, o.staggerMs);
    int lost = 0, invented = 0, twice = 0, failedReports = 0, successLosing = 0;
    for (int round = 0; round < o.rounds; ++round) {
        freshFolder();
        QFile file(historyPath());
        if (!file.open(QIODevice::WriteOnly) || file.write(damaged) != damaged.size())
            return false;
        file.close();
        std::vector<std::unique_ptr<QProcess>> running;
        for (const QString &copy : copies) {
            running.push_back(startCopy(
                {QStringLiteral("--copy"), copy, QString::number(o.records), QString::number(o.added)}));
            running.back()->waitForReadyRead(-1);
            running.back()->readLine();
        }
        running.at(0)->write("go\n");
        running.at(0)->waitForBytesWritten();
        std::this_thread::sleep_for(std::chrono::milliseconds(round * o.staggerMs));
        running.at(1)->write("go\n");
        running.at(1)->waitForBytesWritten();
        const QByteArray count = [&] {
            for (auto &copy : running)
                copy->waitForFinished(-1);
            return nextStart(o, copies);
        }();
        QString line = QStringLiteral("  round %1 (%2 ms): ").arg(round + 1).arg(round * o.staggerMs);
        for (int c = 0; c < copies.size(); ++c) {
            QProcess &copy = *running.at(c);
            const QByteArray said = copy.readAllStandardOutput();
            const bool success = copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0;
            const int ownMissing = numberAfter(count, copies.at(c).toUtf8() + "-missing");
            const int viewMissing = numberAfter(said, "view-missing");
            failedReports += success ? 0 : 1;
            if (success && (ownMissing != 0 || numberAfter(count, "whole-missing") != 0 || viewMissing != 0))
                ++successLosing;
            lost += ownMissing;
            line += QStringLiteral("%1 %2, its view lacks %3; ")
                        .arg(copies.at(c), success ? QStringLiteral("succeeded") : QStringLiteral("failed"))
                        .arg(viewMissing);
        }
        lost += numberAfter(count, "whole-missing");
        invented += numberAfter(count, "invented");
        const int sets = keptCopies();
        twice += sets == 1 ? 0 : 1;
        std::printf("%s%d set aside; file: %s", qPrintable(line), sets, count.constData());
    }
    std::printf("  %d rounds: %d records lost, %d made up, %d rounds not set aside exactly once, %d copies "
                "reported failure, %d reported success while losing a record\n",
                o.rounds, lost, invented, twice, failedReports, successLosing);
    return lost == 0 && invented == 0 && twice == 0 && successLosing == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--read") == 0)
        return readAsACopy();
    if (argc >= 4 && std::strcmp(argv[1], "--count") == 0)
        return countAsTheNextStart(std::atoi(argv[2]), std::atoi(argv[3]),
                                   QCoreApplication::arguments().mid(4));
    if (argc == 5 && std::strcmp(argv[1], "--copy") == 0)
        return changeAsACopy(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray option = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (option == "--records")
            o.records = value;
        else if (option == "--step-us")
            o.stepUs = value;
        else if (option == "--rounds")
            o.rounds = value;
        else if (option == "--added")
            o.added = value;
        else if (option == "--stagger-ms")
            o.staggerMs = value;
    }
    const bool kills = killCampaign(o);
    const bool copies = twoCopiesCampaign(o);
    return kills && copies ? 0 : 1;
}
