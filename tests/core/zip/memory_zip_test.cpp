// The in-memory ZIP writer and reader: what one writes the other (and Python) reads back.
#include "core/zip/memory_zip.h"
#include "core/zip/memory_zip_writer.h"
#include "support/test_support.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>

#include <gtest/gtest.h>

using namespace tarvello;

namespace {

// Builds archives in memory with MemoryZipWriter and reads them back with MemoryZip, and once with
// Python's zipfile, so the writer is not judged by its own reader alone. Members are added whole
// or as the output of a DeflateStream, and finish() gives the archive's bytes. MemoryZip throws on
// construction when the bytes are no archive; otherwise it lists entries, and read() returns the
// content of one. The shared time has an even second because ZIP's basic time field counts in
// steps of two, so 44 survives the round trip.
const QDateTime kModified(QDate(2026, 4, 1), QTime(10, 30, 44));

// Bytes that compress like text: a few numbers in random order.
QByteArray sampleBytes(qsizetype size, quint32 seed)
{
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator random(seed);
    QByteArray bytes;
    bytes.reserve(size);
    while (bytes.size() < size)
        bytes.append(QByteArray::number(100 + random.bounded(50))).append(random.bounded(4) ? ',' : '\n');
    // Each pass adds four bytes, three digits and a separator, so the loop can overshoot by up to
    // three.
    bytes.truncate(size);
    return bytes;
}

// A missing member is recorded as a failure, because the empty bytes returned for it would
// otherwise pass for a member that is really empty, such as empty.txt.
QByteArray memberBytes(const MemoryZip &zip, const QString &name)
{
    for (const auto &entry : zip.entries()) {
        if (entry.name == name)
            return zip.read(entry);
    }
    ADD_FAILURE() << "no member " << name.toStdString();
    return {};
}

QString runPython(const QString &script, const QString &zipPath)
{
    QProcess python;
    python.start(QStringLiteral(TARVELLO_PYTHON), { QStringLiteral("-c"), script, zipPath });
    // Also false when Python could not be started; the returned text then fails the caller's
    // comparison.
    if (!python.waitForFinished(60000))
        return QStringLiteral("python did not finish");
    // Error output is joined on so that a Python traceback shows in the failed comparison.
    // Trimming drops the line break after the last print.
    return QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError()).trimmed();
}

} // namespace

TEST(MemoryZipWriterTest, MembersComeBackInOrderWithTheirBytes)
{
    const QByteArray large = sampleBytes(3 << 20, 7);
    DeflateStream streamed(1);
    // The 3145728 bytes go in as 768 pieces of 4093 and a last one of 2304. The min keeps that
    // last slice inside the array, as sliced() requires.
    for (qsizetype at = 0; at < large.size(); at += 4093)
        streamed.write(QByteArrayView(large).sliced(at, std::min<qsizetype>(4093, large.size() - at)));

    MemoryZipWriter writer;
    writer.add(QStringLiteral("first.json"), "{\"a\":1}", 1, kModified);
    writer.addDeflated(QStringLiteral("large.csv"), streamed.finish(), kModified);
    writer.add(QStringLiteral("empty.txt"), QByteArray(), 9, kModified);
    writer.add(QStringLiteral("दवा.txt"), "₹ 12.50", 6, kModified);
    const QByteArray archive = writer.finish();

    const MemoryZip zip(archive);
    QStringList names;
    for (const auto &entry : zip.entries())
        names << entry.name;
    EXPECT_EQ(names,
        QStringList({ QStringLiteral("first.json"), QStringLiteral("large.csv"), QStringLiteral("empty.txt"),
            QStringLiteral("दवा.txt") }));
    EXPECT_EQ(memberBytes(zip, QStringLiteral("first.json")), QByteArray("{\"a\":1}"));
    EXPECT_EQ(memberBytes(zip, QStringLiteral("large.csv")), large);
    EXPECT_EQ(memberBytes(zip, QStringLiteral("empty.txt")), QByteArray());
    EXPECT_EQ(memberBytes(zip, QStringLiteral("दवा.txt")), QByteArray("₹ 12.50"));
    EXPECT_LT(archive.size(), large.size() / 2) << "the large member is stored deflated";
}

TEST(MemoryZipWriterTest, PythonReadsNamesMethodTimesAndBytes)
{
    const QByteArray large = sampleBytes(200000, 11);
    MemoryZipWriter writer;
    writer.add(QStringLiteral("a.json"), large, 1, kModified);
    // ZIP dates start in 1980, so an earlier time is expected back as the first moment of that
    // year.
    writer.add(QStringLiteral("old.txt"), "x", 1, QDateTime(QDate(1970, 1, 1), QTime(0, 0)));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("out.zip"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(writer.finish());
    // Closing flushes the buffered bytes to disk before Python opens the same path.
    file.close();

    // testzip() reads every member and checks its CRC, returning None when all match; a failed
    // assert reaches the comparison as a traceback.
    const QString script = QStringLiteral(
        "import sys, zipfile, hashlib\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None\n"
        "for i in z.infolist():\n"
        "    print(i.filename, i.compress_type, i.date_time, hashlib.sha256(z.read(i)).hexdigest()[:16])\n");
    // The 8 is ZIP's method number for deflate, expected even for the one-byte member.
    const QString expected = QStringLiteral("a.json 8 (2026, 4, 1, 10, 30, 44) ")
        + QString::fromLatin1(QCryptographicHash::hash(large, QCryptographicHash::Sha256).toHex().left(16))
        + QStringLiteral("\nold.txt 8 (1980, 1, 1, 0, 0, 0) ")
        + QString::fromLatin1(QCryptographicHash::hash("x", QCryptographicHash::Sha256).toHex().left(16));
    EXPECT_EQ(runPython(script, path), expected);
}

TEST(MemoryZipReaderTest, MemberLimitRefusesLargerMembersWithoutInflating)
{
    // The two sizes lie on either side of the limit: 1000 bytes may still be read, 1001 may not.
    MemoryZipWriter writer;
    writer.add(QStringLiteral("small.txt"), QByteArray(1000, 'a'), 1, kModified);
    writer.add(QStringLiteral("large.txt"), QByteArray(1001, 'a'), 1, kModified);
    const QByteArray archive = writer.finish();

    const MemoryZip limited(archive, 1000);
    // The limit does not hide the larger member, which is listed and refused only on read. ASSERT
    // stops the test here because the next lines index both entries.
    ASSERT_EQ(limited.entries().size(), 2u);
    EXPECT_EQ(limited.read(limited.entries()[0]).size(), 1000);
    EXPECT_THROW(limited.read(limited.entries()[1]), std::runtime_error);

    const MemoryZip unlimited(archive);
    EXPECT_EQ(unlimited.read(unlimited.entries()[1]).size(), 1001);
}

TEST(MemoryZipReaderTest, BytesThatAreNoArchiveAreRefused)
{
    // Starts with the signature of a ZIP member header, so the signature alone must not be enough.
    const QByteArray notAnArchive("PK\x03\x04 not really");
    EXPECT_THROW(MemoryZip { notAnArchive }, std::runtime_error);
    MemoryZipWriter writer;
    writer.add(QStringLiteral("a.txt"), "abc", 1, kModified);
    // An archive closes with an end record of at least 22 bytes, so dropping ten cuts into it.
    const QByteArray cut = writer.finish().chopped(10);
    EXPECT_THROW(MemoryZip { cut }, std::runtime_error);
}
