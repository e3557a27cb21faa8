// Windows-style path rules: normalising, segments, parents, drive roots and containment.
#include "core/platform/windows_path.h"

#include "support/test_support.h"

#include <optional>

using namespace tarvello;

using tarvello::test::q;

namespace { } // namespace

// Pins the path helpers as tables and single cases on plain text, so none of the paths has to
// exist. The form of a path picks its rules: a single leading slash means POSIX, where a backslash
// is part of a name, and the rest take either separator and come out with backslashes. The other
// helpers accept untidy input too, such as "d:" or a trailing separator. The last test feeds the
// result of join to isWithin, the way a caller would guard a folder.
TEST(WindowsPath, NormalizesEitherSeparatorAndResolvesDots)
{
    // A ".." cancels the segment before it but never climbs above a root, so C:\..\.. stays C:\.
    // In a\..\..\b the first ".." cancels a, and the second has nothing left to cancel and is
    // kept, giving ..\b.
    const struct
    {
        const char *path;
        // A root keeps its closing separator (c: becomes c:\) and other paths lose theirs. The
        // case of letters is left alone, and a path with nothing left becomes ".".
        const char *normalized;
    } cases[] = {
        { R"(C:/Users//asha/./Documents/../Desktop/)", R"(C:\Users\asha\Desktop)" },
        { R"(c:)", R"(c:\)" },
        { R"(C:\..\..)", R"(C:\)" },
        { R"(D:\Old Books\)", R"(D:\Old Books)" },
        { R"(\\server\share\x\..\y)", R"(\\server\share\y)" },
        { R"(//server/share)", R"(\\server\share\)" },
        { R"(\Temp\x)", R"(\Temp\x)" },
        { R"(Documents/Marg)", R"(Documents\Marg)" },
        { R"(a\..\..\b)", R"(..\b)" },
        { "", "." },
        { R"(.\.)", "." },
        // POSIX: "/" alone separates; a backslash belongs to the name.
        { "/home//asha/../x/", "/home/x" },
        { R"(/home/a\b)", R"(/home/a\b)" },
        { "/..", "/" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(winpath::normalize(q(c.path)), q(c.normalized)) << c.path;
}

TEST(WindowsPath, SegmentsStartWithTheRoot)
{
    EXPECT_EQ(winpath::segments(q(R"(C:\Users\asha)")), QStringList({ q(R"(C:\)"), q("Users"), q("asha") }));
    EXPECT_EQ(
        winpath::segments(q("/home/asha/Documents")), QStringList({ q("/"), q("home"), q("asha"), q("Documents") }));
    // Server and share form the root together, so they make one segment and Books is the second.
    EXPECT_EQ(winpath::segments(q(R"(\\srv\share\Books)")), QStringList({ q(R"(\\srv\share\)"), q("Books") }));
    EXPECT_EQ(winpath::segments(q(R"(C:\)")), QStringList({ q(R"(C:\)") }));
    // A relative path has no root segment and starts with its first name.
    EXPECT_EQ(winpath::segments(q(R"(Marg\Company)")), QStringList({ q("Marg"), q("Company") }));
}

TEST(WindowsPath, ParentsRootsAndNames)
{
    // A root is its own parent and has an empty name, so a loop that climbs with parent() must
    // stop at the root or it never ends.
    const struct
    {
        const char *path;
        const char *parent;
        const char *name;
        // True for a share root and for "/" as well, not just for drive letters.
        bool driveRoot;
        // C:x depends on the current folder of drive C, and \x on the current drive, so neither
        // counts as absolute.
        bool absolute;
    } cases[] = {
        { R"(C:\Users\asha)", R"(C:\Users)", "asha", false, true },
        { R"(C:\Users)", R"(C:\)", "Users", false, true },
        { R"(C:\)", R"(C:\)", "", true, true },
        { "d:", R"(d:\)", "", true, true },
        { R"(\\srv\share)", R"(\\srv\share\)", "", true, true },
        { "/", "/", "", true, true },
        { "/home", "/", "home", false, true },
        { R"(C:x)", R"(C:)", "x", false, false },
        { R"(\x)", R"(\)", "x", false, false },
        { "notes.log", ".", "notes.log", false, false },
        { ".", ".", "", false, false },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(winpath::parent(q(c.path)), q(c.parent)) << c.path;
        EXPECT_EQ(winpath::fileName(q(c.path)), q(c.name)) << c.path;
        EXPECT_EQ(winpath::isDriveRoot(q(c.path)), c.driveRoot) << c.path;
        EXPECT_EQ(winpath::isAbsolute(q(c.path)), c.absolute) << c.path;
    }
}

TEST(WindowsPath, ExtensionsAreLowerCaseWithTheirDot)
{
    // The last dot decides, so backup.tar.gz gives .gz. A dot that opens or closes the name starts
    // no extension.
    const struct
    {
        const char *name;
        const char *extension;
    } cases[] = {
        { "ITEM.DBF", ".dbf" },
        { "tran.900", ".900" },
        { "backup.tar.gz", ".gz" },
        { ".profile", "" },
        { "README", "" },
        { "trailing.", "" },
        { "Company Data.Vyb", ".vyb" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(winpath::extension(q(c.name)), q(c.extension)) << c.name;
}

TEST(WindowsPath, WithinIgnoresCaseAndStopsAtSeparators)
{
    // Whole segments are compared after the dots are resolved. C:\DataOld\x starts with the text
    // C:\Data but lies outside it, and C:\Data\..\Other is really C:\Other. A folder counts as
    // within itself.
    const struct
    {
        const char *path;
        const char *folder;
        bool within;
    } cases[] = {
        { R"(C:\Data\Marg\item.dbf)", R"(c:\data)", true },
        { R"(C:\Data)", R"(C:\DATA\)", true },
        { R"(C:\DataOld\x)", R"(C:\Data)", false },
        { R"(C:\Data\..\Other)", R"(C:\Data)", false },
        { R"(C:\anything)", R"(C:\)", true },
        { R"(D:\x)", R"(C:\)", false },
        { "/home/asha", "/", true },
        { "/home/ashay", "/home/asha", false },
        { R"(\\srv\share\x)", R"(\\SRV\Share)", true },
    };
    for (const auto &c : cases)
        EXPECT_EQ(winpath::isWithin(q(c.path), q(c.folder)), c.within) << c.path << " in " << c.folder;
    EXPECT_TRUE(winpath::samePath(q(R"(C:/Users/ASHA/)"), q(R"(c:\users\asha)")));
    EXPECT_FALSE(winpath::samePath(q(R"(C:\Users\asha)"), q(R"(C:\Users\asha2)")));
}

TEST(WindowsPath, JoinAndRelativeAreInverse)
{
    EXPECT_EQ(winpath::join(q(R"(C:\)"), q("Users")), q(R"(C:\Users)"));
    // The second part may hold several segments with forward slashes; they take the separator of
    // the base.
    EXPECT_EQ(winpath::join(q(R"(C:\Users\asha)"), q("Documents/Marg ERP")), q(R"(C:\Users\asha\Documents\Marg ERP)"));
    EXPECT_EQ(winpath::join(q("/home"), q("asha/x")), q("/home/asha/x"));
    // A ".." climbs out, which isWithin then catches.
    EXPECT_FALSE(winpath::isWithin(winpath::join(q(R"(C:\Data)"), q(R"(..\Windows)")), q(R"(C:\Data)")));

    // The folder matches without regard to case, but the remainder keeps the spelling of the first
    // path.
    EXPECT_EQ(winpath::relative(q(R"(C:\Users\asha\Documents\x.dbf)"), q(R"(c:\users\asha)")),
        std::optional<QString>(q(R"(Documents\x.dbf)")));
    EXPECT_EQ(winpath::relative(q("/home/a/b/c"), q("/home/a")), std::optional<QString>(q("b/c")));
    // The folder itself gives an empty string; nullopt is kept for a path outside it, as in the
    // next check.
    EXPECT_EQ(winpath::relative(q(R"(C:\Data)"), q(R"(C:\Data)")), std::optional<QString>(QString()));
    EXPECT_EQ(winpath::relative(q(R"(C:\Other)"), q(R"(C:\Data)")), std::nullopt);
    // Separators, the trailing slash and case are all evened out, so different spellings of one
    // folder share a key.
    EXPECT_EQ(winpath::caseFoldedKey(q(R"(C:/Marg/Company/)")), q(R"(c:\marg\company)"));
}
