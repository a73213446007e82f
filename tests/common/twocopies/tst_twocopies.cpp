// Two running copies of the program change the same state files: each
// load-modify-save happens under a lock the copies share, and takes in what
// the other copy wrote since, so that both copies' changes stay, also when
// a folder, a FIFO or a link to nothing stood at the lock's path. The test
// runs itself twice as the two copies; a change held back by the lock shows
// what a save does with each kind of change the other copy made meanwhile,
// and a copy that follows the history is told what the other one changed.
// A history damaged or removed by something else loses nothing a copy
// holds, and two copies starting on a damaged history set it aside once,
// the later one taking what the first wrote, also when it read the damage
// whole while the first held the lock to set it aside.
#include "common/historydocument.h"
#include "common/qianyutil.h"
#include "common/qvideosettingxml.h"
#include "common/statefile.h"
#include "common/statefileaside.h"
#include "common/statefilelock.h"
#include "testsupport.h"

#include <QDir>
#include <QDomDocument>
#include <QProcess>
#include <QSaveFile>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

const QString kGroup = QStringLiteral("TWO_COPIES");

convertedInfo record(const QString &path, const QString &title = QStringLiteral("Take"))
{
    convertedInfo info;
    info.convertedPath = path;
    info.title = title;
    info.format = QStringLiteral("mp3");
    info.listNames = QStringList{QStringLiteral("Road")};
    return info;
}

// The n-th thing one copy adds, as the file then shows it (a record as
// "path=title").
QString itemOf(const QString &kind, const QString &copy, int n)
{
    if (kind == QLatin1String("history"))
        return QStringLiteral("/music/%1/REC_%2.mp3=Take").arg(copy).arg(n);
    return QStringLiteral("%1_%2").arg(copy).arg(n);
}

// One copy's share of the work, each change a load-modify-save of its own:
// false when the store refused one.
bool changeAsACopy(const QString &kind, const QString &copy, int count)
{
    bool ok = true;
    for (int n = 0; n < count; ++n) {
        const QString item = itemOf(kind, copy, n);
        if (kind == QLatin1String("history"))
            ok = QVideoSettingXml::SaveConvertedInfo(record(item.section(QLatin1Char('='), 0, 0))) && ok;
        else if (kind == QLatin1String("playlists"))
            ok = QVideoSettingXml::AppendPlayList(item) && ok;
        else
            ok = QVideoSettingXml::SetItemValue(kGroup, item, copy) && ok;
    }
    return QVideoSettingXml::waitForHistory() && ok;
}

// "path=title" of every entry of History.xml.
QStringList historyOnDisk()
{
    HistoryDocument doc;
    if (!doc.parse(TestSupport::readBytes(QVideoSettingXml::historyFilePath())))
        return {QStringLiteral("(does not parse)")};
    QStringList found;
    for (const HistoryDocument::Entry &entry : doc.entries()) {
        const HistoryDocument::Element e = entry.element();
        found << e.attribute(QStringLiteral("Converted_path_")) + QLatin1Char('=')
                     + e.children.value(0).attribute(QStringLiteral("Title_"));
    }
    return found;
}

// "path=title" of every record this copy hands out.
QStringList historyInMemory()
{
    QStringList held;
    for (const convertedInfo &info : QVideoSettingXml::analysisConvertedInfo())
        held << info.convertedPath + QLatin1Char('=') + info.title;
    return held;
}

// What the file holds now, one text per entry.
QStringList entriesOnDisk(const QString &kind)
{
    if (kind == QLatin1String("history"))
        return historyOnDisk();
    const bool lists = kind == QLatin1String("playlists");
    QDomDocument doc;
    if (!doc.setContent(TestSupport::readBytes(lists ? QVideoSettingXml::playListFilePath()
                                                     : QVideoSettingXml::preferencesFilePath())))
        return {QStringLiteral("(does not parse)")};
    QStringList found;
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QDomNamedNodeMap values = e.attributes();
        for (int i = 0; i < values.count(); ++i)
            found << (lists ? values.item(i).nodeValue() : values.item(i).nodeName());
    }
    return found;
}

// Replaces the file whole, as another copy's save does.
bool replaceAsAnotherCopy(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// The process waits for an flock another holds.
bool waitsForALock(qint64 pid)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.contains("->") && fields.contains(QByteArray::number(pid)))
            return true;
    }
    return false;
}

QByteArray historyOf(const QStringList &entries)
{
    HistoryDocument doc;
    for (const QString &text : entries) {
        const QStringList parts = text.split(QLatin1Char('='));
        HistoryDocument::Element entry;
        entry.name = QStringLiteral("Path_item");
        entry.setAttribute(QStringLiteral("Converted_path_"), parts.at(0));
        HistoryDocument::Element info;
        info.name = QStringLiteral("CONVERTED_INFO_");
        info.setAttribute(QStringLiteral("Title_"), parts.value(1, QStringLiteral("Take")));
        entry.children.append(info);
        doc.append(HistoryDocument::Entry(entry));
    }
    return doc.serialize();
}

} // namespace

class TestTwoCopies : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void bothCopiesChangesStay_data();
    void bothCopiesChangesStay();
    void aHeldBackSaveTakesInTheOtherCopysChange_data();
    void aHeldBackSaveTakesInTheOtherCopysChange();
    void aFollowedHistoryIsToldTheOtherCopysChanges_data();
    void aFollowedHistoryIsToldTheOtherCopysChanges();
    void aCopyThatReadTheDamageTakesTheOtherCopysSetAside_data();
    void aCopyThatReadTheDamageTakesTheOtherCopysSetAside();
};

void TestTwoCopies::init()
{
    QVERIFY(QVideoSettingXml::waitForHistory());
    QDir(QIAnyUtil::getAppDataPath()).removeRecursively();
    QVERIFY(QDir().mkpath(QIAnyUtil::getAppDataPath()));
    StateFileNotices::takeAll();
}

void TestTwoCopies::bothCopiesChangesStay_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("lockPath"); // what stands there before the copies start
    const QStringList kinds{QStringLiteral("history"), QStringLiteral("playlists"),
                            QStringLiteral("preferences")};
    const char *const files[] = {"History.xml", "CustomedLists.xml", "preferences"};
    for (int k = 0; k < kinds.size(); ++k) {
        for (const char *lockPath : {"nothing", "a folder", "a FIFO", "a link to nothing"})
            QTest::addRow("%s, %s at the lock's path", files[k], lockPath)
                << kinds.at(k) << QString::fromLatin1(lockPath);
    }
}

void TestTwoCopies::bothCopiesChangesStay()
{
    QFETCH(QString, kind);
    QFETCH(QString, lockPath);
    const QString file = kind == QLatin1String("history")     ? QVideoSettingXml::historyFilePath()
                         : kind == QLatin1String("playlists") ? QVideoSettingXml::playListFilePath()
                                                              : QVideoSettingXml::preferencesFilePath();
    const QString lock = StateFileLock::lockPathOf(file);
    if (lockPath == QLatin1String("a folder"))
        QVERIFY(QDir().mkpath(lock));
    else if (lockPath == QLatin1String("a FIFO"))
        QCOMPARE(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
    else if (lockPath == QLatin1String("a link to nothing"))
        QVERIFY(QFile::link(QIAnyUtil::getAppDataPath() + QStringLiteral("/nowhere"), lock));
    const int count = 150;
    const QStringList copies{QStringLiteral("one"), QStringLiteral("two")};
    std::vector<std::unique_ptr<QProcess>> children;
    for (const QString &copy : copies) {
        children.push_back(std::make_unique<QProcess>());
        QProcess &child = *children.back();
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--copy"), kind, copy, QString::number(count)});
        QVERIFY(child.waitForStarted());
    }
    // Both are set up before either starts: their changes overlap.
    for (auto &child : children)
        QTRY_VERIFY_WITH_TIMEOUT(child->canReadLine() || child->waitForReadyRead(10), 30000);
    for (auto &child : children) {
        child->write("go\n");
        QVERIFY(child->waitForBytesWritten());
    }
    for (auto &child : children) {
        QVERIFY(child->waitForFinished(120000));
        QCOMPARE(child->exitStatus(), QProcess::NormalExit);
        QCOMPARE(child->exitCode(), 0);
    }
    QStringList found = entriesOnDisk(kind);
    QStringList expected;
    for (int n = 0; n < count; ++n)
        expected << itemOf(kind, copies.at(0), n) << itemOf(kind, copies.at(1), n);
    found.sort();
    expected.sort();
    QCOMPARE(found, expected);
    QVERIFY(QFileInfo(lock).isFile() && !QFileInfo(lock).isSymLink());
}

void TestTwoCopies::aHeldBackSaveTakesInTheOtherCopysChange_data()
{
    QTest::addColumn<QByteArray>("other");     // what the other copy leaves
    QTest::addColumn<QStringList>("expected"); // "path=title" in file order
    // What the user is told of: "", "damaged" (the file then kept aside), "removed".
    QTest::addColumn<QString>("told");

    const QStringList base{"/a.mp3=Take", "/b.mp3=Take"};
    QTest::newRow("entry added") << historyOf(base + QStringList{"/other.mp3=Theirs"})
                                 << (base + QStringList{"/other.mp3=Theirs", "/mine.mp3=Mine"}) << "";
    QTest::newRow("entry removed") << historyOf({"/b.mp3=Take"})
                                   << QStringList{"/b.mp3=Take", "/mine.mp3=Mine"} << "";
    QTest::newRow("title changed, same size")
        << historyOf({"/a.mp3=Tone", "/b.mp3=Take"})
        << QStringList{"/a.mp3=Tone", "/b.mp3=Take", "/mine.mp3=Mine"} << "";
    // Something else removed or damaged it: what this copy holds stays.
    QTest::newRow("file removed") << QByteArray()
                                  << QStringList{"/a.mp3=Take", "/b.mp3=Take", "/mine.mp3=Mine"} << "removed";
    QTest::newRow("file damaged") << historyOf({"/a.mp3=Take", "/b.mp3=Take"}).left(120)
                                  << QStringList{"/a.mp3=Take", "/b.mp3=Take", "/mine.mp3=Mine"} << "damaged";
    QTest::newRow("file damaged, holding another copy's record")
        << historyOf({"/a.mp3=Take", "/other.mp3=Theirs", "/b.mp3=Take"}).left(240)
        << QStringList{"/a.mp3=Take", "/other.mp3=Theirs", "/b.mp3=Take", "/mine.mp3=Mine"} << "damaged";
}

void TestTwoCopies::aHeldBackSaveTakesInTheOtherCopysChange()
{
    QFETCH(QByteArray, other);
    QFETCH(QStringList, expected);
    QFETCH(QString, told);
    const bool setAside = told == QLatin1String("damaged");
    const QString file = QVideoSettingXml::historyFilePath();
    QVERIFY(QVideoSettingXml::SaveConvertedInfo(record(QStringLiteral("/a.mp3"))));
    QVERIFY(QVideoSettingXml::SaveConvertedInfo(record(QStringLiteral("/b.mp3"))));
    QVERIFY(QVideoSettingXml::waitForHistory());
    // Without another copy the file is what this one made of it.
    QCOMPARE(historyOnDisk(), QStringList({"/a.mp3=Take", "/b.mp3=Take"}));
    {
        // The other copy holds the lock: this copy's save waits for it,
        // and the other copy's file is written meanwhile.
        StateFileLock held(file);
        QVERIFY(held.lock());
        QVERIFY(
            QVideoSettingXml::SaveConvertedInfo(record(QStringLiteral("/mine.mp3"), QStringLiteral("Mine"))));
        if (other.isEmpty())
            QVERIFY(QFile::remove(file));
        else
            QVERIFY(replaceAsAnotherCopy(file, other));
    }
    QVERIFY(QVideoSettingXml::waitForHistory());
    QCOMPARE(historyOnDisk(), expected);
    QCOMPARE(QFileInfo::exists(file + QStringLiteral(".bad")), setAside);
    if (setAside)
        QCOMPARE(TestSupport::readBytes(file + QStringLiteral(".bad")), other);
    const QList<StateFileNotices::Notice> notices = StateFileNotices::takeAll();
    QCOMPARE(notices.size(), told.isEmpty() ? 0 : 1);
    if (!told.isEmpty()) {
        QCOMPARE(notices.first().removed, told == QLatin1String("removed"));
        QCOMPARE(notices.first().entriesKept, expected.size());
    }
    // The history this copy hands out is the merged one.
    QCOMPARE(historyInMemory(), expected);
}

void TestTwoCopies::aFollowedHistoryIsToldTheOtherCopysChanges_data()
{
    QTest::addColumn<QString>("change");     // what the other copy does (see changeAsTheOtherCopy)
    QTest::addColumn<bool>("mineMeanwhile"); // this copy saves a record before it hears of it
    QTest::addColumn<QStringList>("told");
    QTest::addColumn<QStringList>("expected"); // "path=title" in file order
    const QStringList base{"/a.mp3=Take", "/b.mp3=Take"};
    QTest::newRow("record added") << "add" << false << QStringList{"/other.mp3"}
                                  << (base + QStringList{"/other.mp3=Theirs"});
    QTest::newRow("record added, one of mine meanwhile")
        << "add" << true << QStringList{"/other.mp3"}
        << (base + QStringList{"/other.mp3=Theirs", "/mine.mp3=Mine"});
    QTest::newRow("record changed") << "change" << false << QStringList{"/a.mp3"}
                                    << QStringList{"/a.mp3=Theirs", "/b.mp3=Take"};
    QTest::newRow("record removed") << "remove" << false << QStringList{"/b.mp3"} << QStringList{"/a.mp3=Take"};
    QTest::newRow("record removed, one of mine meanwhile")
        << "remove" << true << QStringList{"/b.mp3"} << QStringList{"/a.mp3=Take", "/mine.mp3=Mine"};
    // Not by a copy of the program: every record held is written back.
    QTest::newRow("file removed") << "delete" << false << QStringList{} << base;
    QTest::newRow("file damaged") << "damage" << false << QStringList{} << base;
    QTest::newRow("file damaged, one of mine meanwhile")
        << "damage" << true << QStringList{} << (base + QStringList{"/mine.mp3=Mine"});
}

void TestTwoCopies::aFollowedHistoryIsToldTheOtherCopysChanges()
{
    QFETCH(QString, change);
    QFETCH(bool, mineMeanwhile);
    QFETCH(QStringList, told);
    // Not by a copy of the program: told that the file was lost and written back.
    const bool lost = change == QLatin1String("delete") || change == QLatin1String("damage");
    QFETCH(QStringList, expected);
    QVERIFY(QVideoSettingXml::SaveConvertedInfo(record(QStringLiteral("/a.mp3"))));
    QVERIFY(QVideoSettingXml::SaveConvertedInfo(record(QStringLiteral("/b.mp3"))));
    QVERIFY(QVideoSettingXml::waitForHistory());
    QStringList heard;
    int tellings = 0;
    int losses = 0;
    {
        QObject follower;
        QVideoSettingXml::followHistory(
            &follower,
            [&](const QStringList &paths) {
                heard << paths;
                ++tellings;
            },
            [&losses] { ++losses; });
        // Its first look finds nothing new.
        QVERIFY(QVideoSettingXml::waitForHistory());
        QCoreApplication::processEvents();
        QCOMPARE(tellings, 0);

        QProcess other;
        other.setProcessChannelMode(QProcess::ForwardedChannels);
        other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--change"), change});
        QVERIFY(other.waitForFinished(60000));
        QCOMPARE(other.exitCode(), 0);
        // This thread has not looked at the file: the history here is still
        // this copy's until the writer's thread has read the other's.
        QCOMPARE(QVideoSettingXml::GetConvertedInfo(QStringLiteral("/a.mp3"))->title, QString("Take"));
        QVERIFY(QVideoSettingXml::GetConvertedInfo(QStringLiteral("/b.mp3")));
        if (mineMeanwhile)
            QVERIFY(QVideoSettingXml::SaveConvertedInfo(
                record(QStringLiteral("/mine.mp3"), QStringLiteral("Mine"))));
        QTRY_VERIFY_WITH_TIMEOUT(tellings + losses > 0, 10000);
        QVERIFY(QVideoSettingXml::waitForHistory());
        QCoreApplication::processEvents();
        // Told once, of the other copy's records alone.
        QCOMPARE(tellings, told.isEmpty() ? 0 : 1);
        heard.sort();
        QCOMPARE(heard, told);
        QCOMPARE(losses, lost ? 1 : 0);
        QCOMPARE(historyInMemory(), expected);
        QCOMPARE(historyOnDisk(), expected);
        const QList<StateFileNotices::Notice> notices = StateFileNotices::takeAll();
        QCOMPARE(notices.size(), lost ? 1 : 0);
        if (lost)
            QCOMPARE(notices.first().removed, change == QLatin1String("delete"));
    }
    // No one follows once the follower is gone.
    QProcess again;
    again.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--change"), QStringLiteral("add")});
    QVERIFY(again.waitForFinished(60000));
    QVERIFY(QVideoSettingXml::waitForHistory());
    QCoreApplication::processEvents();
    QCOMPARE(tellings, told.isEmpty() ? 0 : 1);
}

void TestTwoCopies::aCopyThatReadTheDamageTakesTheOtherCopysSetAside_data()
{
    // Where the later copy is when the first sets the damage aside: in its
    // start's read, or done reading it whole and waiting for the lock the
    // first holds to set it aside (and must read the file again under it).
    QTest::addColumn<bool>("waitingForTheLock");
    QTest::newRow("in its start's read") << false;
    QTest::newRow("read whole, waiting for the lock") << true;
}

void TestTwoCopies::aCopyThatReadTheDamageTakesTheOtherCopysSetAside()
{
    // Two copies start on one damaged history. The later one has read the
    // damaged bytes when the first sets them aside, writes what it could
    // read of them and adds its records; then the later one goes on.
    QFETCH(bool, waitingForTheLock);
    const QString file = QVideoSettingXml::historyFilePath();
    QStringList whole;
    for (int n = 0; n < 12; ++n)
        whole << QStringLiteral("/music/r%1.mp3=Take").arg(n);
    QByteArray damaged = historyOf(whole);
    damaged[damaged.indexOf("<Path_item Converted_path_=\"/music/r5.mp3\"")] = '&';
    QVERIFY(TestSupport::writeBytes(file, damaged));
    // Its time says it was just written: every copy reads it whole.
    const struct timespec times[2] = {{0, UTIME_NOW}, {::time(nullptr) + 60, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    const int count = 20;
    const auto said = [](QProcess &copy, const QByteArray &line) {
        return QTest::qWaitFor([&copy] { return copy.canReadLine() || copy.waitForReadyRead(10); }, 60000)
               && copy.readLine() == line;
    };
    const auto copyArguments = [count](const char *name) {
        return QStringList{QStringLiteral("--copy"), QStringLiteral("history"), QString::fromLatin1(name),
                           QString::number(count)};
    };
    QProcess late;
    late.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (waitingForTheLock) {
        // The first holds at its set-aside: the damaged file kept, not yet
        // replaced. The later one reads it whole and waits for the lock.
        first.start(QCoreApplication::applicationFilePath(), copyArguments("first")
                                                                 << QStringLiteral("held"));
        QVERIFY(said(first, "ready\n"));
        first.write("go\n");
        QVERIFY(said(first, "kept\n"));
        late.start(QCoreApplication::applicationFilePath(), copyArguments("late"));
        QVERIFY(said(late, "ready\n"));
        late.write("go\n");
        QVERIFY(QTest::qWaitFor([&late] { return waitsForALock(late.processId()); }, 60000));
        first.write("on\n");
        QVERIFY(first.waitForFinished(120000));
        QCOMPARE(first.exitCode(), 0);
    } else {
        late.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--late-copy"), QStringLiteral("late"), QString::number(count)});
        QVERIFY(said(late, "reading\n"));
        first.start(QCoreApplication::applicationFilePath(), copyArguments("first"));
        QVERIFY(said(first, "ready\n"));
        first.write("go\n");
        QVERIFY(first.waitForFinished(120000));
        QCOMPARE(first.exitCode(), 0);
        late.write("go\n");
    }
    QVERIFY(late.waitForFinished(120000));
    QCOMPARE(late.exitStatus(), QProcess::NormalExit);
    QCOMPARE(late.exitCode(), 0);
    // Both reported success: both copies' records are there, with every
    // whole record of the damaged file, set aside once.
    QStringList expected = whole;
    expected.removeAt(5);
    for (int n = 0; n < count; ++n)
        expected << itemOf(QStringLiteral("history"), QStringLiteral("first"), n)
                 << itemOf(QStringLiteral("history"), QStringLiteral("late"), n);
    QStringList found = historyOnDisk();
    expected.sort();
    found.sort();
    QCOMPARE(found, expected);
    QCOMPARE(TestSupport::readBytes(file + QStringLiteral(".bad")), damaged);
    QVERIFY(!QFileInfo::exists(file + QStringLiteral(".bad.1")));
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--change") == 0) {
        // Another copy of the program changes the history it finds.
        const QString change = QString::fromLocal8Bit(argv[2]);
        bool ok = true;
        if (change == QLatin1String("add"))
            ok = QVideoSettingXml::SaveConvertedInfo(
                record(QStringLiteral("/other.mp3"), QStringLiteral("Theirs")));
        else if (change == QLatin1String("change"))
            ok = QVideoSettingXml::SaveConvertedInfo(
                record(QStringLiteral("/a.mp3"), QStringLiteral("Theirs")));
        else if (change == QLatin1String("remove"))
            ok = QVideoSettingXml::removeConvertedInfo(QStringLiteral("/b.mp3"));
        else if (change == QLatin1String("damage"))
            // Something else replaces it, cut in the second record.
            ok = replaceAsAnotherCopy(
                QVideoSettingXml::historyFilePath(),
                TestSupport::readBytes(QVideoSettingXml::historyFilePath())
                    .left(TestSupport::readBytes(QVideoSettingXml::historyFilePath()).indexOf("/b.mp3")));
        else
            ok = QFile::remove(QVideoSettingXml::historyFilePath());
        return ok && QVideoSettingXml::waitForHistory() ? 0 : 1;
    }
    if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "--copy") == 0) {
        // Set up, then told to go, so that both copies change at once.
        // Held: its first set-aside waits, once the damaged file is kept,
        // until told to go on.
        if (argc == 6)
            StateFileAside::setStepHook([](StateFileAside::Step step, const QString &) {
                static bool held = false;
                if (step != StateFileAside::Step::Kept || std::exchange(held, true))
                    return;
                std::puts("kept");
                std::fflush(stdout);
                std::string on;
                std::getline(std::cin, on);
            });
        std::puts("ready");
        std::fflush(stdout);
        std::string line;
        if (!std::getline(std::cin, line) || line != "go")
            return 2;
        return changeAsACopy(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                             std::atoi(argv[4]))
                   ? 0
                   : 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "--late-copy") == 0) {
        // Reads the history as at start, stopping once it holds the file's
        // bytes until told to go on; then changes it as a copy.
        bool stopped = false;
        QVideoSettingXml::HistoryStartChanges changes;
        QVideoSettingXml::readHistoryAtStart([](convertedInfo &) { return true; }, changes,
                                             [](convertedInfo &) {},
                                             [&stopped](QVideoSettingXml::HistoryStep) {
                                                 if (stopped)
                                                     return true;
                                                 stopped = true;
                                                 std::puts("reading");
                                                 std::fflush(stdout);
                                                 std::string line;
                                                 return std::getline(std::cin, line) && line == "go";
                                             });
        return stopped
                       && changeAsACopy(QStringLiteral("history"), QString::fromLocal8Bit(argv[2]),
                                        std::atoi(argv[3]))
                   ? 0
                   : 1;
    }
    TestTwoCopies test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_twocopies.moc"
