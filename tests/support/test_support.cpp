// Helpers every test may use.
#include "support/test_support.h"

#include "core/platform/platform_services.h"
#include "core/utils/pin_hash.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QThreadPool>
#include <QtGui/QImage>

namespace tarvello::test {

QString testDataPath(const QString &relative)
{
    const QString root = qEnvironmentVariable("TARVELLO_TEST_DATA");
    return QDir(root.isEmpty() ? QDir::currentPath() : root).filePath(relative);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
}

QByteArray pngBytes(int width, int height, bool translucent)
{
    QImage image(width, height, translucent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(translucent ? QColor(200, 30, 30, 120) : QColor(30, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

std::string paramCaseName(std::size_t index, std::string_view text)
{
    std::string name = std::to_string(index);
    bool gap = true;
    for (const char ch : text) {
        const bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        if (plain) {
            if (gap)
                name += '_';
            name += ch;
        }
        gap = !plain;
    }
    return name;
}

void PlatformTest::SetUp()
{
    ASSERT_TRUE(tempDir.isValid());
    platform::resetToDefaults();
    // PIN hashes at full strength cost a noticeable part of a second each; tests that
    // measure the strength set it themselves.
    pin_hash::setDefaultRoundsForTests(1000);
}

void waitForPooledTasks()
{
    // Bounded, so that a task stuck on something the test never gives costs this test
    // some seconds rather than the run its time-out.
    QThreadPool::globalInstance()->waitForDone(10000);
}

void PlatformTest::TearDown()
{
    waitForPooledTasks();
    platform::resetToDefaults();
    pin_hash::setDefaultRoundsForTests(0);
}

QString PlatformTest::tempPath(const QString &name) const
{
    return tempDir.filePath(name);
}

} // namespace tarvello::test
