// Helpers every test may use.
#pragma once

#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace tarvello::test {

// Absolute path of a file in the calling test area's folder (for fixtures).
QString testDataPath(const QString &relative);

// A fixture base that gives each test fresh in-memory platform services and a
// private temporary folder.
class PlatformTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    QString tempPath(const QString &name) const;

    QTemporaryDir tempDir;
};

} // namespace tarvello::test

// Lets GoogleTest print QStrings in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE
