// Helpers every test may use.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace tarvello::test {

// A UTF-8 literal as a QString, for the many expected texts in tables of cases.
inline QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// Absolute path of a file below tests/ (for fixtures): testDataPath("core/utils/x.csv").
QString testDataPath(const QString &relative);

// Writes `bytes` to `path`, replacing it and making its folder; a failure fails the test.
void writeFile(const QString &path, const QByteArray &bytes);

// The bytes of a PNG image of one colour, half transparent when `translucent`.
QByteArray pngBytes(int width, int height, bool translucent = false);

// A readable name for row `index` of a table of cases, from a text that shows the row
// ("/finance/contacts?tab=vendors" as row 3 gives "3_finance_contacts_tab_vendors"):
// runs of other characters become one "_", and the row number keeps names unique.
std::string paramCaseName(std::size_t index, std::string_view text);

// Names each row of a table of cases after its `name` member (already a valid test
// name), for INSTANTIATE_TEST_SUITE_P.
struct CaseNamed
{
    template<typename Info> std::string operator()(const Info &row) const { return std::string(row.param.name); }
};

// Waits for the tasks of the global thread pool: a screen's load can outlive the screen
// its test closed, and must not meet the next test's services half-way, nor a registry
// that puts fresh ones in place and frees the ones it is still using.
void waitForPooledTasks();

// A fixture base that gives each test fresh in-memory platform services and a
// private temporary folder; its tear-down first waits for the pooled tasks.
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
