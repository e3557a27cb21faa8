-- Items: a full one; one without a barcode; blanks only; digits with spaces; an empty
-- barcode on an inactive item. Times as milliseconds, seconds, local text and no date.
INSERT INTO products (id, user_id, name, sku, barcode, category, brand, description, unit, tags, purchase_price,
  selling_price, mrp, tax_rate, hsn_code, expiry_date, current_stock, min_stock, max_stock, track_stock, image_path,
  wholesale_price, min_wholesale_qty, secondary_unit, conversion_rate, batch_number, created_at, updated_at,
  is_active, sync_status, deleted_at) VALUES
 ('p-sugar', 'local_default_user', 'Sugar 1kg', 'SUG-1', '8901234567890', 'Grocery', 'Tata', 'Fine "white" sugar',
  'kg', 'sweet,daily', 40, 45.5, 50, 5, '1701', '2027-03-31', 120.25, 10, 500, 1, NULL, 42, 0.1, 'bag', 25, 'B-7',
  '2024-01-15T10:30:00.000', 1700000000000, 1, 'local_only', NULL),
 ('p-tea', 'local_default_user', 'Tea', NULL, NULL, NULL, NULL, NULL, NULL, NULL, 100, 150, 160, 12, NULL, NULL, 5,
  0, NULL, NULL, NULL, 0, 1e-7, NULL, 1, NULL, '2024-01-15T10:30:00.000', 1700000000, 1, 'local_only', NULL),
 ('p-rice', 'local_default_user', 'Rice 5kg', NULL, '   ', 'Grocery', NULL, NULL, 'pcs', NULL, 300, 350, 360, 5,
  '1006', NULL, 40, 5, NULL, 1, NULL, 0, 0, NULL, 1, NULL, '2025-06-01T09:00:00.000', NULL, 1, 'local_only', NULL),
 ('p-salt', 'user-42', 'Salt', NULL, ' 8901 ', NULL, NULL, NULL, 'pcs', NULL, 18, 20, 22, 0, NULL, NULL, 0, 0, NULL,
  0, '/images/salt.png', 0, 0, NULL, 1, NULL, '2025-06-01T09:00:00.000', '2025-06-02T09:00:00.000', 1, 'synced',
  NULL),
 ('p-soap', 'local_default_user', 'Old soap', NULL, '', NULL, NULL, NULL, 'pcs', NULL, 8, 10, 12, 18, NULL, NULL, 0,
  0, NULL, 1, NULL, 0, 0, NULL, 1, NULL, '2023-01-01T09:00:00.000', 'not a date', 0, 'local_only', NULL);

-- Parties: a customer, a supplier without a phone, a deleted vendor.
INSERT INTO contacts (id, user_id, name, company, gstin, type, email, phone, address, shipping_address,
  opening_reridar, opening_reridar_type, opening_reridar_date, credit_limit, created_at, updated_at, deleted_at)
  VALUES
 ('c-asha', 'local_default_user', 'Asha Traders', 'Asha Pvt Ltd', '27AAAPL1234C1Z5', 'customer', 'asha@example.com',
  '9876543210', '12 MG Road, Pune', 'Godown 4', 250, 'cr', '2025-04-01', 5000, '2024-01-15T10:30:00.000',
  '2024-01-15T05:00:00Z', NULL),
 ('c-ravi', 'local_default_user', 'Ravi Supplies', NULL, NULL, 'supplier', NULL, NULL, NULL, NULL, 0, 'dr', NULL, 0,
  '2024-01-15T10:30:00.000', '2024-01-15T10:30:00+05:30', NULL),
 ('c-venkat', 'local_default_user', 'Venkat & Sons', NULL, NULL, 'Vendor', NULL, '9000000001', NULL, NULL, 0, 'dr',
  NULL, 0, '2024-02-01T08:00:00.000', NULL, '2025-01-01T00:00:00.000');

-- Sales: partly paid 400 with a party, paid 1,200 with the same party, no party,
-- one with no number and no id whose party is empty text, and one with no number.
INSERT INTO invoices (id, user_id, invoice_number, date, due_date, contact_id, customer_name, subtotal,
  subtotal_basis_version, tax_amount, discount_amount, discount_type, discount_percent, additional_charges, round_off,
  total_amount, paid_amount, remaining_amount, status, payment_method, payment_status, notes, doctor_name,
  doctor_reg_no, doctor_id, place_of_supply, place_of_supply_state_code, is_reverse_charge, sold_by, created_at,
  updated_at, supplier_state_code, reverse_charge_tax_amount) VALUES
 ('s-1', 'local_default_user', 'INV-1001', '2026-03-31T18:45:00.000', '2026-04-15', 'c-asha', 'Asha Traders', 952.38,
  2, 47.62, 0, 'flat', NULL, 0, 0, 1000, 600, 400, 'partially_paid', 'Cash', 'partial', 'Deliver by noon',
  'Dr. Mehta', 'MH-1234', 'd-1', 'Maharashtra', '27', 0, 'Asha', '2026-03-31T18:45:00.000',
  '2026-03-31T18:45:00.000', '27', 0),
 ('s-2', 'local_default_user', 'INV-1002', '2026-04-01T09:15:00.000', NULL, 'c-asha', 'Asha Traders', 1071.43, 2,
  128.57, 0, NULL, NULL, 0, 0, 1200, 1200, 0, 'paid', 'upi', 'paid', NULL, NULL, NULL, NULL, 'Karnataka', '29', 1,
  NULL, '2026-04-01T09:15:00.000', NULL, '27', 128.57),
 ('s-3', 'local_default_user', 'INV-1003', '2026-04-01T09:30:00.000', NULL, NULL, 'Walk-in Customer', 99.5, 1, 0, 0,
  NULL, NULL, 0, 0.5, 100, 100, 0, 'paid', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, NULL,
  '2026-04-01T09:30:00.000', '2026-04-01T09:30:00.000', NULL, 0),
 (NULL, 'local_default_user', NULL, '2026-04-01T09:40:00.000', NULL, '', NULL, 350, 1, 0, 0, NULL, NULL, 0, 0, 350,
  0, NULL, 'draft', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, '2026-04-01T09:40:00.000', NULL,
  NULL, 0);
-- A number an older version never gave.
INSERT INTO invoices (id, invoice_number, date, customer_name, total_amount, paid_amount, remaining_amount, status,
  payment_method, created_at) VALUES
 ('s-5', NULL, '2026-04-01T09:50:00.000', 'Walk-in Customer', 40, 40, 0, 'paid', 'card', '2026-04-01T09:50:00.000');

-- Lines: a snapshot name; no snapshot (the item's name); an item that no longer exists;
-- a line of the sale without an id; a line of no sale.
INSERT INTO invoice_items (id, invoice_id, product_id, item_name_snapshot, quantity, unit, stock_quantity,
  unit_price, purchase_price_snapshot, tax_rate, tax_amount, discount_amount, total, is_tax_inclusive,
  invoice_discount_allocation, taxable_amount, cgst_amount, sgst_amount, utgst_amount, igst_amount,
  reverse_charge_tax_amount) VALUES
 ('l-1', 's-1', 'p-sugar', 'Sugar 1kg', 10, 'kg', 10, 45.5, 40, 5, 21.67, 0, 455, 1, 0, 433.33, 10.835, 10.835, 0,
  0, 0),
 ('l-2', 's-1', 'p-tea', NULL, 3.5, NULL, 3.5, 150, 100, 12, 58.39, 0, 525, 0, 0, 466.61, 29.195, 29.195, 0, 0, 0),
 ('l-3', 's-2', 'p-ghost', '', 1, 'pcs', 1, 1200, 900, 12, 128.57, 0, 1200, 1, 0, 1071.43, 0, 0, 0, 128.57, 128.57),
 ('l-4', '', 'p-rice', 'Rice 5kg', 1, 'pcs', 1, 350, 300, 5, 0, 0, 350, 0, 0, NULL, 0, 0, 0, 0, 0),
 ('l-5', 'missing', 'p-salt', 'Salt', 1, 'pcs', 1, 20, 18, 0, 0, 0, 20, 0, 0, 20, 0, 0, 0, 0, 0);

-- Expenses: a known category and an unknown one.
INSERT INTO expense_categories (id, name, description, icon, budget_limit, active) VALUES
 ('cat-rent', 'Rent', 'Monthly rent', 'home', 20000, 1);
INSERT INTO expenses (id, description, amount, category_id, date, payment_method, status, receipt_path, vendor_id,
  is_reimbursable, created_at) VALUES
 ('e-1', 'Shop rent', 15000, 'cat-rent', '2026-03-01', 'Bank Transfer', 'approved', '/receipts/march.jpg', 'c-ravi',
  0, '2026-03-01T09:00:00.000'),
 ('e-2', NULL, 250.75, 'cat-gone', '2026-03-02', NULL, NULL, NULL, NULL, 1, '2026-03-02T09:00:00.000');

-- Settings without a business name.
INSERT INTO settings (key, value) VALUES ('user_name', 'Asha'), ('business_phone', '9876500000'),
 ('currency', 'INR'), ('gstin', NULL), ('invoice_theme', 'classic');

INSERT INTO product_batches (id, user_id, product_id, supplier_id, supplier_name, batch_number, quantity,
  initial_quantity, purchase_price, mrp, selling_price, expiry_date, manufacturing_date, status, created_at,
  updated_at) VALUES
 ('b-1', 'local_default_user', 'p-sugar', 'c-ravi', 'Ravi Supplies', 'B-7', 100, 120, 40, 50, 45.5, '2027-03-31',
  '2026-01-01', 'active', '2026-01-05T10:00:00.000', NULL);
INSERT INTO doctors (id, user_id, name, reg_no, specialization, clinic_hospital, phone, address, shortcut_key,
  created_at, updated_at) VALUES
 ('d-1', 'local_default_user', 'Dr. Mehta', 'MH-1234', 'General', NULL, '9800000000', NULL, 'F2',
  '2025-06-01T10:00:00.000', NULL);
INSERT INTO stock_movements (id, user_id, item_id, type, quantity, reference_id, previous_quantity, new_quantity,
  created_at, note) VALUES
 ('m-1', 'local_default_user', 'p-sugar', 'sale', -10, 's-1', 130.25, 120.25, '2026-03-31T18:45:00.000',
  'Sale - Invoice #INV-1001');

-- Rows carried whole.
INSERT INTO invoice_payments (id, user_id, invoice_id, contact_id, customer_name, amount, payment_method, note, date,
  created_at) VALUES
 ('ip-1', 'local_default_user', 's-1', 'c-asha', 'Asha Traders', 600, 'Cash', 'Initial payment',
  '2026-03-31T18:45:00.000', '2026-03-31T18:45:00.000');
INSERT INTO purchases (id, user_id, supplier_id, supplier_name, date, reference_number, status, subtotal, tax_amount,
  cgst_amount, sgst_amount, total_amount, paid_amount, remaining_amount, payment_method, notes, created_at) VALUES
 ('pu-1', 'local_default_user', 'c-ravi', 'Ravi Supplies', '2026-01-05T10:00:00.000', 'RS/77', 'unpaid', 4000, 200,
  100, 100, 4200, 0, 4200, 'Cash', NULL, '2026-01-05T10:00:00.000');
INSERT INTO purchase_items (id, purchase_id, product_id, item_name_snapshot, quantity, unit, stock_quantity,
  unit_cost, tax_rate, total, batch_number, expiry_date, mrp) VALUES
 ('pi-1', 'pu-1', 'p-sugar', 'Sugar 1kg', 100, 'kg', 100, 40, 5, 4200, 'B-7', '2027-03-31', 50);
INSERT INTO inventory_transactions (id, product_id, quantity, type, date, reference, unit_cost) VALUES
 ('it-1', 'p-sugar', 100, 'Purchase', '2026-01-05T10:00:00.000', 'RS/77', 40);
INSERT INTO quotations (id, user_id, quotation_number, date, contact_id, customer_name, subtotal, total_amount,
  status, items_json, created_at) VALUES
 ('q-1', 'local_default_user', 'QT-1', '2026-03-20T11:00:00.000', 'c-asha', 'Asha Traders', 100, 105, 'open',
  '[{"name":"Tea","qty":1}]', '2026-03-20T11:00:00.000');
INSERT INTO purchase_returns (id, user_id, return_number, supplier_id, supplier_name, date, status, total_amount,
  created_at) VALUES
 ('pr-1', 'local_default_user', 'DN-1', 'c-ravi', 'Ravi Supplies', '2026-03-10T10:00:00.000', 'dispatched', 84,
  '2026-03-10T10:00:00.000');
INSERT INTO purchase_return_items (id, return_id, product_id, product_name, quantity, unit_cost, total) VALUES
 ('pri-1', 'pr-1', 'p-sugar', 'Sugar 1kg', 2, 42, 84);
INSERT INTO stock_transactions (id, product_id, date, type, quantity, reference, batch_number, expiry) VALUES
 ('st-1', 'p-sugar', '2026-01-05', 'in', 100, 'RS/77', 'B-7', '2027-03-31');
INSERT INTO compliance_profiles (user_id, payload_json, updated_at) VALUES
 ('local_default_user', '{"drug_licence":"MH-DL-1"}', '2026-01-01T00:00:00.000');
INSERT INTO compliance_product_rules (user_id, product_id, schedules_json, reference, updated_at) VALUES
 ('local_default_user', 'p-tea', '["H"]', 'manual', '2026-01-01T00:00:00.000');
