// The Drive failure's text forms and the mapping of sign-in failures to what a user sees.
#include "drive_test_support.h"

#include <stdexcept>

namespace tarvello::test {
namespace {

using Kind = DriveAuthException::Kind;

// The text form is the class name, the message, one space and then the replaced failure in
// parentheses.
TEST(DriveAuthExceptionTest, TextFormsWithAndWithoutTheFailureItReplaces)
{
    // With nothing replaced, the space in front of the parentheses stays, so the expected text
    // ends in a blank. Trimming it would break this test and the other tests that compare whole
    // text forms.
    EXPECT_EQ(DriveAuthException(QStringLiteral("Drive is gone.")).textForm(),
        QStringLiteral("DriveAuthException: Drive is gone. "));
    // The replaced failure is quoted in its own text form, which is why a plain "disk full" reads
    // "Exception: disk full" inside the parentheses.
    const DriveAuthException wrapped(
        QStringLiteral("Failed."), std::make_exception_ptr(BackupError::plain(QStringLiteral("disk full"))));
    EXPECT_EQ(wrapped.textForm(), QStringLiteral("DriveAuthException: Failed. (Exception: disk full)"));
    EXPECT_EQ(wrapped.message(), QStringLiteral("Failed."));
    // The general failure text must hand a Drive failure's form through whole, cause included, and
    // not reduce it to its message.
    EXPECT_EQ(backupFailureText(std::make_exception_ptr(wrapped)), wrapped.textForm());
}

TEST(DriveAuthExceptionTest, TheKindsAreCaughtAsDriveFailuresAndRaisedAsThemselves)
{
    // A failure of another type would leave this block uncaught and fail the test, so the
    // handler's type is itself part of the check.
    try {
        UserCancelledException(QStringLiteral("no")).raise();
    } catch (const UserCancelledException &cancelled) {
        EXPECT_EQ(cancelled.kind(), Kind::UserCancelled);
    }
    try {
        // Copying into the base type slices the object, so raise() must choose the thrown type
        // from what the base part still carries. The sliced copy has to come out as a
        // NetworkException again.
        const DriveAuthException copy = NetworkException(QStringLiteral("offline"));
        copy.raise();
    } catch (const NetworkException &network) {
        EXPECT_EQ(network.textForm(), QStringLiteral("DriveAuthException: offline "));
    }
    // The narrower kinds stay catchable as Drive failures, and Drive failures as backup failures,
    // so a handler may pick the level it needs.
    EXPECT_THROW(NetworkException(QStringLiteral("x")).raise(), DriveAuthException);
    EXPECT_THROW(DriveAuthException(QStringLiteral("x")).raise(), BackupError);
}

struct MappingCase
{
    const char *name;
    QString failure; // a plain failure's what()
    Kind kind;
    QString message;
    // False for the cancellation rows, where the original failure is dropped; the other rows keep
    // its text as the cause.
    bool hasCause;
};

class DriveAuthMappingTest : public ::testing::TestWithParam<MappingCase>
{
};

// The project's name and the console address come from the second and third arguments of the
// mapping, so this text must agree with the values passed in the test below.
const QString kDisabled = QStringLiteral("Google Drive API is disabled in your Google Cloud Project. Please enable it "
                                         "in Google Cloud Console: https://console.example/drive?project=shop-42");

TEST_P(DriveAuthMappingTest, TheFirstMatchingRuleDecides)
{
    const MappingCase &row = GetParam();
    // A std::runtime_error has no "Exception: " prefix of its own, so the mapped message and cause
    // quote what() as it stands.
    const DriveAuthException mapped
        = mapDriveAuthFailure(std::make_exception_ptr(std::runtime_error(row.failure.toStdString())),
            QStringLiteral("shop-42"), QStringLiteral("https://console.example/drive?project=shop-42"));
    EXPECT_EQ(mapped.kind(), row.kind);
    EXPECT_EQ(mapped.message(), row.message);
    EXPECT_EQ(mapped.causeText().has_value(), row.hasCause);
    if (row.hasCause) {
        EXPECT_EQ(*mapped.causeText(), row.failure);
    }
}

// The rows pin the order of the rules as well as their words. "network request Cancelled" fits two
// rules and must end as a cancellation, in whatever case it is spelled. A failed lookup of the API
// host is a network error, while a 403 naming the same host means the API is disabled. A 403 with
// neither that host nor "disabled" in it falls through to the general sentence.
INSTANTIATE_TEST_SUITE_P(Rules, DriveAuthMappingTest,
    ::testing::Values(MappingCase { "PopupClosed", QStringLiteral("PlatformException(popup_closed_by_user)"),
                          Kind::UserCancelled, QStringLiteral("Sign in was cancelled by the user."), false },
        MappingCase { "CancelledBeatsNetwork", QStringLiteral("network request Cancelled"), Kind::UserCancelled,
            QStringLiteral("Sign in was cancelled by the user."), false },
        MappingCase { "AmericanSpelling", QStringLiteral("USER_CANCELED"), Kind::UserCancelled,
            QStringLiteral("Sign in was cancelled by the user."), false },
        MappingCase { "PopupBlocked", QStringLiteral("popup_blocked_by_browser"), Kind::General,
            QStringLiteral("Sign-in popup was blocked by browser. Please enable popups for this site and try again."),
            true },
        MappingCase { "ConnectionRefused", QStringLiteral("SocketException: Connection refused"), Kind::Network,
            QStringLiteral("Network error connecting to Google Drive."), true },
        MappingCase { "HostLookupOfTheApiHost", QStringLiteral("Failed host lookup: 'drive.googleapis.com'"),
            Kind::Network, QStringLiteral("Network error connecting to Google Drive."), true },
        MappingCase { "Handshake", QStringLiteral("HandshakeException: certificate"), Kind::Network,
            QStringLiteral("Network error connecting to Google Drive."), true },
        MappingCase { "AndroidKey", QStringLiteral("PlatformException(sign_in_failed, code 10)"), Kind::General,
            QStringLiteral("Google Drive on Android requires adding your SHA-1 key to Firebase Console (shop-42). "
                           "Cloud sync works automatically on Web."),
            true },
        MappingCase { "AndroidApiException", QStringLiteral("ApiException: 10: "), Kind::General,
            QStringLiteral("Google Drive on Android requires adding your SHA-1 key to Firebase Console (shop-42). "
                           "Cloud sync works automatically on Web."),
            true },
        MappingCase { "NotUsedInProject", QStringLiteral("Google Drive API has not been used in project 7 before"),
            Kind::General, kDisabled, true },
        MappingCase { "ForbiddenNamingTheApiHost",
            QStringLiteral("Drive listing failed (403): see drive.googleapis.com/overview"), Kind::General, kDisabled,
            true },
        MappingCase {
            "ForbiddenAndDisabled", QStringLiteral("status 403: the API is DISABLED"), Kind::General, kDisabled, true },
        MappingCase { "ForbiddenAlone", QStringLiteral("Drive listing failed (403): quota"), Kind::General,
            QStringLiteral("Failed to connect to Google Drive: Drive listing failed (403): quota"), true },
        MappingCase { "AnythingElse", QStringLiteral("boom"), Kind::General,
            QStringLiteral("Failed to connect to Google Drive: boom"), true }),
    CaseNamed {});

// The text holds "cancelled", which the rules would turn into a cancellation if they looked at it.
// A failure that is already a Drive failure must skip them and keep its kind.
TEST(DriveAuthMappingRules, ADriveFailureIsYieldedUnchanged)
{
    const auto mapped = mapDriveAuthFailure(
        std::make_exception_ptr(NetworkException(QStringLiteral("cancelled offline"))), QString(), QString());
    EXPECT_EQ(mapped.kind(), Kind::Network);
    EXPECT_EQ(mapped.message(), QStringLiteral("cancelled offline"));
    // It is not wrapped a second time, so it gains no cause.
    EXPECT_FALSE(mapped.causeText());
}

// Unlike a std::runtime_error, a plain BackupError is quoted with its "Exception: " prefix. The
// prefix therefore shows up twice in the full text: once in the message and once in the cause.
TEST(DriveAuthMappingRules, APlainFailureIsQuotedInItsTextForm)
{
    const auto mapped = mapDriveAuthFailure(
        std::make_exception_ptr(BackupError::plain(QStringLiteral("nope"))), QString(), QString());
    EXPECT_EQ(mapped.message(), QStringLiteral("Failed to connect to Google Drive: Exception: nope"));
    EXPECT_EQ(mapped.textForm(),
        QStringLiteral("DriveAuthException: Failed to connect to Google Drive: Exception: nope (Exception: nope)"));
}

} // namespace
} // namespace tarvello::test
