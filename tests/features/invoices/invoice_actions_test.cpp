// The invoice desk's actions as values: the sheet's entries, the payment dialog's prefill,
// amount checks and messages, the document and file names, the WhatsApp bill and link,
// the questions, and what the document preview derives from its invoice or quotation.
#include "features/invoices/domain/invoice_actions.h"
#include "features/invoices/domain/invoice_preview.h"

#include "features/invoices/invoice_desk_fixtures.h"
#include "support/test_support.h"

#include <QtCore/QUrlQuery>

#include <gtest/gtest.h>

namespace tarvello {
namespace {

using namespace invoice_desk;
using test::deskContact;
using test::deskInvoice;
using test::q;

// Checks the functions that turn an invoice, a quotation or typed text into the titles, messages,
// file names and links of the invoice desk. Each test builds its values with the desk fixtures,
// calls the functions directly and compares the text, mostly in full, so a change of wording,
// spacing or rounding shows up here. No widget or database takes part and no test changes shared
// state, so they can run in any order. This one fixed date keeps the dated texts the same on every
// run.
const QDate kBillDay(2025, 3, 5);

// Keeps the order of the entries, so comparing the result checks their sequence as well as their
// presence.
QStringList titles(const QList<SheetEntry> &entries)
{
    QStringList found;
    for (const SheetEntry &entry : entries)
        found << entry.title;
    return found;
}

// Five entries are offered in every state; what follows them depends on the invoice. A due one
// adds payment, cancel and delete, a paid one cancel and delete, a cancelled one delete alone.
TEST(InvoiceSheetTest, OffersWhatTheInvoiceAllows)
{
    const QStringList always { q("View & Preview Bill"), q("Print Standard Bill (A4)"), q("Print Half-Page Bill (A5)"),
        q("Print Thermal Receipt (80mm)"), q("Edit Invoice") };
    // 1500 less 500 paid leaves 1000 due, which brings in the two payment entries.
    const QList<SheetEntry> due = sheetEntries(deskInvoice(QStringLiteral("d"), kBillDay, 1500, 500));
    const QStringList whenDue = always
        + QStringList { q("Receive Payment (Partial / Full)"), q("Mark as Paid in Full"), q("Cancel Invoice"),
              q("Delete Invoice") };
    EXPECT_EQ(titles(due), whenDue);
    // Index 5 is the first entry after the five fixed ones, so a new fixed entry shifts these
    // numbers and the dividers below.
    EXPECT_EQ(due.at(5).subtitle, q("Record Udhar instalment with Cash / UPI / Bank"));
    EXPECT_TRUE(due.at(6).subtitle.isEmpty());
    // The dividers follow the first, the fourth and the fifth entry.
    QList<int> dividers;
    for (int n = 0; n < int(due.size()); ++n)
        if (due.at(n).dividerAfter)
            dividers << n;
    EXPECT_EQ(dividers, (QList<int> { 0, 3, 4 }));

    EXPECT_EQ(titles(sheetEntries(deskInvoice(QStringLiteral("p"), kBillDay, 1500, 1500))),
        (always + QStringList { q("Cancel Invoice"), q("Delete Invoice") }));
    EXPECT_EQ(titles(sheetEntries(test::cancelled(deskInvoice(QStringLiteral("c"), kBillDay, 1500, 0)))),
        (always + QStringList { q("Delete Invoice") }));
    // A cancelled invoice that still says something is due offers no payment either.
    Invoice odd = deskInvoice(QStringLiteral("o"), kBillDay, 1500, 0);
    // The status is set by hand because test::cancelled would also clear the remainder; here 1500
    // must stay due.
    odd.status = InvoiceStatus::cancelled;
    EXPECT_FALSE(canCollectPayment(odd));
    EXPECT_EQ(titles(sheetEntries(odd)), (always + QStringList { q("Delete Invoice") }));
}

// Whole amounts are written without decimals and others with two. Rounding comes before that
// choice: 99.999 becomes 100.00 and so reads "100".
TEST(PaymentPrefillTest, IsTheDueToThePaisa)
{
    const struct
    {
        double due;
        const char *text;
    } cases[] = { { 1500, "1500" }, { 100.4, "100.40" }, { 100.6, "100.60" }, { 1234.5, "1234.50" }, { 0.01, "0.01" },
        { 99.999, "100" } };
    for (const auto &row : cases)
        EXPECT_EQ(amountFieldText(row.due), QString::fromLatin1(row.text)) << row.due;
    // What the field holds reads back as the due, so "Full Due" settles it.
    EXPECT_DOUBLE_EQ(*readTypedAmount(amountFieldText(100.4)).amount, 100.4);
}

// Three kinds of refusal have their own message: nothing typed, text that is no finite number, and
// a number that is not above zero. "NaN" and "Infinity" are in the table because number parsers
// often accept them, and "1e400" because it is too large for a double.
TEST(PaymentAmountTest, RefusesWhatIsNoAmountWithAMessage)
{
    const struct
    {
        const char *text;
        const char *error;
    } refused[] = { { "", "Enter the amount received." }, { "   ", "Enter the amount received." },
        { "abc", "Enter a valid amount, like 1500 or 250.50." },
        { "NaN", "Enter a valid amount, like 1500 or 250.50." },
        { "Infinity", "Enter a valid amount, like 1500 or 250.50." },
        { "1e400", "Enter a valid amount, like 1500 or 250.50." }, { "0", "Enter an amount greater than ₹0." },
        { "-5", "Enter an amount greater than ₹0." }, { "0.00", "Enter an amount greater than ₹0." } };
    for (const auto &row : refused) {
        // A refused text gives no amount and an error, so a caller can test the amount before
        // using it.
        const TypedAmount typed = readTypedAmount(QString::fromUtf8(row.text));
        EXPECT_FALSE(typed.amount.has_value()) << row.text;
        EXPECT_EQ(typed.error, QString::fromUtf8(row.error)) << row.text;
    }
    // Outer spaces and the thousands comma are dropped before the number is read.
    EXPECT_DOUBLE_EQ(*readTypedAmount(QStringLiteral(" 2,000 ")).amount, 2000);
    EXPECT_DOUBLE_EQ(*readTypedAmount(QStringLiteral("250.50")).amount, 250.5);
}

// The first argument is the money handed over and the second the change given back; the message
// names the difference, so 2000 with 500 change settles 1500.
TEST(PaymentMessageTest, NamesWhatWasSettledAndTheChange)
{
    EXPECT_EQ(paymentMessage(2000, 500, QStringLiteral("UPI")), q("₹1500 settled via UPI (Change: ₹500)!"));
    EXPECT_EQ(paymentMessage(800, 0, QStringLiteral("Cash")), q("₹800 received via Cash! Reridar updated."));
    EXPECT_EQ(paymentMessage(100.4, 0, QStringLiteral("Cash")), q("₹100 received via Cash! Reridar updated."));
    // 101 - 0.4 = 100.6 is shown as ₹101, and the change of 0.4 as ₹0. Since each is rounded
    // separately, the two need not add up to the sum received.
    EXPECT_EQ(paymentMessage(101, 0.4, QStringLiteral("Card")), q("₹101 settled via Card (Change: ₹0)!"))
        << "halves away from zero, each amount on its own";
    // Change of one paisa counts as none, so the message takes its "received" form.
    EXPECT_EQ(paymentMessage(50, 0.01, QStringLiteral("Cash")), q("₹50 received via Cash! Reridar updated."));
    EXPECT_EQ(wholeRupees(1234.5), q("₹1235"));
    EXPECT_EQ(paymentModes(),
        (QStringList {
            QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Bank Transfer"), QStringLiteral("Card") }));
}

// The questions must tell the user what will be undone, so the tests look for the effects on stock
// and payments and not just for the invoice number.
TEST(QuestionTest, NamesTheInvoiceAndWhatGoes)
{
    Invoice posted = deskInvoice(QStringLiteral("7"), kBillDay, 1500, 500, QStringLiteral("Ravi Traders"));
    const Question cancel = cancelQuestion(posted);
    EXPECT_TRUE(cancel.text.contains(q("#INV-7 (Ravi Traders, ₹1,500)"))) << cancel.text.toStdString();
    EXPECT_TRUE(cancel.text.contains(QStringLiteral("back into stock")));
    EXPECT_EQ(cancel.yes, QStringLiteral("Cancel Invoice"));
    const Question remove = deleteQuestion(posted);
    EXPECT_TRUE(remove.text.contains(QStringLiteral("back into stock")));
    EXPECT_TRUE(remove.text.contains(QStringLiteral("payments are removed")));
    // Its stock was returned by the cancelling, so promising it again would mislead the user.
    const Question removeCancelled = deleteQuestion(test::cancelled(posted));
    EXPECT_FALSE(removeCancelled.text.contains(QStringLiteral("stock"))) << "its stock came back when it was cancelled";
    // This invoice has no customer name, which the question replaces with the walk-in wording.
    EXPECT_TRUE(
        deleteQuestion(deskInvoice(QStringLiteral("8"), kBillDay, 10, 10)).text.contains(q("Walk-in Customer")));
}

TEST(DocumentNameTest, JobsAndFilesAreNamedByTheInvoice)
{
    EXPECT_EQ(printJobName(PrintKind::a4, QStringLiteral("INV-9")), QStringLiteral("Invoice_INV-9"));
    EXPECT_EQ(printJobName(PrintKind::a5, QStringLiteral("INV-9")), QStringLiteral("Invoice_A5_INV-9"));
    EXPECT_EQ(printJobName(PrintKind::thermal, QStringLiteral("INV-9")), QStringLiteral("Purja_INV-9"));
    EXPECT_EQ(printNotice(PrintKind::a5), QStringLiteral("Generating A5 Half-Page Invoice..."));
    // Path separators, the other characters Windows forbids in file names, and line breaks each
    // become one hyphen. Dots stay, so "../../etc" turns into "..-..-etc", a single name with no
    // folder in it.
    const struct
    {
        const char *number;
        const char *file;
    } files[] = { { "INV-123456", "Invoice_INV-123456.pdf" }, { "INV/24/7", "Invoice_INV-24-7.pdf" },
        { "A\\B:C*D?E\"F<G>H|I", "Invoice_A-B-C-D-E-F-G-H-I.pdf" }, { "../../etc", "Invoice_..-..-etc.pdf" },
        { "x\ny", "Invoice_x-y.pdf" } };
    for (const auto &row : files)
        EXPECT_EQ(
            pdfFileName(QStringLiteral("Invoice"), QString::fromLatin1(row.number)), QString::fromLatin1(row.file));
    // An empty prefix still leaves its underscore in the name.
    EXPECT_EQ(pdfFileName(QString(), QStringLiteral("x")), QStringLiteral("_x.pdf"));
}

// 1500 with 500 paid, so 1000 is due. The customer name differs from the contact "Asha" used
// below, which shows that the contact's name wins in the greeting.
Invoice billInvoice()
{
    Invoice invoice = deskInvoice(QStringLiteral("42"), kBillDay, 1500, 500, QStringLiteral("Walk In Ravi"));
    return invoice;
}

// Without a UPI id the payment block is left out but the blank lines around it stay, hence the
// three line breaks before the thanks.
TEST(WhatsAppBillTest, ReadsByteForByteWithoutUpi)
{
    const Contact asha = deskContact(QStringLiteral("c"), QStringLiteral("Asha"), QStringLiteral("98765 43210"));
    EXPECT_EQ(billMessage(billInvoice(), asha, QStringLiteral("Sharma Kirana"), std::nullopt),
        q("Namaste Asha ji,\nHere is your bill from Sharma Kirana:\n• Invoice #: INV-42\n• Date: 05 Mar 2025\n"
          "• Total Amount: ₹1,500\n• Reridar Due: ₹1,000\n\n\nThank you for your business!\n"));
}

TEST(WhatsAppBillTest, ReadsByteForByteWithUpiAndAPaidBillSaysNil)
{
    Invoice paid = deskInvoice(QStringLiteral("43"), kBillDay, 1500, 1500);
    // With neither contact nor customer name the greeting falls back to "Valued Customer". The
    // ampersand in the store name must be written as %26 in the payment link, or it would end the
    // pn parameter early.
    EXPECT_EQ(billMessage(paid, std::nullopt, QStringLiteral("Sharma & Sons"), QStringLiteral("sharma@upi")),
        q("Namaste Valued Customer ji,\nHere is your bill from Sharma & Sons:\n• Invoice #: INV-43\n"
          "• Date: 05 Mar 2025\n• Total Amount: ₹1,500\n• Reridar Due: Nil\n\nUPI Payment Link:\n"
          "upi://pay?pa=sharma@upi&pn=Sharma%20%26%20Sons&am=1500.0&cu=INR\n\nThank you for your business!\n"));
    // A part payment asks for the rest: 200 - 100.5 = 99.5. The missing store name becomes "our
    // store" in the text and "Store" in the link.
    Invoice part = deskInvoice(QStringLiteral("44"), kBillDay, 200, 100.5, QStringLiteral("Meena"));
    const QString text = billMessage(part, std::nullopt, std::nullopt, QStringLiteral("m@upi"));
    EXPECT_TRUE(text.contains(QStringLiteral("&pn=Store&am=99.5&cu=INR\n"))) << text.toStdString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Namaste Meena ji,\nHere is your bill from our store:")));
    // An empty UPI id is no UPI id.
    EXPECT_FALSE(billMessage(part, std::nullopt, std::nullopt, QString()).contains(QStringLiteral("upi://")));
}

// Punctuation is stripped from the phone and a ten-digit number gets the prefix 91. "12345" is too
// short, so the link then carries no number, just as it does without a phone or a contact.
TEST(WhatsAppBillTest, TheLinkFollowsTheDeskPhoneRuleAndDecodesBack)
{
    // The UPI id puts a link with its own "&" and "=" into the message. If these were not escaped,
    // the text parameter would be cut off at the first of them.
    const QString message = billMessage(billInvoice(), std::nullopt, std::nullopt, QStringLiteral("a@b"));
    const struct
    {
        std::optional<QString> phone;
        const char *path;
    } rows[] = { { QStringLiteral("+91 98765 43210"), "/919876543210" },
        { QStringLiteral("98765-43210"), "/919876543210" }, { QStringLiteral("12345"), "/" }, { std::nullopt, "/" } };
    for (const auto &row : rows) {
        const QUrl link = billLink(deskContact(QStringLiteral("c"), QStringLiteral("C"), row.phone), message);
        EXPECT_EQ(link.path(), QString::fromLatin1(row.path)) << row.phone.value_or(QStringLiteral("-")).toStdString();
        // Decoding must give back the whole message, rupee signs, bullets and line breaks
        // included.
        EXPECT_EQ(QUrlQuery(link).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), message);
    }
    EXPECT_EQ(billLink(std::nullopt, message).path(), QStringLiteral("/"));
    EXPECT_TRUE(billLink(std::nullopt, message).toString(QUrl::FullyEncoded).contains(QStringLiteral("%0A")));
}

TEST(PreviewSubjectTest, AnInvoiceIsPaidAtATenthOfAPaisa)
{
    PreviewSubject subject;
    // Leaves about 0.0009 unpaid, just under the limit of 0.001.
    subject.invoice = deskInvoice(QStringLiteral("1"), kBillDay, 1234.5, 1234.5 - 0.0009, QStringLiteral("Ravi"));
    EXPECT_TRUE(subject.isPaid());
    EXPECT_EQ(subject.statusText(), QStringLiteral("PAID"));
    // Only the remainder changes. The fixture's status still says paid, so isPaid() must go by the
    // amount and not by the status.
    subject.invoice->remainingAmount = 0.002;
    EXPECT_FALSE(subject.isPaid());
    EXPECT_EQ(subject.statusText(), QStringLiteral("DUE / UDHAR"));
    EXPECT_EQ(subject.documentTitle(), QStringLiteral("Invoice #INV-1"));
    EXPECT_EQ(subject.subtitle(), q("Ravi • Total: ₹1,234.50"));
    EXPECT_EQ(subject.fileName(), QStringLiteral("Invoice_INV-1.pdf"));
    // The key is made of the format and the invoice id "1", not the number "INV-1".
    EXPECT_EQ(subject.renderKey(PreviewFormat::a5), QStringLiteral("A5_1"));
    // This contact has a phone but an empty name, so the name comes from the invoice while the
    // link still uses the contact's phone.
    subject.customer = deskContact(QStringLiteral("c"), QString(), QStringLiteral("+91 98765 43210"));
    EXPECT_EQ(subject.customerDisplayName(), QStringLiteral("Ravi")) << "an empty contact name falls back";
    subject.invoice->customerName.reset();
    EXPECT_EQ(subject.customerDisplayName(), QStringLiteral("Walk-in Customer"));
    // The amount here has two decimals and no thousands comma, unlike the subtitle above.
    EXPECT_EQ(subject.whatsAppMessage(),
        q("Hello Walk-in Customer,\nYour Bill #INV-1 for amount Rs. 1234.50 is ready.\nThank you for choosing us!"));
    EXPECT_EQ(subject.whatsAppLink().path(), QStringLiteral("/919876543210"));
}

// With only the quotation set, the subject takes number, customer and total from it and is never
// shown as paid or due.
TEST(PreviewSubjectTest, AQuotationIsAnEstimateUnderItsOwnNumber)
{
    Quotation quotation;
    quotation.id = QStringLiteral("q1");
    quotation.quotationNumber = QStringLiteral("QT/7");
    quotation.customerName = QStringLiteral("Neha");
    quotation.totalAmount = 999;
    PreviewSubject subject;
    subject.quotation = quotation;
    EXPECT_TRUE(subject.isQuotation());
    EXPECT_FALSE(subject.isPaid());
    EXPECT_EQ(subject.statusText(), QStringLiteral("ESTIMATE"));
    EXPECT_EQ(subject.documentTitle(), QStringLiteral("Quotation #QT/7"));
    EXPECT_EQ(subject.fileName(), QStringLiteral("Quotation_QT-7.pdf"));
    // The quotation is also turned into an invoice, which keeps the quotation's number with the
    // slash; only the file name replaces it.
    EXPECT_EQ(subject.effectiveInvoice(QDateTime(kBillDay, QTime(9, 0))).invoiceNumber, QStringLiteral("QT/7"));
    EXPECT_EQ(subject.whatsAppLink().path(), QStringLiteral("/")) << "no phone: the user picks the chat";
    // The phone stored on the quotation is enough for the link, as no contact is set here.
    subject.quotation->customerPhone = QStringLiteral("9876543210");
    EXPECT_EQ(subject.whatsAppLink().path(), QStringLiteral("/919876543210"));
    EXPECT_TRUE(subject.whatsAppMessage().contains(QStringLiteral("Your Quotation #QT/7 for amount Rs. 999.00")));
}

} // namespace
} // namespace tarvello
