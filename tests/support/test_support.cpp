// Helpers every test may use.
#include "support/test_support.h"

#include "core/platform/platform_services.h"

#include <QtCore/QDir>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

namespace tarvello::test {

QString testDataPath(const QString &relative)
{
    const QString root = qEnvironmentVariable("TARVELLO_TEST_DATA");
    return QDir(root.isEmpty() ? QDir::currentPath() : root).filePath(relative);
}

void saveScreenshot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("TARVELLO_SCREENSHOT_DIR");
    if (folder.isEmpty() || !widget)
        return;
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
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
