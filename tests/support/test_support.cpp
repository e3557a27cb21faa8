// Helpers every test may use.
#include "support/test_support.h"

#include "core/platform/platform_services.h"

#include <QtCore/QDir>

namespace tarvello::test {

QString testDataPath(const QString &relative)
{
    const QString root = qEnvironmentVariable("TARVELLO_TEST_DATA");
    return QDir(root.isEmpty() ? QDir::currentPath() : root).filePath(relative);
}

void PlatformTest::SetUp()
{
    ASSERT_TRUE(tempDir.isValid());
    platform::resetToDefaults();
}

void PlatformTest::TearDown()
{
    platform::resetToDefaults();
}

QString PlatformTest::tempPath(const QString &name) const
{
    return tempDir.filePath(name);
}

} // namespace tarvello::test
