// A scan asked to stop mid-walk of a tree too large to finish: by its own stop (the page's
// Cancel or its closing) and by the process-wide one (quitting).
#include "more/data/migration_scan_service.h"

#include "core/platform/file_system.h"
#include "support/test_support.h"

#include <QtCore/QElapsedTimer>

#include <atomic>
#include <future>
#include <thread>

using namespace tarvello;
using tarvello::test::q;

namespace {

// A tree without end below its root: every folder holds 20 folders and 100 small log files.
class EndlessTree final : public FileSystem
{
public:
    QString absolute(const QString &path) const override { return path; }
    FileStatus status(const QString &path, LinkHandling) const override
    {
        // The kind comes from the name alone and agrees with what Listing hands out, so the scan's
        // root, which has no .log ending, is a folder.
        return path.endsWith(QLatin1String(".log")) ? file() : folder();
    }
    // Each folder gets a fresh listing that counts from zero, whatever its path, which is what
    // makes the tree endless: d0 holds another d0, and so on.
    std::unique_ptr<DirectoryListing> list(const QString &) const override { return std::make_unique<Listing>(); }
    std::unique_ptr<FileReader> openForReading(const QString &, qint64) const override
    {
        return std::make_unique<Reader>();
    }
    QString resolveLinks(const QString &path) const override { return path; }

private:
    static FileStatus folder() { return { FileEntryType::directory, 0, QDateTime::currentDateTimeUtc() }; }
    static FileStatus file() { return { FileEntryType::file, 12, QDateTime::currentDateTimeUtc() }; }

    class Listing final : public DirectoryListing
    {
    public:
        std::optional<DirectoryEntry> next() override
        {
            // Indexes 0 to 19 give folders d0 to d19, 20 to 119 give files f20.log to f119.log,
            // and from 120 on the listing stays at its end.
            const int at = _next++;
            if (at < 20)
                return DirectoryEntry { q("d") + QString::number(at), folder() };
            if (at < 120)
                return DirectoryEntry { q("f") + QString::number(at) + q(".log"), file() };
            return std::nullopt;
        }

    private:
        int _next = 0;
    };
    class Reader final : public FileReader
    {
    public:
        qint64 read(char *buffer, qint64 maxBytes) override
        {
            static const QByteArray text("a log line\n");
            // Once the whole text has been read this is 0, which tells the caller that the file
            // has ended.
            const qint64 n = qMin<qint64>(maxBytes, text.size() - _at);
            std::copy_n(text.constData() + _at, n, buffer);
            _at += n;
            return n;
        }
        FileStatus status() const override { return file(); }
        qint64 position() const override { return _at; }

    private:
        qint64 _at = 0;
    };
};

struct StopCase
{
    const char *name;
    // True stops the scan through the process-wide request, false through the callback handed to
    // that one scan.
    bool processWide;
};

class MigrationScanStop : public ::testing::TestWithParam<StopCase>
{
protected:
    // The process-wide request outlasts a test, and a scan started while it stands throws at once,
    // so it is taken back even after a failed assertion.
    void TearDown() override { withdrawMigrationScanStop(); }
};

TEST_P(MigrationScanStop, AWalkOfAnEndlessTreeEndsWithinMomentsOfTheStop)
{
    EndlessTree fs;
    // The scan's thread uses the tree and both atomics by reference. They are declared before the
    // future, whose destructor waits for that thread, so they outlive it.
    std::atomic<bool> stop { false };
    std::atomic<qint64> seen { 0 };
    // The async policy forces a thread of its own; a deferred task would not start before get()
    // and the loop below would see no progress.
    std::future<MigrationScanResult> scan = std::async(std::launch::async, [&] {
        return scanMigrationFolder(
            fs, MigrationFolderSelection(q(R"(D:\Endless)")), q("Marg ERP"), [&](qint64 files) { seen = files; }, {},
            [&] { return stop.load(); });
    });
    QElapsedTimer waited;
    waited.start();
    // Waiting for 5000 reported files puts the stop in the middle of the walk rather than before
    // it.
    while (seen.load() < 5000 && waited.elapsed() < 60000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(seen.load(), 5000);

    QElapsedTimer stopping;
    stopping.start();
    if (GetParam().processWide)
        requestMigrationScanStop();
    else
        stop = true;
    ASSERT_EQ(scan.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    EXPECT_LT(stopping.elapsed(), 2000);
    // The exception thrown on the scan's thread is kept in the future and thrown again here by
    // get().
    EXPECT_THROW(scan.get(), MigrationScanStopped);
}

INSTANTIATE_TEST_SUITE_P(Stops, MigrationScanStop,
    ::testing::Values(StopCase { "ByItsOwnStop", false }, StopCase { "ByTheQuit", true }),
    [](const ::testing::TestParamInfo<StopCase> &param) { return std::string(param.param.name); });

TEST(MigrationScanStopAtStart, AScanStartedAfterTheQuitStopsAtOnceUntilItIsWithdrawn)
{
    EndlessTree fs;
    requestMigrationScanStop();
    EXPECT_TRUE(migrationScanStopRequested());
    // No stop callback is passed, so only the process-wide request can end this walk.
    EXPECT_THROW(
        scanMigrationFolder(fs, MigrationFolderSelection(q(R"(D:\Endless)")), q("Tally"), {}), MigrationScanStopped);
    withdrawMigrationScanStop();
    EXPECT_FALSE(migrationScanStopRequested());
}

} // namespace
