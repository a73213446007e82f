// A thread's heap mapped ahead: the allocations that follow touch pages
// already mapped, counted by the kernel's page faults of that thread. The
// heap is set once per process, so the rows run in order: before it is set,
// mapping ahead does nothing.
#include "common/heapwarm.h"

#include <QtTest>

#include <sys/prctl.h>
#include <sys/resource.h>

#include <future>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kBytes = std::size_t(12) << 20;

long faultsOfThisThread()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

struct Outcome
{
    bool mapped = false;
    long faults = 0; // while allocating and touching kBytes in pages
};

// Each row on a thread of its own, kept until the end so that the next
// row's thread cannot be given its heap (and the pages it kept) again.
class RowThreads
{
public:
    Outcome allocateAfterMapping(std::size_t ahead)
    {
        std::promise<Outcome> result;
        std::future<Outcome> outcome = result.get_future();
        m_threads.emplace_back([&result, ahead, end = m_end] {
            Outcome o;
            o.mapped = HeapWarm::map(ahead);
            std::vector<char *> blocks;
            blocks.reserve(kBytes / kPage);
            const long before = faultsOfThisThread();
            for (std::size_t i = 0; i < kBytes / kPage; ++i) {
                char *block = static_cast<char *>(std::malloc(kPage - 64));
                for (std::size_t at = 0; at < kPage - 64; at += 512)
                    block[at] = char(i);
                blocks.push_back(block);
            }
            o.faults = faultsOfThisThread() - before;
            for (char *block : blocks)
                std::free(block);
            result.set_value(o);
            end.wait();
        });
        return outcome.get();
    }
    ~RowThreads()
    {
        m_ended.set_value();
        for (std::thread &t : m_threads)
            t.join();
    }

private:
    std::promise<void> m_ended;
    std::shared_future<void> m_end = m_ended.get_future().share();
    std::vector<std::thread> m_threads;
};

} // namespace

class HeapWarmTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Counted in pages of 4 KB, whatever the machine's huge page setting.
        QCOMPARE(prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0), 0);
    }

    void allocationsTouchPagesMappedAhead_data()
    {
        QTest::addColumn<bool>("heapSet");
        QTest::addColumn<qulonglong>("ahead");
        QTest::addColumn<bool>("mapped");
        QTest::addColumn<double>("mostFaultsShare");  // of the pages allocated
        QTest::addColumn<double>("leastFaultsShare");
        const qulonglong all = kBytes + (std::size_t(1) << 20);
        QTest::newRow("heap not set yet") << false << all << false << 1.0 << 0.5;
        QTest::newRow("nothing ahead") << true << qulonglong(0) << false << 1.0 << 0.5;
        QTest::newRow("all ahead") << true << all << true << 0.05 << 0.0;
        QTest::newRow("half ahead") << true << qulonglong(kBytes / 2) << true << 0.6 << 0.3;
    }

    void allocationsTouchPagesMappedAhead()
    {
        QFETCH(bool, heapSet);
        QFETCH(qulonglong, ahead);
        QFETCH(bool, mapped);
        QFETCH(double, mostFaultsShare);
        QFETCH(double, leastFaultsShare);
        if (heapSet)
            HeapWarm::keepFreedPages();
        const Outcome outcome = m_rows.allocateAfterMapping(std::size_t(ahead));
        QCOMPARE(outcome.mapped, mapped);
        const double share = double(outcome.faults) / double(kBytes / kPage);
        QVERIFY2(share <= mostFaultsShare && share >= leastFaultsShare,
                 qPrintable(QStringLiteral("%1 faults for %2 pages").arg(outcome.faults).arg(kBytes / kPage)));
    }

private:
    RowThreads m_rows;
};

QTEST_APPLESS_MAIN(HeapWarmTest)
#include "tst_heapwarm.moc"
