// A child process for the fault suite: posts sales, purchases and payments into the
// account under the given folders until it is killed, printing the id of each committed posting.
#include "core/database/database_helper.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"

#include <QtCore/QCoreApplication>

#include <nlohmann/json.hpp>

#include <cstdio>

using namespace tarvello;

namespace {

// Product ids run from p0 to p4. The code below only refers to them and never creates them, just
// as it does with supplier s1.
const int kProducts = 5;

// Splits the total evenly between paid and remaining, so the two always add up to it and the
// status stays partial: a total of 600 gives 300 and 300.
JsonMap saleHeader(const QString &id, double total)
{
    JsonMap row = JsonMap::object();
    row["id"] = id.toStdString();
    row["invoice_number"] = "INV-" + id.toStdString();
    row["date"] = "2026-04-01T10:00:00.000";
    row["customer_name"] = "Walk-in Customer";
    row["total_amount"] = total;
    row["paid_amount"] = total / 2;
    row["remaining_amount"] = total / 2;
    row["status"] = "partial";
    row["payment_method"] = "Cash";
    row["created_at"] = "2026-04-01T10:00:00.000";
    return row;
}

// The flush matters because stdout is normally buffered when it goes to a pipe, and a killed
// process would lose ids still waiting in that buffer.
void announce(const QString &line)
{
    std::printf("%s\n", line.toLatin1().constData());
    std::fflush(stdout);
}

} // namespace

// Arguments: local base, roaming base, run number (keeps ids unique across runs).
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const QString run = QString::fromLocal8Bit(argv[3]);
    // A fixed clock is set before the helper is first used, at the same moment as the dates
    // written into the sales.
    platform::setClock(std::make_shared<ManualClock>(QDateTime(QDate(2026, 4, 1), QTime(10, 0))));
    sqlite::DatabaseFactory::checkNativeLibrary();
    sqlite::DatabaseFactory::installNative();
    // The folders are set before the first call to instance(), so the helper is never asked for a
    // database without them.
    DatabaseHelper::setBaseFolders(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    DatabaseHelper &helper = DatabaseHelper::instance();
    helper.database();
    // Waiting here keeps start-up work out of the posting phase that "ready" announces.
    DatabaseHelper::waitForBackgroundWork();
    announce(QStringLiteral("ready"));

    QString lastSale;
    // There is no exit condition; i only grows, so ids do not repeat within a run. Run 7 gives
    // r7-0, r7-1 and so on.
    for (int i = 0;; ++i) {
        const QString id = QStringLiteral("r%1-%2").arg(run).arg(i);
        // The line count goes into the notes so the checker knows what a whole posting holds.
        const int lines = 1 + i % 3;
        // Each four steps make two sales, one purchase and one payment.
        switch (i % 4) {
        case 0:
        case 1: {
            std::vector<JsonMap> items;
            for (int n = 0; n < lines; ++n) {
                JsonMap line = JsonMap::object();
                // At most three consecutive products are taken modulo five, so no product repeats
                // within a sale: i = 4 has two lines, p4 and p0.
                line["product_id"] = QStringLiteral("p%1").arg((i + n) % kProducts).toStdString();
                line["quantity"] = 1.0 + n;
                line["unit"] = "pcs";
                line["unit_price"] = 100.0;
                line["total"] = 100.0 * (1.0 + n);
                items.push_back(line);
            }
            // Summing the lines keeps the header in step with them: three lines give 100 + 200 +
            // 300 = 600.
            double total = 0;
            for (const JsonMap &line : items)
                total += line["total"].get<double>();
            JsonMap header = saleHeader(id, total);
            header["notes"] = std::to_string(lines);
            helper.insertInvoice(header, items);
            lastSale = id;
            break;
        }
        case 2: {
            JsonMap purchase = JsonMap::object();
            purchase["id"] = id.toStdString();
            purchase["supplier_id"] = "s1";
            purchase["supplier_name"] = "Mehta";
            purchase["reference_number"] = "BILL-" + id.toStdString();
            purchase["date"] = "2026-04-01T00:00:00.000";
            // Matches the items below, each 3 units at 10.
            purchase["total_amount"] = 30.0 * lines;
            purchase["status"] = "pending";
            purchase["notes"] = std::to_string(lines);
            std::vector<JsonMap> items;
            for (int n = 0; n < lines; ++n) {
                JsonMap line = JsonMap::object();
                line["product_id"] = QStringLiteral("p%1").arg((i + 2 * n) % kProducts).toStdString();
                line["quantity"] = 3.0;
                line["unit"] = "pcs";
                line["unit_cost"] = 10.0;
                items.push_back(line);
            }
            helper.insertPurchaseWithItems(purchase, items);
            break;
        }
        default:
            // Step 0 is a sale, so lastSale is set before the first payment at step 3, which goes
            // to the sale from step 1. The amount of 10 is below the smallest remaining half, 50.
            helper.recordInvoicePayment(lastSale, id, QStringLiteral("UPI"), 10);
            break;
        }
        // Printed only after the helper call returns, so a kill between the two can leave a stored
        // posting whose id was never printed.
        announce(id);
    }
}
