// The keys of the backup file's objects, in file order: where each comes from and what
// it falls back to. A restore reads the same tables.
#pragma once

#include "features/backup/data/backup_row_fields.h"

namespace tarvello::backup {

// items.json, one object per `products` row.
inline constexpr Field kItemFields[] = {
    text("id", "id", u""),
    text("name", "name", u""),
    textOrNull("sku", "sku"),
    textOrNull("brand", "brand"),
    textOrNull("description", "description"),
    textOrNull("tags", "tags"),
    text("cat", "category", u""),
    custom("barcode"), // stored, else synthesised
    text("unit", "unit", u"pcs"),
    textOrNull("secondary_unit", "secondary_unit"),
    real("conversion_rate", "conversion_rate", 1.0),
    real("qty", "current_stock", 0.0),
    real("min_qty", "min_stock", 0.0),
    realOrNull("max_stock", "max_stock"),
    flag("track_stock", Source::NullOrOne, "track_stock"),
    textOrNull("image_path", "image_path"),
    real("p_price", "purchase_price", 0.0),
    real("s_price", "selling_price", 0.0),
    real("mrp", "mrp", 0.0),
    real("wholesale_price", "wholesale_price", 0.0),
    real("min_wholesale_qty", "min_wholesale_qty", 0.0),
    real("tax", "tax_rate", 0.0),
    flag("is_tax_inc", Source::True),
    text("hsn", "hsn_code", u""),
    textOrNull("batch_number", "batch_number"),
    textOrNull("exp", "expiry_date"),
    custom("del"), // deleted_at set, or is_active 0
    seconds("created", "created_at"),
    seconds("updated", "updated_at", "created_at"),
};

// sales.json, one object per `invoices` row.
inline constexpr Field kSaleFields[] = {
    text("id", "id", u""),
    custom("inv_no"), // invoice_number, else "INV-" and the id
    seconds("date", "date"),
    textOrNull("contact_id", "contact_id"),
    text("cust_name", "customer_name", u""),
    custom("cust_phone"), // the party's phone
    flag("tmpl", Source::One),
    custom("items"), // the sale's lines
    real("subtotal", "subtotal", 0.0),
    integer("subtotal_basis_version", "subtotal_basis_version", 1),
    real("tax_amt", "tax_amount", 0.0),
    real("discount", "discount_amount", 0.0),
    real("additional_charges", "additional_charges", 0.0),
    real("round_off", "round_off", 0.0),
    real("total", "total_amount", 0.0),
    realOrNull("paid_amount", "paid_amount"),
    realOrNull("remaining_amount", "remaining_amount"),
    upperText("pay_mode", "payment_method", u"CASH"),
    upperText("status", "status", u"PAID"),
    textOrNull("doctor_name", "doctor_name"),
    textOrNull("doctor_reg_no", "doctor_reg_no"),
    textOrNull("doctor_id", "doctor_id"),
    textOrNull("custom_field_label", "custom_field_label"),
    textOrNull("custom_field_value", "custom_field_value"),
    textOrNull("place_of_supply", "place_of_supply"),
    textOrNull("place_of_supply_state_code", "place_of_supply_state_code"),
    flag("is_reverse_charge", Source::EqualsOne, "is_reverse_charge"),
    textOrNull("sold_by", "sold_by"),
    textOrNull("salesperson_id", "salesperson_id"),
    textOrNull("notes", "notes"),
    textOrNull("terms", "terms"), // no such column: always null
    flag("del", Source::NotNull, "deleted_at"),
    seconds("updated", "updated_at", "date"),
};

// A sale's line, one object per `invoice_items` row.
inline constexpr Field kLineFields[] = {
    textOrNull("item_row_id", "id"),
    text("id", "product_id", u""),
    custom("name"), // the snapshot, else the item's name, else "Item"
    custom("barcode"), // the item's barcode as written in items.json
    text("unit", "unit", u"pcs"),
    real("qty", "quantity", 1.0),
    real("rate", "unit_price", 0.0),
    real("p_price_snap", "purchase_price_snapshot", 0.0),
    real("tax", "tax_rate", 0.0),
    real("tax_amount", "tax_amount", 0.0),
    real("discount", "discount_amount", 0.0),
    realOrNull("total", "total"),
    flag("is_tax_inc", Source::EqualsOne, "is_tax_inclusive"),
};

// parties.json, one object per `contacts` row.
inline constexpr Field kPartyFields[] = {
    text("id", "id", u""),
    text("name", "name", u""),
    text("phone", "phone", u""),
    textOrNull("email", "email"),
    textOrNull("address", "address"),
    custom("type"), // "VEND" or "CUST"
    real("bal", "opening_reridar", 0.0),
    real("opening_bal", "opening_reridar", 0.0),
    real("credit_limit", "credit_limit", 0.0),
    textOrNull("gstin", "gstin"),
    flag("del", Source::NotNull, "deleted_at"),
    seconds("updated", "updated_at", "created_at"),
};

// expenses.json, one object per `expenses` row.
inline constexpr Field kExpenseFields[] = {
    text("id", "id", u""),
    seconds("date", "date"),
    text("cat_id", "category_id", u""),
    custom("cat"), // the category's name, else "General"
    real("amount", "amount", 0.0),
    upperText("pay_mode", "payment_method", u"UPI"),
    text("status", "status", u"Paid"),
    text("note", "description", u""),
    flag("del", Source::False),
    seconds("updated", "created_at", "date"),
};

// batches.json, one object per `product_batches` row.
inline constexpr Field kBatchFields[] = {
    text("id", "id", u""),
    text("product_id", "product_id", u""),
    text("batch_number", "batch_number", u""),
    real("quantity", "quantity", 0.0),
    real("initial_quantity", "initial_quantity", 0.0),
    real("purchase_price", "purchase_price", 0.0),
    real("mrp", "mrp", 0.0),
    real("selling_price", "selling_price", 0.0),
    textOrNull("expiry_date", "expiry_date"),
    textOrNull("manufacturing_date", "manufacturing_date"),
    text("status", "status", u"active"),
    text("created_at", "created_at", u""),
    text("updated_at", "updated_at", u""),
};

// doctors.json, one object per `doctors` row.
inline constexpr Field kDoctorFields[] = {
    text("id", "id", u""),
    text("name", "name", u""),
    textOrNull("reg_no", "reg_no"),
    textOrNull("specialization", "specialization"),
    textOrNull("clinic_hospital", "clinic_hospital"),
    textOrNull("phone", "phone"),
    textOrNull("address", "address"),
    text("created_at", "created_at", u""),
    textOrNull("updated_at", "updated_at"),
};

// stock_movements.json, one object per `stock_movements` row.
inline constexpr Field kStockMovementFields[] = {
    text("id", "id", u""),
    text("item_id", "item_id", u""),
    text("type", "type", u""),
    real("quantity", "quantity", 0.0),
    textOrNull("reference_id", "reference_id"),
    real("previous_quantity", "previous_quantity", 0.0),
    real("new_quantity", "new_quantity", 0.0),
    text("created_at", "created_at", u""),
    textOrNull("note", "note"),
};

// The raw-row tables of business_info.json, in key order. `purchases` and
// `purchase_returns` go with their lines: when the head cannot be read, neither is.
inline constexpr const char *kBusinessInfoTables[] = {
    "invoice_payments",
    "purchase_payments",
    "purchases",
    "purchase_items",
    "inventory_transactions",
    "quotations",
    "purchase_returns",
    "purchase_return_items",
    "expense_categories",
    "compliance_invoice_records",
};

// Tables no other key carries, kept whole under `raw_tables` of business_info.json so a
// restore brings them back.
inline constexpr const char *kOtherRawTables[] = {
    "stock_transactions",
    "compliance_profiles",
    "compliance_suppliers",
    "compliance_product_rules",
    "compliance_audit",
    "compliance_statement_imports",
};

} // namespace tarvello::backup
