// Restoring only into the shop's own books: a file of another shop or one without a digest
// is refused unless the user agreed to exactly that, and a restored logo must be a file of
// this computer.
#include "backup_test_support.h"

#include "features/backup/data/zip_packaging_service.h"

#include <gtest/gtest.h>

using namespace tarvello;
using namespace tarvello::test;

namespace {

class RestoreOriginTest : public BackupTest
{
protected:
    void setSetting(const QString &key, const QString &value)
    {
        db()->execute(QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)"), { key, value });
    }
    QString setting(const QString &key)
    {
        return db()->scalar(QStringLiteral("SELECT value FROM settings WHERE key = ?"), { key }).toString();
    }
    void addProduct(const QString &id)
    {
        db()->execute(QStringLiteral("INSERT INTO products (id, name, created_at) VALUES (?, 'Soap', "
                                     "'2026-01-01T00:00:00.000')"),
            { id });
    }
    // A backup packed by `shop`, whose books hold one product and the UPI id and logo given.
    QByteArray packedBy(const QString &shop, const QString &upi, const QString &logo)
    {
        signIn(shop);
        addProduct(shop + QStringLiteral("-soap"));
        setSetting(QStringLiteral("upiId"), upi);
        setSetting(QStringLiteral("businessLogoPath"), logo);
        return pack().zipBytes;
    }
    // The same books without metadata.json, as an older version or another program writes.
    static QByteArray withoutMetadata(const QByteArray &zip)
    {
        const UnpackedBackup unpacked(zip);
        QList<std::pair<QString, QByteArray>> entries;
        for (const QString &name : unpacked.names) {
            if (name != QLatin1String("metadata.json"))
                entries.append({ name, unpacked.texts.value(name) });
        }
        return zipOf(entries);
    }
};

struct OriginCase
{
    const char *name;
    bool fromOtherShop;
    bool withDigest;
    RestoreConsent consent;
    RestoreResult::Refusal refusal;
};

class RestoreOriginCases : public RestoreOriginTest, public ::testing::WithParamInterface<OriginCase>
{
};

TEST_P(RestoreOriginCases, RefusesOrRestores)
{
    const OriginCase &c = GetParam();
    const QString fileShop = c.fromOtherShop ? QStringLiteral("shop-asha") : QStringLiteral("shop-ravi");
    QByteArray zip = packedBy(fileShop, QStringLiteral("asha@okaxis"), QString());
    if (!c.withDigest)
        zip = withoutMetadata(zip);
    signIn(QStringLiteral("shop-ravi"));
    db()->exec(QStringLiteral("DELETE FROM products"));
    addProduct(QStringLiteral("ravi-rice"));
    setSetting(QStringLiteral("upiId"), QStringLiteral("ravi@okhdfc"));
    const QString before = businessDump(*db());

    const RestoreResult result = restore(zip, c.consent);
    EXPECT_EQ(result.refusal, c.refusal);
    EXPECT_EQ(result.ownShopId, QStringLiteral("shop-ravi"));
    if (c.refusal == RestoreResult::Refusal::None) {
        EXPECT_TRUE(result.restored);
        EXPECT_EQ(setting(QStringLiteral("upiId")), QStringLiteral("asha@okaxis"));
        EXPECT_EQ(
            db()->scalar(QStringLiteral("SELECT id FROM products")).toString(), fileShop + QStringLiteral("-soap"));
        return;
    }
    EXPECT_FALSE(result.restored);
    EXPECT_EQ(businessDump(*db()), before);
    EXPECT_EQ(setting(QStringLiteral("upiId")), QStringLiteral("ravi@okhdfc"));
    EXPECT_FALSE(QFile::exists(db()->path() + QStringLiteral(".pre_restore.bak")));
    if (c.refusal == RestoreResult::Refusal::OtherShop) {
        // Both shops are named, so the user can tell whose books were offered.
        EXPECT_TRUE(result.message.contains(QStringLiteral("shop-asha"))) << result.message.toStdString();
        EXPECT_TRUE(result.message.contains(QStringLiteral("shop-ravi"))) << result.message.toStdString();
    } else {
        EXPECT_TRUE(result.message.contains(QStringLiteral("cannot be verified"))) << result.message.toStdString();
    }
}

constexpr RestoreConsent kNone {};
constexpr RestoreConsent kOtherShop { .otherShop = true, .unverified = false };
constexpr RestoreConsent kUnverified { .otherShop = false, .unverified = true };

INSTANTIATE_TEST_SUITE_P(Origins, RestoreOriginCases,
    ::testing::Values(OriginCase { "OtherShopRefused", true, true, kNone, RestoreResult::Refusal::OtherShop },
        OriginCase { "OtherShopAfterSecondConfirmation", true, true, kOtherShop, RestoreResult::Refusal::None },
        OriginCase { "OwnShopRestored", false, true, kNone, RestoreResult::Refusal::None },
        OriginCase { "NoMetadataAutomaticRefused", false, false, kNone, RestoreResult::Refusal::Unverified },
        OriginCase { "NoMetadataPickedAfterWarning", false, false, kUnverified, RestoreResult::Refusal::None },
        // Agreeing to another shop's books does not vouch for a file no digest checks.
        OriginCase { "NoMetadataOtherShopNotVouched", false, false, kOtherShop, RestoreResult::Refusal::Unverified }),
    [](const auto &test) { return std::string(test.param.name); });

TEST_F(RestoreOriginTest, BooksKeptBeforeSigningInBelongToNoOtherShop)
{
    const QByteArray zip = packedBy(QStringLiteral("local_default_user"), QStringLiteral("asha@okaxis"), QString());
    signIn(QStringLiteral("shop-ravi"));
    EXPECT_TRUE(restore(zip, kNone).restored);
    EXPECT_EQ(setting(QStringLiteral("upiId")), QStringLiteral("asha@okaxis"));
}

struct LogoCase
{
    const char *name;
    const char *restoredPath;
    bool kept;
};

class RestoredLogoCases : public RestoreOriginTest, public ::testing::WithParamInterface<LogoCase>
{
};

// The profile screen and every PDF open the logo: a path of another computer's share or an
// address would make them wait on the network, so the shop keeps its own logo instead.
TEST_P(RestoredLogoCases, OnlyAFileOfThisComputerIsKept)
{
    const LogoCase &c = GetParam();
    const QByteArray zip
        = packedBy(QStringLiteral("shop-ravi"), QStringLiteral("ravi@okhdfc"), QString::fromUtf8(c.restoredPath));
    setSetting(QStringLiteral("businessLogoPath"), QStringLiteral("/home/ravi/logo.png"));
    ASSERT_TRUE(restore(zip, kNone).restored);
    EXPECT_EQ(setting(QStringLiteral("businessLogoPath")),
        c.kept ? QString::fromUtf8(c.restoredPath) : QStringLiteral("/home/ravi/logo.png"));
}

INSTANTIATE_TEST_SUITE_P(Logos, RestoredLogoCases,
    ::testing::Values(LogoCase { "LocalFile", "/home/asha/shop-logo.png", true },
        LogoCase { "WindowsDrive", "C:\\Users\\Asha\\logo.png", true }, LogoCase { "Cleared", "", true },
        LogoCase { "WindowsShare", "\\\\office-pc\\share\\logo.png", false },
        LogoCase { "ForwardShare", "//office-pc/share/logo.png", false },
        LogoCase { "WebAddress", "https://example.com/logo.png", false },
        LogoCase { "FileAddress", "file://office-pc/share/logo.png", false },
        LogoCase { "Relative", "logo.png", false }),
    [](const auto &test) { return std::string(test.param.name); });

} // namespace
