// The invoice desk's derivation: keys, groups, profiles, filter, search and figures.
#include "features/invoices/domain/invoice_desk.h"

#include "core/utils/currency_formatter.h"
#include "core/utils/date_text.h"
#include "core/utils/money.h"
#include "core/utils/whatsapp_link.h"

#include <QtCore/QHash>

#include <algorithm>
#include <cmath>

namespace tarvello::invoice_desk {

namespace {

// This name stands in for a bill with no party and no customer name. Lower-cased, it must keep
// equalling the "walk-in customer" that identityKey() tests for; otherwise all nameless bills
// would fall into one group.
const QString kWalkIn = QStringLiteral("Walk-in Customer");

// The one form in which names are compared: party names are stored under it and bill names are
// looked up by it, so " City Medical " and "city medical" meet.
QString lowerTrimmed(const QString &text)
{
    return text.trimmed().toLower();
}

// Keeps ASCII digits and drops the rest, such as "+", blanks, dashes and digits of other scripts,
// so differently typed forms of one phone number compare equal.
QString phoneDigits(const QString &phone)
{
    QString digits;
    for (const QChar c : phone) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    return digits;
}

bool nonEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// The amount a UPI app asks the customer for: the due to the paisa ("1234.50"), whole
// rupees without decimals ("3200"). A rounded amount would ask for more or less than owed.
QString upiAmountText(double rupees)
{
    // Working in whole paise keeps the test for whole rupees and the two decimals exact.
    // statementText() calls this with a due above 0 paise, so the remainder below is not negative.
    const qint64 paise = rupeesToPaise(rupees);
    if (paise % 100 == 0)
        return QString::number(paise / 100);
    // The remainder is padded to two digits: 123405 paise give "1234" and "05", so "1234.05".
    // Without the zero it would read 1234.5, which is 45 paise more.
    return QString::number(paise / 100) + QLatin1Char('.')
        + QStringLiteral("%1").arg(paise % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

QString money(double amount)
{
    // Built on the first call and kept, since every amount on the desk passes through here.
    static const CurrencyFormatter formatter(QStringLiteral("₹"));
    return formatter.formatToPaise(amount);
}

QString dateText(const QDateTime &when)
{
    return englishDateText(when.date());
}

QString relativeDate(const QDate &today, const QDateTime &when)
{
    // Counts calendar days, not spans of 24 hours: a bill from 23:50 last night is already
    // "Yesterday" at 00:10.
    const qint64 n = when.date().daysTo(today);
    if (n == 0)
        return QStringLiteral("Today");
    if (n == 1)
        return QStringLiteral("Yesterday");
    // A date after `today` gives a negative count and also ends here, so a bill dated two days
    // ahead reads "-2 days ago".
    if (n < 30)
        return QString::number(n) + QStringLiteral(" days ago");
    // Integer division drops the part month: 45 days give 1, 364 days give 12.
    if (n < 365)
        return QString::number(n / 30) + QStringLiteral(" mos ago");
    // Written with one decimal: 400 days are 1.096 years and read "1.1 yrs ago".
    return QString::number(double(n) / 365.0, 'f', 1) + QStringLiteral(" yrs ago");
}

namespace {

// A template because Invoice and DeskInvoice share these field names but no base type; both
// passesFilter() overloads come here, so the chips cannot judge the two differently.
template<typename Bill> bool passes(const Bill &invoice, const QString &filter)
{
    const bool cancelled = invoice.status == InvoiceStatus::cancelled;
    // Written as "not above 0" so that a remaining amount below 0 counts as settled too, the same
    // test statusWord() makes for "PAID".
    if (filter == QLatin1String("paid"))
        return !cancelled && !(invoice.remainingAmount > 0);
    if (filter == QLatin1String("partial"))
        return !cancelled && invoice.remainingAmount > 0 && invoice.paidAmount > 0;
    if (filter == QLatin1String("unpaid"))
        return !cancelled && !(invoice.paidAmount > 0);
    if (filter == QLatin1String("cancelled"))
        return cancelled;
    // The two tax chips look at the tax amount alone, so cancelled invoices pass them as well; the
    // key figures leave those out of the sums later.
    if (filter == QLatin1String("with_gst"))
        return invoice.taxAmount > 0;
    if (filter == QLatin1String("without_gst"))
        return !(invoice.taxAmount > 0);
    // The chip value "all" has no branch of its own and ends here, as does an empty or unknown
    // filter.
    return true;
}

} // namespace

bool isCancelled(const Invoice &invoice)
{
    return invoice.status == InvoiceStatus::cancelled;
}

bool isCancelled(const DeskInvoice &invoice)
{
    return invoice.status == InvoiceStatus::cancelled;
}

const QList<FilterChip> &filterChips()
{
    // The second text of each chip is what passes() compares. A value changed here and not there
    // would fall through to its last return and let every invoice pass.
    static const QList<FilterChip> chips {
        { QStringLiteral("All Invoices"), QStringLiteral("all") },
        { QStringLiteral("Paid in Full"), QStringLiteral("paid") },
        { QStringLiteral("Partial Due"), QStringLiteral("partial") },
        { QStringLiteral("Unpaid / Udhar"), QStringLiteral("unpaid") },
        { QStringLiteral("Cancelled"), QStringLiteral("cancelled") },
        { QStringLiteral("With GST (Tax)"), QStringLiteral("with_gst") },
        { QStringLiteral("Without GST (Cash)"), QStringLiteral("without_gst") },
    };
    return chips;
}

bool passesFilter(const Invoice &invoice, const QString &filter)
{
    return passes(invoice, filter);
}

bool passesFilter(const DeskInvoice &invoice, const QString &filter)
{
    return passes(invoice, filter);
}

QString statusWord(const Invoice &invoice)
{
    // Cancellation is tested first because a cancelled invoice may still carry paid and remaining
    // amounts, which would otherwise give it one of the payment words.
    if (isCancelled(invoice))
        return QStringLiteral("CANCELLED");
    if (!(invoice.remainingAmount > 0))
        return QStringLiteral("PAID");
    if (invoice.paidAmount > 0)
        return QStringLiteral("PARTIAL");
    return QStringLiteral("UNPAID");
}

// Copies the fields the desk reads into a slim row, then hands the lines one by one to
// appendLine(), which sets the row's range. The row starts with a line count of 0, which
// appendLine() relies on.
void DeskList::append(const Invoice &invoice, const QList<InvoiceItem> &lines)
{
    DeskInvoice row;
    row.id = invoice.id;
    row.invoiceNumber = invoice.invoiceNumber;
    row.date = invoice.date;
    row.contactId = invoice.contactId;
    row.customerName = invoice.customerName;
    row.doctorName = invoice.doctorName;
    row.customFieldLabel = invoice.customFieldLabel;
    row.customFieldValue = invoice.customFieldValue;
    row.totalAmount = invoice.totalAmount;
    row.paidAmount = invoice.paidAmount;
    row.remainingAmount = invoice.remainingAmount;
    row.taxAmount = invoice.taxAmount;
    row.status = invoice.status;
    row.firstLine = lineNames.size();
    invoices.push_back(std::move(row));
    for (const InvoiceItem &line : lines)
        appendLine(invoices.size() - 1, line.itemNameSnapshot, line.quantity);
}

// Each row refers to its lines as one unbroken range, firstLine up to firstLine + lineCount, in
// the two parallel arrays lineNames and lineQuantities. This method keeps that true even when
// lines of different invoices arrive mixed.
void DeskList::appendLine(std::size_t invoice, const QString &name, double quantity)
{
    DeskInvoice &owner = invoices[invoice];
    if (owner.lineCount == 0) {
        owner.firstLine = lineNames.size();
    } else if (owner.firstLine + std::size_t(owner.lineCount) != lineNames.size()) {
        // An invoice's lines stand together: its earlier ones move to the end first.
        const std::size_t from = owner.firstLine;
        owner.firstLine = lineNames.size();
        for (std::size_t l = from; l < from + std::size_t(owner.lineCount); ++l) {
            lineNames.push_back(lineNames[l]);
            lineQuantities.push_back(lineQuantities[l]);
        }
    }
    lineNames.push_back(nameNumber(name));
    lineQuantities.push_back(quantity);
    // Raised last, because the test and the copying above need the count without the new line.
    ++owner.lineCount;
}

// Names are matched exactly, case and blanks included, so "Soap" and "Soap " get two numbers;
// InvoiceDeskIndex brings such pairs together for its tallies. A number stays valid because names
// is only appended to.
int DeskList::nameNumber(const QString &name)
{
    auto at = _nameAt.constFind(name);
    if (at == _nameAt.cend()) {
        at = _nameAt.insert(name, int(names.size()));
        names.append(name);
    }
    return *at;
}

DeskList DeskList::of(const QList<Invoice> &invoices)
{
    DeskList list;
    list.invoices.reserve(std::size_t(invoices.size()));
    for (const Invoice &invoice : invoices)
        list.append(invoice, invoice.items);
    return list;
}

void DeskList::appendAll(const DeskList &more)
{
    invoices.reserve(invoices.size() + more.invoices.size());
    for (const DeskInvoice &invoice : more.invoices) {
        // The copied row still holds a range into the other list's arrays. Start and count are
        // reset before it is stored, and the lines are then added afresh.
        DeskInvoice row = invoice;
        row.firstLine = lineNames.size();
        row.lineCount = 0;
        invoices.push_back(std::move(row));
        // Line names travel as text, not as numbers: number 3 in `more` may be a different name
        // here, so appendLine() looks each one up or adds it in this list.
        for (std::size_t l = invoice.firstLine; l < invoice.firstLine + std::size_t(invoice.lineCount); ++l)
            appendLine(invoices.size() - 1, more.names.at(more.lineNames[l]), more.lineQuantities[l]);
    }
}

DeskParties::DeskParties(QList<Contact> contacts)
    : _contacts(std::move(contacts))
{
    _byId.reserve(_contacts.size());
    _byName.reserve(_contacts.size());
    for (int c = 0; c < int(_contacts.size()); ++c) {
        const Contact &contact = _contacts.at(c);
        // The first party with an id keeps it. A plain insert would replace the earlier index and
        // let the last one win.
        if (!_byId.contains(contact.id))
            _byId.insert(contact.id, c);
        const QString name = lowerTrimmed(contact.name);
        // Parties without a name are left out, so looking up the empty name of a counter sale
        // finds nobody instead of the first nameless party.
        if (!name.isEmpty() && !_byName.contains(name))
            _byName.insert(name, c);
    }
}

// An id that matches no party, say of one since removed from the list, does not end the search:
// the customer name gets its turn, and -1 comes back when that fails too.
int DeskParties::groupContact(const std::optional<QString> &contactId, const std::optional<QString> &customerName) const
{
    int contact = -1;
    if (nonEmpty(contactId))
        contact = byId(*contactId);
    if (contact < 0)
        contact = byName(customerName.value_or(QString()).trimmed().toLower());
    return contact;
}

// Picks the group of a bill from the strongest mark it has: the party's phone, then the party's
// id, then the bare name. Bills with equal keys become one customer group.
QString DeskParties::identityKey(
    const QString &id, const std::optional<QString> &contactId, const std::optional<QString> &customerName) const
{
    const int contact = groupContact(contactId, customerName);
    const Contact *party = contact >= 0 ? &_contacts.at(contact) : nullptr;
    const QString trimmedName = customerName.value_or(QString()).trimmed();
    // The party's name goes before the one written on the bill, so a bill tied to a party named
    // "Cash Sale" is also treated as a counter sale.
    const QString displayName = party ? party->name : (trimmedName.isEmpty() ? kWalkIn : trimmedName);
    const QString probe = lowerTrimmed(displayName);
    // The bill's own id goes into the key, so such bills form groups of one. Under a shared key,
    // strangers' purchases would add up to one customer.
    if (probe == QLatin1String("walk-in customer") || probe == QLatin1String("cash sale")) {
        // Every counter sale without a named buyer stands alone.
        return QStringLiteral("walk_in_") + id;
    }
    const QString digits = party && party->phone ? phoneDigits(*party->phone) : QString();
    // Only the last ten digits count, so "+91 90000 00001" and "09000000001" both give
    // "phone_9000000001". Two parties with the same number therefore share a group; a shorter
    // number is passed over and the party's id is used.
    if (digits.size() >= 10)
        return QStringLiteral("phone_") + digits.right(10);
    if (party)
        return QStringLiteral("contact_") + party->id;
    return QStringLiteral("name_") + probe;
}

InvoiceDeskIndex::InvoiceDeskIndex(const QList<Invoice> &invoices, QList<Contact> contacts)
    : InvoiceDeskIndex(std::make_shared<const DeskList>(DeskList::of(invoices)), std::move(contacts))
{ }

// A null list is replaced by an empty one, so _list can be dereferenced everywhere without a test.
InvoiceDeskIndex::InvoiceDeskIndex(std::shared_ptr<const DeskList> list, QList<Contact> contacts)
    : _list(list ? std::move(list) : std::make_shared<const DeskList>())
    , _contacts(std::move(contacts))
{
    const DeskList &desk = *_list;
    // Needed during construction alone. It is built from the same list as _contacts, so the
    // indexes it gives hold for _contacts and can be kept after it is gone.
    const DeskParties parties(_contacts);

    // Each distinct line name lower-cased once, and its trimmed form numbered for the tallies.
    _lowerNames.reserve(std::size_t(desk.names.size()));
    // Maps a name's number in the list to its number among the trimmed names, -1 for a blank name.
    // "Soap" and "Soap " map to the same entry and are tallied as one item.
    std::vector<int> tallyName(std::size_t(desk.names.size()), -1);
    QStringList trimmedNames;
    {
        QHash<QString, int> trimmedAt;
        for (qsizetype n = 0; n < desk.names.size(); ++n) {
            _lowerNames.push_back(desk.names.at(n).toLower());
            const QString trimmed = desk.names.at(n).trimmed();
            if (trimmed.isEmpty())
                continue;
            auto at = trimmedAt.constFind(trimmed);
            if (at == trimmedAt.cend()) {
                at = trimmedAt.insert(trimmed, int(trimmedNames.size()));
                trimmedNames.append(trimmed);
            }
            tallyName[std::size_t(n)] = *at;
        }
    }

    const std::size_t count = desk.invoices.size();
    _keys.resize(count);
    _cardContacts.assign(count, -1);
    _searchTexts.resize(count);
    _dates.resize(count);
    QHash<QString, int> groupOf;
    std::vector<std::vector<int>> members;
    for (std::size_t i = 0; i < count; ++i) {
        const DeskInvoice &invoice = desk.invoices[i];
        // An invoice without a valid date gets key 0, the start of 1970, and so sorts behind
        // everything dated later.
        _dates[i] = invoice.date.isValid() ? invoice.date.toMSecsSinceEpoch() : 0;

        // Must be filled before the search text is built below, as cardContact() reads it there.
        _cardContacts[i] = invoice.contactId ? parties.byId(*invoice.contactId) : -1;
        const QString key = parties.identityKey(invoice.id, invoice.contactId, invoice.customerName);
        _keys[i] = key;

        // One text per field, lower-cased at once. A line feed cannot be typed into the
        // search field, so no query spans two texts, and the line names can be searched
        // on their own.
        QString text = invoice.invoiceNumber;
        const auto line = [&text](const QString &part) {
            text += QLatin1Char('\n');
            text += part;
        };
        line(invoice.customerName.value_or(QString()));
        if (const Contact *shown = cardContact(int(i))) {
            line(shown->name);
            line(shown->phone.value_or(QString()));
        }
        line(invoice.doctorName.value_or(QString()));
        line(invoice.customFieldValue.value_or(QString()));
        _searchTexts[i] = std::move(text).toLower();

        auto found = groupOf.constFind(key);
        // Groups are numbered in the order their first bill appears in the list. _groups keeps
        // that order, and with it the order of the profiles derive() gives.
        if (found == groupOf.cend()) {
            groupOf.insert(key, int(members.size()));
            members.push_back({ int(i) });
        } else {
            members[std::size_t(*found)].push_back(int(i));
        }
    }

    _byDate.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        _byDate[i] = int(i);
    // Sorts indexes, not rows, so every per-invoice array keeps its positions. The stable sort
    // preserves the list's order among equal dates.
    std::stable_sort(_byDate.begin(), _byDate.end(),
        [this](int a, int b) { return _dates[std::size_t(a)] > _dates[std::size_t(b)]; });

    // Where each tallied name stands in the profile being worked out (-1: not yet); only
    // the entries a profile touched are put back.
    std::vector<int> tallyAt(std::size_t(trimmedNames.size()), -1);
    std::vector<int> touched;
    _groups.reserve(members.size());
    for (std::vector<int> &group : members) {
        Group entry;
        CustomerProfile &profile = entry.profile;
        profile.key = _keys[std::size_t(group.front())];
        int contact = -1;
        // A group can span several parties with one phone. The first bill whose contact id is
        // known decides which party the profile shows; names are tried only when no bill of the
        // group has such an id.
        for (int i : group) {
            const DeskInvoice &invoice = row(i);
            if (invoice.contactId && parties.byId(*invoice.contactId) >= 0) {
                contact = parties.byId(*invoice.contactId);
                break;
            }
        }
        if (contact < 0) {
            for (int i : group) {
                const int named = parties.byName(lowerTrimmed(row(i).customerName.value_or(QString())));
                if (named >= 0) {
                    contact = named;
                    break;
                }
            }
        }
        const DeskInvoice &first = row(group.front());
        if (contact >= 0) {
            profile.contact = _contacts.at(contact);
            profile.customerName = profile.contact->name;
            profile.phone = profile.contact->phone;
        } else {
            profile.customerName = nonEmpty(first.customerName) ? *first.customerName : kWalkIn;
        }

        // The contact ids and names written on the bills are searched too, so a customer is still
        // found by a name that differs from the party's present one.
        QString match = profile.customerName;
        if (profile.phone)
            match += QLatin1Char('\n') + *profile.phone;
        for (int i : group) {
            const DeskInvoice &invoice = row(i);
            if (invoice.contactId)
                match += QLatin1Char('\n') + *invoice.contactId;
            if (invoice.customerName)
                match += QLatin1Char('\n') + *invoice.customerName;
        }
        entry.matchText = std::move(match).toLower();

        // Newest first from here on: the purchase dates below read the two ends of the group, and
        // statementText() takes its first five.
        std::stable_sort(group.begin(), group.end(),
            [this](int a, int b) { return _dates[std::size_t(a)] > _dates[std::size_t(b)]; });
        for (int i : group) {
            const DeskInvoice &invoice = row(i);
            if (isCancelled(invoice))
                continue;
            ++profile.activeBills;
            profile.lifetimeValue += invoice.totalAmount;
            profile.totalPaid += invoice.paidAmount;
            profile.totalDue += invoice.remainingAmount;
            for (std::size_t l = invoice.firstLine; l < invoice.firstLine + std::size_t(invoice.lineCount); ++l) {
                const int name = tallyName[std::size_t(desk.lineNames[l])];
                if (name < 0)
                    continue;
                // Each line is cut to whole units before it is added: quantities 2.7 and 1.6 tally
                // 3, not 4.
                const int whole = int(std::trunc(desk.lineQuantities[l]));
                int &at = tallyAt[std::size_t(name)];
                // The first sight of a name in this profile opens its entry and remembers where it
                // stands, so later lines add to it without searching topItems.
                if (at < 0) {
                    at = int(profile.topItems.size());
                    touched.push_back(name);
                    profile.topItems.append({ trimmedNames.at(name), whole });
                } else {
                    profile.topItems[at].second += whole;
                }
            }
        }
        // Positions left behind would point into the next profile's topItems, which is a different
        // list. Resetting just the touched names spares a pass over all names for every group.
        for (int name : touched)
            tallyAt[std::size_t(name)] = -1;
        touched.clear();
        std::stable_sort(profile.topItems.begin(), profile.topItems.end(),
            [](const QPair<QString, int> &a, const QPair<QString, int> &b) { return a.second > b.second; });
        // Cancelled bills count for both dates, though the sums above skip them. This has to stand
        // before the group is moved away below.
        profile.lastPurchaseAt = row(group.front()).date;
        profile.firstPurchaseAt = row(group.back()).date;
        profile.invoices = std::move(group);
        _groups.push_back(std::move(entry));
    }
}

// Rebuilds an Invoice from the slim row, turning each line's name number back into text. Fields
// the desk does not keep are left at their defaults, so the result must not be stored over the
// full invoice.
Invoice InvoiceDeskIndex::invoice(int i) const
{
    const DeskInvoice &kept = row(i);
    Invoice invoice;
    invoice.id = kept.id;
    invoice.invoiceNumber = kept.invoiceNumber;
    invoice.date = kept.date;
    invoice.contactId = kept.contactId;
    invoice.customerName = kept.customerName;
    invoice.doctorName = kept.doctorName;
    invoice.customFieldLabel = kept.customFieldLabel;
    invoice.customFieldValue = kept.customFieldValue;
    invoice.totalAmount = kept.totalAmount;
    invoice.paidAmount = kept.paidAmount;
    invoice.remainingAmount = kept.remainingAmount;
    invoice.taxAmount = kept.taxAmount;
    invoice.status = kept.status;
    invoice.items.reserve(kept.lineCount);
    for (std::size_t l = kept.firstLine; l < kept.firstLine + std::size_t(kept.lineCount); ++l) {
        InvoiceItem line;
        line.invoiceId = kept.id;
        line.itemNameSnapshot = _list->names.at(_list->lineNames[l]);
        line.quantity = _list->lineQuantities[l];
        invoice.items.append(std::move(line));
    }
    return invoice;
}

// The pointer leads into this index's own contacts and is valid as long as the index lives.
const Contact *InvoiceDeskIndex::cardContact(int i) const
{
    const int c = _cardContacts[std::size_t(i)];
    return c >= 0 ? &_contacts.at(c) : nullptr;
}

// The text search runs once per distinct name rather than once per line: 5,000 lines made of 200
// names cost 200 searches, and matches() then just looks up the answer.
std::vector<bool> InvoiceDeskIndex::namesContaining(const QString &query) const
{
    std::vector<bool> found(_lowerNames.size(), false);
    for (std::size_t n = 0; n < _lowerNames.size(); ++n)
        found[n] = _lowerNames[n].contains(query);
    return found;
}

// `names` must come from namesContaining() of this same index with the same query, as it is read
// by this list's name numbers.
bool InvoiceDeskIndex::matches(int i, const QString &query, const std::vector<bool> &names) const
{
    if (searchText(i).contains(query))
        return true;
    const DeskInvoice &invoice = row(i);
    for (std::size_t l = invoice.firstLine; l < invoice.firstLine + std::size_t(invoice.lineCount); ++l) {
        if (names[std::size_t(_list->lineNames[l])])
            return true;
    }
    return false;
}

double CustomerProfile::averageOrderValue() const
{
    return activeBills > 0 ? lifetimeValue / activeBills : 0.0;
}

QString CustomerProfile::badge() const
{
    // Value is judged before the number of bills: a single bill of 10000 makes a VIP, while three
    // bills worth 9000 together make a frequent buyer. The bill count includes cancelled ones, the
    // value does not.
    if (lifetimeValue >= 10000)
        return QStringLiteral("⭐ VIP Client");
    if (billCount() < 3)
        return QStringLiteral("👤 Customer");
    return QStringLiteral("🛒 Frequent Buyer");
}

QString CustomerProfile::newBillLabel() const
{
    const qsizetype blank = customerName.indexOf(QLatin1Char(' '));
    return QStringLiteral("New Bill for ") + (blank < 0 ? customerName : customerName.left(blank));
}

QString CustomerProfile::avatarLetter() const
{
    return customerName.isEmpty() ? QStringLiteral("C") : customerName.left(1).toUpper();
}

DeskView derive(const InvoiceDeskIndex &index, const DeskChoices &choices)
{
    DeskView view;
    const QString &q = choices.searchQuery;
    // Customer groups are matched first, because their outcome decides how the invoices are
    // chosen: by the selected customer, or by text when no group matches.
    if (!q.isEmpty()) {
        for (const InvoiceDeskIndex::Group &group : index.groups()) {
            if (group.matchText.contains(q))
                view.profiles.push_back(&group.profile);
        }
    }
    if (!view.profiles.empty()) {
        for (const CustomerProfile *profile : view.profiles) {
            if (choices.selectedCustomerKey && profile->key == *choices.selectedCustomerKey)
                view.selected = profile;
        }
        // The earlier choice may not be among the profiles of the new query. The first match then
        // takes its place, and its key goes back to the caller as the choice to keep.
        if (!view.selected)
            view.selected = view.profiles.front();
        view.selectedCustomerKey = view.selected->key;
    }

    const std::vector<int> &order = index.byDate();
    view.visible.reserve(order.size());
    // Worked out just for the case in which matches() will be called; with a selected customer or
    // an empty query the vector stays empty and unread.
    const std::vector<bool> names = !view.selected && !q.isEmpty() ? index.namesContaining(q) : std::vector<bool>();
    const auto consider = [&](int i) {
        const DeskInvoice &invoice = index.row(i);
        if (!passesFilter(invoice, choices.filter))
            return;
        if (view.selected) {
            // Once a customer is selected, all of that customer's bills are shown, including those
            // whose own texts do not contain the query.
            if (index.identityKey(i) != view.selected->key)
                return;
        } else if (!q.isEmpty() && !index.matches(i, q, names)) {
            return;
        }
        view.visible.push_back(i);
        ++view.figures.count;
        // A cancelled invoice is listed and counted but adds nothing to the sums: with one of
        // three visible bills cancelled, the count is 3 and the amounts cover two.
        if (!isCancelled(invoice)) {
            view.figures.totalInvoiced += invoice.totalAmount;
            view.figures.collected += invoice.paidAmount;
            view.figures.due += invoice.remainingAmount;
        }
    };
    if (choices.sortNewestFirst) {
        for (int i : order)
            consider(i);
    } else {
        // Walking the same order backwards saves a second sort; invoices of equal date come out in
        // reverse as well.
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            consider(*it);
    }
    return view;
}

QString partyStripHeading(int count, const QString &query)
{
    return QString::number(count) + QStringLiteral(" parties match \"") + query + QStringLiteral("\":");
}

QString customerSinceLine(const CustomerProfile &profile, const QDate &today)
{
    return QStringLiteral("Customer since ") + dateText(profile.firstPurchaseAt) + QStringLiteral("  •  Last bill: ")
        + dateText(profile.lastPurchaseAt) + QStringLiteral(" (") + relativeDate(today, profile.lastPurchaseAt)
        + QStringLiteral(")");
}

QString billsCountText(const CustomerProfile &profile)
{
    // The count includes cancelled bills and the average does not: two bills of 1000 and a
    // cancelled one read "3 (Avg ₹1,000)".
    return QString::number(profile.billCount()) + QStringLiteral(" (Avg ") + money(profile.averageOrderValue())
        + QStringLiteral(")");
}

bool dueIsAlert(const CustomerProfile &profile)
{
    return profile.totalDue > 0.01;
}

// `profile` must come from `index`, because its invoices are positions in that index.
QString statementText(const CustomerProfile &profile, const InvoiceDeskIndex &index,
    const std::optional<QString> &businessName, const std::optional<QString> &upiId)
{
    const QString store = businessName.value_or(QStringLiteral("our store"));
    const QString rule(32, QLatin1Char('-'));
    QStringList lines {
        QStringLiteral("Namaste ") + profile.customerName + QStringLiteral(" ji,"),
        QStringLiteral("Here is your account statement from ") + store + QStringLiteral(":"),
        rule,
        QStringLiteral("Total Bills: ") + QString::number(profile.billCount()),
        QStringLiteral("Lifetime Purchases: ") + money(profile.lifetimeValue),
        QStringLiteral("Total Paid: ") + money(profile.totalPaid),
        QStringLiteral("Reridar Due (Udhar): ") + money(profile.totalDue),
        rule,
        QStringLiteral("Recent Invoices:"),
    };
    // The invoices stand newest first, so these are the latest five, cancelled ones included; the
    // totals above still cover the whole group.
    for (std::size_t n = 0; n < profile.invoices.size() && n < 5; ++n) {
        const DeskInvoice &invoice = index.row(profile.invoices[n]);
        QString state;
        if (isCancelled(invoice))
            state = QStringLiteral("[CANCELLED]");
        else if (invoice.remainingAmount > 0)
            state = QStringLiteral("[DUE: ") + money(invoice.remainingAmount) + QStringLiteral("]");
        else
            state = QStringLiteral("[PAID]");
        lines << QStringLiteral("• #") + invoice.invoiceNumber + QStringLiteral(" (") + dateText(invoice.date)
                + QStringLiteral("): ") + money(invoice.totalAmount) + QLatin1Char(' ') + state;
    }
    // The due is tested in paise, the unit the link's amount is made from, so the link never asks
    // for 0.
    if (rupeesToPaise(profile.totalDue) > 0 && upiId && !upiId->isEmpty()) {
        // The store name is encoded because a raw "&" in it would start a new parameter of the
        // link. The amount comes from upiAmountText() and not money(), whose "₹" and thousands
        // separators do not belong in `am`.
        lines << QString() << QStringLiteral("Pay Reridar Due via UPI:")
              << QStringLiteral("upi://pay?pa=") + *upiId + QStringLiteral("&pn=")
                + QString::fromLatin1(whatsapp::encodeUriComponent(store)) + QStringLiteral("&am=")
                + upiAmountText(profile.totalDue) + QStringLiteral("&cu=INR");
    }
    lines << QString() << QStringLiteral("Thank you for doing business with ") + store + QStringLiteral("!");
    // join() puts line feeds between the lines only; the one added here ends the last line.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QUrl statementLink(const CustomerProfile &profile, const QString &statement)
{
    return whatsapp::chatLink(whatsapp::recipientForPhone(profile.phone.value_or(QString())), statement);
}

} // namespace tarvello::invoice_desk
