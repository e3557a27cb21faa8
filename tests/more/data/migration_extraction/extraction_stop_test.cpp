// A run asked to stop while a large file is being read whole: it ends within moments, not
// when the file is done, and the next run reads the file again from its start.
#include "extraction_test_support.h"

#include <QtCore/QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace tarvello::test {
namespace {

QByteArray bigSalesRegister(int rows)
{
    QByteArray csv("Invoice No,Date,Party Name,Item Name,Qty,Rate,Narration\n");
    csv.reserve(qsizetype(rows) * 96);
    const QByteArray narration(40, 'n');
    for (int i = 1; i <= rows; ++i)
        csv += "S" + QByteArray::number(i) + ",13/04/2024,Ravi Traders,Soap," + QByteArray::number(i % 9 + 1) + ",30,"
            + narration + "\n";
    return csv;
}

TEST_F(ExtractionTest, AStopMidwayThroughAFileReadWholeEndsWithinMoments)
{
    // About 8 MiB: read whole (below the in-memory limit), some seconds of parsing in a debug build.
    writeSource(QStringLiteral("sales.csv"), bigSalesRegister(90000));
    const SavedJob job = saveScan({ QStringLiteral("sales.csv") });

    std::atomic<bool> stop { false };
    std::atomic<bool> reading { false };
    MigrationExtractionOptions options;
    options.stopRequested = [&] { return stop.load(); };
    std::future<MigrationExtractionResult> run = std::async(std::launch::async, [&] {
        return extract(job, QStringLiteral("Marg ERP"), options, {},
            [&](const MigrationExtractionProgress &progress) { reading = progress.completedFiles == 0; });
    });
    QElapsedTimer waited;
    waited.start();
    while (!reading.load() && waited.elapsed() < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(reading.load());
    std::this_thread::sleep_for(std::chrono::milliseconds(150)); // into the file's rows

    QElapsedTimer stopping;
    stopping.start();
    stop = true;
    ASSERT_EQ(run.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    EXPECT_LT(stopping.elapsed(), 2000);
    const MigrationExtractionResult stopped = run.get();
    EXPECT_TRUE(stopped.warnings.contains(
        QStringLiteral("Extraction stopped before every file was read. Run it again to continue where it stopped.")))
        << stopped.warnings.join(u'|').toStdString();

    // Nothing half-read was kept: the next run stages the whole file once.
    const MigrationExtractionResult again = extract(job);
    EXPECT_EQ(again.status, QStringLiteral("complete")) << again.warnings.join(u'|').toStdString();
    EXPECT_EQ(store().stagedRecordCount(job.jobId), 90000);
}

} // namespace
} // namespace tarvello::test
