// The party block under the header: the standard two cards, the ledger box, the
// creative block, the executive cards and the compact A5 block.
#include "core/models/payment_mode.h"
#include "core/services/pdf_service/document_frame.h"

namespace tarvello::documents {

namespace {

// Builds the block that names the seller and the customer on an invoice, with its date, its due or
// paid state and optional extras. buildPartyDetails wraps the frame in a PartyValues, picks one of
// five layouts by page size and design, and returns the finished block tree. PartyValues holds the
// shared fallbacks and tests, such as the walk-in name and whether a due line is wanted. The
// standard cards and the ledger box share fromColumn and toColumn; the other three layouts build
// their own columns. Nothing is stored between calls.
const Color blueGrey = hex(0x37474F);

// An empty string counts as missing, so a field saved as blank does not leave a label with nothing
// after it. A string of spaces still counts as present.
bool present(const std::optional<QString> &value)
{
    return value && !value->isEmpty();
}

// The values of the block, as the data of the sale gives them.
struct PartyValues
{
    // Held by reference, so a PartyValues must not outlive its frame. buildPartyDetails keeps it
    // as a local and passes it down by const reference.
    const DocumentFrame &frame;

    const Invoice &invoice() const { return frame.invoice; }

    // The linked contact wins over the name stored on the invoice. The walk-in text appears when
    // there is no contact and the invoice has no stored name either.
    QString customerName() const
    {
        if (frame.customer)
            return frame.customer->name;
        return invoice().customerName.value_or(QStringLiteral("Walk-in Customer"));
    }
    // The pointer to member lets phone, address and gstin share one check. A missing contact and a
    // blank field both give nullopt, so a caller needs a single if before it dereferences the
    // result.
    std::optional<QString> customerField(std::optional<QString> Contact::*field) const
    {
        if (!frame.customer || !present(frame.customer.value().*field))
            return std::nullopt;
        return frame.customer.value().*field;
    }
    std::optional<QString> phone() const { return customerField(&Contact::phone); }
    std::optional<QString> address() const { return customerField(&Contact::address); }
    std::optional<QString> gstin() const { return customerField(&Contact::gstin); }

    bool settled() const { return isSettled(invoice()); }
    // Settling an invoice hides its due date, so a layout that tests this and settled() cannot
    // show a due line and a paid line together.
    bool dueLineWanted() const { return invoice().dueDate.has_value() && !settled(); }
    QString date() const { return documentDate(invoice().date, QStringLiteral("dd MMM yyyy, hh:mm AP")); }
    // Dereferences the due date unchecked: call it after dueLineWanted() or a direct test of
    // invoice().dueDate.
    QString dueDate(const QString &pattern) const { return documentDate(*invoice().dueDate, pattern); }
    std::optional<QString> placeOfSupply() const { return placeOfSupplyText(invoice()); }
    QString reverseCharge() const { return invoice().isReverseCharge ? QStringLiteral("Yes") : QStringLiteral("No"); }
    bool hasDoctor() const { return present(invoice().doctorName); }
    // The doctor's name after `prefix`, with the registration number in brackets
    // after `regPrefix` when there is one.
    QString doctor(const QString &prefix, const QString &regPrefix) const
    {
        QString line = prefix + invoice().doctorName.value_or(QString());
        // With the name Rao, the number 123 and the prefixes toColumn passes, the result is
        // "Prescribed By: Dr. Rao (Reg: 123)". An empty regPrefix leaves just the number in the
        // brackets, as in "Dr: Rao (123)".
        if (present(invoice().doctorRegNo))
            line += QStringLiteral(" (") + regPrefix + *invoice().doctorRegNo + QLatin1Char(')');
        return line;
    }
    // The layouts dereference soldBy directly, so they must test this first.
    bool hasSeller() const { return present(invoice().soldBy); }
    // The label has to be set, but it is the value that must also be non-empty: a label without a
    // value prints nothing.
    bool hasCustomField() const { return invoice().customFieldLabel && present(invoice().customFieldValue); }
    QString customField() const
    {
        return invoice().customFieldLabel.value_or(QString()) + QStringLiteral(": ")
            + invoice().customFieldValue.value_or(QString());
    }
};

// Gives a null block for an unwanted line, so a column can be written as one list. The value is
// built before the test runs, which is why fromColumn passes value_or(QString()) instead of
// dereferencing an optional that may be unset.
BlockPtr lineIf(bool wanted, const QString &value, double size, TextOptions options = {})
{
    return wanted ? text(value, size, options) : nullptr;
}

// The seller's data comes from the shown fields of the frame, not from the invoice. An unset
// address or phone puts a null entry in the list handed to column.
BlockPtr fromColumn(const PartyValues &values)
{
    const DocumentFrame &frame = values.frame;
    return column({
        boldText(QStringLiteral("BILLED FROM:"), 8.5, grey),
        gap(2),
        boldText(frame.shownBusinessName, 12),
        lineIf(frame.shownAddress.has_value(), frame.shownAddress.value_or(QString()), 9),
        lineIf(frame.shownPhone.has_value(), QStringLiteral("Phone: ") + frame.shownPhone.value_or(QString()), 9),
    });
}

// Starts with the heading and the name, then appends a line for each piece of data that exists, so
// the height of the column varies with the sale. Each text is aligned right and the column aligns
// its blocks to the end, so wrapped and short lines share one edge.
BlockPtr toColumn(const PartyValues &values)
{
    const HAlign right = HAlign::right;
    const Invoice &invoice = values.invoice();
    std::vector<BlockPtr> lines = {
        text(QStringLiteral("BILLED TO:"), 8.5, { .bold = true, .color = grey, .align = right }),
        gap(2),
        text(values.customerName(), 12, { .bold = true, .align = right }),
    };
    if (const auto phone = values.phone())
        lines.push_back(text(QStringLiteral("Phone: ") + *phone, 9, { .align = right }));
    if (const auto address = values.address())
        lines.push_back(text(*address, 9, { .align = right }));
    if (const auto gstin = values.gstin())
        lines.push_back(text(QStringLiteral("GSTIN: ") + *gstin, 9,
            { .bold = true, .color = values.frame.design.accent, .align = right }));
    // Sets the tax lines apart from the contact lines. The place of supply depends on
    // placeOfSupplyText giving one, while the reverse charge line is printed for every sale, as
    // Yes or No.
    lines.push_back(gap(2));
    if (const auto place = values.placeOfSupply())
        lines.push_back(text(
            QStringLiteral("Place of Supply: ") + *place, 8.5, { .bold = true, .color = darkGrey, .align = right }));
    lines.push_back(
        text(QStringLiteral("Reverse Charge (RCM): ") + values.reverseCharge(), 8, { .color = grey, .align = right }));
    lines.push_back(gap(2));
    lines.push_back(text(QStringLiteral("Date: ") + values.date(), 9, { .align = right }));
    // Three outcomes: unsettled with a due date gives the red line, settled gives the green one,
    // and unsettled without a due date gives neither.
    if (values.dueLineWanted())
        lines.push_back(text(
            QStringLiteral("Due Date: ") + values.dueDate(QStringLiteral("dd MMM yyyy")) + QStringLiteral(" (Udhar)"),
            9, { .bold = true, .color = dueRed, .align = right }));
    else if (values.settled())
        lines.push_back(
            text(QStringLiteral("Payment: PAID IN FULL"), 9, { .bold = true, .color = paidGreen, .align = right }));
    // The gap sits inside the condition, here and in the two blocks below, so an absent extra
    // leaves no blank space behind.
    if (values.hasDoctor()) {
        lines.push_back(gap(2));
        lines.push_back(text(values.doctor(QStringLiteral("Prescribed By: Dr. "), QStringLiteral("Reg: ")), 8.5,
            { .bold = true, .color = blueGrey, .align = right }));
    }
    if (values.hasSeller()) {
        lines.push_back(gap(2));
        lines.push_back(text(
            QStringLiteral("Sold By: ") + *invoice.soldBy, 8.5, { .bold = true, .color = blueGrey, .align = right }));
    }
    if (values.hasCustomField()) {
        lines.push_back(gap(2));
        lines.push_back(text(values.customField(), 8.5, { .color = darkGrey, .align = right }));
    }
    return column(std::move(lines), CrossAlign::end);
}

// Padding and border width are fixed here, so a change reaches the standard cards and the customer
// card of creativeBlock. The executive cards set up their own boxes and are not affected.
BlockPtr card(BlockPtr content, Color fill, Color border, double radius)
{
    return box(std::move(content),
        { .padding = Insets::all(8), .fill = fill, .borders = pdf::Borders::all(0.8, border), .radius = radius });
}

// Both cards get the same weight, 1, so the width is shared evenly however long the text on either
// side is.
BlockPtr standardCards(const PartyValues &values)
{
    const Color fill = hex(0xF8FAFC);
    const Color border = hex(0xE2E8F0);
    return row({ { card(fromColumn(values), fill, border, 6), 1 }, { hgap(12) },
        { card(toColumn(values), fill, border, 6), 1 } });
}

// Puts the same two columns as the standard cards into one black-bordered box, parted by a
// vertical rule instead of by two card edges. A change to fromColumn or toColumn therefore shows
// in both layouts.
BlockPtr ledgerBox(const PartyValues &values)
{
    const pdf::Stroke black = pdf::Stroke::solid(0.8, pdf::black);
    return box(row({ { fromColumn(values), 1 }, { hgap(8) }, { std::make_shared<pdf::VerticalRule>(black, 60) },
                   { hgap(12) }, { toColumn(values), 1 } }),
        { .padding = Insets::all(8), .borders = pdf::Borders::all(0.8, pdf::black), .expand = true });
}

// The customer's details and the extras go into a filled card on the left. The dates, payment
// state and seller stand in an open, right-aligned column beside it.
BlockPtr creativeBlock(const PartyValues &values)
{
    const Color magenta = hex(0x8B1E64);
    const Invoice &invoice = values.invoice();
    std::vector<BlockPtr> left = {
        boldText(QStringLiteral("INVOICE TO:"), 8.5, magenta),
        gap(3),
        boldText(values.customerName(), 12),
    };
    if (const auto phone = values.phone())
        left.push_back(text(QStringLiteral("Phone: ") + *phone, 9, { .color = darkGrey }));
    if (const auto address = values.address())
        left.push_back(text(*address, 9, { .color = darkGrey }));
    if (const auto gstin = values.gstin())
        left.push_back(boldText(QStringLiteral("GSTIN: ") + *gstin, 9, values.frame.design.accent));
    if (values.hasDoctor())
        left.push_back(boldText(values.doctor(QStringLiteral("Dr: "), QString()), 8.5, magenta));
    if (values.hasSeller())
        left.push_back(boldText(QStringLiteral("Sold By: ") + *invoice.soldBy, 8.5, magenta));
    if (values.hasCustomField())
        left.push_back(text(values.customField(), 8.5, { .color = darkGrey }));

    const HAlign alignRight = HAlign::right;
    std::vector<BlockPtr> right = {
        text(QStringLiteral("INVOICE DATE"), 8, { .bold = true, .color = hex(0x757575), .align = alignRight }),
        text(values.date(), 9.5, { .bold = true, .align = alignRight }),
        gap(4),
    };
    // Each branch adds its own closing gap. When neither applies, the seller lines follow the date
    // after the one gap already in the list, with no doubled space.
    if (values.dueLineWanted()) {
        right.push_back(
            text(QStringLiteral("DUE DATE (UDHAR)"), 8, { .bold = true, .color = dueRed, .align = alignRight }));
        right.push_back(text(values.dueDate(QStringLiteral("dd MMM yyyy")), 9.5,
            { .bold = true, .color = dueRed, .align = alignRight }));
        right.push_back(gap(4));
    } else if (values.settled()) {
        right.push_back(
            text(QStringLiteral("PAYMENT STATUS"), 8, { .bold = true, .color = hex(0x757575), .align = alignRight }));
        right.push_back(
            text(QStringLiteral("PAID IN FULL"), 9.5, { .bold = true, .color = paidGreen, .align = alignRight }));
        right.push_back(gap(4));
    }
    const DocumentFrame &frame = values.frame;
    right.push_back(
        text(QStringLiteral("FROM: ") + frame.shownBusinessName, 9, { .color = darkGrey, .align = alignRight }));
    if (frame.shownAddress)
        right.push_back(text(*frame.shownAddress, 8.5, { .color = grey, .align = alignRight }));
    if (frame.shownPhone)
        right.push_back(text(QStringLiteral("Ph: ") + *frame.shownPhone, 8.5, { .color = grey, .align = alignRight }));

    return row({ { card(column(std::move(left)), hex(0xFDF2F8), hex(0xFBCFE8), 6), 1 }, { hgap(16) },
        { column(std::move(right), CrossAlign::end), 1 } });
}

// The label is always white, so the fill must be dark enough to read it against.
BlockPtr headingChip(const QString &label, Color fill)
{
    return box(boldText(label, 7.5, pdf::white), { .padding = Insets::symmetric(6, 2), .fill = fill, .radius = 2 });
}

// The customer and the extras are on the left, the date and payment facts on the right. Unlike the
// other layouts, this one also names the payment mode, and it does not print the seller.
BlockPtr executiveCards(const PartyValues &values)
{
    const Invoice &invoice = values.invoice();
    const Color navy = hex(0x1E293B);
    std::vector<BlockPtr> left = {
        headingChip(QStringLiteral("BILLED TO"), navy),
        gap(4),
        boldText(values.customerName(), 11),
    };
    if (const auto phone = values.phone())
        left.push_back(text(QStringLiteral("Phone: ") + *phone, 8.5));
    if (const auto address = values.address())
        left.push_back(text(*address, 8.5));
    if (const auto gstin = values.gstin())
        left.push_back(boldText(QStringLiteral("GSTIN: ") + *gstin, 8.5, values.frame.design.accent));
    if (values.hasDoctor())
        left.push_back(boldText(values.doctor(QStringLiteral("Dr: "), QString()), 8.5, navy));
    if (values.hasSeller())
        left.push_back(boldText(QStringLiteral("Sold By: ") + *invoice.soldBy, 8.5, navy));
    if (values.hasCustomField())
        left.push_back(text(values.customField(), 8.5, { .color = darkGrey }));

    std::vector<BlockPtr> right = {
        headingChip(QStringLiteral("INVOICE DETAILS"), hex(0xD97706)),
        gap(4),
        text(QStringLiteral("Date: ") + values.date(), 8.5),
    };
    // This layout tests isUdhar() where the others use dueLineWanted(). The dueDate test has to
    // stay in the condition because values.dueDate() dereferences it.
    if (invoice.dueDate && invoice.isUdhar())
        right.push_back(boldText(
            QStringLiteral("Due Date: ") + values.dueDate(QStringLiteral("dd MMM yyyy")) + QStringLiteral(" (Udhar)"),
            8.5, dueRed));
    else if (values.settled())
        right.push_back(boldText(QStringLiteral("Payment: PAID IN FULL"), 8.5, paidGreen));
    // With a stored payment method, the text comes from takenPaymentMode, which also receives the
    // paid and remaining amounts. Without one it rests on settled() alone: Paid or Udhar.
    const QString mode = invoice.paymentMethod
        ? takenPaymentMode(*invoice.paymentMethod, invoice.paidAmount, invoice.remainingAmount)
        : (values.settled() ? QStringLiteral("Paid") : QStringLiteral("Udhar"));
    right.push_back(text(QStringLiteral("Payment Mode: ") + mode, 8.5));

    const Color border = hex(0xCBD5E1);
    return row({ { box(column(std::move(left)),
                       { .padding = Insets::all(8), .borders = pdf::Borders::all(0.8, border), .radius = 4 }),
                     1 },
        { hgap(12) },
        { box(column(std::move(right)),
              { .padding = Insets::all(8), .borders = pdf::Borders::all(0.8, border), .radius = 4 }),
            1 } });
}

// Three narrow columns for the seller, the customer and the dates. Each text is limited to two
// lines, so a long address cannot stretch the block over a small page. Here the seller's GSTIN is
// shown as well, while the reverse charge line and the custom field are left out.
BlockPtr compactA5Block(const PartyValues &values)
{
    const DocumentFrame &frame = values.frame;
    const Invoice &invoice = values.invoice();
    auto small = [](const QString &value) { return text(value, 6.2, { .maxLines = 2 }); };
    auto heading = [](const QString &value) { return text(value, 7.2, { .bold = true, .maxLines = 2 }); };

    std::vector<BlockPtr> from = { heading(QStringLiteral("BILLED FROM")), heading(frame.shownBusinessName) };
    if (frame.shownAddress)
        from.push_back(small(*frame.shownAddress));
    if (frame.shownPhone)
        from.push_back(small(QStringLiteral("Ph: ") + *frame.shownPhone));
    if (frame.shownGstin)
        from.push_back(small(QStringLiteral("GSTIN: ") + *frame.shownGstin));

    std::vector<BlockPtr> to = { heading(QStringLiteral("BILLED TO")), heading(values.customerName()) };
    if (const auto phone = values.phone())
        to.push_back(small(QStringLiteral("Ph: ") + *phone));
    if (const auto address = values.address())
        to.push_back(small(*address));
    if (const auto gstin = values.gstin())
        to.push_back(small(QStringLiteral("GSTIN: ") + *gstin));
    if (const auto place = values.placeOfSupply())
        to.push_back(small(QStringLiteral("Place of Supply: ") + *place));
    // Uses the name directly instead of doctor(), so the registration number is not printed. The
    // hasDoctor() test covers the dereference.
    if (values.hasDoctor())
        to.push_back(small(QStringLiteral("Doctor: ") + *invoice.doctorName));

    auto right = [](const QString &value, double size, bool bold) {
        return text(value, size, { .bold = bold, .align = HAlign::right, .maxLines = 2 });
    };
    std::vector<BlockPtr> dates = { right(QStringLiteral("DATE"), 7.2, true), right(values.date(), 7.2, true) };
    // Two separate ifs, yet at most one of them adds a line, because dueLineWanted() is false for
    // a settled invoice.
    if (values.dueLineWanted())
        dates.push_back(right(QStringLiteral("Due: ") + values.dueDate(QStringLiteral("dd/MM/yy")), 6.2, false));
    if (values.settled())
        dates.push_back(right(QStringLiteral("PAID IN FULL"), 7.2, true));
    if (values.hasSeller())
        dates.push_back(right(QStringLiteral("By: ") + *invoice.soldBy, 6.2, false));

    // Seller and customer have equal weights of 3; the dates column is given no weight of its own.
    BlockPtr columns = row({ { column(std::move(from)), 3 }, { hgap(8) }, { column(std::move(to)), 3 }, { hgap(8) },
        { column(std::move(dates), CrossAlign::end) } });
    // Stretching the outer column lets the closing rule run across the full width under the three
    // columns.
    return column({ columns, gap(3), rule(0.6, hex(0x9E9E9E)) }, CrossAlign::stretch);
}

} // namespace

// The order of the tests decides. Page size comes first, so an A5 invoice gets the compact block
// whatever its template; resolveDesign gives A5 a layout id of its own and clears isTally, so
// without this test it would end in standardCards. A design that matches no test also gets the
// standard cards.
BlockPtr buildPartyDetails(const DocumentFrame &frame)
{
    const PartyValues values { frame };
    if (frame.isA5())
        return compactA5Block(values);
    if (frame.design.layoutTemplateId == QStringLiteral("creative_gradient"))
        return creativeBlock(values);
    if (frame.design.layoutTemplateId == QStringLiteral("corporate_geometric"))
        return executiveCards(values);
    if (frame.design.isTally)
        return ledgerBox(values);
    return standardCards(values);
}

} // namespace tarvello::documents
