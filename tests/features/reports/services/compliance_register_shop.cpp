// The register tests' pharmacy.
#include "compliance_register_shop.h"

#include "core/database/database_rows.h"

namespace tarvello::test {

namespace {

// The prescription details passed with the sales of scheduled products: s-walkin, s-h1x, s-x and
// the three H1 supplies posted in a loop. They all share one text, so a change here alters the
// prescription data of each of those sales at once. The draft also sells a Schedule H1 product but
// is posted without details.
const char *const kDetails = R"({"patient_name": "Ravi Kumar", "prescriber_name": "Dr. Meera Iyer",
    "prescriber_address": "12 MG Road, Pune", "prescriber_reg_no": "MMC-4411", "pharmacist_name": "Sunil Shah",
    "pharmacist_reg_no": "PH-778", "prescription_reference": "RX-2026-031", "prescription_verified": true})";

// The parser throws on malformed text, so a typing error in a seed literal stops the set-up
// instead of leaving a sale out.
JsonMap json(const char *text)
{
    return JsonMap::parse(text);
}

} // namespace

// Builds the shop in an order that later steps rely on. The invoices table is replaced while
// nothing posted here is in it, products, contacts and schedule rules are stored before the sales
// that refer to them, and purchases come before the returns that name them. The rows of the other
// shop follow the sales because one of them attaches a second compliance record to s-walkin. The
// books from before sign-in are not seeded here; a test that wants them calls
// seedBooksBeforeSignIn itself.
void ComplianceRegisterTest::SetUp()
{
    // The base set-up has to run first, since db() and service are used from here on. The products
    // para and alpr and the contacts c1 and v1 are also used below without being inserted by this
    // class.
    ComplianceServiceTest::SetUp();
    // A file from before the status column was required, so a sale can lack one.
    const QString table
        = db()->scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'invoices'")).toString();
    // The replacement further down works on the text of the CREATE statement and would silently
    // change nothing if the schema spelled this column differently. The check turns that into a
    // clear failure here, before the table is dropped, instead of a constraint error when
    // s-nostatus is inserted.
    ASSERT_TRUE(table.contains(QStringLiteral("status TEXT NOT NULL")));
    // Dropping the table discards its rows, so this must stay ahead of seedSales. Only the table's
    // own statement is run again afterwards; an index or trigger on the old table would not come
    // back with it.
    db()->exec(QStringLiteral("DROP TABLE invoices"));
    // The statement is copied first because replace() edits a string in place and table is const.
    // Without the looser column, the NULL status of s-nostatus could not be stored.
    db()->exec(QString(table).replace(QStringLiteral("status TEXT NOT NULL"), QStringLiteral("status TEXT")));

    // The first UPDATE runs before the INSERT, so it reaches only the products already there. The
    // new ones get their units by id afterwards, except bndg, which keeps whatever the column
    // defaults to. A stock of 1000 is far above the largest sale line, which is 3. The rules give
    // one product to each schedule case: amox has H, tram H1, alpr X, and codn both H1 and X,
    // while para and bndg get no rule here.
    db()->exec(QStringLiteral(
        "UPDATE products SET current_stock = 1000, unit = 'strip';"
        "INSERT INTO products (id, user_id, name, hsn_code, current_stock, created_at) VALUES"
        " ('amox', 'shop-a', 'Amoxicillin 500', '3004', 1000, 'x'), ('tram', 'shop-a', 'Tramadol 50', '3004', 1000, "
        "'x'),"
        " ('codn', 'shop-a', 'Codeine syrup', '3004', 1000, 'x'), ('bndg', 'shop-a', 'Bandage roll', NULL, 1000, 'x');"
        "UPDATE products SET unit = 'strip' WHERE id IN ('amox', 'tram');"
        "UPDATE products SET unit = 'bottle' WHERE id = 'codn';"
        "INSERT INTO contacts (id, user_id, name, type, gstin, address, created_at) VALUES"
        " ('c2', 'shop-a', 'Mehta Traders', 'customer', '27AAAPM1234C1Z5', 'Pune', 'x'),"
        " ('c3', 'shop-a', 'Lotus Clinic', 'customer', ' 29aabcl5678d1z2 ', 'Bengaluru', 'x'),"
        " ('c4', 'shop-a', 'Malformed Ltd', 'customer', '27ABCDE1234F0Z9', NULL, 'x');"
        "UPDATE contacts SET address = 'Bhiwandi' WHERE id = 'v1';"
        "INSERT INTO compliance_product_rules (user_id, product_id, schedules_json, reference, updated_at) VALUES"
        " ('shop-a', 'amox', '[\"H\"]', 'Label', 'x'), ('shop-a', 'tram', '[\"H1\"]', 'Label', 'x'),"
        " ('shop-a', 'codn', '[\"H1\",\"X\"]', 'Label', 'x'), ('shop-a', 'alpr', '[\"X\"]', 'Label', 'x');"));
    seedSales();
    seedPurchases();
    // Must follow seedPurchases, because both return items name p-paid as their purchase.
    seedStock();
    seedOtherShop();

    PharmacyLicenceProfileInput profile;
    profile.businessName = QStringLiteral("Asha Medicals");
    // The GSTIN begins with 27, the same state code as the place of supply of s-b2b, whose tax is
    // split into CGST and SGST. The sale to state 29, s-lower, carries IGST instead.
    profile.businessGstin = QStringLiteral("27AAAPA1111B1Z3");
    profile.taxProfile = QStringLiteral("Regular");
    profile.dlRetail = QStringLiteral("20-MH-PN-1001");
    profile.dlWholesale = QStringLiteral("21-MH-PN-1002");
    // Name and registration number repeat those in kDetails, so the licence profile and the
    // prescriptions speak of the same pharmacist. Change them together.
    profile.pharmacistName = QStringLiteral("Sunil Shah");
    profile.pharmacistRegNo = QStringLiteral("PH-778");
    profile.validity = QStringLiteral("2027-12-31");
    service->savePharmacyLicenceProfile(profile);
    // Only v1 gets a licence from this shop. The one for v2 is stored by shop-b in seedOtherShop,
    // so a register that shows a licence for v2 has read another shop's record.
    service->saveSupplierLicence(QStringLiteral("v1"), QStringLiteral("MH-PUNE-20B-1234"));
}

// Goes through insertInvoice and not through plain SQL, so the compliance record of the sale is
// written by the posting itself. The contacts, products and rules that a sale refers to must
// therefore be stored before the call. A null prescription is passed on as no value at all, which
// differs from passing an empty object.
void ComplianceRegisterTest::postSale(const char *invoice, const char *lines, const char *prescription)
{
    // The posting takes a vector of lines, so the parsed array is copied element by element. The
    // text "[]" gives an empty vector, which is how s-no-lines is posted.
    std::vector<JsonMap> items;
    for (const JsonMap &line : json(lines))
        items.push_back(line);
    helper().insertInvoice(
        json(invoice), items, prescription ? std::optional<JsonMap>(json(prescription)) : std::nullopt);
}

// Seeds one sale for each way a register can classify or value it. In s-walkin the lines come to
// 100 and 200 gross; the discount of 20 falls on the second, so its tax of 21.6 is 12% of 180, and
// the sale is worth 300 less 20, or 280. In s-basis2 the subtotal of 180 is already net of its
// discount, and taking 20 off again would give 160. Sales that need a snapshot are posted and then
// altered by SQL where necessary; those without one are inserted directly.
void ComplianceRegisterTest::seedSales()
{
    // A business recipient with a valid GSTIN; every line carries its taxable amount; one
    // product has no HSN.
    postSale(R"({"id": "s-b2b", "invoice_number": "INV-101", "date": "2026-03-10T11:00:00.000", "contact_id": "c2",
        "customer_name": "Mehta Traders", "subtotal": 200.0, "subtotal_basis_version": 2, "discount_amount": 0.0,
        "tax_amount": 24.0, "total_amount": 224.0, "paid_amount": 224.0, "status": "paid",
        "place_of_supply_state_code": "27", "created_at": "2026-03-10T11:00:00.000"})",
        R"([{"product_id": "para", "item_name_snapshot": "Paracetamol", "quantity": 2, "unit": "strip",
             "unit_price": 50.0, "tax_rate": 12.0, "tax_amount": 12.0, "taxable_amount": 100.0, "cgst_amount": 6.0,
             "sgst_amount": 6.0, "total": 112.0},
            {"product_id": "bndg", "item_name_snapshot": "Bandage roll", "quantity": 1, "unit": "pcs",
             "unit_price": 100.0, "tax_rate": 12.0, "tax_amount": 12.0, "taxable_amount": 100.0, "cgst_amount": 6.0,
             "sgst_amount": 6.0, "total": 112.0}])");
    // The recipient's GSTIN was saved in lower case with blanks; an inter-state sale.
    postSale(R"({"id": "s-lower", "invoice_number": "INV-102", "date": "2026-03-12T09:30:00.000", "contact_id": "c3",
        "customer_name": "Lotus Clinic", "subtotal": 50.0, "subtotal_basis_version": 2, "tax_amount": 2.5,
        "total_amount": 52.5, "paid_amount": 52.5, "status": " Paid ", "place_of_supply_state_code": "29",
        "created_at": "2026-03-12T09:30:00.000"})",
        R"([{"product_id": "para", "item_name_snapshot": "Paracetamol", "quantity": 1, "unit": "strip",
             "unit_price": 50.0, "tax_rate": 5.0, "tax_amount": 2.5, "taxable_amount": 50.0, "igst_amount": 2.5,
             "total": 52.5}])");
    // A malformed GSTIN (a 0 where the thirteenth character must not be one).
    postSale(R"({"id": "s-malformed", "invoice_number": "INV-103", "date": "2026-03-05T16:00:00.000",
        "contact_id": "c4", "customer_name": "Malformed Ltd", "subtotal": 100.0, "subtotal_basis_version": 2,
        "tax_amount": 12.0, "total_amount": 112.0, "status": "pending", "place_of_supply_state_code": "27",
        "created_at": "2026-03-05T16:00:00.000"})",
        R"([{"product_id": "para", "item_name_snapshot": "Paracetamol", "quantity": 2, "unit": "strip",
             "unit_price": 50.0, "tax_rate": 12.0, "tax_amount": 12.0, "taxable_amount": 100.0, "cgst_amount": 6.0,
             "sgst_amount": 6.0, "total": 112.0}])");
    // A walk-in sale on basis version 1 with one line lacking its taxable amount: subtotal
    // less discount. Amoxicillin is Schedule H, so the sale records a prescription.
    postSale(R"({"id": "s-walkin", "invoice_number": "INV-104", "date": "2026-03-15T18:45:00.000",
        "customer_name": "Walk-in Customer", "subtotal": 300.0, "subtotal_basis_version": 1, "discount_amount": 20.0,
        "tax_amount": 33.6, "total_amount": 313.6, "paid_amount": 100.0, "status": "partially_paid",
        "place_of_supply_state_code": "27", "created_at": "2026-03-15T18:45:00.000"})",
        R"([{"product_id": "para", "item_name_snapshot": "Paracetamol", "quantity": 2, "unit": "strip",
             "unit_price": 50.0, "tax_rate": 12.0, "tax_amount": 12.0, "taxable_amount": 100.0, "cgst_amount": 6.0,
             "sgst_amount": 6.0, "total": 112.0},
            {"product_id": "amox", "item_name_snapshot": "Amoxicillin 500", "quantity": 2, "unit": "strip",
             "unit_price": 100.0, "tax_rate": 12.0, "tax_amount": 21.6, "cgst_amount": 10.8, "sgst_amount": 10.8,
             "total": 201.6}])",
        kDetails);
    // Basis version 2, one line without a taxable amount: the stored subtotal, whole.
    postSale(R"({"id": "s-basis2", "invoice_number": "INV-105", "date": "2026-02-20T10:00:00.000", "contact_id": "c1",
        "customer_name": "Asha", "subtotal": 180.0, "subtotal_basis_version": 2, "discount_amount": 20.0,
        "tax_amount": 21.6, "total_amount": 201.6, "paid_amount": 201.6, "status": "paid",
        "created_at": "2026-02-20T10:00:00.000"})",
        R"([{"product_id": "para", "item_name_snapshot": "Paracetamol", "quantity": 2, "unit": "strip",
             "unit_price": 50.0, "tax_rate": 12.0, "tax_amount": 12.0, "taxable_amount": 100.0, "cgst_amount": 6.0,
             "sgst_amount": 6.0, "total": 112.0},
            {"product_id": "para", "item_name_snapshot": "Paracetamol", "quantity": 2, "unit": "strip",
             "unit_price": 50.0, "tax_rate": 12.0, "tax_amount": 9.6, "cgst_amount": 4.8, "sgst_amount": 4.8,
             "total": 89.6}])");
    // No lines at all: the subtotal less discount, zero components, one HSN copy row.
    postSale(R"({"id": "s-no-lines", "invoice_number": "INV-106", "date": "2026-04-02T10:00:00.000",
        "contact_id": "c1", "customer_name": "Asha", "subtotal": 75.0, "subtotal_basis_version": 1,
        "discount_amount": 5.0, "tax_amount": 0.0, "total_amount": 70.0, "paid_amount": 70.0, "status": "paid",
        "created_at": "2026-04-02T10:00:00.000"})",
        "[]");
    // Schedule H1 and X on one line, Schedule H on another, and an unscheduled line.
    postSale(R"({"id": "s-h1x", "invoice_number": "INV-107", "date": "2026-03-18T12:00:00.000", "contact_id": "c1",
        "customer_name": "Asha", "subtotal": 330.0, "subtotal_basis_version": 2, "tax_amount": 39.6,
        "total_amount": 369.6, "paid_amount": 369.6, "status": "paid", "created_at": "2026-03-18T12:00:00.000"})",
        R"([{"product_id": "codn", "item_name_snapshot": "Codeine syrup", "quantity": 1, "unit": "bottle",
             "unit_price": 120.0, "tax_rate": 12.0, "tax_amount": 14.4, "taxable_amount": 120.0, "cgst_amount": 7.2,
             "sgst_amount": 7.2, "total": 134.4},
            {"product_id": "amox", "item_name_snapshot": "Amoxicillin 500", "quantity": 1, "unit": "strip",
             "unit_price": 160.0, "tax_rate": 12.0, "tax_amount": 19.2, "taxable_amount": 160.0, "cgst_amount": 9.6,
             "sgst_amount": 9.6, "total": 179.2},
            {"product_id": "para", "item_name_snapshot": "Paracetamol", "quantity": 1, "unit": "strip",
             "unit_price": 50.0, "tax_rate": 12.0, "tax_amount": 6.0, "taxable_amount": 50.0, "cgst_amount": 3.0,
             "sgst_amount": 3.0, "total": 56.0}])",
        kDetails);
    // Schedule X on its own, where s-h1x has it only together with H1 on the same line. Three
    // strips at 30 make 90; 12% of that is 10.8, split into 5.4 and 5.4, for a total of 100.8.
    postSale(R"({"id": "s-x", "invoice_number": "INV-108", "date": "2026-03-22T15:00:00.000", "contact_id": "c1",
        "customer_name": "Asha", "subtotal": 90.0, "subtotal_basis_version": 2, "tax_amount": 10.8,
        "total_amount": 100.8, "paid_amount": 100.8, "status": "paid", "created_at": "2026-03-22T15:00:00.000"})",
        R"([{"product_id": "alpr", "item_name_snapshot": "Alprazolam 0.5", "quantity": 3, "unit": "strip",
             "unit_price": 30.0, "tax_rate": 12.0, "tax_amount": 10.8, "taxable_amount": 90.0, "cgst_amount": 5.4,
             "sgst_amount": 5.4, "total": 100.8}])",
        kDetails);
    // Three H1 supplies: later cancelled, later deleted, and one whose invoice row was removed.
    for (const char *id : { "s-cancelled", "s-deleted", "s-removed" }) {
        // Cutting the first two characters takes off "s-", so s-cancelled yields "cancelled" and
        // the invoice number INV-cancelled.
        const QByteArray suffix = QByteArray(id).mid(2);
        // The days 8, 9 and 11 are used by no other March sale of this shop, so the order by date
        // stays free of ties. All three fall inside the March period, which means a register
        // leaves them out for their state and not for their date.
        const QByteArray day = suffix == "cancelled" ? "08" : suffix == "deleted" ? "09" : "11";
        // The JSON is joined from raw pieces around the id, the suffix and the day. Each piece
        // ends with the text that opens a value and the next begins with the quote that closes it,
        // so the quotes at the seams belong to the JSON. The creation time is 1 March for all
        // three and differs from the sale date, which makes a register that reads the wrong column
        // visible.
        const QByteArray invoice = R"({"id": ")" + QByteArray(id) + R"(", "invoice_number": "INV-)" + suffix
            + R"(", "date": "2026-03-)" + day + R"(T10:00:00.000", "contact_id": "c1", "customer_name": "Asha",
            "subtotal": 60.0, "subtotal_basis_version": 2, "tax_amount": 7.2, "total_amount": 67.2,
            "paid_amount": 67.2, "status": "paid", "created_at": "2026-03-01T10:00:00.000"})";
        // All three are posted as ordinary paid sales with a prescription and are changed only
        // after the loop. Posting them already cancelled or deleted would not show what becomes of
        // a record captured at supply.
        postSale(invoice.constData(),
            R"([{"product_id": "tram", "item_name_snapshot": "Tramadol 50", "quantity": 1, "unit": "strip",
                 "unit_price": 60.0, "tax_rate": 12.0, "tax_amount": 7.2, "taxable_amount": 60.0, "cgst_amount": 3.6,
                 "sgst_amount": 3.6, "total": 67.2}])",
            kDetails);
    }
    // The compliance records are left out of these statements on purpose of the case: the invoice
    // changes or goes, while what was captured at supply is not edited here. For s-removed the
    // lines are deleted before the invoice they belong to, so no line is ever left pointing at a
    // missing invoice.
    db()->exec(QStringLiteral("UPDATE invoices SET status = 'cancelled' WHERE id = 's-cancelled';"
                              "UPDATE invoices SET deleted_at = '2026-03-25T10:00:00.000' WHERE id = 's-deleted';"
                              "DELETE FROM invoice_items WHERE invoice_id = 's-removed';"
                              "DELETE FROM invoices WHERE id = 's-removed';"));
    // A draft keeps its snapshot but is no sale.
    postSale(R"({"id": "s-draft", "invoice_number": "INV-112", "date": "2026-03-13T10:00:00.000", "contact_id": "c2",
        "customer_name": "Mehta Traders", "subtotal": 60.0, "subtotal_basis_version": 2, "tax_amount": 7.2,
        "total_amount": 67.2, "status": "DRAFT", "created_at": "2026-03-13T10:00:00.000"})",
        R"([{"product_id": "tram", "item_name_snapshot": "Tramadol 50", "quantity": 1, "unit": "strip",
             "unit_price": 60.0, "tax_rate": 12.0, "tax_amount": 7.2, "taxable_amount": 60.0, "total": 67.2}])");
    // The party is gone: the snapshot marks the identity missing; a valid GSTIN recorded later
    // does not make it B2B.
    postSale(R"({"id": "s-identity", "invoice_number": "INV-113", "date": "2026-03-20T10:00:00.000",
        "contact_id": "gone", "customer_name": "Former Party", "subtotal": 50.0, "subtotal_basis_version": 2,
        "tax_amount": 6.0, "total_amount": 56.0, "paid_amount": 56.0, "status": "paid",
        "created_at": "2026-03-20T10:00:00.000"})",
        R"([{"product_id": "para", "item_name_snapshot": "Paracetamol", "quantity": 1, "unit": "strip",
             "unit_price": 50.0, "tax_rate": 12.0, "tax_amount": 6.0, "taxable_amount": 50.0, "cgst_amount": 3.0,
             "sgst_amount": 3.0, "total": 56.0}])");
    // json_set changes this one key and leaves the rest of the snapshot as posted, including its
    // mark that the identity is missing. The sale then shows the GSTIN in the GSTR-1 rows but
    // stays in the Review category. The statement has to come after the posting that creates the
    // record.
    db()->exec(QStringLiteral("UPDATE compliance_invoice_records SET tax_json = json_set(tax_json, '$.customer_gstin', "
                              "'27AAAPM1234C1Z5') WHERE invoice_id = 's-identity'"));

    // Older and migrated sales without snapshots: a doctor sale whose lines carry no taxable
    // amount, a migrated sale dated day first, and a sale from a file without statuses that
    // still carries a prescription snapshot.
    db()->exec(QStringLiteral(
        "INSERT INTO invoices (id, user_id, invoice_number, date, customer_name, subtotal, subtotal_basis_version,"
        " discount_amount, tax_amount, total_amount, status, doctor_name, doctor_reg_no, place_of_supply_state_code,"
        " created_at) VALUES"
        " ('m-legacy', 'shop-a', 'INV-090', '2026-03-02T10:00:00.000', 'Legacy Patient', 150.0, 1, 10.0, 0.0, 140.0,"
        "  'paid', 'Dr. Rao', 'KMC-12', '27', 'x'),"
        " ('m-dayfirst', 'shop-a', 'INV-080', '28/02/2026', 'Old Customer', 100.0, 1, 0.0, 0.0, 100.0, 'paid', NULL,"
        "  NULL, NULL, 'x'),"
        " ('s-nostatus', 'shop-a', 'INV-114', '2026-03-14T10:00:00.000', 'No Status', 60.0, 2, 0.0, 0.0, 60.0, NULL,"
        "  'Dr. Rao', 'KMC-12', NULL, 'x');"
        "INSERT INTO invoice_items (id, invoice_id, product_id, item_name_snapshot, quantity, unit, unit_price, total)"
        " VALUES ('ml1', 'm-legacy', 'none', 'Cough syrup', 1, 'bottle', 80, 80),"
        " ('ml2', 'm-legacy', 'none', 'Vitamin C', 2, 'strip', 35, 70),"
        " ('ns1', 's-nostatus', 'tram', 'Tramadol 50', 1, 'strip', 60, 60);"
        "INSERT INTO compliance_invoice_records (user_id, invoice_id, tax_json, prescription_json, captured_at,"
        " updated_at) VALUES ('shop-a', 's-nostatus', '{\"customer_name\": \"No Status\", \"lines\": []}',"
        " '{\"invoice_number\": \"INV-114\", \"sale_date\": \"2026-03-14T10:00:00.000\", \"details\": {},"
        " \"lines\": [{\"product_name\": \"Tramadol 50\", \"schedules\": [\"H1\"]}], \"capture_mode\": \"At supply\"}',"
        " '2026-03-14T10:00:00.000', '2026-03-14T10:00:00.000');"));
}

// Gives the purchase registers one row for each state they must judge: paid, unpaid, no status, a
// draft written with blanks and a cancelled one in capitals. Four purchases are dated in March;
// p-gone and p-dayfirst belong to February, the latter through a day-first date. The supplier of
// p-gone is not among the contacts stored here, so only the name kept on the purchase identifies
// it. The name of v2 is in lower case: byte order puts it after that of v1, an order blind to case
// before it.
void ComplianceRegisterTest::seedPurchases()
{
    // Item totals include tax, while the purchase's subtotal does not. For p-paid, 50 at 15 and 20
    // at 10 make 950; 12% adds 114, and the item totals of 840 and 224 add up to the same 1064.
    // Keep these sums in step when changing a quantity or a cost.
    db()->exec(QStringLiteral(
        "INSERT INTO purchases (id, user_id, supplier_id, supplier_name, reference_number, date, status, subtotal,"
        " tax_amount, total_amount, created_at) VALUES"
        " ('p-paid', 'shop-a', 'v1', 'Zenith Pharma', 'ZP/552', '2026-03-03T10:00:00.000', 'paid', 950.0, 114.0,"
        "  1064.0, 'x'),"
        " ('p-nostatus', 'shop-a', 'v2', 'apex drugs', 'AD-77', '2026-03-08T10:00:00.000', NULL, 500.0, 60.0, 560.0,"
        "  'x'),"
        " ('p-draft', 'shop-a', 'v1', 'Zenith Pharma', 'ZP/560', '2026-03-09T10:00:00.000', ' Draft ', 100.0, 12.0,"
        "  112.0, 'x'),"
        " ('p-cancelled', 'shop-a', 'v1', 'Zenith Pharma', 'ZP/561', '2026-03-10T10:00:00.000', 'CANCELLED', 100.0,"
        "  12.0, 112.0, 'x'),"
        " ('p-gone', 'shop-a', 'gone-vendor', 'Closed Distributor', 'GV-1', '2026-02-14T10:00:00.000', 'unpaid',"
        "  240.0, 28.8, 268.8, 'x'),"
        " ('p-dayfirst', 'shop-a', 'v1', 'Zenith Pharma', 'ZP/400', '25/02/2026', 'paid', 300.0, 36.0, 336.0, 'x');"
        "INSERT INTO purchase_items (id, purchase_id, product_id, item_name_snapshot, quantity, unit, unit_cost,"
        " tax_rate, total, batch_number, expiry_date, mrp) VALUES"
        " ('it1', 'p-paid', 'tram', 'Tramadol 50', 50, 'strip', 15.0, 12.0, 840.0, 'T1', '2027-01-31', 25.0),"
        " ('it2', 'p-paid', 'amox', 'Amoxicillin 500', 20, 'strip', 10.0, 12.0, 224.0, 'A7', '2026-03-15', 18.0),"
        " ('it3', 'p-nostatus', 'para', 'Paracetamol', 100, 'strip', 5.0, 12.0, 560.0, 'P2', '2026-03-05', 9.0),"
        " ('it4', 'p-draft', 'para', 'Paracetamol', 20, 'strip', 5.0, 12.0, 112.0, 'P3', '2027-03-01', 9.0),"
        " ('it5', 'p-cancelled', 'para', 'Paracetamol', 20, 'strip', 5.0, 12.0, 112.0, 'P4', '2027-03-01', 9.0),"
        " ('it6', 'p-gone', 'codn', 'Codeine syrup', 4, 'bottle', 60.0, 12.0, 268.8, 'C1', '2027-06-30', 130.0),"
        " ('it7', 'p-dayfirst', 'alpr', 'Alprazolam 0.5', 30, 'strip', 10.0, 12.0, 336.0, 'X9', '2026-09-30', 30.0);"));
}

// Seeds batches around the edges of the March period: b3 expires on the 5th, b1 on the last day,
// b4 only in 2027, and b7 has no expiry date. Of those that expire in March, b2 has nothing left
// in stock, and b6 is quarantined with its date written day first. The two returns differ in state
// and month, a draft in March and a dispatched one in February.
void ComplianceRegisterTest::seedStock()
{
    // Batch numbers tie these rows to the purchase items: T1, A7, P2 and C1 occur in both. For T1
    // the expiry dates differ, 2026-03-31 on the batch and 2027-01-31 on the purchase item and the
    // return, so a result shows which row its date was read from.
    db()->exec(QStringLiteral(
        "INSERT INTO product_batches (id, user_id, product_id, batch_number, quantity, expiry_date, status,"
        " created_at) VALUES"
        " ('b1', 'shop-a', 'tram', 'T1', 40, '2026-03-31', 'active', 'x'),"
        " ('b2', 'shop-a', 'amox', 'A7', 0, '2026-03-15', 'active', 'x'),"
        " ('b3', 'shop-a', 'para', 'P2', 10, '2026-03-05', 'active', 'x'),"
        " ('b4', 'shop-a', 'codn', 'C1', 5, '2027-06-30', 'active', 'x'),"
        " ('b5', 'shop-a', 'othr', 'O1', 8, '2026-03-10', 'active', 'x'),"
        " ('b6', 'shop-a', 'para', 'P0', 6, '20/03/2026', 'quarantined', 'x'),"
        " ('b7', 'shop-a', 'alpr', 'X0', 3, NULL, 'active', 'x');"
        "INSERT INTO purchase_returns (id, user_id, return_number, supplier_id, supplier_name, date, status,"
        " created_at) VALUES"
        " ('r1', 'shop-a', 'RET-1', 'v1', 'Zenith Pharma', '2026-03-20T10:00:00.000', 'draft', 'x'),"
        " ('r2', 'shop-a', 'RET-2', 'v1', 'Zenith Pharma', '2026-02-10T10:00:00.000', 'dispatched', 'x');"
        "INSERT INTO purchase_return_items (id, return_id, product_id, product_name, purchase_id, batch_number,"
        " expiry_date, quantity, unit_cost, total, reason) VALUES"
        " ('ri1', 'r1', 'amox', 'Amoxicillin 500', 'p-paid', 'A7', '2026-03-15', 2, 10.0, 20.0, 'expired'),"
        " ('ri2', 'r2', 'tram', 'Tramadol 50', 'p-paid', 'T1', '2027-01-31', 1, 15.0, 15.0, 'damaged');"));
}

// Puts a row of shop-b in each main table the registers draw on, dated in March so that the period
// cannot hide a leak. The sharpest case is the second compliance record for s-walkin, which is
// this shop's own sale. A join on the invoice id alone would pick up a valid GSTIN and a Schedule
// H1 line from it, or list the sale twice, whereas the right answer stays B2C with an empty GSTIN.
void ComplianceRegisterTest::seedOtherShop()
{
    // Another shop's rows: none is this shop's.
    db()->exec(QStringLiteral(
        "INSERT INTO invoices (id, user_id, invoice_number, date, customer_name, subtotal, tax_amount, total_amount,"
        " status, doctor_name, created_at) VALUES"
        " ('o-other', 'shop-b', 'B-1', '2026-03-10T10:00:00.000', 'Elsewhere', 10, 0, 10, 'paid', 'Dr. B', 'x');"
        "INSERT INTO invoice_items (id, invoice_id, product_id, item_name_snapshot, quantity, unit, unit_price, total)"
        " VALUES ('ol1', 'o-other', 'othr', 'Other', 1, 'pcs', 10, 10);"
        "INSERT INTO compliance_invoice_records (user_id, invoice_id, tax_json, prescription_json, captured_at,"
        " updated_at) VALUES"
        " ('shop-b', 'o-other', '{\"customer_gstin\": \"27AAAPM1234C1Z5\"}', '{\"sale_date\": \"2026-03-10\","
        "  \"lines\": [{\"product_name\": \"Other\", \"schedules\": [\"H1\", \"X\"]}]}', 'x', 'x'),"
        " ('shop-b', 's-walkin', '{\"customer_gstin\": \"27AAAPM1234C1Z5\", \"identity_source\": \"At posting\"}',"
        "  '{\"sale_date\": \"2026-03-15\", \"lines\": [{\"product_name\": \"Foreign\", \"schedules\": [\"H1\"]}]}',"
        "  'x', 'x');"
        "INSERT INTO purchases (id, user_id, supplier_id, supplier_name, reference_number, date, status, subtotal,"
        " tax_amount, total_amount, created_at) VALUES"
        " ('p-other', 'shop-b', 'v3', 'Elsewhere', 'E-1', '2026-03-04T10:00:00.000', 'paid', 10, 1, 11, 'x');"
        "INSERT INTO purchase_items (id, purchase_id, product_id, item_name_snapshot, quantity, unit, unit_cost,"
        " tax_rate, total) VALUES ('io1', 'p-other', 'othr', 'Other', 1, 'pcs', 10, 10, 11);"
        "INSERT INTO product_batches (id, user_id, product_id, batch_number, quantity, expiry_date, status,"
        " created_at) VALUES ('bo1', 'shop-b', 'othr', 'O2', 5, '2026-03-12', 'active', 'x');"
        "INSERT INTO purchase_returns (id, user_id, return_number, supplier_name, date, status, created_at) VALUES"
        " ('ro1', 'shop-b', 'RET-B', 'Elsewhere', '2026-03-20T10:00:00.000', 'draft', 'x');"
        "INSERT INTO purchase_return_items (id, return_id, product_id, product_name, quantity, unit_cost, total)"
        " VALUES ('rio1', 'ro1', 'othr', 'Other', 1, 10, 10);"
        "INSERT INTO compliance_suppliers (user_id, contact_id, licence, updated_at) VALUES"
        " ('shop-b', 'v2', 'FOREIGN-LICENCE', 'x');"));
}

// Call it after SetUp and only once in a test, since the ids are fixed. The golden registers are
// built without these rows. Unlike o-default, the sale without an owner gets no compliance record,
// so it can reach a register only through its invoice and its lines.
void ComplianceRegisterTest::seedBooksBeforeSignIn()
{
    // The purchases name v1, a supplier whose licence is saved under shop-a, so they show how rows
    // with a different owner or none combine with this shop's supplier data.
    db()->exec(QStringLiteral(
        "INSERT INTO invoices (id, user_id, invoice_number, date, customer_name, subtotal, tax_amount, total_amount,"
        " status, doctor_name, created_at) VALUES"
        " ('o-null', NULL, 'N-1', '2026-03-10T10:00:00.000', 'Nobody', 10, 0, 10, 'paid', 'Dr. N', 'x'),"
        " ('o-default', 'local_default_user', 'D-1', '2026-03-10T10:00:00.000', 'Default', 10, 0, 10, 'paid',"
        "  'Dr. D', 'x');"
        "INSERT INTO invoice_items (id, invoice_id, product_id, item_name_snapshot, quantity, unit, unit_price, total)"
        " VALUES ('ol2', 'o-null', 'none', 'Null', 1, 'pcs', 10, 10), ('ol3', 'o-default', 'dflt', 'Default', 1,"
        " 'pcs', 10, 10);"
        "INSERT INTO compliance_invoice_records (user_id, invoice_id, tax_json, prescription_json, captured_at,"
        " updated_at) VALUES"
        " ('local_default_user', 'o-default', '{}', '{\"sale_date\": \"2026-03-10\", \"lines\": [{\"product_name\":"
        "  \"Default\", \"schedules\": [\"X\"]}]}', 'x', 'x');"
        "INSERT INTO purchases (id, user_id, supplier_id, supplier_name, reference_number, date, status, subtotal,"
        " tax_amount, total_amount, created_at) VALUES"
        " ('p-null', NULL, 'v1', 'Zenith Pharma', 'N-1', '2026-03-04T10:00:00.000', 'paid', 10, 1, 11, 'x'),"
        " ('p-default', 'local_default_user', 'v1', 'Zenith Pharma', 'D-1', '2026-03-04T10:00:00.000', 'paid', 10,"
        "  1, 11, 'x');"
        "INSERT INTO purchase_items (id, purchase_id, product_id, item_name_snapshot, quantity, unit, unit_cost,"
        " tax_rate, total) VALUES ('io2', 'p-null', 'para', 'Null', 1, 'pcs', 10, 10, 11), ('io3', 'p-default',"
        " 'para', 'Default', 1, 'pcs', 10, 10, 11);"
        "INSERT INTO product_batches (id, user_id, product_id, batch_number, quantity, expiry_date, status,"
        " created_at) VALUES ('bo3', 'local_default_user', 'dflt', 'D2', 5, '2026-03-12', 'active', 'x');"
        "INSERT INTO purchase_returns (id, user_id, return_number, supplier_name, date, status, created_at) VALUES"
        " ('ro2', 'local_default_user', 'RET-D', 'Zenith Pharma', '2026-03-20T10:00:00.000', 'draft', 'x');"
        "INSERT INTO purchase_return_items (id, return_id, product_id, product_name, quantity, unit_cost, total)"
        " VALUES ('rio2', 'ro2', 'dflt', 'Default', 1, 10, 10);"));
}

// Without the flag no bounds are passed at all, which also lets in sales whose date cannot be
// read. With it both ends count as inside, the last being 31 March at 23:59:59.999.
ComplianceReportsService::Rows ComplianceRegisterTest::rows(const char *reportId, bool march)
{
    return march ? service->getReportRows(QString::fromLatin1(reportId), marchStart(), marchEnd())
                 : service->getReportRows(QString::fromLatin1(reportId));
}

// Returns exactly one entry per row, so positions in the result match positions in the register. A
// missing key gives "<absent>", which keeps it apart from an empty string and from a stored null.
std::vector<std::string> ComplianceRegisterTest::column(const ComplianceReportsService::Rows &rows, const char *key)
{
    std::vector<std::string> values;
    for (const JsonMap &row : rows) {
        const auto it = row.find(key);
        // Strings are taken as they are, because dump() would put quotes around them. Other values
        // appear as JSON text, for example null as "null".
        values.push_back(it == row.end() ? std::string("<absent>")
                : it->is_string()        ? it->get<std::string>()
                                         : it->dump());
    }
    return values;
}

// Keeps the order of the rows. A row without the key is compared as null and so never matches, not
// even when the value sought is empty. Numbers do not match their text either, so the key must
// hold a string.
ComplianceReportsService::Rows ComplianceRegisterTest::where(
    const ComplianceReportsService::Rows &rows, const char *key, const std::string &value)
{
    ComplianceReportsService::Rows kept;
    for (const JsonMap &row : rows)
        if (row.value(key, JsonMap()) == value)
            kept.push_back(row);
    return kept;
}

} // namespace tarvello::test
