// Entry arguments: everything after the program path, as UTF-8.
#include "windows_host/command_line.h"

#include "support/test_support.h"

using namespace tarvello::host;

// Checks that the entry arguments lose the program path but keep their order, their non-ASCII text
// and even an empty argument, and that unpaired surrogates turn to empty text.
TEST(CommandLine, DropsTheProgramPathAndKeepsOrder)
{
    const QStringList process
        = { QStringLiteral("/opt/reridar"), QStringLiteral("--a"), QStringLiteral("नमस्ते"), QString() };
    const QByteArrayList arguments = readCommandLineArguments(process);
    ASSERT_EQ(arguments.size(), 3);
    EXPECT_EQ(arguments.at(0), QByteArray("--a"));
    EXPECT_EQ(QString::fromUtf8(arguments.at(1)), QStringLiteral("नमस्ते"));
    EXPECT_TRUE(arguments.at(2).isEmpty());
    EXPECT_TRUE(readCommandLineArguments({}).isEmpty());
    EXPECT_TRUE(readCommandLineArguments({ QStringLiteral("/opt/reridar") }).isEmpty());
}

// Half a surrogate pair empties the whole result, even after a valid "a". High then low, D83D
// DE00, is U+1F600, the four bytes F0 9F 98 80.
TEST(CommandLine, InvalidUtf16BecomesEmptyText)
{
    const QChar loneHigh(char16_t(0xD83D));
    const QChar loneLow(char16_t(0xDE00));
    EXPECT_TRUE(toUtf8(std::nullopt).isEmpty());
    EXPECT_TRUE(toUtf8(QString(loneHigh)).isEmpty());
    EXPECT_TRUE(toUtf8(QStringLiteral("a") + loneLow).isEmpty());
    EXPECT_EQ(toUtf8(QString(loneHigh) + loneLow), QByteArray("\xF0\x9F\x98\x80"));
}
