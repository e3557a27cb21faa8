// The temporary triggers on invoices that keep a table of sale totals in step with the bills,
// shared by the kept totals that sum bills per key (per buyer and method, per day).
#pragma once

#include "core/database/sqlite/sqlite_database.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>
#include <functional>

namespace tarvello::kept_totals {

struct Trigger
{
    QString name;
    QString head; // what follows "CREATE TEMP TRIGGER IF NOT EXISTS name"
    QString body;
};
using Triggers = std::array<Trigger, 3>;

// `part` with every "%1" replaced by the bill's row or alias (NEW, OLD, i).
QString fill(const char *part, const QString &bill);

// The WHEN of an update: some part of the old bill (its key, posting, figures) is not the new's.
QString anyPartChanged(const QStringList &oldParts, const QStringList &newParts);

// The triggers "<table>_added", "<table>_removed" and "<table>_changed" on invoices.
// `bill(row, sign)` adds the bill in NEW or OLD (sign "") or takes it away (sign "-");
// `dropEmptied(row)` removes a key left with no bills; `changed` is the update's WHEN.
Triggers invoiceTriggers(const QString &table, const std::function<QString(const QString &, const QString &)> &bill,
    const std::function<QString(const QString &)> &dropEmptied, const QString &changed);

void create(sqlite::Database &db, const Triggers &triggers);
void drop(sqlite::Database &db, const Triggers &triggers);

} // namespace tarvello::kept_totals
