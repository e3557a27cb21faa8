// The business database schema: its 28 tables, the guarded column additions that bring an
// older file up to them, the indexes, and the idempotent data repairs run on every open.
#include "core/database/compliance_record_store.h"
#include "core/database/database_helper.h"
#include "core/database/database_log.h"
#include "core/database/sale_totals.h"
#include "core/models/opening_payments.h"

#include <nlohmann/json.hpp>

namespace tarvello {

namespace {

// A column that an older file may lack, declared as in its table (never NOT NULL).
struct Addition
{
    // Table and column go into the statement unquoted, so both must be plain SQL identifiers.
    const char *table;
    const char *column;
    // The type and, where wanted, a default, copied as they stand to the end of the ALTER
    // statement. Rows already in the table read as that default, or as NULL when none is given.
    const char *declaration;
};

// For steps whose failure must not stop the open. The caller is not told whether the statement
// ran, so nothing after it may rely on that without a guard of its own. Exceptions of other types
// still pass through.
void guarded(sqlite::Database &db, const QString &sql)
{
    try {
        db.exec(sql);
    } catch (const sqlite::SqliteError &) {
        // Chiefly "duplicate column name": the step has already been done.
    }
}

// SQLite adds one column per ALTER TABLE, so each addition is a statement of its own, and a column
// that is already there does not hold up the ones behind it. An entry for products, mrp and "REAL
// DEFAULT 0.0" becomes ALTER TABLE products ADD COLUMN mrp REAL DEFAULT 0.0.
void addColumns(sqlite::Database &db, std::initializer_list<Addition> additions)
{
    for (const Addition &addition : additions)
        guarded(db,
            QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                .arg(QLatin1String(addition.table), QLatin1String(addition.column),
                    QLatin1String(addition.declaration)));
}

// Customers and suppliers share this table: invoices.contact_id and purchases.supplier_id both
// refer to it. The opening_reridar columns are named again in the addition lists and in
// keepOpeningsAsEntered, so a rename has to reach all of them.
const char *const kCreateContacts = R"(CREATE TABLE IF NOT EXISTS contacts (
  id TEXT PRIMARY KEY, user_id TEXT DEFAULT 'local_default_user', name TEXT NOT NULL, company TEXT, gstin TEXT,
  type TEXT NOT NULL, email TEXT, phone TEXT, address TEXT, shipping_address TEXT, opening_reridar REAL DEFAULT 0.0,
  opening_reridar_type TEXT DEFAULT 'dr', opening_reridar_date TEXT, credit_limit REAL DEFAULT 0.0,
  created_at TEXT NOT NULL, updated_at TEXT, sync_status TEXT DEFAULT 'local_only', sync_version INTEGER DEFAULT 1,
  last_synced_at TEXT, server_updated_at TEXT, deleted_at TEXT))";

// expenses.category_id refers here without a delete action, so where foreign keys are enforced a
// category still in use cannot be deleted.
const char *const kCreateExpenseCategories = R"(CREATE TABLE IF NOT EXISTS expense_categories (
  id TEXT PRIMARY KEY, name TEXT NOT NULL, description TEXT, icon TEXT, budget_limit REAL DEFAULT 0.0,
  active INTEGER DEFAULT 1))";

// IF NOT EXISTS leaves a table that is already there untouched. A column added to this text
// therefore reaches existing files only when it is also put in one of the addition lists below.
// current_stock is a REAL because sales in a secondary unit can leave fractions, and it is the
// product's total across all batches.
const char *const kCreateProducts = R"(CREATE TABLE IF NOT EXISTS products (
  id TEXT PRIMARY KEY, user_id TEXT DEFAULT 'local_default_user', name TEXT NOT NULL, sku TEXT, barcode TEXT,
  category TEXT, brand TEXT, description TEXT, unit TEXT DEFAULT 'pcs', tags TEXT, purchase_price REAL DEFAULT 0.0,
  selling_price REAL DEFAULT 0.0, mrp REAL DEFAULT 0.0, tax_rate REAL DEFAULT 0.0, hsn_code TEXT, expiry_date TEXT,
  current_stock REAL DEFAULT 0.0, min_stock INTEGER DEFAULT 0, max_stock INTEGER, track_stock INTEGER DEFAULT 1,
  image_path TEXT, wholesale_price REAL DEFAULT 0.0, min_wholesale_qty REAL DEFAULT 0.0, secondary_unit TEXT,
  conversion_rate REAL DEFAULT 1.0, batch_number TEXT, created_at TEXT NOT NULL, updated_at TEXT,
  is_active INTEGER DEFAULT 1, sync_status TEXT DEFAULT 'local_only', sync_version INTEGER DEFAULT 1,
  last_synced_at TEXT, server_updated_at TEXT, deleted_at TEXT))";

// contact_id may be null and customer_name is kept beside it, so a bill can be stored for a buyer
// who is not in contacts. subtotal_basis_version starts at 1 and is raised to 2 by the subtotal
// repair. The supplier state and reverse_charge columns are not declared here; new files also get
// them from the addition lists.
const char *const kCreateInvoices = R"(CREATE TABLE IF NOT EXISTS invoices (
  id TEXT PRIMARY KEY, user_id TEXT DEFAULT 'local_default_user', invoice_number TEXT NOT NULL, date TEXT NOT NULL,
  due_date TEXT, contact_id TEXT, customer_name TEXT, subtotal REAL DEFAULT 0.0,
  subtotal_basis_version INTEGER DEFAULT 1, tax_amount REAL DEFAULT 0.0, discount_amount REAL DEFAULT 0.0,
  discount_type TEXT, discount_percent REAL, additional_charges REAL DEFAULT 0.0, round_off REAL DEFAULT 0.0,
  total_amount REAL DEFAULT 0.0, paid_amount REAL DEFAULT 0.0, remaining_amount REAL DEFAULT 0.0,
  status TEXT NOT NULL, payment_method TEXT, payment_status TEXT, notes TEXT, doctor_name TEXT, doctor_reg_no TEXT,
  doctor_id TEXT, custom_field_label TEXT, custom_field_value TEXT, place_of_supply TEXT,
  place_of_supply_state_code TEXT, is_reverse_charge INTEGER DEFAULT 0, sold_by TEXT, salesperson_id TEXT,
  created_at TEXT NOT NULL, updated_at TEXT, sync_status TEXT DEFAULT 'local_only', sync_version INTEGER DEFAULT 1,
  last_synced_at TEXT, server_updated_at TEXT, deleted_at TEXT,
  FOREIGN KEY (contact_id) REFERENCES contacts (id)))";

// quantity is in the unit the line was entered in and stock_quantity in the product's stock unit.
// The latter may be null, in which case storedLineStockQuantity converts the former. Lines go with
// their invoice, but a line holds on to its product, so where foreign keys are enforced a sold
// product cannot be deleted.
const char *const kCreateInvoiceItems = R"(CREATE TABLE IF NOT EXISTS invoice_items (
  id TEXT PRIMARY KEY, invoice_id TEXT NOT NULL, product_id TEXT NOT NULL, item_name_snapshot TEXT,
  quantity REAL NOT NULL, unit TEXT DEFAULT 'pcs', stock_quantity REAL, unit_price REAL NOT NULL,
  purchase_price_snapshot REAL DEFAULT 0.0, tax_rate REAL DEFAULT 0.0, tax_amount REAL DEFAULT 0.0,
  discount_amount REAL DEFAULT 0.0, total REAL NOT NULL, is_tax_inclusive INTEGER DEFAULT 0,
  FOREIGN KEY (invoice_id) REFERENCES invoices (id) ON DELETE CASCADE,
  FOREIGN KEY (product_id) REFERENCES products (id)))";

// invoice_id may not be null, so a payment towards a contact's opening amount carries a text there
// that names no invoice: '' in the old form, books::kOpeningPaymentRef once keepOpeningsAsEntered
// has converted it.
const char *const kCreateInvoicePayments = R"(CREATE TABLE IF NOT EXISTS invoice_payments (
  id TEXT PRIMARY KEY, user_id TEXT DEFAULT 'local_default_user', invoice_id TEXT NOT NULL, contact_id TEXT,
  customer_name TEXT, amount REAL NOT NULL, payment_method TEXT DEFAULT 'Cash', note TEXT, date TEXT NOT NULL,
  created_at TEXT NOT NULL, FOREIGN KEY (invoice_id) REFERENCES invoices (id) ON DELETE CASCADE))";

// Both the quantity before and the one after are required, so a writer has to read the stock
// before changing it, as reverseSaleLine does. user_id has no default here, unlike in most of the
// tables, and must be supplied.
const char *const kCreateStockMovements = R"(CREATE TABLE IF NOT EXISTS stock_movements (
  id TEXT PRIMARY KEY, user_id TEXT NOT NULL, item_id TEXT NOT NULL, type TEXT NOT NULL, quantity REAL NOT NULL,
  reference_id TEXT, previous_quantity REAL NOT NULL, new_quantity REAL NOT NULL, created_at TEXT NOT NULL,
  note TEXT, sync_status TEXT DEFAULT 'local_only', sync_version INTEGER DEFAULT 1, last_synced_at TEXT,
  server_updated_at TEXT, deleted_at TEXT, FOREIGN KEY (item_id) REFERENCES products (id)))";

// The type decides the direction of a quantity. The stock backfill subtracts 'Sale' and 'Return
// Out' rows, which are therefore stored as positive amounts, and adds the rest as they stand. A
// new outgoing type stored as a positive amount has to join that CASE, or it would count as
// incoming.
const char *const kCreateInventoryTransactions = R"(CREATE TABLE IF NOT EXISTS inventory_transactions (
  id TEXT PRIMARY KEY, product_id TEXT NOT NULL, quantity REAL NOT NULL, type TEXT NOT NULL, date TEXT NOT NULL,
  reference TEXT, unit_cost REAL, location TEXT, batch_number TEXT, serial_number TEXT, expiry_date TEXT,
  FOREIGN KEY (product_id) REFERENCES products (id)))";

// Category and vendor may both be null, so an expense can be recorded with neither. The vendor is
// a row of contacts.
const char *const kCreateExpenses = R"(CREATE TABLE IF NOT EXISTS expenses (
  id TEXT PRIMARY KEY, description TEXT, amount REAL NOT NULL, category_id TEXT, date TEXT NOT NULL,
  payment_method TEXT, status TEXT, receipt_path TEXT, vendor_id TEXT, is_reimbursable INTEGER DEFAULT 0,
  created_at TEXT NOT NULL, FOREIGN KEY (category_id) REFERENCES expense_categories (id),
  FOREIGN KEY (vendor_id) REFERENCES contacts (id)))";

// The stock backfill reads inventory_transactions and not this table, so rows written only here do
// not count towards a restored stock.
const char *const kCreateStockTransactions = R"(CREATE TABLE IF NOT EXISTS stock_transactions (
  id TEXT PRIMARY KEY, product_id TEXT NOT NULL, date TEXT NOT NULL, type TEXT NOT NULL, quantity REAL NOT NULL,
  reference TEXT, batch_number TEXT, expiry TEXT, FOREIGN KEY (product_id) REFERENCES products (id)))";

// This runs before purchases exists, which SQLite allows: the parent table of a foreign key is not
// looked up when the child is created. kEnsurePurchasePayments in database_rows.h declares the
// same columns without the key, so a change to the columns belongs in both.
const char *const kCreatePurchasePayments = R"(CREATE TABLE IF NOT EXISTS purchase_payments (
  id TEXT PRIMARY KEY, user_id TEXT DEFAULT 'local_default_user', purchase_id TEXT NOT NULL, supplier_id TEXT,
  supplier_name TEXT, amount REAL NOT NULL, payment_method TEXT DEFAULT 'Cash', reference_number TEXT, note TEXT,
  date TEXT NOT NULL, created_at TEXT NOT NULL, FOREIGN KEY (purchase_id) REFERENCES purchases (id) ON DELETE CASCADE))";

// paid_amount and remaining_amount are meant to add up to total_amount. The dues repair looks for
// bills where they fall short and rewrites the remainder and the status.
const char *const kCreatePurchases = R"(CREATE TABLE IF NOT EXISTS purchases (
  id TEXT PRIMARY KEY, user_id TEXT DEFAULT 'local_default_user', supplier_id TEXT NOT NULL, supplier_name TEXT,
  date TEXT NOT NULL, reference_number TEXT, status TEXT, subtotal REAL DEFAULT 0.0, tax_amount REAL DEFAULT 0.0,
  cgst_amount REAL DEFAULT 0.0, sgst_amount REAL DEFAULT 0.0, total_amount REAL DEFAULT 0.0,
  paid_amount REAL DEFAULT 0.0, remaining_amount REAL DEFAULT 0.0, payment_method TEXT DEFAULT 'Cash', notes TEXT,
  created_at TEXT NOT NULL, FOREIGN KEY (supplier_id) REFERENCES contacts (id)))";

// Holds quantity and stock_quantity side by side as invoice_items does. Batch number, expiry date
// and MRP are kept per line, since one bill can bring in several batches of the same product.
const char *const kCreatePurchaseItems = R"(CREATE TABLE IF NOT EXISTS purchase_items (
  id TEXT PRIMARY KEY, purchase_id TEXT NOT NULL, product_id TEXT NOT NULL, item_name_snapshot TEXT,
  quantity REAL NOT NULL, unit TEXT DEFAULT 'pcs', stock_quantity REAL, unit_cost REAL NOT NULL,
  tax_rate REAL DEFAULT 0.0, total REAL NOT NULL, batch_number TEXT, expiry_date TEXT, mrp REAL DEFAULT 0.0,
  FOREIGN KEY (purchase_id) REFERENCES purchases (id) ON DELETE CASCADE,
  FOREIGN KEY (product_id) REFERENCES products (id)))";

// shortcut_key is also added by the last entry of kIndexBlock, for files whose doctors table was
// made without it.
const char *const kCreateDoctors = R"(CREATE TABLE IF NOT EXISTS doctors (
  id TEXT PRIMARY KEY, user_id TEXT DEFAULT 'local_default_user', name TEXT NOT NULL, reg_no TEXT,
  specialization TEXT, clinic_hospital TEXT, phone TEXT, address TEXT, shortcut_key TEXT, created_at TEXT NOT NULL,
  updated_at TEXT))";

// The primary key allows one value per key. The value column has TEXT affinity, so a number stored
// here comes back as text and the reader has to convert it.
const char *const kCreateSettings = R"(CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT))";

// Nothing makes batch_number unique within a product, which is why the lookup in the postings
// settles on the lowest rowid. Deductions and returns change quantity and status and leave
// initial_quantity alone. A batch is deleted together with its product.
const char *const kCreateProductBatches = R"(CREATE TABLE IF NOT EXISTS product_batches (
  id TEXT PRIMARY KEY, user_id TEXT DEFAULT 'local_default_user', product_id TEXT NOT NULL, supplier_id TEXT,
  supplier_name TEXT, batch_number TEXT NOT NULL, quantity REAL NOT NULL DEFAULT 0.0,
  initial_quantity REAL NOT NULL DEFAULT 0.0, purchase_price REAL DEFAULT 0.0, mrp REAL DEFAULT 0.0,
  selling_price REAL DEFAULT 0.0, expiry_date TEXT, manufacturing_date TEXT, status TEXT DEFAULT 'active',
  created_at TEXT NOT NULL, updated_at TEXT, FOREIGN KEY (product_id) REFERENCES products (id) ON DELETE CASCADE))";

// The lines are held as JSON inside the row, not in a table of their own, so SQL cannot join them
// to products. There are no foreign keys either: the customer's details are copied in, and a
// quotation stays readable after its contact or converted invoice is gone.
const char *const kCreateQuotations = R"(CREATE TABLE IF NOT EXISTS quotations (
  id TEXT PRIMARY KEY, user_id TEXT DEFAULT 'local_default_user', quotation_number TEXT NOT NULL, date TEXT NOT NULL,
  valid_until TEXT, contact_id TEXT, customer_name TEXT, customer_phone TEXT, customer_email TEXT,
  customer_address TEXT, subtotal REAL DEFAULT 0.0, tax_amount REAL DEFAULT 0.0, discount_amount REAL DEFAULT 0.0,
  round_off REAL DEFAULT 0.0, total_amount REAL DEFAULT 0.0, status TEXT DEFAULT 'open', converted_invoice_id TEXT,
  converted_invoice_number TEXT, notes TEXT, items_json TEXT NOT NULL, created_at TEXT NOT NULL, updated_at TEXT))";

// A return starts as 'draft'. Only 'dispatched' makes the tag repair treat its products as
// returned to the supplier.
const char *const kCreatePurchaseReturns = R"(CREATE TABLE IF NOT EXISTS purchase_returns (
  id TEXT PRIMARY KEY, user_id TEXT DEFAULT 'local_default_user', return_number TEXT NOT NULL, supplier_id TEXT,
  supplier_name TEXT, supplier_phone TEXT, supplier_gstin TEXT, date TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'draft', total_amount REAL DEFAULT 0.0, tax_amount REAL DEFAULT 0.0, notes TEXT,
  settlement_type TEXT DEFAULT 'credit_note', created_at TEXT NOT NULL, updated_at TEXT, dispatched_at TEXT))";

// Only return_id is a foreign key. product_id, purchase_id and purchase_item_id are plain text, so
// the name and cost kept in the row are what remains if those rows are deleted.
const char *const kCreatePurchaseReturnItems = R"(CREATE TABLE IF NOT EXISTS purchase_return_items (
  id TEXT PRIMARY KEY, return_id TEXT NOT NULL, product_id TEXT NOT NULL, product_name TEXT, purchase_id TEXT,
  purchase_item_id TEXT, batch_number TEXT, expiry_date TEXT, quantity REAL NOT NULL, unit_cost REAL NOT NULL,
  tax_rate REAL DEFAULT 0.0, total REAL NOT NULL, reason TEXT DEFAULT 'expired',
  FOREIGN KEY (return_id) REFERENCES purchase_returns (id) ON DELETE CASCADE))";

// The indexes of the business tables, in the order the block creates them.
const char *const kIndexBlock[] = {
    "CREATE INDEX IF NOT EXISTS idx_stock_movements_item ON stock_movements (item_id)",
    "CREATE INDEX IF NOT EXISTS idx_stock_movements_user ON stock_movements (user_id)",
    "CREATE INDEX IF NOT EXISTS idx_products_user ON products (user_id)",
    "CREATE INDEX IF NOT EXISTS idx_invoices_user ON invoices (user_id)",
    "CREATE INDEX IF NOT EXISTS idx_invoices_contact ON invoices (contact_id)",
    "CREATE INDEX IF NOT EXISTS idx_invoices_cust_name ON invoices (customer_name)",
    "CREATE INDEX IF NOT EXISTS idx_contacts_user ON contacts (user_id)",
    "CREATE INDEX IF NOT EXISTS idx_contacts_name ON contacts (name)",
    "CREATE INDEX IF NOT EXISTS idx_doctors_user ON doctors (user_id)",
    "CREATE INDEX IF NOT EXISTS idx_doctors_name ON doctors (name)",
    "ALTER TABLE doctors ADD COLUMN shortcut_key TEXT",
};

// Indexes the postings and the repairs below lean on (lines by their bill, ledgers by
// their product, invoices by date); each stands alone.
const char *const kLookupIndexes[] = {
    "CREATE INDEX IF NOT EXISTS idx_invoice_items_invoice ON invoice_items (invoice_id)",
    "CREATE INDEX IF NOT EXISTS idx_inventory_transactions_product ON inventory_transactions (product_id)",
    "CREATE INDEX IF NOT EXISTS idx_purchase_items_purchase ON purchase_items (purchase_id)",
    "CREATE INDEX IF NOT EXISTS idx_product_batches_product ON product_batches (product_id)",
    "CREATE INDEX IF NOT EXISTS idx_invoice_payments_invoice ON invoice_payments (invoice_id)",
    "CREATE INDEX IF NOT EXISTS idx_invoices_date ON invoices (date)",
    // Sales of a period summed from the index alone, without reading each bill: a financial
    // year's turnover walks a year of bills.
    "CREATE INDEX IF NOT EXISTS idx_invoices_date_sales ON invoices (date, status, user_id, total_amount)",
    // The bills still owed, by date, with what they owe: the receivables' ageing reads its
    // buckets from this alone (its condition is the report's, term for term).
    "CREATE INDEX IF NOT EXISTS idx_invoices_open_dues ON invoices (date, user_id, remaining_amount) WHERE "
    "LOWER(status) NOT IN ('cancelled', 'draft') AND LOWER(status) != 'paid' AND remaining_amount > 0",
    // Reports and returns: payments and expenses by day, bills by supplier, lines by product.
    "CREATE INDEX IF NOT EXISTS idx_invoice_payments_date ON invoice_payments (date)",
    "CREATE INDEX IF NOT EXISTS idx_expenses_date ON expenses (date)",
    "CREATE INDEX IF NOT EXISTS idx_purchases_supplier ON purchases (supplier_id)",
    "CREATE INDEX IF NOT EXISTS idx_invoice_items_product ON invoice_items (product_id)",
    "CREATE INDEX IF NOT EXISTS idx_purchase_return_items_product ON purchase_return_items (product_id)",
    // A sold line's product cost and category without the wide product row: the figures of
    // a period look every line's product up (a month of a large shop is 34,000 lookups).
    "CREATE INDEX IF NOT EXISTS idx_products_line_figures ON products (id, purchase_price, category)",
    // Codes as the taken-code test and the barcode numbering compare them.
    "CREATE INDEX IF NOT EXISTS idx_products_barcode_key ON products (LOWER(TRIM(barcode)))",
    "CREATE INDEX IF NOT EXISTS idx_products_sku_key ON products (LOWER(TRIM(sku)))",
};

// Placeholder rows that an old importer made out of a contact sheet's header. A row is
// removed only when nothing in the books refers to it.
const char *const kRepairPlaceholderProducts = R"(DELETE FROM products
 WHERE LOWER(TRIM(name)) IN ('contact', 'phone', 'mobile', 'tel', 'phone no', 'contact no')
   AND (current_stock >= 50000 OR barcode = '987654456')
   AND NOT EXISTS (SELECT 1 FROM invoice_items ii WHERE ii.product_id = products.id)
   AND NOT EXISTS (SELECT 1 FROM purchase_items pi WHERE pi.product_id = products.id)
   AND NOT EXISTS (SELECT 1 FROM stock_movements sm WHERE sm.item_id = products.id))";

// Raises a bill to basis 2 only when it has lines, each line has a taxable_amount, and their sum
// is within 0.02 of the subtotal. A subtotal of 100.00 over lines of 60.00 and 39.99 differs by
// 0.01 and qualifies; 118.00 over the same lines stays at 1. The tolerance absorbs rounding per
// line. Converted bills fail the first condition, so running it again changes nothing.
const char *const kRepairSubtotalBasis = R"(UPDATE invoices SET subtotal_basis_version = 2
 WHERE COALESCE(subtotal_basis_version, 1) < 2
   AND EXISTS (SELECT 1 FROM invoice_items ii WHERE ii.invoice_id = invoices.id)
   AND NOT EXISTS (SELECT 1 FROM invoice_items ii WHERE ii.invoice_id = invoices.id AND ii.taxable_amount IS NULL)
   AND ABS(COALESCE(subtotal, 0.0)
           - (SELECT SUM(ii.taxable_amount) FROM invoice_items ii WHERE ii.invoice_id = invoices.id)) <= 0.02)";

// Only products whose stock was never recorded; a real 0 is the shop's own figure.
const char *const kRepairStockBackfill = R"(UPDATE products SET current_stock = COALESCE((
   SELECT SUM(CASE
       WHEN it.type IN ('Purchase', 'Return In', 'Opening', 'Adjustment') AND it.quantity > 0 THEN it.quantity
       WHEN it.type IN ('Sale', 'Return Out') THEN -it.quantity
       ELSE it.quantity END)
   FROM inventory_transactions it WHERE it.product_id = products.id), current_stock)
 WHERE current_stock IS NULL
   AND EXISTS (SELECT 1 FROM inventory_transactions it WHERE it.product_id = products.id))";

// Finds bills whose paid and remaining parts do not reach the total. With total 500, paid 200 and
// remaining 0, the sum 200 is below 499.99, so remaining becomes 300 and the status
// 'partially_paid'. Afterwards the parts add up and the row no longer matches. A null paid_amount
// or remaining_amount makes the comparison null, and such a row is left alone.
const char *const kRepairPurchaseDues = R"(UPDATE purchases SET
   remaining_amount = total_amount - paid_amount,
   status = CASE WHEN total_amount - paid_amount <= 0.01 THEN 'paid'
                 WHEN paid_amount > 0 THEN 'partially_paid' ELSE 'unpaid' END
 WHERE total_amount > 0 AND paid_amount + remaining_amount < total_amount - 0.01)";

// The GST slabs run to 40 %; anything above, or below 0, is a typing slip.
const char *const kRepairTaxRates = R"(UPDATE products SET tax_rate = 0.0 WHERE tax_rate > 40.0 OR tax_rate < 0.0)";

// Appends the tag to products that are out of stock and appear in a dispatched return: 'syrup'
// becomes 'syrup,returned_to_supplier'. The NOT LIKE branch keeps the tag from being appended
// again on each open.
const char *const kRepairReturnTagsSet = R"(UPDATE products SET tags = CASE
   WHEN tags IS NULL OR tags = '' THEN 'returned_to_supplier'
   WHEN tags NOT LIKE '%returned_to_supplier%' THEN tags || ',returned_to_supplier'
   ELSE tags END
 WHERE current_stock <= 0 AND id IN (
   SELECT pri.product_id FROM purchase_return_items pri
   JOIN purchase_returns pr ON pr.id = pri.return_id WHERE pr.status = 'dispatched'))";

// The sale totals and their triggers, made (and filled once) when the bills and lines
// carry every column they read.
void guardedSaleTotals(sqlite::Database &db)
{
    // A missing column is expected here while an older file is being brought up to date, so the
    // error is logged and the open continues. _runOpenSteps tries again at its end.
    try {
        ensureSaleTotals(db);
    } catch (const sqlite::SqliteError &error) {
        qCDebug(lcDatabase).noquote() << QStringLiteral("Sale totals deferred: ") + QString::fromUtf8(error.what());
    }
}

// Undoes the tag once there is stock again. Taking it out of 'a,returned_to_supplier,b' leaves
// 'a,,b', which the outer REPLACE joins to 'a,b'; TRIM removes a comma left over at either end.
const char *const kRepairReturnTagsClear = R"(UPDATE products SET
   tags = TRIM(REPLACE(REPLACE(tags, 'returned_to_supplier', ''), ',,', ','), ',')
 WHERE current_stock > 0 AND tags LIKE '%returned_to_supplier%')";

// Payments towards an opening amount were once recorded by lowering the opening itself,
// with a payment row naming no invoice or bill (''). Such a row gives its amount back to
// the opening, as entered, and is marked as an opening payment, which every balance takes
// off; the due stays what it was. A converted row no longer matches, so each open (and a
// restored older backup) converts only what is left.
const char *const kOpeningPaymentsMarker = "'On account (opening amount)%'";

// A contact entered with 1000 whose opening was lowered to 700 by a payment of 300 gets 1000 back,
// and the payment row is marked. Balances then take the 300 off, and the due is still 700.
void keepOpeningsAsEntered(sqlite::Database &db)
{
    // The constant brings its own SQL quotes and the trailing wildcard, so it is joined into the
    // statements as text and not bound.
    const QString marker = QLatin1String(kOpeningPaymentsMarker);
    // The same condition picks the rows to sum, the contacts to change and the rows to mark, so
    // the three cannot drift apart. Rows without a contact are left out, because there is no
    // opening to give their amount back to.
    const QString customerRows = QStringLiteral("invoice_id = '' AND note LIKE ") + marker
        + QStringLiteral(" AND COALESCE(contact_id, '') <> ''");
    const QString supplierRows = QStringLiteral("purchase_id = '' AND note LIKE ") + marker
        + QStringLiteral(" AND COALESCE(supplier_id, '') <> ''");
    try {
        // The amounts and the marks have to be saved together. If the openings were raised but the
        // rows not marked, the next open would add the same payments again.
        sqlite::Transaction transaction(db);
        // The WHERE clause is needed as well as the subquery: for a contact without such rows SUM
        // gives NULL, and adding that would wipe out the opening.
        db.exec(QStringLiteral("UPDATE contacts SET opening_reridar = COALESCE(opening_reridar, 0) + (SELECT "
                               "SUM(amount) FROM invoice_payments p WHERE p.contact_id = contacts.id AND ")
            + customerRows + QStringLiteral(") WHERE id IN (SELECT contact_id FROM invoice_payments WHERE ")
            + customerRows + QStringLiteral(")"));
        // Adds to the opening as the first update left it, so a contact with both kinds of payment
        // gets both sums back.
        db.exec(QStringLiteral("UPDATE contacts SET opening_reridar = COALESCE(opening_reridar, 0) + (SELECT "
                               "SUM(amount) FROM purchase_payments p WHERE p.supplier_id = contacts.id AND ")
            + supplierRows + QStringLiteral(") WHERE id IN (SELECT supplier_id FROM purchase_payments WHERE ")
            + supplierRows + QStringLiteral(")"));
        // Marking comes after the sums, since a marked row no longer has the empty invoice_id that
        // customerRows looks for.
        db.exec(QStringLiteral("UPDATE invoice_payments SET invoice_id = '") + QLatin1String(books::kOpeningPaymentRef)
            + QStringLiteral("' WHERE ") + customerRows);
        db.exec(QStringLiteral("UPDATE purchase_payments SET purchase_id = '")
            + QLatin1String(books::kOpeningPaymentRef) + QStringLiteral("' WHERE ") + supplierRows);
        transaction.commit();
    } catch (const sqlite::SqliteError &error) {
        // Nothing was changed: the rows keep their old form, which the balances still read.
        qCDebug(lcDatabase).noquote() << QStringLiteral("Opening payments conversion deferred: ")
                + QString::fromUtf8(error.what());
    }
}

} // namespace

// Works on new and older files alike: tables first, then columns, then the indexes that need those
// columns. The CREATE statements are not guarded, so an error in one leaves this method, whereas
// additions and indexes may fail without stopping it.
void DatabaseHelper::_ensureTablesExist(sqlite::Database &db)
{
    ComplianceRecordStore::ensureSchema(db);

    for (const char *sql : { kCreateContacts, kCreateExpenseCategories, kCreateProducts, kCreateInvoices,
             kCreateInvoiceItems, kCreateInvoicePayments, kCreateStockMovements, kCreateInventoryTransactions,
             kCreateExpenses, kCreateStockTransactions, kCreatePurchasePayments })
        db.exec(QString::fromLatin1(sql));
    // IF NOT EXISTS does not widen a purchase_payments table made before this column was declared,
    // so it is added separately.
    addColumns(db, { { "purchase_payments", "reference_number", "TEXT" } });
    for (const char *sql : { kCreatePurchases, kCreatePurchaseItems, kCreateDoctors, kCreateSettings,
             kCreateProductBatches, kCreateQuotations, kCreatePurchaseReturns, kCreatePurchaseReturnItems })
        db.exec(QString::fromLatin1(sql));

    // Needs invoice_items, purchase_items and stock_movements, which is why it waits for both
    // loops. A file still without products.barcode makes it fail quietly; the column is added
    // further down, so the statement can work on a later run.
    guarded(db, QString::fromLatin1(kRepairPlaceholderProducts));

    guarded(db, QString::fromLatin1(kCreateProductBatches));
    addColumns(db, { { "product_batches", "supplier_id", "TEXT" }, { "product_batches", "supplier_name", "TEXT" } });
    guarded(db, QString::fromLatin1(kCreateQuotations));

    // These come before the indexes because some of them read the new columns, such as
    // idx_products_barcode_key. The two stock_quantity columns have no default on purpose: NULL
    // tells storedLineStockQuantity that an old line must be converted, while a default of 0 would
    // be taken as the real figure.
    addColumns(db,
        {
            { "products", "barcode", "TEXT" },
            { "products", "purchase_price", "REAL DEFAULT 0.0" },
            { "products", "selling_price", "REAL DEFAULT 0.0" },
            { "products", "tax_rate", "REAL DEFAULT 0.0" },
            { "products", "expiry_date", "TEXT" },
            { "products", "wholesale_price", "REAL DEFAULT 0.0" },
            { "products", "min_wholesale_qty", "REAL DEFAULT 0.0" },
            { "products", "secondary_unit", "TEXT" },
            { "products", "conversion_rate", "REAL DEFAULT 1.0" },
            { "products", "batch_number", "TEXT" },
            { "invoice_items", "stock_quantity", "REAL" },
            { "purchase_items", "stock_quantity", "REAL" },
            { "contacts", "opening_reridar_type", "TEXT DEFAULT 'dr'" },
            { "contacts", "opening_reridar_date", "TEXT" },
            { "contacts", "shipping_address", "TEXT" },
            { "invoices", "doctor_name", "TEXT" },
            { "invoices", "doctor_reg_no", "TEXT" },
            { "invoices", "doctor_id", "TEXT" },
            { "invoices", "custom_field_label", "TEXT" },
            { "invoices", "custom_field_value", "TEXT" },
            { "invoices", "sold_by", "TEXT" },
            { "invoices", "salesperson_id", "TEXT" },
            { "invoices", "additional_charges", "REAL DEFAULT 0.0" },
            { "invoices", "round_off", "REAL DEFAULT 0.0" },
            { "invoices", "place_of_supply", "TEXT" },
            { "invoices", "place_of_supply_state_code", "TEXT" },
            { "invoices", "is_reverse_charge", "INTEGER DEFAULT 0" },
            { "invoice_items", "is_tax_inclusive", "INTEGER DEFAULT 0" },
        });

    // Most of these are not in the CREATE statements, so new files depend on this list too.
    // taxable_amount has no default, and the NULL in older lines is what keeps the subtotal repair
    // from treating them as recorded.
    addColumns(db,
        {
            { "invoices", "supplier_state_code", "TEXT" },
            { "invoices", "supplier_state_name", "TEXT" },
            { "invoices", "place_of_supply_state_name", "TEXT" },
            { "invoices", "reverse_charge", "INTEGER" },
            { "invoices", "reverse_charge_tax_amount", "REAL DEFAULT 0.0" },
            { "invoices", "discount_type", "TEXT" },
            { "invoices", "discount_percent", "REAL" },
            { "invoice_items", "invoice_discount_allocation", "REAL DEFAULT 0.0" },
            { "invoice_items", "taxable_amount", "REAL" },
            { "invoice_items", "cgst_amount", "REAL DEFAULT 0.0" },
            { "invoice_items", "sgst_amount", "REAL DEFAULT 0.0" },
            { "invoice_items", "utgst_amount", "REAL DEFAULT 0.0" },
            { "invoice_items", "igst_amount", "REAL DEFAULT 0.0" },
            { "invoice_items", "reverse_charge_tax_amount", "REAL DEFAULT 0.0" },
        });

    // One block: the first failure (an index over a column an old file still lacks)
    // leaves the rest for the next open, once the open list has added the column.
    try {
        // The last entry adds a column, and it fails wherever doctors already has it, as in a new
        // file. Since the first failure ends the loop, it has to stay last; an index placed after
        // it would not be created there.
        for (const char *sql : kIndexBlock)
            db.exec(QString::fromLatin1(sql));
    } catch (const sqlite::SqliteError &) { }
    // Guarded one by one, so a missing column costs only the indexes that use it.
    // remaining_amount, for example, may be added by _runOpenSteps only after this point, and
    // idx_invoices_open_dues is then created the next time this method runs.
    for (const char *sql : kLookupIndexes)
        guarded(db, QString::fromLatin1(sql));
    ComplianceRecordStore::ensureUndatedSalesIndex(db);
    // An older file may still lack a column of its bills or lines; the open list adds it
    // and comes back here.
    guardedSaleTotals(db);
}

// The order matters: tables, then the remaining columns, then the repairs that read them, and the
// sale totals last. Every step is written to be repeated, because all of it runs on each open.
void DatabaseHelper::_runOpenSteps(sqlite::Database &db)
{
    // Guarded, so a file that cannot switch to write-ahead logging is still opened in the mode it
    // has.
    guarded(db, QStringLiteral("PRAGMA journal_mode=WAL;"));
    // Reports walk a month or a year of sales again and again; SQLite's default 2 MiB page
    // cache sends every pass back to the file. 32 MiB keeps a busy shop's working set.
    guarded(db, QStringLiteral("PRAGMA cache_size = -32768;"));
    _ensureTablesExist(db);

    // Columns that are already there, including those also listed in _ensureTablesExist, fail as
    // duplicates and are skipped, so the overlap between the lists does no harm. The repairs below
    // read several of these, such as subtotal_basis_version, paid_amount and remaining_amount, and
    // have to stay after the list.
    addColumns(db,
        {
            { "invoices", "customer_name", "TEXT" },
            { "invoices", "subtotal", "REAL DEFAULT 0.0" },
            { "invoices", "subtotal_basis_version", "INTEGER DEFAULT 1" },
            { "invoices", "tax_amount", "REAL DEFAULT 0.0" },
            { "invoices", "discount_amount", "REAL DEFAULT 0.0" },
            { "invoices", "total_amount", "REAL DEFAULT 0.0" },
            { "invoices", "user_id", "TEXT DEFAULT 'local_default_user'" },
            { "invoices", "due_date", "TEXT" },
            { "invoices", "paid_amount", "REAL DEFAULT 0.0" },
            { "invoices", "remaining_amount", "REAL DEFAULT 0.0" },
            { "invoices", "payment_status", "TEXT" },
            { "invoices", "updated_at", "TEXT" },
            { "invoices", "sync_status", "TEXT DEFAULT 'local_only'" },
            { "invoices", "sync_version", "INTEGER DEFAULT 1" },
            { "invoices", "last_synced_at", "TEXT" },
            { "invoices", "server_updated_at", "TEXT" },
            { "invoices", "deleted_at", "TEXT" },
            { "invoices", "doctor_name", "TEXT" },
            { "invoices", "doctor_reg_no", "TEXT" },
            { "invoices", "doctor_id", "TEXT" },
            { "invoices", "custom_field_label", "TEXT" },
            { "invoices", "custom_field_value", "TEXT" },
            { "products", "user_id", "TEXT DEFAULT 'local_default_user'" },
            { "products", "unit", "TEXT DEFAULT 'pcs'" },
            { "products", "brand", "TEXT" },
            { "products", "description", "TEXT" },
            { "products", "current_stock", "REAL DEFAULT 0.0" },
            { "products", "purchase_price", "REAL DEFAULT 0.0" },
            { "products", "selling_price", "REAL DEFAULT 0.0" },
            { "products", "mrp", "REAL DEFAULT 0.0" },
            { "products", "tax_rate", "REAL DEFAULT 0.0" },
            { "products", "hsn_code", "TEXT" },
            { "products", "expiry_date", "TEXT" },
            { "products", "updated_at", "TEXT" },
            { "products", "is_active", "INTEGER DEFAULT 1" },
            { "products", "sync_status", "TEXT DEFAULT 'local_only'" },
            { "products", "sync_version", "INTEGER DEFAULT 1" },
            { "products", "last_synced_at", "TEXT" },
            { "products", "server_updated_at", "TEXT" },
            { "products", "deleted_at", "TEXT" },
            { "invoice_items", "item_name_snapshot", "TEXT" },
            { "invoice_items", "unit", "TEXT DEFAULT 'pcs'" },
            { "invoice_items", "tax_amount", "REAL DEFAULT 0.0" },
            { "invoice_items", "purchase_price_snapshot", "REAL DEFAULT 0.0" },
            { "invoice_items", "is_tax_inclusive", "INTEGER DEFAULT 0" },
            { "purchases", "user_id", "TEXT DEFAULT 'local_default_user'" },
            { "purchases", "supplier_name", "TEXT" },
            { "purchases", "cgst_amount", "REAL DEFAULT 0.0" },
            { "purchases", "sgst_amount", "REAL DEFAULT 0.0" },
            { "purchases", "paid_amount", "REAL DEFAULT 0.0" },
            { "purchases", "remaining_amount", "REAL DEFAULT 0.0" },
            { "purchases", "payment_method", "TEXT DEFAULT 'Cash'" },
            { "purchases", "notes", "TEXT" },
            { "purchase_items", "batch_number", "TEXT" },
            { "purchase_items", "expiry_date", "TEXT" },
            { "purchase_items", "mrp", "REAL DEFAULT 0.0" },
            { "contacts", "user_id", "TEXT DEFAULT 'local_default_user'" },
            { "contacts", "shipping_address", "TEXT" },
            { "contacts", "opening_reridar_type", "TEXT DEFAULT 'dr'" },
            { "contacts", "opening_reridar_date", "TEXT" },
            { "contacts", "updated_at", "TEXT" },
            { "contacts", "sync_status", "TEXT DEFAULT 'local_only'" },
            { "contacts", "sync_version", "INTEGER DEFAULT 1" },
            { "contacts", "last_synced_at", "TEXT" },
            { "contacts", "server_updated_at", "TEXT" },
            { "contacts", "deleted_at", "TEXT" },
        });

    // Reads taxable_amount from _ensureTablesExist and subtotal_basis_version from the list above.
    // A failure is logged and leaves the bills on their old basis until the next open.
    try {
        db.exec(QString::fromLatin1(kRepairSubtotalBasis));
    } catch (const sqlite::SqliteError &error) {
        qCDebug(lcDatabase).noquote() << QStringLiteral("Invoice subtotal-basis migration deferred: ")
                + QString::fromUtf8(error.what());
    }
    // Runs before the tag repairs, since a product whose stock is NULL matches neither of them.
    // Ledger rows of Purchase 10, Sale 3 and Adjustment -2 fill in 5.
    guarded(db, QString::fromLatin1(kRepairStockBackfill));
    guarded(db, QString::fromLatin1(kRepairPurchaseDues));
    guarded(db, QString::fromLatin1(kRepairTaxRates));
    try {
        // Setting works on stock of 0 or less and clearing on stock above 0, so one pass never
        // undoes the other. They share a try block, and if setting fails, clearing waits for the
        // next open as well.
        db.exec(QString::fromLatin1(kRepairReturnTagsSet));
        db.exec(QString::fromLatin1(kRepairReturnTagsClear));
    } catch (const sqlite::SqliteError &) { }
    keepOpeningsAsEntered(db);
    // The second attempt is for older files: the one in _ensureTablesExist may have failed for
    // lack of a column that the list above has since added.
    guardedSaleTotals(db);
}

} // namespace tarvello
