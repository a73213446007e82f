// Without a usable filter library a play and a conversion that need a filter
// end with its reason: a play that cannot build its sound chain is not taken
// for one that reached the file's end, and a looping play does not start over
// to fail again. A play that asks for no filter (a flat equaliser, no boost,
// the tempo kept) never opens the library and plays to its end. A stand-in
// under the library's name, without its calls, is loaded first; the layer's
// own open by that name then finds it, as it would find a broken install.

#include "rzcodec/config.h"
#include "rzcodec/converter.h"
#include "rzcodec/player.h"
#include "internal/filterlibrary.h"

#include "playerfixture.h"
#include "testsupport.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>

class TestPlayerWithoutFilters : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void playEndsWithTheReason_data();
    void playEndsWithTheReason();
    void conversionFailsWithTheReason();

private:
    QTemporaryDir m_dir;
    QString m_tone;
};

namespace {

// What the layer says of a library that lacks the first call it binds.
QString missingCall()
{
    return QString("%1 has no avfilter_graph_alloc").arg(rz::filterLibraryName());
}

} // namespace

void TestPlayerWithoutFilters::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_tone = m_dir.filePath("tone.wav");
    QVERIFY(TestSupport::writeToneWav(m_tone, 440, 2.0));
    void *standIn = ::dlopen(VELMORA_STANDIN_AVFILTER, RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(standIn, ::dlerror());
    // Known by the real library's name from now on in this process.
    QCOMPARE(::dlopen(rz::filterLibraryName(), RTLD_NOW | RTLD_NOLOAD), standIn);
}

void TestPlayerWithoutFilters::playEndsWithTheReason_data()
{
    QTest::addColumn<int>("volume");
    QTest::addColumn<bool>("loop");
    QTest::addColumn<bool>("equaliserWhilePlaying");
    QTest::addColumn<bool>("fails");
    QTest::newRow("plain, plays to its end") << 100 << false << false << false;
    QTest::newRow("lowered, plays to its end") << 40 << false << false << false;
    QTest::newRow("boosted, once") << 150 << false << false << true;
    QTest::newRow("boosted, looping") << 150 << true << false << true;
    QTest::newRow("plain, then an equaliser while playing") << 100 << false << true << true;
}

void TestPlayerWithoutFilters::playEndsWithTheReason()
{
    QFETCH(int, volume);
    QFETCH(bool, loop);
    QFETCH(bool, equaliserWhilePlaying);
    QFETCH(bool, fails);
    Player p;
    QVERIFY(p.open(m_tone));
    QCOMPARE(rz_player_enable_loop(p.handle, loop ? 1 : 0), 1);
    QCOMPARE(rz_player_set_audio_volume(p.handle, uint64_t(volume)), 1);
    QCOMPARE(rz_player_play(p.handle), 1);
    if (equaliserWhilePlaying) {
        QTRY_VERIFY_WITH_TIMEOUT(rz_player_get_play_time(p.handle) > 200000, 30000);
        const double bands[] = {1000};
        const double gains[] = {6};
        QCOMPARE(rz_player_set_audio_equalize(p.handle, bands, gains, 1), 1);
    }
    QTRY_VERIFY_WITH_TIMEOUT(rz_player_is_completed(p.handle), 30000);
    const QString why = QString::fromUtf8(rz_player_get_error_text(p.handle));
    if (fails)
        QVERIFY2(why.contains(missingCall()), qPrintable(why));
    else
        QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(rz_player_is_running(p.handle), 0);
}

void TestPlayerWithoutFilters::conversionFailsWithTheReason()
{
    const QString output = m_dir.filePath("converted.wav");
    void *config = rz_config_create();
    void *job = rz_converter_create(-1);
    QCOMPARE(rz_converter_prepare(job, m_tone.toUtf8().constData(), output.toUtf8().constData(), "wav", config),
             RZ_OK);
    rz_config_release(config);
    QCOMPARE(rz_converter_start(job), RZ_OK);
    QCOMPARE(rz_converter_wait(job, 60000), RZ_OK);
    const bool failed = rz_converter_is_failed(job) == RZ_OK;
    const QString why = QString::fromUtf8(rz_converter_error_text(job));
    rz_converter_close(job);
    rz_converter_release(job);
    QVERIFY2(failed, qPrintable(why));
    QVERIFY2(why.contains(missingCall()), qPrintable(why));
    QVERIFY(!QFileInfo::exists(output));
}

QTEST_GUILESS_MAIN(TestPlayerWithoutFilters)
#include "tst_playerwithoutfilters.moc"
