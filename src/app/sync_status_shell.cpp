// The sync status in the shell.
#include "app/sync_status_shell.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "core/services/auth_session.h"
#include "core/services/router_service.h"
#include "features/backup/domain/sync_coordinator_service.h"

#include <QtCore/QLocale>

namespace tarvello {

QString lastBackupText(const std::optional<QDateTime> &at, const QDateTime &now)
{
    // An optional that holds an invalid date counts as no backup, the same as an empty one.
    if (!at || !at->isValid())
        return QStringLiteral("never");
    // The locale is fixed so that AM/PM and the month names stay English, like the rest of the
    // chip, whatever the system's language.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDateTime local = at->toLocalTime();
    // Both times are made local before their dates are compared: at UTC+5:30 a backup at 20:00 UTC
    // on 4 May belongs to 5 May, 01:30 AM, and shows as a bare time during that day.
    if (local.date() == now.toLocalTime().date())
        return english.toString(local, QStringLiteral("hh:mm AP"));
    return english.toString(local, QStringLiteral("d MMM, hh:mm AP"));
}

// The first matching state wins, so the order of the checks matters. A running sync hides an
// expired sign-in or a failure until it ends, an expired sign-in goes before the last failure
// because only its chip offers the way to sign in, and both go before being offline.
ShellStatus shellStatusFor(const SyncStatusState &state, const QDateTime &now)
{
    ShellStatus chip;
    const QString last = lastBackupText(state.lastSyncedAt, now);
    const QString kept = QStringLiteral("Your changes are saved on this computer.");
    if (state.status == SyncStatus::syncing) {
        chip.tone = ShellStatus::Tone::quiet;
        // One status covers both directions, so the start of the message tells them apart. The
        // match is case-sensitive: a message worded otherwise shows as backing up.
        chip.text = state.message.startsWith(QLatin1String("Restoring"))
                || state.message.startsWith(QLatin1String("Downloading"))
            ? QStringLiteral("☁ Restoring...")
            : QStringLiteral("☁ Backing up...");
        chip.detail = state.message;
        return chip;
    }
    if (state.signInRequired) {
        chip.tone = ShellStatus::Tone::failing;
        chip.text = QStringLiteral("⚠ Sign-in expired: backups stopped");
        // With a backup today at 9:15 PM this reads "since 09:15 PM", and without one "backed up
        // yet".
        chip.detail = QStringLiteral("The Cloud Vault no longer accepts this sign-in, so nothing has been backed up ")
            + (state.lastSyncedAt ? QStringLiteral("since ") + last : QStringLiteral("yet")) + QStringLiteral(". ")
            + kept + QStringLiteral(" Sign in again to resume cloud backups.");
        chip.offersSignIn = true;
        return chip;
    }
    if (state.lastFailure) {
        chip.tone = ShellStatus::Tone::failing;
        // Without an earlier backup this ends in "last good: never".
        chip.text = QStringLiteral("⚠ Backups failing · last good: ") + last;
        chip.detail = *state.lastFailure + QLatin1Char('\n') + kept
            + QStringLiteral(" They go to the cloud once an upload succeeds. Open Storage & Cloud Backup for more.");
        return chip;
    }
    if (state.status == SyncStatus::offline) {
        chip.tone = ShellStatus::Tone::warning;
        chip.text = QStringLiteral("☁ Not backed up: no cloud connected");
        chip.detail = kept + QStringLiteral(" Connect a cloud backup in Storage & Cloud Backup.");
        return chip;
    }
    chip.tone = ShellStatus::Tone::quiet;
    chip.text = state.lastSyncedAt ? QStringLiteral("☁ Backed up ") + last : QStringLiteral("☁ Not backed up yet");
    chip.detail = state.message;
    return chip;
}

void installSyncStatusInShell()
{
    const auto follow = [](SyncCoordinatorService &sync) {
        // The board is the context object, so the connection ends with the board and the lambda
        // runs in the board's thread.
        QObject::connect(&sync, &SyncCoordinatorService::statusChanged, &ShellStatusBoard::instance(),
            [](const SyncStatusState &state) {
                ShellStatusBoard::instance().setStatus(shellStatusFor(state, platform::clock().now()));
            });
    };
    // The listener is for coordinators created later; one that already exists is connected
    // separately below. Each call of this function adds another connection to that one, so it is
    // meant to run once at start-up.
    SyncCoordinatorService::setCreatedListener(follow);
    if (SyncCoordinatorService *running = SyncCoordinatorService::existingInstance()) {
        follow(*running);
        // The signal reports only later changes, so the present status is put on the board by
        // hand.
        ShellStatusBoard::instance().setStatus(shellStatusFor(running->lastStatus(), platform::clock().now()));
    } else if (const auto stored = platform::preferences().getInt(SyncCoordinatorService::kLastSyncedKey)) {
        // The coordinator starts with the first change; until then the last backup it
        // stored is what the shop knows.
        SyncStatusState last;
        // The stored number is read as milliseconds since the epoch; the other fields of the
        // status keep their defaults.
        last.lastSyncedAt = QDateTime::fromMSecsSinceEpoch(*stored);
        ShellStatusBoard::instance().setStatus(shellStatusFor(last, platform::clock().now()));
    }
    ShellStatusBoard::instance().setActions(
        [] {
            // The router is looked up at the moment of the click, and without one the click does
            // nothing.
            if (RouterService *router = RouterService::router())
                router->go(QStringLiteral("/more?sheet=storage"));
        },
        [] {
            // The books stay in the account's folder; signing in to it again opens them and
            // uploads what waits. The router follows the session to the sign-in page.
            AuthSession::instance().logout();
        });
}

} // namespace tarvello
