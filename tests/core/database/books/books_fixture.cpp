// A fresh business database and a context for the stored-business tests.
#include "books_fixture.h"

#include <cmath>

namespace tarvello::test {

namespace {

// The tables of the business database that these operations read and write.
const char *const kSchema = R"(
CREATE TABLE contacts (id TEXT PRIMARY KEY, user_id TEXT DEFAULT 'local_default_user', name TEXT NOT NULL,
  company TEXT, gstin TEXT, type TEXT NOT NULL, email TEXT, phone TEXT, address TEXT, shipping_address TEXT,
  opening_reridar REAL DEFAULT 0.0, opening_reridar_type TEXT DEFAULT 'dr', opening_reridar_date TEXT,
  credit_limit REAL DEFAULT 0.0, created_at TEXT NOT NULL, updated_at TEXT, sync_status TEXT DEFAULT 'local_only',
  sync_version INTEGER DEFAULT 1, last_synced_at TEXT, server_updated_at TEXT, deleted_at TEXT);
CREATE TABLE doctors (id TEXT PRIMARY KEY, user_id TEXT DEFAULT 'local_default_user', name TEXT NOT NULL,
  reg_no TEXT, specialization TEXT, clinic_hospital TEXT, phone TEXT, address TEXT, shortcut_key TEXT,
  created_at TEXT NOT NULL, updated_at TEXT);
CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE products (id TEXT PRIMARY KEY, user_id TEXT DEFAULT 'local_default_user', name TEXT NOT NULL, sku TEXT,
  barcode TEXT, category TEXT, brand TEXT, description TEXT, unit TEXT DEFAULT 'pcs', tags TEXT,
  purchase_price REAL DEFAULT 0.0, selling_price REAL DEFAULT 0.0, mrp REAL DEFAULT 0.0, tax_rate REAL DEFAULT 0.0,
  hsn_code TEXT, expiry_date TEXT, current_stock REAL DEFAULT 0.0, min_stock INTEGER DEFAULT 0, max_stock INTEGER,
  track_stock INTEGER DEFAULT 1, image_path TEXT, wholesale_price REAL DEFAULT 0.0, min_wholesale_qty REAL DEFAULT 0.0,
  secondary_unit TEXT, conversion_rate REAL DEFAULT 1.0, batch_number TEXT, created_at TEXT NOT NULL, updated_at TEXT,
  is_active INTEGER DEFAULT 1, sync_status TEXT DEFAULT 'local_only', sync_version INTEGER DEFAULT 1,
  last_synced_at TEXT, server_updated_at TEXT, deleted_at TEXT);
CREATE TABLE product_batches (id TEXT PRIMARY KEY, user_id TEXT DEFAULT 'local_default_user', product_id TEXT NOT NULL,
  supplier_id TEXT, supplier_name TEXT, batch_number TEXT NOT NULL, quantity REAL NOT NULL DEFAULT 0.0,
  initial_quantity REAL NOT NULL DEFAULT 0.0, purchase_price REAL DEFAULT 0.0, mrp REAL DEFAULT 0.0,
  selling_price REAL DEFAULT 0.0, expiry_date TEXT, manufacturing_date TEXT, status TEXT DEFAULT 'active',
  created_at TEXT NOT NULL, updated_at TEXT);
CREATE TABLE stock_movements (id TEXT PRIMARY KEY, user_id TEXT NOT NULL, item_id TEXT NOT NULL, type TEXT NOT NULL,
  quantity REAL NOT NULL, reference_id TEXT, previous_quantity REAL NOT NULL, new_quantity REAL NOT NULL,
  created_at TEXT NOT NULL, note TEXT, sync_status TEXT DEFAULT 'local_only', sync_version INTEGER DEFAULT 1,
  last_synced_at TEXT, server_updated_at TEXT, deleted_at TEXT);
CREATE TABLE inventory_transactions (id TEXT PRIMARY KEY, product_id TEXT NOT NULL, quantity REAL NOT NULL,
  type TEXT NOT NULL, date TEXT NOT NULL, reference TEXT, unit_cost REAL, location TEXT, batch_number TEXT,
  serial_number TEXT, expiry_date TEXT);
CREATE TABLE invoices (id TEXT PRIMARY KEY, user_id TEXT DEFAULT 'local_default_user', invoice_number TEXT NOT NULL,
  date TEXT NOT NULL, due_date TEXT, contact_id TEXT, customer_name TEXT, subtotal REAL DEFAULT 0.0,
  subtotal_basis_version INTEGER DEFAULT 1, tax_amount REAL DEFAULT 0.0, discount_amount REAL DEFAULT 0.0,
  discount_type TEXT, discount_percent REAL, additional_charges REAL DEFAULT 0.0, round_off REAL DEFAULT 0.0,
  total_amount REAL DEFAULT 0.0, paid_amount REAL DEFAULT 0.0, remaining_amount REAL DEFAULT 0.0,
  status TEXT NOT NULL, payment_method TEXT, payment_status TEXT, notes TEXT, place_of_supply TEXT,
  place_of_supply_state_code TEXT, is_reverse_charge INTEGER DEFAULT 0, created_at TEXT NOT NULL, updated_at TEXT);
CREATE TABLE invoice_items (id TEXT PRIMARY KEY, invoice_id TEXT NOT NULL, product_id TEXT NOT NULL,
  item_name_snapshot TEXT, quantity REAL NOT NULL, unit TEXT DEFAULT 'pcs', stock_quantity REAL,
  unit_price REAL NOT NULL, purchase_price_snapshot REAL DEFAULT 0.0, tax_rate REAL DEFAULT 0.0,
  tax_amount REAL DEFAULT 0.0, discount_amount REAL DEFAULT 0.0, total REAL NOT NULL,
  is_tax_inclusive INTEGER DEFAULT 0, invoice_discount_allocation REAL DEFAULT 0.0, taxable_amount REAL,
  cgst_amount REAL DEFAULT 0.0, sgst_amount REAL DEFAULT 0.0, utgst_amount REAL DEFAULT 0.0,
  igst_amount REAL DEFAULT 0.0, reverse_charge_tax_amount REAL DEFAULT 0.0);
CREATE TABLE invoice_payments (id TEXT PRIMARY KEY, user_id TEXT DEFAULT 'local_default_user', invoice_id TEXT NOT NULL,
  contact_id TEXT, customer_name TEXT, amount REAL NOT NULL, payment_method TEXT DEFAULT 'Cash', note TEXT,
  date TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE quotations (id TEXT PRIMARY KEY, user_id TEXT DEFAULT 'local_default_user', quotation_number TEXT NOT NULL,
  date TEXT NOT NULL, valid_until TEXT, contact_id TEXT, customer_name TEXT, customer_phone TEXT, customer_email TEXT,
  customer_address TEXT, subtotal REAL DEFAULT 0.0, tax_amount REAL DEFAULT 0.0, discount_amount REAL DEFAULT 0.0,
  round_off REAL DEFAULT 0.0, total_amount REAL DEFAULT 0.0, status TEXT DEFAULT 'open', converted_invoice_id TEXT,
  converted_invoice_number TEXT, notes TEXT, items_json TEXT NOT NULL, created_at TEXT NOT NULL, updated_at TEXT);
CREATE TABLE purchases (id TEXT PRIMARY KEY, user_id TEXT DEFAULT 'local_default_user', supplier_id TEXT NOT NULL,
  supplier_name TEXT, date TEXT NOT NULL, reference_number TEXT, status TEXT, subtotal REAL DEFAULT 0.0,
  tax_amount REAL DEFAULT 0.0, cgst_amount REAL DEFAULT 0.0, sgst_amount REAL DEFAULT 0.0, total_amount REAL DEFAULT 0.0,
  paid_amount REAL DEFAULT 0.0, remaining_amount REAL DEFAULT 0.0, payment_method TEXT DEFAULT 'Cash', notes TEXT,
  created_at TEXT NOT NULL);
CREATE TABLE purchase_items (id TEXT PRIMARY KEY, purchase_id TEXT NOT NULL, product_id TEXT NOT NULL,
  item_name_snapshot TEXT, quantity REAL NOT NULL, unit TEXT DEFAULT 'pcs', stock_quantity REAL, unit_cost REAL NOT NULL,
  tax_rate REAL DEFAULT 0.0, total REAL NOT NULL, batch_number TEXT, expiry_date TEXT, mrp REAL DEFAULT 0.0);
CREATE TABLE purchase_payments (id TEXT PRIMARY KEY, user_id TEXT DEFAULT 'local_default_user', purchase_id TEXT NOT NULL,
  supplier_id TEXT, supplier_name TEXT, amount REAL NOT NULL, payment_method TEXT DEFAULT 'Cash', reference_number TEXT,
  note TEXT, date TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE purchase_returns (id TEXT PRIMARY KEY, user_id TEXT DEFAULT 'local_default_user', return_number TEXT NOT NULL,
  supplier_id TEXT, supplier_name TEXT, supplier_phone TEXT, supplier_gstin TEXT, date TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'draft', total_amount REAL DEFAULT 0.0, tax_amount REAL DEFAULT 0.0, notes TEXT,
  settlement_type TEXT DEFAULT 'credit_note', created_at TEXT NOT NULL, updated_at TEXT, dispatched_at TEXT);
CREATE TABLE purchase_return_items (id TEXT PRIMARY KEY, return_id TEXT NOT NULL, product_id TEXT NOT NULL,
  product_name TEXT, purchase_id TEXT, purchase_item_id TEXT, batch_number TEXT, expiry_date TEXT, quantity REAL NOT NULL,
  unit_cost REAL NOT NULL, tax_rate REAL DEFAULT 0.0, total REAL NOT NULL, reason TEXT DEFAULT 'expired');
CREATE TABLE expenses (id TEXT PRIMARY KEY, description TEXT, amount REAL NOT NULL, category_id TEXT, date TEXT NOT NULL,
  payment_method TEXT, status TEXT, receipt_path TEXT, vendor_id TEXT, is_reimbursable INTEGER DEFAULT 0,
  created_at TEXT NOT NULL);
CREATE TABLE expense_categories (id TEXT PRIMARY KEY, name TEXT NOT NULL, description TEXT, icon TEXT,
  budget_limit REAL DEFAULT 0.0, active INTEGER DEFAULT 1);
)";

QString unitKey(const QString &unit)
{
    const QString u = unit.trimmed().toLower();
    if (u == QLatin1String("kgs") || u == QLatin1String("kilogram"))
        return QStringLiteral("kg");
    if (u == QLatin1String("piece") || u.isEmpty())
        return QStringLiteral("pcs");
    return u;
}

// Factor to a base unit within a dimension, for the few conversions the tests use.
std::optional<std::pair<QString, double>> factor(const QString &unit)
{
    const QString u = unitKey(unit);
    if (u == QLatin1String("kg"))
        return std::pair(QStringLiteral("mass"), 1000.0);
    if (u == QLatin1String("g"))
        return std::pair(QStringLiteral("mass"), 1.0);
    if (u == QLatin1String("pcs"))
        return std::pair(QStringLiteral("count"), 1.0);
    if (u == QLatin1String("dozen"))
        return std::pair(QStringLiteral("count"), 12.0);
    return std::nullopt;
}

QString stockUnit(const books::RowMap &product)
{
    const QString u = books::text(product, "unit");
    return u.trimmed().isEmpty() ? QStringLiteral("pcs") : u;
}

} // namespace

books::UnitRules testUnitRules()
{
    books::UnitRules rules;
    rules.normalizeUnit = unitKey;
    rules.normalizeAndValidate = [](books::RowMap &product) {
        const QString unit = books::text(product, "unit");
        product["unit"] = (unit.trimmed().isEmpty() ? QStringLiteral("pcs") : unitKey(unit)).toStdString();
        const double rate = books::number(product, "conversion_rate", 1.0);
        const QString sub = books::text(product, "secondary_unit").trimmed();
        if (rate > 1 && sub.isEmpty())
            throw std::runtime_error("Choose the contained/sub-unit before entering a pack quantity.");
        product["secondary_unit"] = sub.isEmpty() ? JsonMap(nullptr) : JsonMap(unitKey(sub).toStdString());
        product["conversion_rate"] = rate > 1 ? rate : 1.0;
    };
    rules.quantityInStockUnit = [](const books::RowMap &product, const QString &unit, double quantity) -> double {
        const QString stock = stockUnit(product);
        if (unitKey(unit) == unitKey(stock))
            return quantity;
        const auto from = factor(unit);
        const auto to = factor(stock);
        if (from && to && from->first == to->first)
            return quantity * from->second / to->second;
        const QString sub = books::text(product, "secondary_unit").trimmed();
        const double rate = books::number(product, "conversion_rate", 1.0);
        if (!sub.isEmpty() && unitKey(sub) == unitKey(unit) && rate > 1)
            return quantity / rate;
        throw std::runtime_error(QString(QStringLiteral("Cannot convert \"") + unit + QStringLiteral("\" to the stock unit \"") + stock + u'"').toStdString());
    };
    rules.unitCostInStockUnit = [](const books::RowMap &product, const QString &unit, double cost) -> double {
        const QString stock = stockUnit(product);
        if (unitKey(unit) == unitKey(stock))
            return cost;
        const auto from = factor(unit);
        const auto to = factor(stock);
        if (from && to && from->first == to->first)
            return cost * to->second / from->second;
        const double rate = books::number(product, "conversion_rate", 1.0);
        if (rate > 1)
            return cost * rate;
        throw std::runtime_error(QString(QStringLiteral("Cannot price \"") + unit + u'"').toStdString());
    };
    return rules;
}

BooksDatabase::BooksDatabase()
{
    if (!sqlite::DatabaseFactory::isInstalled())
        sqlite::DatabaseFactory::installNative();
    db = sqlite::DatabaseFactory::open(QStringLiteral(":memory:"));
    db->exec(QString::fromUtf8(kSchema));
    context.db = db.get();
    context.currentUserId = [this] { return userId; };
    context.notifyMutation = [this] { ++signals; };
    context.units = testUnitRules();
}

} // namespace tarvello::test
