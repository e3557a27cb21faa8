// The Tally XML extractor: envelope checks, masters, vouchers with lines and tax, and value helpers.
#include "more/data/tally_xml_extractor.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace tarvello;

namespace {

// The messages are inserted unescaped, so callers pass well-formed XML and escape special
// characters themselves.
QString envelope(const QString &messages)
{
    return QStringLiteral(
               "<ENVELOPE><HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER><BODY><IMPORTDATA><REQUESTDATA>")
        + messages + QStringLiteral("</REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>");
}

// Wraps one or more masters or vouchers; several may share a message, and the tests use this to
// check their numbering.
QString message(const QString &inner)
{
    return QStringLiteral("<TALLYMESSAGE xmlns:UDF=\"TallyUDF\">") + inner + QStringLiteral("</TALLYMESSAGE>");
}

TallyXmlExtractionResult run(const QString &text)
{
    return extractTallyXml(text, QStringLiteral("tally/DayBook.xml"));
}

} // namespace

// An input that fails the envelope check yields a single warning and no records. The notes about
// absent masters do not follow, which shows that extraction ends there.
TEST(TallyXml, refusesWhatIsNoTallyEnvelope)
{
    const std::vector<std::pair<QString, QString>> cases = {
        { QStringLiteral("   "), QStringLiteral("Tally XML is empty.") },
        { QStringLiteral("<data><x/></data>"),
            QStringLiteral("Unsupported XML root <DATA>; expected Tally <ENVELOPE>.") },
    };
    for (const auto &[text, warning] : cases) {
        const auto result = run(text);
        EXPECT_EQ(result.warnings, QStringList { warning });
        EXPECT_EQ(result.recordCount(), 0);
    }
    const auto malformed = run(QStringLiteral("<ENVELOPE><A></ENVELOPE>"));
    ASSERT_EQ(malformed.warnings.size(), 1);
    // The rest of the text comes from the XML parser, so only the prefix is compared.
    EXPECT_TRUE(malformed.warnings[0].startsWith(QStringLiteral("Malformed XML: ")))
        << malformed.warnings[0].toStdString();

    // A valid but empty envelope passes the check and gets all three notes about what was not
    // found.
    const auto bare = run(QStringLiteral("<ENVELOPE><BODY/></ENVELOPE>"));
    EXPECT_EQ(bare.warnings,
        QStringList({ QStringLiteral("No TALLYMESSAGE records were found in the envelope."),
            QStringLiteral("No LEDGER masters were found."), QStringLiteral("No STOCKITEM masters were found.") }));
}

// The parent group decides where a ledger goes: Sundry Debtors and Sundry Creditors become parties
// with a proposed role, while the cash and bank groups stay in ledgers with a null role. The name
// is taken from the NAME attribute or, as for Asha Supplies, from a NAME child.
TEST(TallyXml, ledgersGoToPartiesByTheirGroup)
{
    const auto result = run(envelope(message(QStringLiteral(
        "<LEDGER><PARENT>Cash-in-hand</PARENT></LEDGER>"
        "<LEDGER NAME=\" Cash  In Hand \"><PARENT>Cash-in-hand</PARENT><OPENINGBALANCE>1,000.00 "
        "Dr</OPENINGBALANCE></LEDGER>"
        "<LEDGER NAME=\"Ravi Traders\"><PARENT>Sundry Debtors</PARENT><OPENINGBALANCE>-2500</OPENINGBALANCE></LEDGER>"
        "<LEDGER><NAME>Asha Supplies</NAME><PARENT>Sundry Creditors</PARENT></LEDGER>"
        "<LEDGER NAME=\"HDFC\"><PARENT>Bank Accounts</PARENT></LEDGER>"))));
    EXPECT_EQ(result.warnings.first(), QStringLiteral("Ledger #1 has no name and was skipped."));
    const auto &ledgers = result.recordGroups.records(QStringLiteral("ledgers"));
    const auto &parties = result.recordGroups.records(QStringLiteral("parties"));
    ASSERT_EQ(ledgers.size(), 2u);
    ASSERT_EQ(parties.size(), 2u);
    // The nameless ledger is skipped but still uses up number 1, so a locator gives the position
    // in the source.
    EXPECT_EQ(ledgers[0]["source_locator"], "LEDGER[2]");
    // The key is in lower case with runs of spaces collapsed. The normalized name below is only
    // trimmed and keeps its double space, so spelling variants can share a key without losing the
    // original text.
    EXPECT_EQ(ledgers[0]["source_key"], "cash in hand");
    EXPECT_EQ(ledgers[0]["normalized"]["name"], "Cash  In Hand");
    // "Dr" does not affect the sign; the amount is positive because the text has no minus. The
    // unparsed text is kept beside it in opening_reridar_raw.
    EXPECT_EQ(ledgers[0]["opening_reridar"], 1000.0);
    EXPECT_EQ(ledgers[0]["normalized"]["opening_reridar_raw"], "1,000.00 Dr");
    EXPECT_TRUE(ledgers[1]["normalized"]["proposed_party_role"].is_null());
    EXPECT_EQ(parties[0]["normalized"]["proposed_party_role"], "customer_candidate");
    EXPECT_EQ(parties[0]["opening_reridar"], -2500.0);
    EXPECT_EQ(parties[1]["normalized"]["proposed_party_role"], "vendor_candidate");
    EXPECT_EQ(parties[1]["source_key"], "asha supplies");
    EXPECT_EQ(result.recordGroups.recordTypes(), QStringList({ QStringLiteral("ledgers"), QStringLiteral("parties") }));
    // raw keeps the source element as it was, with the spaces in the attribute untouched.
    EXPECT_TRUE(ledgers[0]["raw"].get<std::string>().rfind("<LEDGER NAME=\" Cash  In Hand \">", 0) == 0);
}

// Each item is staged once, and an opening quantity adds a stock movement that points back to it
// by item_source_key. Oil has no OPENINGBALANCE, so it gets a null quantity, no movement and no
// warning.
TEST(TallyXml, stockItemsWithOpeningBalances)
{
    const auto result = run(envelope(message(QStringLiteral(
        "<STOCKITEM NAME=\"Soap\"><BASEUNITS>Nos</BASEUNITS><OPENINGBALANCE> 25 Nos</OPENINGBALANCE></STOCKITEM>"
        "<STOCKITEM NAME=\"Oil\"><BASEUNITS>Ltr</BASEUNITS></STOCKITEM>"
        "<STOCKITEM NAME=\"Rice\"><OPENINGBALANCE>1,250.5 "
        "kg</OPENINGBALANCE><OPENINGVALUE>(5,000.00)</OPENINGVALUE></STOCKITEM>"))));
    const auto &items = result.recordGroups.records(QStringLiteral("items"));
    const auto &stock = result.recordGroups.records(QStringLiteral("stockMovements"));
    ASSERT_EQ(items.size(), 3u);
    ASSERT_EQ(stock.size(), 2u);
    // " 25 Nos" is split into the number 25 and a unit.
    EXPECT_EQ(items[0]["quantity"], 25.0);
    EXPECT_EQ(items[0]["unit"], "Nos");
    EXPECT_TRUE(items[1]["quantity"].is_null());
    EXPECT_EQ(stock[0]["source_locator"], "STOCKITEM[1]/OPENINGBALANCE");
    EXPECT_EQ(stock[0]["source_key"], "soap_opening");
    EXPECT_EQ(stock[0]["item_source_key"], "soap");
    EXPECT_EQ(stock[0]["quantity"], 25.0);
    // A missing OPENINGVALUE stays null and is not turned into 0, which would read as a real
    // amount.
    EXPECT_TRUE(stock[0]["net_amount"].is_null());
    EXPECT_EQ(stock[1]["quantity"], 1250.5);
    // Parentheses mark a negative amount, so (5,000.00) becomes -5000.
    EXPECT_EQ(stock[1]["net_amount"], -5000.0);
    // Rice has no BASEUNITS; its unit comes from the text after the number in "1,250.5 kg".
    EXPECT_EQ(stock[1]["normalized"]["unit"], "kg");
    EXPECT_EQ(result.warnings,
        QStringList({ QStringLiteral("Stock item \"Soap\" has an opening reridar without a reliable as-of date; it is "
                                     "staged as a review candidate only."),
            QStringLiteral("Stock item \"Rice\" has an opening reridar without a reliable as-of date; it is staged as "
                           "a review candidate only."),
            QStringLiteral("No LEDGER masters were found.") }));
}

// One voucher spreads over three record types: the sale itself, one record per usable inventory
// line and one for the tax total. The input mixes the alternative tag names for lists, item names
// and quantities, so the test shows that each spelling is read.
TEST(TallyXml, salesVoucherWithLinesAndTax)
{
    const QString voucher = QStringLiteral(
        "<VOUCHER VCHTYPE=\"Sales\" REMOTEID=\"r-1\"><DATE>20240401</DATE><VOUCHERNUMBER>INV 7</VOUCHERNUMBER>"
        "<PARTYLEDGERNAME>Ravi Traders</PARTYLEDGERNAME>"
        "<ALLINVENTORYENTRIES.LIST><STOCKITEMNAME>Soap</STOCKITEMNAME><BILLEDQTY> 10 "
        "Nos</BILLEDQTY><AMOUNT>1,000.00</AMOUNT></ALLINVENTORYENTRIES.LIST>"
        "<ALLINVENTORYENTRIES.LIST><BILLEDQTY>1</BILLEDQTY></ALLINVENTORYENTRIES.LIST>"
        "<INVENTORYENTRIES.LIST><ITEMNAME>Oil</ITEMNAME><ACTUALQTY>2 "
        "Ltr</ACTUALQTY><AMOUNT>(180.00)</AMOUNT></INVENTORYENTRIES.LIST>"
        "<LEDGERENTRIES.LIST><LEDGERNAME>Output CGST 9%</LEDGERNAME><AMOUNT>-90</AMOUNT></LEDGERENTRIES.LIST>"
        "<ALLLEDGERENTRIES.LIST><LEDGERNAME>Output SGST</LEDGERNAME><AMOUNT>-90</AMOUNT></ALLLEDGERENTRIES.LIST>"
        "<LEDGERENTRIES.LIST><LEDGERNAME>Taxable Sales</LEDGERNAME><AMOUNT>1000</AMOUNT></LEDGERENTRIES.LIST>"
        "</VOUCHER>");
    const auto result = run(envelope(message(voucher)));
    EXPECT_EQ(result.recordGroups.recordTypes(),
        QStringList({ QStringLiteral("sales"), QStringLiteral("salesItems"), QStringLiteral("taxRecords") }));
    const JsonMap &sale = result.recordGroups.records(QStringLiteral("sales"))[0];
    EXPECT_EQ(sale["source_locator"], "VOUCHER[1]");
    // The voucher number in lower case is the key that ties the parts together: lines carry it as
    // source_document_key, and line and tax keys are built from it.
    EXPECT_EQ(sale["source_key"], "inv 7");
    EXPECT_EQ(sale["transaction_date"], "2024-04-01");
    // The financial year starts on 1 April, so this date is the first day of 2024-25.
    EXPECT_EQ(sale["financial_year"], "2024-25");
    EXPECT_EQ(sale["party_source_key"], "ravi traders");
    // The sum of the two tax ledgers, -90 + -90. Taxable Sales is not counted as tax, though it is
    // among the three ledger_amounts checked below.
    EXPECT_EQ(sale["tax_amount"], -180.0);
    // Only the presence of the key is checked, not its value.
    EXPECT_TRUE(sale.contains("source_grand_total"));
    // Three lines are in the source, but the one without an item name is not counted.
    EXPECT_EQ(sale["normalized"]["inventory_line_count"], 2);
    EXPECT_EQ(sale["normalized"]["ledger_amounts"].size(), 3u);
    const auto &lines = result.recordGroups.records(QStringLiteral("salesItems"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["source_locator"], "VOUCHER[1]/INVENTORY[1]");
    EXPECT_EQ(lines[1]["source_locator"], "VOUCHER[1]/INVENTORY[2]"); // the nameless line takes no number
    EXPECT_EQ(lines[1]["source_key"], "inv 7_line_2");
    EXPECT_EQ(lines[1]["item_source_key"], "oil");
    EXPECT_EQ(lines[1]["quantity"], 2.0);
    EXPECT_EQ(lines[1]["unit"], "Ltr");
    EXPECT_EQ(lines[1]["net_amount"], -180.0);
    EXPECT_EQ(lines[0]["source_document_key"], "inv 7");
    const JsonMap &tax = result.recordGroups.records(QStringLiteral("taxRecords"))[0];
    // The two tax ledgers make a single record with their total; the separate amounts are kept in
    // tax_ledger_amounts.
    EXPECT_EQ(tax["source_locator"], "VOUCHER[1]/TAX_LEDGER_TOTAL");
    EXPECT_EQ(tax["source_key"], "inv 7_tax");
    EXPECT_EQ(tax["tax_amount"], -180.0);
    EXPECT_EQ(tax["normalized"]["tax_ledger_amounts"].size(), 2u);
    EXPECT_TRUE(
        result.warnings.contains(QStringLiteral("Voucher INV 7 inventory line has no item name and was skipped.")));
}

// Five vouchers cover the places a type can stand in: the VCHTYPE attribute, a VOUCHERTYPENAME
// child or a VCHTYPE child. The credit note and the empty voucher are skipped; the sales return is
// staged with the sales.
TEST(TallyXml, voucherTypesNumbersAndDates)
{
    const QString vouchers = message(
        QStringLiteral("<VOUCHER VCHTYPE=\"Credit Note\"><DATE>20240401</DATE></VOUCHER>"
                       "<VOUCHER><VOUCHERTYPENAME>Sales "
                       "Return</VOUCHERTYPENAME><DATE>20240331</DATE><REFERENCE>R-1</REFERENCE></VOUCHER>"
                       "<VOUCHER><VCHTYPE>Purchase</VCHTYPE><DATE>2024-04-01</DATE></VOUCHER>"
                       "<VOUCHER VCHTYPE=\"Sales\"><DATE>20230230</DATE><PARTYLEDGERNAME>A</PARTYLEDGERNAME></VOUCHER>"
                       "<VOUCHER/>"));
    const auto result = run(envelope(vouchers));
    EXPECT_EQ(result.skipped, 2);
    const auto &sales = result.recordGroups.records(QStringLiteral("sales"));
    const auto &purchases = result.recordGroups.records(QStringLiteral("purchases"));
    ASSERT_EQ(sales.size(), 2u);
    ASSERT_EQ(purchases.size(), 1u);
    // With no VOUCHERNUMBER the REFERENCE is used, put in lower case for the key.
    EXPECT_EQ(sales[0]["source_key"], "r-1");
    // 31 March 2024 is the last day of 2023-24, one day before the date in the voucher test above.
    EXPECT_EQ(sales[0]["financial_year"], "2023-24");
    // 20230230 has the right form but 30 February does not exist, so the date is left null and not
    // moved into March.
    EXPECT_TRUE(sales[1]["transaction_date"].is_null());
    // With neither number nor reference the key falls back to the position in the source, and the
    // skipped first voucher is counted in it.
    EXPECT_EQ(purchases[0]["source_key"], "voucher_3");
    // The whole list is compared, so the order is fixed too: voucher by voucher, each with party,
    // date, lines and tax in that order, then the absent masters. A voucher is named by its number
    // or reference if it has one and by #position otherwise.
    const QStringList expected = {
        QStringLiteral(
            "Voucher #1 has unsupported/missing type \"Credit Note\"; it was not classified as a sale or purchase."),
        QStringLiteral("Voucher R-1 has no party ledger."),
        QStringLiteral("Voucher R-1 contains no supported inventory lines; only its voucher-level metadata is staged."),
        QStringLiteral("Voucher R-1 has no recognizable GST/tax ledger; tax amount was left blank."),
        QStringLiteral("Voucher #3 has no party ledger."),
        QStringLiteral(
            "Voucher #3 has missing/invalid Tally date \"2024-04-01\"; date and financial year were left blank."),
        QStringLiteral("Voucher #3 contains no supported inventory lines; only its voucher-level metadata is staged."),
        QStringLiteral("Voucher #3 has no recognizable GST/tax ledger; tax amount was left blank."),
        QStringLiteral(
            "Voucher #4 has missing/invalid Tally date \"20230230\"; date and financial year were left blank."),
        QStringLiteral("Voucher #4 contains no supported inventory lines; only its voucher-level metadata is staged."),
        QStringLiteral("Voucher #4 has no recognizable GST/tax ledger; tax amount was left blank."),
        QStringLiteral(
            "Voucher #5 has unsupported/missing type \"unknown\"; it was not classified as a sale or purchase."),
        QStringLiteral("No LEDGER masters were found."),
        QStringLiteral("No STOCKITEM masters were found."),
    };
    EXPECT_EQ(result.warnings, expected);
}

TEST(TallyXml, valueHelpers)
{
    // A minus sign or parentheses make a number negative; a Dr or Cr suffix leaves the sign alone.
    // Text with two signs or without digits gives no value, which stays distinct from a real zero.
    const std::vector<std::pair<QString, std::optional<double>>> numbers = {
        { QStringLiteral("1,000.00 Dr"), 1000.0 },
        { QStringLiteral("-1000.00"), -1000.0 },
        { QStringLiteral("(500)"), -500.0 },
        { QStringLiteral("(1,180.00)"), -1180.0 },
        { QStringLiteral("1,180.00 Cr"), 1180.0 },
        { QStringLiteral("₹ 12"), 12.0 },
        { QStringLiteral("+-5"), std::nullopt },
        { QStringLiteral("Dr"), std::nullopt },
    };
    for (const auto &[text, expected] : numbers)
        EXPECT_EQ(tally_xml::number(text), expected) << text.toStdString();
    // 2024 is a leap year, so 29 February is accepted and 30 February is refused.
    EXPECT_EQ(tally_xml::tallyDate(QStringLiteral("20240229")), QStringLiteral("2024-02-29"));
    EXPECT_EQ(tally_xml::tallyDate(QStringLiteral("20240230")), std::nullopt);
    EXPECT_TRUE(tally_xml::looksLikeTaxLedger(QStringLiteral("Sales Tax")));
    EXPECT_TRUE(tally_xml::looksLikeTaxLedger(QStringLiteral("Output CGST 9%")));
    // A plain search for "tax" would match here as well and add the sales value to the tax total.
    EXPECT_FALSE(tally_xml::looksLikeTaxLedger(QStringLiteral("Taxable Sales")));
    // Tabs and line breaks count as white space too, so a name wrapped in the source gets the same
    // key.
    EXPECT_EQ(tally_xml::stableKey(QStringLiteral("  Cash \t In\nHand ")), QStringLiteral("cash in hand"));
}

// The inner message lies inside the outer one, and its stock item must be found exactly once.
// Collecting all descendants of both messages would stage B twice and give three records. The
// messages also stand directly under the envelope, without the usual BODY levels.
TEST(TallyXml, nestedMessagesAreFound)
{
    const auto result
        = run(QStringLiteral("<ENVELOPE><TALLYMESSAGE><LEDGER NAME=\"A\"/><TALLYMESSAGE><STOCKITEM NAME=\"B\"/>"
                             "</TALLYMESSAGE></TALLYMESSAGE></ENVELOPE>"));
    EXPECT_EQ(result.recordCount(), 2);
    // With one ledger and one stock item present, neither note about absent masters is due.
    EXPECT_TRUE(result.warnings.isEmpty()) << result.warnings.join(QLatin1Char('|')).toStdString();
}
