// Playlist names, the history file as a path list, and the digest collection,
// on real files.
#include "common/historywriter.h"
#include "common/qianyutil.h"
#include "common/qvideosettingxml.h"
#include "settledfiles.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QScopeGuard>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

using TestSupport::readSettled;

// The document element of the file; the document stays alive until the next call.
QDomElement rootOf(const QString &path)
{
    static QDomDocument kept;
    // Parsing into a local first means a file that fails to parse returns a null element and
    // leaves the kept document as it was; the loops of the callers then see no children.
    QDomDocument doc;
    if (!doc.setContent(readSettled(path)))
        return QDomElement();
    kept = doc;
    return kept.documentElement();
}

// Gives one "tag=value" string per child of the root, in file order; a child without the attribute
// yields "tag=", and an unreadable file yields an empty list.
QStringList attributeOfChildren(const QString &path, const QString &attribute)
{
    QStringList values;
    for (QDomElement e = rootOf(path).firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        values << e.tagName() + "=" + e.attribute(attribute);
    return values;
}

void touch(const QString &path)
{
    // Opening for writing creates the file empty; it is closed when the QFile goes out of scope.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

class PlayListsTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Waiting first keeps a write still pending from the previous test from landing after the
        // directory is cleared.
        QVideoSettingXml::waitForHistory();
        QDir(QIAnyUtil::getAppDataPath()).removeRecursively();
    }

    void playListsKeepCreationOrder()
    {
        // With no playlist file at all, both removals report false; compare the second
        // RemoveAllPlayLists below, which succeeds on an existing empty file.
        QVERIFY(QVideoSettingXml::GetAllPlayLists().isEmpty());
        QVERIFY(!QFile::exists(QVideoSettingXml::playListFilePath()));
        QVERIFY(!QVideoSettingXml::RemovePlayList("x"));
        QVERIFY(!QVideoSettingXml::RemoveAllPlayLists());

        // Duplicate and empty names are each appended as entries of their own.
        for (const char *name : {"Road", "Night", "Road", ""})
            QVERIFY(QVideoSettingXml::AppendPlayList(name));
        QCOMPARE(QVideoSettingXml::GetAllPlayLists(), (QStringList {"Road", "Night", "Road", ""}));
        QCOMPARE(attributeOfChildren(QVideoSettingXml::playListFilePath(), "ListName"),
                 (QStringList {"List_name=Road", "List_name=Night", "List_name=Road", "List_name="}));
        QCOMPARE(rootOf(QVideoSettingXml::playListFilePath()).tagName(), QString("ROOTITEM"));

        // Rename and remove act on the later of two equal names.
        QVERIFY(QVideoSettingXml::SetPlayListName("Road", "Morning"));
        // "Road" stands at index 0 and 2, so the rename hits index 2.
        QCOMPARE(QVideoSettingXml::GetAllPlayLists(), (QStringList {"Road", "Night", "Morning", ""}));
        // The list becomes {Road, Road, Morning, ""}; the removal then takes index 1, leaving
        // {Road, Morning, ""}.
        QVERIFY(QVideoSettingXml::SetPlayListName("Night", "Road"));
        QVERIFY(QVideoSettingXml::RemovePlayList("Road"));
        QCOMPARE(QVideoSettingXml::GetAllPlayLists(), (QStringList {"Road", "Morning", ""}));
        // Names match case-sensitively.
        QVERIFY(!QVideoSettingXml::RemovePlayList("road"));
        QVERIFY(!QVideoSettingXml::SetPlayListName("missing", "x"));

        QVERIFY(QVideoSettingXml::RemoveAllPlayLists());
        QVERIFY(QVideoSettingXml::GetAllPlayLists().isEmpty());
        // The root element stays; only its children go.
        QVERIFY(rootOf(QVideoSettingXml::playListFilePath()).firstChild().isNull());
        QVERIFY(QVideoSettingXml::RemoveAllPlayLists());
    }

    void aFailedSaveIsKeptUntilItLands()
    {
        using namespace std::chrono_literals;
        const QString path = QVideoSettingXml::playListFilePath();
        QVERIFY(QVideoSettingXml::AppendPlayList("A"));
        // An 8000-character name pushes the file past the 4096-byte limit set below, so every
        // rewrite of it exceeds the limit.
        QVERIFY(QVideoSettingXml::AppendPlayList(QString(8000, 'x')));
        const QByteArray before = readSettled(path);
        QVERIFY(before.size() > 8000);
        // Tried again within milliseconds.
        HistoryWriter::instance().setRetryDelays(20ms, 80ms);
        const auto restore = qScopeGuard([] {
            HistoryWriter::instance().setRetryDelays(HistoryWriter::kFirstRetry, HistoryWriter::kLastRetry);
        });

        // A file-size limit below the file's size stands for a full disk:
        // every save must fail, say so, and leave the file as it was; the
        // changes are the playlists for this process meanwhile.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit limited = saved;
        // Only the soft limit is lowered, so it can be raised back to the saved value afterwards.
        limited.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const bool appended = QVideoSettingXml::AppendPlayList("B");
        const bool renamed = QVideoSettingXml::SetPlayListName("A", "C");
        // Renamed already: there is no "A" to remove.
        const bool removed = QVideoSettingXml::RemovePlayList("A");
        const QByteArray during = TestSupport::readBytes(path);
        const QStringList seen = QVideoSettingXml::GetAllPlayLists();
        // The limit is restored before any check, since a failing check returns early and would
        // leave the limit in place.
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &saved), 0);

        QVERIFY(!appended);
        QVERIFY(!renamed);
        QVERIFY(!removed);
        QCOMPARE(during, before);
        // "A" is renamed in place to "C", and "B" is appended at the end.
        const QStringList expected{"C", QString(8000, 'x'), "B"};
        QCOMPARE(seen, expected);
        // With room again, they land with no further change.
        QTRY_VERIFY(QVideoSettingXml::unsavedSettings().isEmpty());
        QCOMPARE(attributeOfChildren(path, "ListName"),
                 (QStringList{"List_name=C", "List_name=" + QString(8000, 'x'), "List_name=B"}));
        // No file other than the playlist file is left in the directory by the failed attempts.
        QCOMPARE(QDir(QIAnyUtil::getAppDataPath()).entryList(QDir::Files), QStringList{"CustomedLists.xml"});
    }

    void convertedPathsDropMissingFiles()
    {
        const QString dir = QIAnyUtil::getTempSavePath();
        const QString a = dir + "/a.mp3";
        const QString b = dir + "/b.mp3";
        touch(b);
        QVERIFY(QVideoSettingXml::SetConvertedPath(a));
        QVERIFY(QVideoSettingXml::SetConvertedPath(dir + "/gone.mp3"));
        QVERIFY(QVideoSettingXml::SetConvertedPath(b));
        QVERIFY(QVideoSettingXml::SetConvertedPath(b));
        QVERIFY(QVideoSettingXml::SetConvertedPath(dir + "/B.mp3"));
        // Five calls leave four entries: the second "b" adds nothing, while "B.mp3" counts as a
        // path of its own.
        QCOMPARE(attributeOfChildren(QVideoSettingXml::historyFilePath(), "Converted_path_").size(), 4);

        // Only "b" exists on disk; the call also rewrites the file without the missing ones.
        QCOMPARE(QVideoSettingXml::GetConvertedPath(), QStringList {b});
        QCOMPARE(attributeOfChildren(QVideoSettingXml::historyFilePath(), "Converted_path_"),
                 QStringList {"Path_item=" + b});
    }

    void deleteConvertedPathRemovesOneEntryPerListedPath()
    {
        // Waiting keeps a pending history write from overwriting the hand-written file.
        QVideoSettingXml::waitForHistory();
        QFile file(QVideoSettingXml::historyFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<ROOTITEM><Path_item Converted_path_=\"/x\"/><Path_item Converted_path_=\"/y\"/>"
                   "<Path_item Converted_path_=\"/x\"/><Path_item Converted_path_=\"/z\"/></ROOTITEM>");
        file.close();
        QVERIFY(!QVideoSettingXml::DeleteConvertedPath({}));
        // Each listed path removes at most one entry, the earliest: the first "/x" and "/z" go,
        // "/none" matches nothing, and the call still succeeds.
        QVERIFY(QVideoSettingXml::DeleteConvertedPath({"/x", "/z", "/none"}));
        QCOMPARE(attributeOfChildren(QVideoSettingXml::historyFilePath(), "Converted_path_"),
                 (QStringList {"Path_item=/y", "Path_item=/x"}));
        // Only one "/x" remains, so listing it twice removes just that one.
        QVERIFY(QVideoSettingXml::DeleteConvertedPath({"/x", "/x"}));
        QCOMPARE(attributeOfChildren(QVideoSettingXml::historyFilePath(), "Converted_path_"),
                 QStringList {"Path_item=/y"});
    }

    void digestsAreCollectedOnce()
    {
        QVERIFY(QVideoSettingXml::getConvertedPathMd5().isEmpty());
        // An empty digest is refused and creates no file.
        QVERIFY(!QVideoSettingXml::SaveConvertedPathMd5(""));
        QVERIFY(!QFile::exists(QVideoSettingXml::digestFilePath()));
        const QString d1 = "900150983cd24fb0d6963f7d28e17f72";
        const QString d2 = "d41d8cd98f00b204e9800998ecf8427e";
        QVERIFY(QVideoSettingXml::SaveConvertedPathMd5(d1));
        QCOMPARE(attributeOfChildren(QVideoSettingXml::digestFilePath(), "Converted_path_md5"),
                 QStringList {"Path_item=" + d1 + "_"});
        QVERIFY(QVideoSettingXml::SaveConvertedPathMd5(d2));
        // Saving d1 again, or a leading part of a stored digest, reports success but adds nothing.
        QVERIFY(QVideoSettingXml::SaveConvertedPathMd5(d1));
        QVERIFY(QVideoSettingXml::SaveConvertedPathMd5(d2.left(8)));
        QCOMPARE(QVideoSettingXml::getConvertedPathMd5(), d1 + "_" + d2 + "_");
    }
};

// The macro creates a QCoreApplication and runs this object's test slots.
QTEST_GUILESS_MAIN(PlayListsTest)
#include "tst_playlists.moc"
