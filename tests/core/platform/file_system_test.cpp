// The file-system seam: the POSIX implementation on a real temporary tree, and the in-memory
// fake of Windows-style trees with its injected failures.
#include "core/platform/file_system.h"
#include "core/platform/memory_file_system.h"
#include "core/platform/platform_services.h"

#include "support/test_support.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <unistd.h>

#include <algorithm>
#include <map>

using namespace tarvello;

using tarvello::test::q;
using tarvello::test::writeFile;

namespace {

// Runs the same kinds of file-system calls against a real temporary tree and against an in-memory
// one, and checks what they list, read, resolve and refuse. This helper turns a listing into a
// sorted map, and errorKindOf turns an expected exception into a value that can be compared. The
// POSIX tests build their trees below the fixture's root, with real symbolic links. The in-memory
// tests describe Windows paths and register failures before making the calls that should meet
// them. One test swaps the registered file system and restores it before it ends.
std::map<QString, FileEntryType> listAll(const FileSystem &fs, const QString &folder)
{
    std::map<QString, FileEntryType> entries;
    const auto listing = fs.list(folder);
    // The listing is pulled entry by entry until it returns nothing. The map drops the order, so a
    // test that cares about order reads the listing itself.
    while (const auto entry = listing->next())
        entries[entry->name] = entry->status.type;
    return entries;
}

// Other exception types pass through and fail the test by themselves. If nothing is thrown, the
// failure is recorded here and a kind is returned only because the function has to return
// something.
FileErrorKind errorKindOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const FileSystemError &error) {
        return error.kind();
    }
    ADD_FAILURE() << "no FileSystemError";
    return FileErrorKind::other;
}

class PosixFileSystemTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        test::PlatformTest::SetUp();
        // The temporary folder may itself be reached through a link. Resolving it once lets the
        // paths from at() equal the ones resolveLinks returns.
        root = QDir(tempDir.path()).canonicalPath();
    }
    QString at(const QString &relative) const { return root + QLatin1Char('/') + relative; }

    std::shared_ptr<FileSystem> fs = makeNativeFileSystem();
    QString root;
};

} // namespace

TEST_F(PosixFileSystemTest, ListsEntriesWithoutFollowingLinks)
{
    writeFile(at(q("data/item.dbf")), QByteArray(100, 'x'));
    QDir().mkpath(at(q("data/sub")));
    ASSERT_EQ(symlink("item.dbf", at(q("data/link.dbf")).toLocal8Bit().constData()), 0);
    // This link points back to the folder that holds "data", so a walk that followed links would
    // come round to "data" again and again.
    ASSERT_EQ(symlink("..", at(q("data/up")).toLocal8Bit().constData()), 0);

    const auto entries = listAll(*fs, at(q("data")));
    const std::map<QString, FileEntryType> expected
        = { { q("item.dbf"), FileEntryType::file }, { q("link.dbf"), FileEntryType::link },
              { q("sub"), FileEntryType::directory }, { q("up"), FileEntryType::link } };
    EXPECT_EQ(entries, expected);

    const FileStatus file = fs->status(at(q("data/item.dbf")));
    EXPECT_EQ(file.size, 100);
    EXPECT_TRUE(file.modified.isValid());
    EXPECT_EQ(file.modified.timeSpec(), Qt::UTC);
    // Without a second argument the status describes the link itself; followLink describes its
    // target. isDirectory follows the link as well.
    EXPECT_EQ(fs->status(at(q("data/up"))).type, FileEntryType::link);
    EXPECT_EQ(fs->status(at(q("data/up")), LinkHandling::followLink).type, FileEntryType::directory);
    EXPECT_TRUE(fs->isDirectory(at(q("data/up"))));
    EXPECT_FALSE(fs->isDirectory(at(q("data/item.dbf"))));
    // A missing path is simply not a directory here, whereas status throws notFound for one.
    EXPECT_FALSE(fs->isDirectory(at(q("gone"))));
}

TEST_F(PosixFileSystemTest, ReadsAHeadAndStreamsFromAnOffset)
{
    QByteArray content;
    // The letters repeat every 26 bytes, so a read that starts a few bytes off gives different
    // content.
    for (int i = 0; i < 40000; ++i)
        content.append(char('a' + i % 26));
    writeFile(at(q("big.csv")), content);
    writeFile(at(q("small.txt")), "abc");

    EXPECT_EQ(fs->readHead(at(q("big.csv")), 16384), content.first(16384));
    // A file shorter than the limit comes back whole, without filling and without an error.
    EXPECT_EQ(fs->readHead(at(q("small.txt")), 16384), QByteArray("abc"));

    // Starting at 39990 leaves ten bytes, so a request for 100 returns those ten and the position
    // ends at 40000. From there an empty result means the end.
    const auto reader = fs->openForReading(at(q("big.csv")), 39990);
    EXPECT_EQ(reader->status().size, 40000);
    EXPECT_EQ(reader->readUpTo(100), content.sliced(39990));
    EXPECT_EQ(reader->position(), 40000);
    EXPECT_TRUE(reader->readUpTo(100).isEmpty());
    // An offset beyond the end of a three-byte file is not an error; it reads as empty.
    EXPECT_TRUE(fs->openForReading(at(q("small.txt")), 10)->readUpTo(5).isEmpty());
}

TEST_F(PosixFileSystemTest, RefusesLinksFoldersAndMissingFilesWithTheirKind)
{
    writeFile(at(q("item.dbf")), "x");
    ASSERT_EQ(symlink("item.dbf", at(q("link.dbf")).toLocal8Bit().constData()), 0);
    QDir().mkpath(at(q("folder")));

    // The link's target is an ordinary file, so the refusal comes from the link and not from what
    // it points to.
    EXPECT_EQ(errorKindOf([&] { fs->openForReading(at(q("link.dbf"))); }), FileErrorKind::wrongType);
    EXPECT_EQ(errorKindOf([&] { fs->openForReading(at(q("folder"))); }), FileErrorKind::wrongType);
    EXPECT_EQ(errorKindOf([&] { fs->openForReading(at(q("missing.dbf"))); }), FileErrorKind::notFound);
    EXPECT_EQ(errorKindOf([&] { fs->list(at(q("item.dbf"))); }), FileErrorKind::wrongType);
    EXPECT_EQ(errorKindOf([&] { fs->list(at(q("missing"))); }), FileErrorKind::notFound);
    EXPECT_EQ(errorKindOf([&] { fs->status(at(q("missing"))); }), FileErrorKind::notFound);
    // The call is known to throw from the check above; this second round looks at what the
    // exception carries: the path, its class and the start of its message.
    try {
        fs->openForReading(at(q("missing.dbf")));
    } catch (const FileSystemError &error) {
        EXPECT_EQ(error.path(), at(q("missing.dbf")));
        EXPECT_TRUE(error.isPathError());
        EXPECT_TRUE(error.message().startsWith(q("Cannot open file: "))) << error.message().toStdString();
    }
}

TEST_F(PosixFileSystemTest, ResolvesLinkChainsAndStopsAtLoops)
{
    QDir().mkpath(at(q("real/books")));
    ASSERT_EQ(symlink("real", at(q("alias")).toLocal8Bit().constData()), 0);
    // Two links have to be followed in turn: "books" leads to "alias/books", and "alias" leads to
    // "real", which gives "real/books". The targets are relative and count from the folder holding
    // the link.
    ASSERT_EQ(symlink("alias/books", at(q("books")).toLocal8Bit().constData()), 0);
    // A link may be created before its target exists, which is what makes it possible to build the
    // loop.
    ASSERT_EQ(symlink("loop-b", at(q("loop-a")).toLocal8Bit().constData()), 0);
    ASSERT_EQ(symlink("loop-a", at(q("loop-b")).toLocal8Bit().constData()), 0);

    EXPECT_EQ(fs->resolveLinks(at(q("books"))), at(q("real/books")));
    // After "alias" becomes "real", the ".." steps from "real/books" back to "real", and "books"
    // is entered again.
    EXPECT_EQ(fs->resolveLinks(at(q("alias/books/../books"))), at(q("real/books")));
    // A loop is reported as wrongType, while a path that does not exist gives notFound.
    EXPECT_EQ(errorKindOf([&] { fs->resolveLinks(at(q("loop-a"))); }), FileErrorKind::wrongType);
    EXPECT_EQ(errorKindOf([&] { fs->resolveLinks(at(q("nothing"))); }), FileErrorKind::notFound);
}

TEST_F(PosixFileSystemTest, AbsoluteTakesRelativePathsAgainstTheWorkingFolder)
{
    const QString cwd = QDir::currentPath();
    // Neither x nor y has to exist: dot segments, doubled slashes and a trailing slash are removed
    // from the text. Only the root keeps its slash.
    EXPECT_EQ(fs->absolute(q("x/../y")), cwd + q("/y"));
    EXPECT_EQ(fs->absolute(q("//tmp//a/")), q("/tmp/a"));
    EXPECT_EQ(fs->absolute(q("/")), q("/"));
}

TEST(FileSystemRegistry, IsTheNativeOneUntilAnotherIsRegistered)
{
    platform::resetToDefaults();
    EXPECT_TRUE(platform::fileSystem().isDirectory(QDir::tempPath()));
    auto memory = std::make_shared<MemoryFileSystem>();
    memory->addFolder(q(R"(C:\Data)"));
    platform::setFileSystem(memory);
    // Comparing addresses shows that the registry hands out this very object.
    EXPECT_EQ(&platform::fileSystem(), memory.get());
    platform::resetToDefaults();
    // The local pointer keeps the in-memory object alive, so the file system now registered cannot
    // have been given the same address by chance.
    EXPECT_NE(&platform::fileSystem(), memory.get());
}

TEST(MemoryFileSystem, HoldsWindowsTreesIgnoringCase)
{
    MemoryFileSystem fs;
    fs.addFile(q(R"(C:\Users\asha\Documents\Marg ERP\ITEM.DBF)"), "abc");
    // Forward slashes and another casing of the user folder lead to the same folder as the line
    // before, so the listing below finds both entries.
    fs.addFile(q(R"(C:/users/ASHA/Documents/notes.txt)"), "n");
    fs.addFolder(q(R"(D:\Old Books)"));

    const auto entries = listAll(fs, q(R"(c:\USERS\asha\documents)"));
    const std::map<QString, FileEntryType> expected
        = { { q("Marg ERP"), FileEntryType::directory }, { q("notes.txt"), FileEntryType::file } };
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(fs.readHead(q(R"(C:\Users\asha\Documents\marg erp\item.dbf)"), 2), QByteArray("ab"));
    EXPECT_EQ(fs.status(q(R"(C:\Users\asha\Documents\Marg ERP\ITEM.DBF)")).size, 3);
    EXPECT_TRUE(fs.isDirectory(q(R"(d:\old books)")));
    // A relative path counts from the root of drive C.
    EXPECT_EQ(fs.absolute(q(R"(Users\asha)")), q(R"(C:\Users\asha)"));
    // Only readHead has opened the file so far; the listing and the status request do not count.
    // Another read added above would change this number.
    EXPECT_EQ(fs.openCount(q(R"(C:\USERS\asha\Documents\Marg ERP\item.dbf)")), 1);

    // The listing keeps the order entries were added in.
    const auto listing = fs.list(q(R"(C:\Users\asha\Documents)"));
    EXPECT_EQ(listing->next()->name, q("Marg ERP"));
    EXPECT_EQ(listing->next()->name, q("notes.txt"));
    EXPECT_FALSE(listing->next().has_value());
}

TEST(MemoryFileSystem, CaseSensitiveDisksHoldNamesThatDifferOnlyInCase)
{
    // With case sensitivity on, the two files are separate entries. Their sizes of 1 and 2 bytes
    // show which one a lookup found, and the last check shows that folder names are compared the
    // same way.
    MemoryFileSystem fs(Qt::CaseSensitive);
    fs.addFile(q(R"(D:\Books\Item.dbf)"), "1");
    fs.addFile(q(R"(D:\Books\item.dbf)"), "22");
    EXPECT_EQ(listAll(fs, q(R"(D:\Books)")).size(), 2u);
    EXPECT_EQ(fs.status(q(R"(D:\Books\item.dbf)")).size, 2);
    EXPECT_EQ(errorKindOf([&] { fs.status(q(R"(D:\books\item.dbf)")); }), FileErrorKind::notFound);
}

TEST(MemoryFileSystem, InjectsDeniedAccessIoErrorsAndVanishedFiles)
{
    MemoryFileSystem fs;
    fs.addFile(q(R"(C:\Locked\a.dbf)"), "a");
    fs.addFile(q(R"(C:\Flaky\a.dbf)"), "a");
    fs.addFile(q(R"(C:\Flaky\b.dbf)"), "b");
    fs.addFile(q(R"(C:\Data\bad.dbf)"), "0123456789");
    fs.addFile(q(R"(C:\Data\gone.dbf)"), "g");
    fs.denyAccess(q(R"(C:\Locked)"));
    // The number is how many entries the listing gives out before it fails: a.dbf arrives, and the
    // next call throws.
    fs.failWithIoError(q(R"(C:\Flaky)"), 1);
    // The 4 is how many bytes can be read before the failure. Three reads of three bytes give
    // "012", then just "3", then the error.
    fs.failWithIoError(q(R"(C:\Data\bad.dbf)"), 0, 4);
    fs.vanishAfterListing(q(R"(C:\Data\gone.dbf)"));

    EXPECT_EQ(errorKindOf([&] { fs.list(q(R"(C:\Locked)")); }), FileErrorKind::accessDenied);
    // The denied folder itself still shows in its parent.
    EXPECT_EQ(listAll(fs, q(R"(C:\)")).count(q("Locked")), 1u);

    const auto flaky = fs.list(q(R"(C:\Flaky)"));
    EXPECT_EQ(flaky->next()->name, q("a.dbf"));
    EXPECT_EQ(errorKindOf([&] { flaky->next(); }), FileErrorKind::ioFailure);

    const auto reader = fs.openForReading(q(R"(C:\Data\bad.dbf)"));
    EXPECT_EQ(reader->readUpTo(3), QByteArray("012"));
    char buffer[3] = {};
    // The read asks for three bytes but stops short at the failing place and returns the one good
    // byte; the error waits for the next call.
    EXPECT_EQ(reader->read(buffer, 3), 1);
    EXPECT_EQ(buffer[0], '3');
    try {
        reader->readUpTo(3);
        ADD_FAILURE() << "read past the failing byte";
    } catch (const FileSystemError &error) {
        EXPECT_EQ(error.kind(), FileErrorKind::ioFailure);
        // A failure while reading is not a path error, unlike the missing file in the POSIX test.
        EXPECT_FALSE(error.isPathError());
    }

    // The listing has to come first, as it is what makes the file disappear. It still shows the
    // name, and later calls no longer find it.
    EXPECT_EQ(listAll(fs, q(R"(C:\Data)")).count(q("gone.dbf")), 1u);
    EXPECT_EQ(errorKindOf([&] { fs.readHead(q(R"(C:\Data\gone.dbf)"), 10); }), FileErrorKind::notFound);
    EXPECT_EQ(errorKindOf([&] { fs.status(q(R"(C:\Data\gone.dbf)")); }), FileErrorKind::notFound);
}

TEST(MemoryFileSystem, LinksAreListedAsLinksAndResolvedOnRequest)
{
    MemoryFileSystem fs;
    fs.addFile(q(R"(D:\Tally\Data\company.900)"), "t");
    fs.addLink(q(R"(C:\Users\asha\Tally)"), q(R"(D:\Tally)"));
    // The two targets are bare names, taken from the folder of the link, so a and b point at each
    // other.
    fs.addLink(q(R"(C:\Loop\a)"), q("b"));
    fs.addLink(q(R"(C:\Loop\b)"), q("a"));

    EXPECT_EQ(listAll(fs, q(R"(C:\Users\asha)")).at(q("Tally")), FileEntryType::link);
    // The result carries the casing the target tree was created with, not that of the request.
    EXPECT_EQ(fs.resolveLinks(q(R"(c:\users\asha\tally\data\COMPANY.900)")), q(R"(D:\Tally\Data\company.900)"));
    EXPECT_EQ(fs.status(q(R"(C:\Users\asha\Tally)"), LinkHandling::followLink).type, FileEntryType::directory);
    // A link in the middle of a path is followed without being asked for; the next check shows
    // that one at the end is refused when opened as a file.
    EXPECT_EQ(listAll(fs, q(R"(C:\Users\asha\Tally\Data)")).size(), 1u);
    EXPECT_EQ(errorKindOf([&] { fs.openForReading(q(R"(C:\Users\asha\Tally)")); }), FileErrorKind::wrongType);
    EXPECT_EQ(errorKindOf([&] { fs.resolveLinks(q(R"(C:\Loop\a)")); }), FileErrorKind::wrongType);

    // Removing the folder leaves the link in place with nothing behind it, so resolving it now
    // reports the missing target.
    fs.remove(q(R"(D:\Tally)"));
    EXPECT_EQ(errorKindOf([&] { fs.resolveLinks(q(R"(C:\Users\asha\Tally)")); }), FileErrorKind::notFound);
    EXPECT_FALSE(fs.isDirectory(q(R"(D:\Tally)")));
}
