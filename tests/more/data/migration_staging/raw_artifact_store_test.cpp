// Raw artifact copies on real files: fresh and resumed copies, a source that changes, path
// segments, replacement, the disk filling up, and what is on disk when progress is reported.
#include "more/data/migration_raw_artifact_store.h"

#include "more/data/migration_file_system_error.h"
#include "more/data/migration_partial_file.h"
#include "more/data/migration_utc_time.h"
#include "staging_test_support.h"
#include "support/test_support.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

namespace tarvello::test {
namespace {

// Small pieces, so that small files take several (the chunks of a piece are 4 MiB).
constexpr qint64 kPiece = 64 * 1024;
// Expected word for word, both when the modification time moves during the copy and when the size
// differs from the one the run saw.
const QString kSourceChanged
    = QStringLiteral("Source changed during raw artifact capture; retry after confirming the source is stable.");

// The same size and seed give the same bytes, and a shorter pattern is the start of a longer one
// with that seed. Another seed gives other content, which the replacement test relies on.
QByteArray patternBytes(qint64 size, int seed = 1)
{
    QByteArray bytes(int(size), Qt::Uninitialized);
    quint32 state = quint32(seed) * 2654435761u;
    for (qint64 i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods. The unsigned arithmetic wraps by definition, so the overflow is harmless.
        bytes[int(i)] = char(state >> 24);
    }
    return bytes;
}

// A missing or unreadable file gives an empty array, just as an empty file does, so tests that
// care about absence ask QFileInfo::exists as well.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

class RawArtifacts : public StagingStoreTest
{
protected:
    void SetUp() override
    {
        StagingStoreTest::SetUp();
        // Reports 1 TiB free wherever it is asked, so the results do not depend on the machine's
        // disk. The test for too little space puts its own probe in place.
        MigrationRawArtifactStore::setFreeSpaceProbe([](const QString &) { return qint64(1) << 40; });
        MigrationRawArtifactStore::setPieceBytes(kPiece);
        sourcePath = QDir(folder()).filePath(QStringLiteral("source/LEDGER.DAT"));
    }
    void TearDown() override
    {
        // The probe, the piece size and the sync observer are static and would carry over into the
        // next test. The observer also holds references to locals of the test that set it.
        MigrationRawArtifactStore::setFreeSpaceProbe({});
        MigrationRawArtifactStore::setPieceBytes(0);
        migrationSetSyncObserver({});
        StagingStoreTest::TearDown();
    }

    void writeSource(const QByteArray &bytes) { writeFile(sourcePath, bytes); }
    // Read from the file at the moment of the call, so a test that changes the source during a
    // copy must take this text beforehand.
    QString sourceTime() const { return migrationModifiedAtUtcText(QFileInfo(sourcePath)); }

    // Spells out the store's layout for the default account and job-1. A test that signs in or
    // uses another job has to go by the artifact's relativePath instead.
    QString artifactFolder() const
    {
        return QDir(folder()).filePath(QStringLiteral("migration_raw_artifacts/")
            + expectedAccountHash(QStringLiteral("local_default_user")) + QStringLiteral("/job-1"));
    }
    QString finalPath() const { return artifactFolder() + QStringLiteral("/file-1.bin"); }
    QString partialPath() const { return finalPath() + QStringLiteral(".partial"); }

    // Captures with the source's present time and the size of the given bytes, which must
    // therefore be what writeSource wrote last.
    MigrationRawArtifact capture(
        qint64 offset, const QByteArray &source, const MigrationRawArtifactStore::ProgressReceiver &onProgress = {})
    {
        return MigrationRawArtifactStore::capture(
            offset,
            [&](qint64 copied) {
                // Recorded before the test's own receiver runs, so a receiver that throws still
                // leaves its piece in the list.
                progress.push_back(copied);
                if (onProgress)
                    onProgress(copied);
            },
            sourceTime(), source.size(), QStringLiteral("job-1"), [&] { ++restarts; }, sourcePath,
            QStringLiteral("file-1"));
    }

    QString sourcePath;
    // Each entry is the total copied so far, counted from the start of the file and not from the
    // resume point. Entries add up over several captures in one test.
    std::vector<qint64> progress;
    int restarts = 0;
};

TEST_F(RawArtifacts, AFreshCaptureCopiesTheWholeFilePieceByPiece)
{
    // Two full pieces and a short one: 131195 bytes are reported at 65536, 131072 and 131195.
    const QByteArray source = patternBytes(2 * kPiece + 123);
    writeSource(source);

    const MigrationRawArtifact artifact = capture(0, source);

    EXPECT_EQ(progress, std::vector<qint64>({ kPiece, 2 * kPiece, 2 * kPiece + 123 }));
    EXPECT_EQ(restarts, 0);
    EXPECT_EQ(artifact.sizeBytes, source.size());
    EXPECT_EQ(artifact.sha256Hex, sha256Hex(source));
    EXPECT_EQ(artifact.relativePath,
        QStringLiteral("migration_raw_artifacts/%1/job-1/file-1.bin")
            .arg(expectedAccountHash(QStringLiteral("local_default_user"))));
    EXPECT_EQ(readFile(finalPath()), source);
    EXPECT_FALSE(QFileInfo::exists(partialPath()));
}

TEST_F(RawArtifacts, ASourceOnAnotherFileSystemIsCopiedThroughOurBuffer)
{
    // The kernel copies only within one kind of file system; from memory-backed /dev/shm to
    // the disk the copy goes through read and write instead.
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/tarvello-raw-XXXXXX"));
    if (!elsewhere.isValid())
        GTEST_SKIP() << "needs /dev/shm";
    // Redirecting the fixture's path is enough, since writeSource, sourceTime and capture all go
    // through it.
    sourcePath = elsewhere.filePath(QStringLiteral("SALES.DAT"));
    const QByteArray source = patternBytes(2 * kPiece + 99);
    writeSource(source);

    const MigrationRawArtifact artifact = capture(0, source);

    EXPECT_EQ(progress, std::vector<qint64>({ kPiece, 2 * kPiece, 2 * kPiece + 99 }));
    EXPECT_EQ(readFile(finalPath()), source);
    EXPECT_EQ(artifact.sha256Hex, sha256Hex(source));
}

TEST_F(RawArtifacts, TheFolderFollowsTheSignedInAccount)
{
    signIn(QStringLiteral("uid-42"));
    const QByteArray source = patternBytes(10);
    writeSource(source);
    const MigrationRawArtifact artifact = capture(0, source);
    EXPECT_TRUE(artifact.relativePath.contains(expectedAccountHash(QStringLiteral("uid-42"))));
    // Read through relativePath, which also shows that the path is relative to the staging folder.
    EXPECT_EQ(readFile(QDir(folder()).filePath(artifact.relativePath)), source);
}

struct ResumeCase
{
    const char *name;
    qint64 resumeOffset;
    qint64 partialLength; // -1: no partial file
    // How often the store calls the restart receiver: once when an offset was recorded but the
    // partial file is missing or too short for it, otherwise not at all.
    int expectedRestarts;
    // The byte the copy really starts from: the offset if it could be resumed, 0 after a restart.
    qint64 copiedFrom;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure
// instead of the struct's raw bytes.
void PrintTo(const ResumeCase &c, std::ostream *out)
{
    *out << c.name;
}

class Resume : public RawArtifacts, public ::testing::WithParamInterface<ResumeCase>
{
};

TEST_P(Resume, ContinuesOnlyAPartialCopyLongEnough)
{
    const ResumeCase &c = GetParam();
    // Long enough that the first piece is a full one from either start: of 70536 bytes, 69536
    // remain after offset 1000, more than the 65536 of a piece.
    const QByteArray source = patternBytes(kPiece + 5000);
    writeSource(source);
    if (c.partialLength >= 0) // an earlier attempt's bytes, with some beyond the recorded offset
        writeFile(partialPath(), source.left(int(c.partialLength)));

    const MigrationRawArtifact artifact = capture(c.resumeOffset, source);

    // With offset 1000, a partial file of 1000 or 1500 bytes is continued, while one of 400 bytes
    // or none at all starts again from 0 and reports the restart.
    EXPECT_EQ(restarts, c.expectedRestarts);
    ASSERT_FALSE(progress.empty());
    // The first piece ends one piece after the point the copy started from.
    EXPECT_EQ(progress.front(), c.copiedFrom + kPiece);
    EXPECT_EQ(progress.back(), source.size());
    EXPECT_EQ(readFile(finalPath()), source);
    EXPECT_EQ(artifact.sha256Hex, sha256Hex(source));
}

INSTANTIATE_TEST_SUITE_P(Offsets, Resume,
    ::testing::Values(ResumeCase { "FreshCopy", 0, -1, 0, 0 }, ResumeCase { "OffsetWithoutPartial", 1000, -1, 1, 0 },
        ResumeCase { "PartialLongerThanOffset", 1000, 1500, 0, 1000 },
        ResumeCase { "PartialShorterThanOffset", 1000, 400, 1, 0 },
        ResumeCase { "PartialExactlyAtOffset", 1000, 1000, 0, 1000 }),
    [](const ::testing::TestParamInfo<ResumeCase> &row) { return std::string(row.param.name); });

TEST_F(RawArtifacts, AResumeTrustsTheBytesAlreadyCopied)
{
    // The partial file's first 1000 bytes are taken as they are, not read again.
    const QByteArray source = patternBytes(3000);
    writeSource(source);
    // Neither run of letters matches the source, so the result shows where each byte came from:
    // the x bytes lie before the offset and must stay, the y bytes lie beyond it and must go.
    const QByteArray earlier = QByteArray(1000, 'x') + QByteArray(500, 'y');
    writeFile(partialPath(), earlier);

    const MigrationRawArtifact artifact = capture(1000, source);

    const QByteArray expected = QByteArray(1000, 'x') + source.mid(1000);
    EXPECT_EQ(readFile(finalPath()), expected);
    // The hash describes the copy as it lies on disk, earlier bytes included, and so differs here
    // from the hash of the source.
    EXPECT_EQ(artifact.sha256Hex, sha256Hex(expected));
}

TEST_F(RawArtifacts, EveryReportedPieceIsSyncedToTheDiskFirst)
{
    const QByteArray source = patternBytes(3 * kPiece + 7);
    writeSource(source);
    // What reached the disk and what was reported, in the order it happened.
    QStringList events;
    // A sync of any path but the partial file is marked "elsewhere" and would break the comparison
    // at the end.
    migrationSetSyncObserver([&](const QString &path, qint64 length) {
        events.append(QStringLiteral("synced %1%2")
                          .arg(length)
                          .arg(path == partialPath() ? QString() : QStringLiteral(" elsewhere")));
    });
    capture(0, source, [&](qint64 copied) {
        events.append(QStringLiteral("reported %1").arg(copied));
        const QByteArray onDisk = readFile(partialPath());
        // At each report the partial file holds exactly the reported bytes. A caller can record
        // that offset as its checkpoint, because the bytes behind it are already on the disk.
        EXPECT_EQ(onDisk.size(), copied);
        EXPECT_TRUE(onDisk == source.left(int(copied))) << copied;
    });

    QStringList expected;
    // The lengths are 65536, 131072, 196608 and 196615, each synced once and then reported once,
    // so the last short piece gets the same treatment as the full ones.
    for (const qint64 length : { kPiece, 2 * kPiece, 3 * kPiece, 3 * kPiece + 7 })
        expected << QStringLiteral("synced %1").arg(length) << QStringLiteral("reported %1").arg(length);
    EXPECT_EQ(events, expected);
}

TEST_F(RawArtifacts, AModificationDuringTheCopyFailsAndKeepsThePartialFile)
{
    const QByteArray source = patternBytes(2 * kPiece);
    writeSource(source);
    // Taken before the copy starts, as the time the run saw. Read any later it could already be
    // the changed one.
    const QString seen = sourceTime();
    // Acts on the first report only. The content stays the same and just the modification time
    // moves, by an hour, so the time alone has to give the change away.
    auto touch = [this](qint64 copied) {
        if (copied != kPiece)
            return;
        QFile file(sourcePath);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(3600), QFileDevice::FileModificationTime));
    };
    try {
        MigrationRawArtifactStore::capture(
            0, touch, seen, source.size(), QStringLiteral("job-1"), [] {}, sourcePath, QStringLiteral("file-1"));
        FAIL() << "a changed source was accepted";
    } catch (const MigrationFileSystemError &error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), kSourceChanged);
    }
    // Both pieces are there although the time moved after the first, so the change was noticed
    // after the copying and before the file got its final name.
    EXPECT_EQ(readFile(partialPath()), source);
    EXPECT_FALSE(QFileInfo::exists(finalPath()));
}

TEST_F(RawArtifacts, ASizeOtherThanTheRunSawFails)
{
    const QByteArray source = patternBytes(500);
    writeSource(source);
    // One byte less and one byte more than the real 500: a source that grew and one that shrank
    // are both refused.
    for (const qint64 expected : { qint64(499), qint64(501) }) {
        try {
            MigrationRawArtifactStore::capture(
                0, {}, sourceTime(), expected, QStringLiteral("job-1"), {}, sourcePath, QStringLiteral("file-1"));
            FAIL() << expected;
        } catch (const MigrationFileSystemError &error) {
            EXPECT_EQ(error.message(), kSourceChanged);
        }
    }
    EXPECT_FALSE(QFileInfo::exists(finalPath()));
}

TEST_F(RawArtifacts, ASecondCaptureReplacesTheCopy)
{
    const QByteArray first = patternBytes(4000, 1);
    writeSource(first);
    capture(0, first);
    // Shorter than the first, so a leftover tail of the old copy would show in the comparison.
    const QByteArray second = patternBytes(2500, 2);
    writeSource(second);
    const MigrationRawArtifact artifact = capture(0, second);
    EXPECT_EQ(readFile(finalPath()), second);
    EXPECT_EQ(artifact.sizeBytes, 2500);
    EXPECT_EQ(artifact.sha256Hex, sha256Hex(second));
}

// ASCII letters, digits, hyphen and underscore stay, and every other character in these cases
// turns into one underscore: "../.." has five characters and gives five underscores. An empty id
// becomes "unknown", so a segment is never empty.
TEST_F(RawArtifacts, IdsBecomeSafePathSegments)
{
    struct Case
    {
        QString id;
        QString segment;
    };
    for (const Case &c : std::vector<Case> {
             { QStringLiteral("a-B_9"), QStringLiteral("a-B_9") },
             { QStringLiteral("../.."), QStringLiteral("_____") },
             { QStringLiteral("C:\\x y"), QStringLiteral("C__x_y") },
             { QStringLiteral("दुकान"), QStringLiteral("_____") },
             { QString(), QStringLiteral("unknown") },
         })
        EXPECT_EQ(MigrationRawArtifactStore::_safeSegment(c.id), c.segment) << c.id.toStdString();

    // A hostile id cannot move the copy out of the artifact folder.
    const QByteArray source = patternBytes(64);
    writeSource(source);
    // The job id's eight characters become eight underscores and the empty file id becomes
    // "unknown", which gives the path expected below.
    const MigrationRawArtifact artifact = MigrationRawArtifactStore::capture(
        0, {}, sourceTime(), source.size(), QStringLiteral("../../.."), {}, sourcePath, QString());
    EXPECT_EQ(artifact.relativePath,
        QStringLiteral("migration_raw_artifacts/%1/________/unknown.bin")
            .arg(expectedAccountHash(QStringLiteral("local_default_user"))));
    EXPECT_EQ(readFile(QDir(folder()).filePath(artifact.relativePath)), source);
}

TEST_F(RawArtifacts, TooLittleFreeSpaceRefusesBeforeWritingAnything)
{
    const QByteArray source = patternBytes(3 * 1024 * 1024);
    writeSource(source);
    QString probed;
    MigrationRawArtifactStore::setFreeSpaceProbe([&](const QString &where) {
        probed = where;
        // Leaves 2 MiB above the margin for a copy of 3 MiB. The message gives this figure as
        // 102.00 MiB, so the margin is 100 MiB.
        return MigrationRawArtifactStore::freeSpaceMarginBytes + 2 * 1024 * 1024;
    });
    try {
        capture(0, source);
        FAIL() << "the copy would have left less than the margin";
    } catch (const MigrationFileSystemError &error) {
        EXPECT_TRUE(error.isOutOfSpace());
        EXPECT_TRUE(error.message().contains(QStringLiteral("3.00 MiB"))) << error.what();
        EXPECT_TRUE(error.message().contains(QStringLiteral("102.00 MiB"))) << error.what();
        EXPECT_TRUE(error.message().contains(QStringLiteral("LEDGER.DAT"))) << error.what();
    }
    // The probe is asked about the folder the copy goes to, not the one the source is in.
    EXPECT_EQ(probed, artifactFolder());
    EXPECT_FALSE(QFileInfo::exists(partialPath()));
    EXPECT_TRUE(progress.empty());

    // Resuming needs room only for the rest of the file.
    writeFile(partialPath(), source.left(2 * 1024 * 1024));
    // With 2 MiB already there only 1 MiB is still to be written, which fits in the 2 MiB above
    // the margin.
    EXPECT_EQ(capture(2 * 1024 * 1024, source).sizeBytes, source.size());

    // A disk that cannot tell its free space is not held against the copy.
    MigrationRawArtifactStore::setFreeSpaceProbe([](const QString &) { return qint64(-1); });
    EXPECT_EQ(capture(0, source).sizeBytes, source.size());
}

TEST_F(RawArtifacts, ADiskThatFillsUpDuringTheCopyLeavesNoPartialFile)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "needs /dev/full";
    const QByteArray source = patternBytes(1000);
    writeSource(source);
    // Every write to /dev/full fails as a full disk does.
    QDir().mkpath(artifactFolder());
    // The partial file's name leads to the device, so the store's own writes run into the full
    // disk. The folder has to exist before a link can be made in it.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), partialPath()));
    try {
        capture(0, source);
        FAIL() << "the write to a full disk succeeded";
    } catch (const MigrationFileSystemError &error) {
        EXPECT_TRUE(error.isOutOfSpace()) << error.what();
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("Cannot write the copy"))) << error.what();
    }
    // exists() follows a link and reports on its target, so the link itself is asked about
    // separately.
    EXPECT_FALSE(QFileInfo(partialPath()).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(partialPath()));
    EXPECT_FALSE(QFileInfo::exists(finalPath()));
}

TEST_F(RawArtifacts, AMissingSourceFailsAndKeepsAnEarlierPartialCopy)
{
    // The source is deliberately not written. The 700 bytes match the offset passed below, so only
    // the missing source can make this attempt fail.
    const QByteArray earlier = patternBytes(700);
    writeFile(partialPath(), earlier);
    try {
        MigrationRawArtifactStore::capture(
            700, {}, QString(), 1400, QStringLiteral("job-1"), {}, sourcePath, QStringLiteral("file-1"));
        FAIL() << "a missing source was copied";
    } catch (const MigrationFileSystemError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("Cannot open the source file"))) << error.what();
        EXPECT_EQ(error.path(), sourcePath);
    }
    // A source that cannot be opened may come back, so the earlier bytes must remain for a later
    // resume.
    EXPECT_EQ(readFile(partialPath()), earlier);
}

TEST_F(RawArtifacts, AReceiverThatFailsStopsTheCopyWithItsBytesKept)
{
    const QByteArray source = patternBytes(2 * kPiece + 1);
    writeSource(source);
    // The receiver throws on its first call, after one piece. Its own exception type has to reach
    // the caller and not be turned into a file system error.
    EXPECT_THROW(
        capture(0, source, [](qint64) { throw std::runtime_error("checkpoint write failed"); }), std::runtime_error);
    // Exactly one piece: nothing is copied past a report that failed, and what was reported is not
    // thrown away.
    EXPECT_EQ(readFile(partialPath()), source.left(int(kPiece)));
    // The next attempt resumes from what the caller recorded.
    EXPECT_EQ(capture(kPiece, source).sizeBytes, source.size());
    EXPECT_EQ(readFile(finalPath()), source);
}

} // namespace
} // namespace tarvello::test
