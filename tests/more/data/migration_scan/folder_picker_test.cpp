// The folder choice that precedes a migration scan.
#include "more/data/migration_folder_picker.h"

#include "core/platform/file_system.h"
#include "core/platform/memory_file_system.h"
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "scan_fixtures.h"
#include "support/test_support.h"

using namespace tarvello;
using tarvello::test::q;

namespace {

// Runs pickMigrationFolder against a fake folder dialog and an in-memory file system, both
// installed as the platform services before each test. A test queues the dialog's answer with
// setNextFolder and then calls the picker, so the answer has to be set before every call. The
// fixture keeps its own pointers to both fakes, to change them and to read back the dialog titles.
class FolderPickerTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, so nothing it installs can replace the fakes set below.
        test::PlatformTest::SetUp();
        selector = std::make_shared<FakeFileSelector>();
        fs = std::make_shared<MemoryFileSystem>();
        fs->addFolder(q(R"(C:\Users\asha\Documents\Marg ERP)"));
        platform::setFileSelector(selector);
        platform::setFileSystem(fs);
    }

    std::shared_ptr<FakeFileSelector> selector;
    std::shared_ptr<MemoryFileSystem> fs;
};

} // namespace

TEST_F(FolderPickerTest, ReturnsTheChosenFolderAbsoluteAndNormalised)
{
    // Forward slashes, the "." step and the trailing slash all have to disappear.
    selector->setNextFolder(q("C:/Users/asha/Documents/./Marg ERP/"));
    const auto selection = pickMigrationFolder();
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->path, q(R"(C:\Users\asha\Documents\Marg ERP)"));
    // Checked before the second pick, which would add another title.
    EXPECT_EQ(selector->titles(), QStringList { q("Select a drive or folder to scan for company data") });

    // A relative answer is resolved against the working folder.
    fs->setWorkingFolder(q(R"(C:\Users\asha)"));
    selector->setNextFolder(q(R"(Documents)"));
    EXPECT_EQ(pickMigrationFolder()->path, q(R"(C:\Users\asha\Documents)"));
}

TEST_F(FolderPickerTest, CancelGivesNothing)
{
    selector->setNextFolder(std::nullopt);
    EXPECT_FALSE(pickMigrationFolder());
    // An empty path counts as a cancel too, not as the working folder.
    selector->setNextFolder(QString());
    EXPECT_FALSE(pickMigrationFolder());
}

TEST_F(FolderPickerTest, AFolderThatIsGoneRaisesTheUnavailableError)
{
    for (const char *chosen : { R"(E:\Removed Drive)", R"(C:\Users\asha\Documents\Marg ERP\missing)" }) {
        selector->setNextFolder(q(chosen));
        try {
            pickMigrationFolder();
            // Without this, a pick that throws nothing would pass unnoticed.
            ADD_FAILURE() << "no error for " << chosen;
        } catch (const FileSystemError &error) {
            EXPECT_EQ(error.message(), q("The selected drive or folder is no longer available."));
            EXPECT_EQ(error.kind(), FileErrorKind::notFound);
        }
    }
    // The path exists but is a file, so existence alone is not enough.
    fs->addFile(q(R"(C:\notes.txt)"), "x");
    selector->setNextFolder(q(R"(C:\notes.txt)"));
    EXPECT_THROW(pickMigrationFolder(), FileSystemError);
}
