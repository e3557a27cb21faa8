-- An invoices table as an older version left it: the number may be missing.
CREATE TABLE invoices (
  id TEXT PRIMARY KEY, user_id TEXT DEFAULT 'local_default_user', invoice_number TEXT, date TEXT NOT NULL,
  due_date TEXT, contact_id TEXT, customer_name TEXT, subtotal REAL DEFAULT 0.0,
  subtotal_basis_version INTEGER DEFAULT 1, tax_amount REAL DEFAULT 0.0, discount_amount REAL DEFAULT 0.0,
  discount_type TEXT, discount_percent REAL, additional_charges REAL DEFAULT 0.0, round_off REAL DEFAULT 0.0,
  total_amount REAL DEFAULT 0.0, paid_amount REAL DEFAULT 0.0, remaining_amount REAL DEFAULT 0.0,
  status TEXT NOT NULL, payment_method TEXT, payment_status TEXT, notes TEXT, doctor_name TEXT, doctor_reg_no TEXT,
  doctor_id TEXT, custom_field_label TEXT, custom_field_value TEXT, place_of_supply TEXT,
  place_of_supply_state_code TEXT, is_reverse_charge INTEGER DEFAULT 0, sold_by TEXT, salesperson_id TEXT,
  created_at TEXT NOT NULL, updated_at TEXT, sync_status TEXT DEFAULT 'local_only', sync_version INTEGER DEFAULT 1,
  last_synced_at TEXT, server_updated_at TEXT, deleted_at TEXT);

-- A products table of a file that kept its times as numbers.
CREATE TABLE products (
  id TEXT PRIMARY KEY, user_id TEXT DEFAULT 'local_default_user', name TEXT NOT NULL, sku TEXT, barcode TEXT,
  category TEXT, brand TEXT, description TEXT, unit TEXT DEFAULT 'pcs', tags TEXT, purchase_price REAL DEFAULT 0.0,
  selling_price REAL DEFAULT 0.0, mrp REAL DEFAULT 0.0, tax_rate REAL DEFAULT 0.0, hsn_code TEXT, expiry_date TEXT,
  current_stock REAL DEFAULT 0.0, min_stock INTEGER DEFAULT 0, max_stock INTEGER, track_stock INTEGER DEFAULT 1,
  image_path TEXT, wholesale_price REAL DEFAULT 0.0, min_wholesale_qty REAL DEFAULT 0.0, secondary_unit TEXT,
  conversion_rate REAL DEFAULT 1.0, batch_number TEXT, created_at TEXT NOT NULL, updated_at,
  is_active INTEGER DEFAULT 1, sync_status TEXT DEFAULT 'local_only', sync_version INTEGER DEFAULT 1,
  last_synced_at TEXT, server_updated_at TEXT, deleted_at TEXT);
