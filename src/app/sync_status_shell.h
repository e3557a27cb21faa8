// The sync coordinator's status as the shell's status chip shows it on every screen.
#pragma once

#include "core/presentation/shell_status_board.h"

#include <QtCore/QDateTime>

#include <optional>

namespace tarvello {

struct SyncStatusState;

// The chip for `state`, with times read against `now` (local time): red while uploads
// fail, with the last backup that went through; a sign-in the vault refuses offers
// signing in again.
ShellStatus shellStatusFor(const SyncStatusState &state, const QDateTime &now);

// When a backup last went through, as the chip says it: the time today, else the day and
// time; "never" without one.
QString lastBackupText(const std::optional<QDateTime> &at, const QDateTime &now);

// Feeds the shell's status board from each sync coordinator made from now on; its chip
// opens Storage & Cloud Backup, its sign-in action signs out to the sign-in page.
void installSyncStatusInShell();

} // namespace tarvello
