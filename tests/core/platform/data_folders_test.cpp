// The folders the program writes into: the Windows variables when they are set, the
// user's own data and config folders otherwise, and never the working directory.
#include "core/platform/data_folders.h"

#include "support/test_support.h"

#include <QtCore/QDir>

using namespace tarvello;

namespace {

// Redirects the folder lookup through environment variables and checks which base folder wins and
// where the program's files land below it. The fixture saves these variables, removes them for the
// test and puts them back afterwards, so the user's real folders play no part in the expected
// paths. Each test then sets just the variables it needs. A variable that starts to influence the
// lookup has to be added to this list, or its outside value would reach the tests.
const char *const kVariables[] = { "LOCALAPPDATA", "APPDATA", "USERPROFILE", "XDG_DATA_HOME", "XDG_CONFIG_HOME" };

class DataFoldersTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        for (const char *name : kVariables) {
            // Only variables that exist are saved, which keeps "set but empty" apart from "not
            // set" when they are restored.
            if (qEnvironmentVariableIsSet(name))
                saved.emplace_back(name, qgetenv(name));
            qunsetenv(name);
        }
    }
    void TearDown() override
    {
        // Everything is removed before the saved values return, so a variable that a test set but
        // that was absent before ends up absent again.
        for (const char *name : kVariables)
            qunsetenv(name);
        for (const auto &[name, value] : saved)
            qputenv(name, value);
        PlatformTest::TearDown();
    }

    // The names point at the string literals of the list above, which live as long as the program;
    // the values are copies.
    std::vector<std::pair<const char *, QByteArray>> saved;
};

} // namespace

TEST_F(DataFoldersTest, WindowsVariablesWinThenTheProfileThenTheUsersOwnFolders)
{
    const QString dataHome = tempPath(QStringLiteral("xdg-data"));
    const QString configHome = tempPath(QStringLiteral("xdg-config"));
    const QString profile = tempPath(QStringLiteral("profile"));
    const struct
    {
        // A null pointer leaves the variable unset, while "" sets it to an empty value.
        const char *localAppData;
        const char *appData;
        bool withProfile;
        QString local;
        QString roaming;
    } cases[] = {
        { "/w/Local", "/w/Roaming", true, QStringLiteral("/w/Local"), QStringLiteral("/w/Roaming") },
        { nullptr, nullptr, true, profile + QStringLiteral("/AppData/Local"),
            profile + QStringLiteral("/AppData/Roaming") },
        // Set but empty counts as unset: an empty base would mean the working directory.
        { "", "", true, profile + QStringLiteral("/AppData/Local"), profile + QStringLiteral("/AppData/Roaming") },
        { nullptr, nullptr, false, dataHome, configHome },
        { "", "", false, dataHome, configHome },
    };
    // These stay set for all rows, so the rows that expect a Windows or profile folder also prove
    // that those come first.
    qputenv("XDG_DATA_HOME", dataHome.toUtf8());
    qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
    for (const auto &c : cases) {
        // The previous row's values are still in the environment, and a row with null pointers
        // would otherwise inherit them.
        qunsetenv("LOCALAPPDATA");
        qunsetenv("APPDATA");
        qunsetenv("USERPROFILE");
        if (c.localAppData)
            qputenv("LOCALAPPDATA", c.localAppData);
        if (c.appData)
            qputenv("APPDATA", c.appData);
        if (c.withProfile)
            qputenv("USERPROFILE", profile.toUtf8());
        // A null pointer is fine in this message: GoogleTest prints it as "(null)".
        EXPECT_EQ(platform::localDataBase(), c.local) << c.localAppData << " " << c.withProfile;
        EXPECT_EQ(platform::roamingDataBase(), c.roaming) << c.appData << " " << c.withProfile;
    }
}

TEST_F(DataFoldersTest, PreferencesAndSecretsStayInTheProgramsOwnFolders)
{
    const QString dataHome = tempPath(QStringLiteral("xdg-data"));
    const QString configHome = tempPath(QStringLiteral("xdg-config"));
    qputenv("XDG_DATA_HOME", dataHome.toUtf8());
    qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
    // The names are read from the running application, so the expected paths follow whatever the
    // test program sets.
    const QString program
        = QCoreApplication::organizationName() + QLatin1Char('/') + QCoreApplication::applicationName();
    // Preferences go below the config folder and the secure store below the data folder; two
    // different bases make a mix-up visible.
    EXPECT_EQ(
        platform::preferencesFilePath(), configHome + QLatin1Char('/') + program + QStringLiteral("/preferences.ini"));
    EXPECT_EQ(
        platform::secureStoreFilePath(), dataHome + QLatin1Char('/') + program + QStringLiteral("/secure/store.json"));
}
