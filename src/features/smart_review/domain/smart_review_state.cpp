// The bill review's state: start values, matching passes, bulk actions and the save.
#include "features/smart_review/domain/smart_review_state.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/utils/amount_parser.h"
#include "core/utils/counted_text.h"
#include "core/utils/date_text.h"
#include "core/utils/failure_message.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QException>
#include <QtCore/QUuid>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

// Holds one supplier bill during its review and turns it into a single backend call, either a
// purchase or a plain stock intake. Adding, replacing or removing a line starts a fresh matching
// pass, and _matchGeneration lets the newest pass alone store its results. The matches, kept by
// line id in _matchedProducts, then decide which code a line shows, which lines may be given
// generated codes, and whether the save restocks a product or creates one. Backend answers are
// awaited in coroutines, so members can change across each co_await. A save checks the bill first,
// then settles supplier, codes and rows in that order, and posts last.
Q_LOGGING_CATEGORY(lcSmartReview, "tarvello.smart_review")

namespace tarvello {

namespace {

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Absent, empty and whitespace-only text all count as blank, so callers may dereference the
// optional once this returns false.
bool blank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

// The code a new product takes from its line: the barcode, else the SKU, trimmed.
QString ownCode(const SmartExtractedItem &line)
{
    // A barcode of only spaces falls through to the SKU: barcode "  " with SKU "A1" gives "A1".
    // This differs from smart_review::lineCode, where a barcode that is present but empty still
    // counts as the code.
    if (!blank(line.barcode))
        return line.barcode->trimmed();
    if (!blank(line.sku))
        return line.sku->trimmed();
    return {};
}

// A stored product's own code: its barcode, else its SKU, trimmed; empty when it has none.
QString productCode(const Product &product)
{
    if (!blank(product.barcode))
        return product.barcode->trimmed();
    if (!blank(product.sku))
        return product.sku->trimmed();
    return {};
}

// Blank text becomes JSON null rather than an empty string, so a row has one form for "no value".
JsonMap textOrNull(const std::optional<QString> &text)
{
    if (blank(text))
        return nullptr;
    return toJson(text->trimmed());
}

JsonMap dateOrNull(const std::optional<QDateTime> &date)
{
    // A date that is present but invalid is written as null, the same as a missing one.
    if (!date || !date->isValid())
        return nullptr;
    return toJson(isoDateTimeText(*date));
}

// The numbering's answer as a future that always finishes with codes or a failure. A
// cancelled answer (its promise dropped unfinished) or one that finishes without a
// result would otherwise never resume the awaiting save, or be read where there is
// nothing: both count as no codes, and the caller says why.
QFuture<QStringList> answeredCodes(QFuture<QStringList> codes)
{
    return codes
        .then(lifetimeSafeContext(),
            [](QFuture<QStringList> answer) {
                answer.waitForFinished(); // rethrows a failure
                return answer.resultCount() > 0 ? answer.resultAt(0) : QStringList();
            })
        .onCanceled(lifetimeSafeContext(), [] { return QStringList(); });
}

// Shown when the bill is recorded in khata, the mode is "credit" and the typed paid amount is
// above 0.
const QString kCreditRefusal
    = QStringLiteral("Credit / Udhar bills must have ₹0 paid. Choose a payment mode for any amount paid now.");

} // namespace

// Who the bill goes to: a saved party (with the update that fills its blanks) or a new
// vendor written with the bill.
struct SmartReviewState::SupplierPlan
{
    // The id is set whichever way the party was found or made. It stays empty only in a plan that
    // was never filled because the bill is saved without a supplier.
    QString id;
    // Set only when the party was found in the list read during the save, so that the caller can
    // adopt it as the match. A supplier matched earlier leaves this empty.
    std::optional<Contact> existing;
    std::optional<Contact> created;
    // The party's whole map with GSTIN and phone settled, not just the changed fields; absent when
    // there is nothing to fill.
    std::optional<JsonMap> update;
};

SmartReviewInput SmartReviewInput::fromArgs(const QVariantMap &args)
{
    SmartReviewInput input;
    const QVariant items = args.value(QStringLiteral("items"));
    // The stored type must be exactly this one. A missing key or a value of another type leaves
    // the field at its default instead of being converted, and the same holds for the metadata and
    // the supplier below.
    if (items.metaType() == QMetaType::fromType<QList<SmartExtractedItem>>())
        input.items = items.value<QList<SmartExtractedItem>>();
    const QVariant metadata = args.value(QStringLiteral("metadata"));
    if (metadata.metaType() == QMetaType::fromType<DocxInvoiceMetadata>())
        input.metadata = metadata.value<DocxInvoiceMetadata>();
    const QVariant supplier = args.value(QStringLiteral("supplier"));
    if (supplier.metaType() == QMetaType::fromType<Contact>())
        input.supplier = supplier.value<Contact>();
    return input;
}

// The bill date starts as the current time and gives way to the header's date only when that one
// is valid. Matching starts last because it reads the lines, the given supplier and the typed
// supplier fields set up here.
SmartReviewState::SmartReviewState(SmartReviewInput input, std::shared_ptr<SmartReviewBackend> backend, QObject *parent)
    : QObject(parent)
    , _backend(std::move(backend))
    , _items(std::move(input.items))
    , _metadata(std::move(input.metadata))
    , _inputSupplier(std::move(input.supplier))
    , _billDate(platform::clock().now())
{
    // The bill-wide tax switch starts from the first line alone; lines with another setting keep
    // theirs until setAllTaxInclusive is called.
    _allTaxInclusive = _items.isEmpty() ? true : _items.first().isTaxInclusive;
    const DocxInvoiceMetadata header = _metadata.value_or(DocxInvoiceMetadata {});
    // Only an absent header value falls back to the given supplier. A header GSTIN that is present
    // but empty wins and leaves the field empty.
    auto pick = [](const std::optional<QString> &first, const std::optional<QString> &second) {
        return first ? *first : second.value_or(QString());
    };
    _supplierName = header.supplierName ? *header.supplierName : (_inputSupplier ? _inputSupplier->name : QString());
    _supplierGstin = pick(header.supplierGstin, _inputSupplier ? _inputSupplier->gstin : std::nullopt);
    _supplierPhone = pick(header.supplierPhone, _inputSupplier ? _inputSupplier->phone : std::nullopt);
    _billNumber = header.billNumber.value_or(QString());
    if (header.billDate && header.billDate->isValid())
        _billDate = *header.billDate;
    _matchedSupplier = _inputSupplier;
    _recordInKhata = !_supplierName.isEmpty() || _inputSupplier.has_value();
    loadCatalogAndMatch();
}

SmartReviewState::~SmartReviewState() = default;

std::optional<Product> SmartReviewState::matchOf(const QString &lineId) const
{
    const auto found = _matchedProducts.constFind(lineId);
    if (found == _matchedProducts.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<QString> SmartReviewState::labelCode(const SmartExtractedItem &line) const
{
    // A matched line answers for its product even when that product has no code: the result is
    // then nothing, not the code printed on the bill.
    if (const std::optional<Product> matched = matchOf(line.id)) {
        const QString code = productCode(*matched);
        return code.isEmpty() ? std::nullopt : std::optional<QString>(code);
    }
    const QString own = ownCode(line);
    return own.isEmpty() ? std::nullopt : std::optional<QString>(own);
}

QList<qsizetype> SmartReviewState::newLinesWithoutCode() const
{
    // A matched line is its product's: it keeps the product's code, never a new one.
    QList<qsizetype> positions;
    for (const qsizetype position : smart_review::linesWithoutCode(_items)) {
        if (!_matchedProducts.contains(_items.at(position).id))
            positions.append(position);
    }
    return positions;
}

void SmartReviewState::setSupplierName(const QString &text)
{
    // The name takes part in vendor matching, so each change looks the vendor up again, which may
    // also fill an empty phone or GSTIN. checkContactMatch sends the change signal.
    _supplierName = text;
    checkContactMatch();
}

void SmartReviewState::setSupplierGstin(const QString &text)
{
    _supplierGstin = text;
    checkContactMatch();
}

void SmartReviewState::setSupplierPhone(const QString &text)
{
    _supplierPhone = text;
    Q_EMIT changed();
}

void SmartReviewState::setBillNumber(const QString &text)
{
    _billNumber = text;
    Q_EMIT changed();
}

void SmartReviewState::setPaidText(const QString &text)
{
    _paidText = text;
    Q_EMIT changed();
}

void SmartReviewState::setPaymentReference(const QString &text)
{
    _paymentReference = text;
    Q_EMIT changed();
}

void SmartReviewState::setBillDate(const QDateTime &date)
{
    // An invalid date leaves the held one in place; the signal goes out either way.
    if (date.isValid())
        _billDate = date;
    Q_EMIT changed();
}

void SmartReviewState::setPaymentMode(const QString &mode)
{
    _paymentMode = mode;
    Q_EMIT changed();
}

void SmartReviewState::setRecordInKhata(bool on)
{
    _recordInKhata = on;
    Q_EMIT changed();
}

void SmartReviewState::setHeaderExpanded(bool expanded)
{
    _headerExpanded = expanded;
    Q_EMIT changed();
}

void SmartReviewState::replaceItem(qsizetype index, const SmartExtractedItem &item)
{
    if (index < 0 || index >= _items.size())
        return;
    _items[index] = item;
    linesEdited();
    loadCatalogAndMatch();
}

void SmartReviewState::addItem(const SmartExtractedItem &item)
{
    _items.append(item);
    linesEdited();
    loadCatalogAndMatch();
}

void SmartReviewState::removeItem(qsizetype index)
{
    if (index < 0 || index >= _items.size())
        return;
    // The id has to be read from the line before the line is removed, since matches are stored by
    // id and not by position.
    _matchedProducts.remove(_items.at(index).id);
    _items.removeAt(index);
    linesEdited();
    // A pass still running saw the removed line: it must store nothing, and a new one
    // matches what is left.
    loadCatalogAndMatch();
}

smart_review::BillTotals SmartReviewState::totals() const
{
    return smart_review::billTotals(_items, _metadata);
}

double SmartReviewState::remainingPayable() const
{
    return smart_review::remainingPayable(totalBill(), _paidText);
}

// Reads the products, matches them off to the side, then reads the parties, checking the
// generation after each wait. A failure at one step skips the later ones, so a failed product read
// also leaves the vendors as they were.
Async<void> SmartReviewState::loadCatalogAndMatch()
{
    // Each pass carries its generation: one that finishes after a newer one started
    // leaves nothing, so the newest edit's matches stand.
    const quint64 generation = ++_matchGeneration;
    // A counter and not a flag, because passes overlap when lines are edited quickly. Each pass
    // takes its own count back at the end, whether it succeeded, failed or was overtaken.
    ++_passesRunning;
    Q_EMIT changed();
    try {
        // Futures are awaited by name, never as temporaries in the co_await operand: with
        // GCC 12 a lambda temporary there corrupted the lines it had copied.
        QFuture<QList<Product>> reading = _backend->loadProducts();
        const QList<Product> products = co_await reading;
        if (generation == _matchGeneration) {
            // The worker gets its own copies of the products and lines, so edits made to _items
            // meanwhile cannot disturb the matching. Such an edit starts a newer pass, and the
            // check below then drops this result.
            QFuture<QHash<QString, Product>> matching
                = QtConcurrent::run([products, lines = _items] { return smart_review::matchLines(products, lines); });
            QHash<QString, Product> matches = co_await matching;
            // Equal matches are not stored again, which spares the linesEdited call when a pass
            // finds nothing new.
            if (generation == _matchGeneration && matches != _matchedProducts) {
                _matchedProducts = std::move(matches);
                linesEdited();
            }
        }
        if (generation == _matchGeneration) {
            QFuture<QList<Contact>> partiesRead = _backend->loadParties();
            const QList<Contact> parties = co_await partiesRead;
            if (generation == _matchGeneration) {
                // The index holds positions into _vendorContacts, so the two must be replaced
                // together with no wait in between; an index from another list would point at the
                // wrong vendor or past the end.
                _vendorContacts = smart_review::vendorsOf(parties);
                _vendorIndex = smart_review::VendorIndex(_vendorContacts);
                // A supplier handed in with the bill is put back after each completed pass,
                // without looking at the typed name or GSTIN.
                if (_inputSupplier)
                    _matchedSupplier = _inputSupplier;
                else
                    checkContactMatch();
            }
        }
    } catch (...) {
        // A failed pass is only logged. Matches and vendors stored before it stay in use, and the
        // review goes on.
        qCDebug(lcSmartReview).noquote() << "SmartReviewState::loadCatalogAndMatch: Error matching catalog:"
                                         << failureMessage(std::current_exception(), QStringLiteral("unknown error"));
    }
    --_passesRunning;
    Q_EMIT changed();
}

void SmartReviewState::checkContactMatch()
{
    // Without a hit the matched supplier is cleared, so editing the name away from a saved vendor
    // turns the bill into one for a new party, unless the GSTIN still fits.
    const std::optional<qsizetype> vendor = _vendorIndex.match(_supplierName, _supplierGstin);
    _matchedSupplier = vendor ? std::optional<Contact>(_vendorContacts.at(*vendor)) : std::nullopt;
    if (_matchedSupplier) {
        // Only blank fields are filled; typed text is never overwritten. A GSTIN filled here takes
        // part in later lookups, where it is tried before the name.
        if (_supplierPhone.trimmed().isEmpty() && !blank(_matchedSupplier->phone))
            _supplierPhone = *_matchedSupplier->phone;
        if (_supplierGstin.trimmed().isEmpty() && !blank(_matchedSupplier->gstin))
            _supplierGstin = *_matchedSupplier->gstin;
    }
    Q_EMIT changed();
}

void SmartReviewState::say(const QString &text, SmartReviewMessage::Tone tone, int durationMs)
{
    Q_EMIT message(SmartReviewMessage { text, tone, durationMs });
}

void SmartReviewState::applyBulkMargin(double percent)
{
    const int count = smart_review::applyMargin(_items, percent);
    linesEdited();
    Q_EMIT changed();
    // The message shows the percentage cut to a whole number, so 12.7 reads as 12 while the prices
    // use the full 12.7. Converting NaN, infinity or an out-of-range double to an integer is
    // undefined in C++; the finite check covers the first two.
    const qint64 whole = std::isfinite(percent) ? static_cast<qint64>(percent) : 0;
    say(QStringLiteral("✓ Updated selling price (+%1%) on %2")
            .arg(whole)
            .arg(countedText(count, QStringLiteral("item"), QStringLiteral("items"))),
        SmartReviewMessage::Tone::green, 2000);
}

void SmartReviewState::applySellAtMrp()
{
    const int count = smart_review::applyMrp(_items);
    linesEdited();
    Q_EMIT changed();
    say(QStringLiteral("✓ Set Selling Price = MRP on %1")
            .arg(countedText(count, QStringLiteral("item"), QStringLiteral("items"))),
        SmartReviewMessage::Tone::green, 2000);
}

void SmartReviewState::setAllTaxInclusive(bool inclusive)
{
    // The old total must be taken before the flags change, as it is what the typed paid amount is
    // compared with.
    const double oldTotal = totalBill();
    _allTaxInclusive = inclusive;
    for (SmartExtractedItem &line : _items)
        line.isTaxInclusive = inclusive;
    linesEdited();
    const double newTotal = totalBill();
    // A bill entered as fully paid stays fully paid at its new total.
    const std::optional<double> paid = AmountParser::value(_paidText);
    // A bill counts as fully paid when the typed amount lies within kSettledPaise of the old
    // total. The new amount is rounded to whole rupees, halves up: if the total goes from 1000 to
    // 1180.6, a typed "1000" becomes floor(1181.1), "1181". Part payments and blank text are left
    // alone.
    if (paid && *paid > 0 && std::abs(*paid - oldTotal) < kSettledPaise)
        _paidText = QString::number(static_cast<qint64>(std::floor(newTotal + 0.5)));
    Q_EMIT changed();
    const qsizetype n = _items.size();
    // "All" only where there is more than one to be all of.
    const QString which
        = n == 1 ? QStringLiteral("✓ 1 item set to: ") : QStringLiteral("✓ All %1 items set to: ").arg(n);
    if (inclusive)
        say(which + QStringLiteral("With GST (Tax Included in rate)"), SmartReviewMessage::Tone::green, 2000);
    else
        say(which + QStringLiteral("Without GST (Tax Extra on base rate)"), SmartReviewMessage::Tone::blue, 2000);
}

Async<void> SmartReviewState::autoGenerateMissingBarcodes()
{
    // Line ids are remembered, not positions, because lines can be added or removed while the
    // codes are being made.
    QStringList lineIds;
    for (const qsizetype position : newLinesWithoutCode())
        lineIds.append(_items.at(position).id);
    if (lineIds.isEmpty())
        co_return;
    // Codes already on the bill's lines are avoided along with the stored ones, so a generated
    // code cannot equal one printed on another line.
    QSet<QString> avoid;
    for (const SmartExtractedItem &line : _items)
        if (const std::optional<QString> code = smart_review::lineCode(line); !blank(code))
            avoid.insert(*code);
    QStringList codes;
    try {
        QFuture<QSet<QString>> reading = _backend->loadCodesInUse();
        const QSet<QString> stored = co_await reading;
        avoid.unite(stored);
        QFuture<QStringList> generating
            = answeredCodes(_backend->generateCodes(static_cast<int>(lineIds.size()), avoid));
        codes = co_await generating;
    } catch (...) {
        qCDebug(lcSmartReview).noquote() << "SmartReviewState::autoGenerateMissingBarcodes:"
                                         << failureMessage(std::current_exception(), QStringLiteral("unknown error"));
        co_return;
    }
    // Lines may have been edited while the codes were made: only those still without a
    // code take one, and lines left over when fewer codes came back stay as they are.
    int given = 0;
    for (SmartExtractedItem &line : _items) {
        // A line's place in the request picks its code. With three lines asked for and two codes
        // returned, the third has k = 2 and is skipped. If the second got a barcode meanwhile, its
        // code goes unused and the others do not shift.
        const qsizetype k = lineIds.indexOf(line.id);
        if (k < 0 || k >= codes.size() || !blank(smart_review::lineCode(line)) || _matchedProducts.contains(line.id))
            continue;
        line.barcode = codes.at(k);
        line.sku = codes.at(k);
        ++given;
    }
    linesEdited();
    Q_EMIT changed();
    say(QStringLiteral("⚡ Auto-generated %1 unique barcode(s)!").arg(given), SmartReviewMessage::Tone::blue,
        SmartReviewMessage::kDefaultMs);
}

// Tries the supplier already matched, then the parties passed in, and only then makes a new
// contact. It expects the name and phone trimmed and the GSTIN trimmed and upper-cased, as
// confirmAndSave passes them. Nothing is written or stored here; the caller acts on the plan.
SmartReviewState::SupplierPlan SmartReviewState::planSupplier(
    const QString &name, const QString &gstin, const QString &phone, const std::optional<QList<Contact>> &parties) const
{
    SupplierPlan plan;
    // A saved party keeps what it holds: only an empty GSTIN and an empty phone are filled.
    auto fillBlanks = [&](const Contact &party) {
        const bool gstinMissing = blank(party.gstin) && !gstin.isEmpty();
        const bool phoneMissing = blank(party.phone) && !phone.isEmpty();
        if (!gstinMissing && !phoneMissing)
            return;
        // The update starts from the full map so that the party's other fields go back unchanged.
        // Setting both keys each time also trims the kept value, or makes it null when blank.
        JsonMap update = party.toMap();
        update["gstin"] = gstinMissing ? toJson(gstin) : textOrNull(party.gstin);
        update["phone"] = phoneMissing ? toJson(phone) : textOrNull(party.phone);
        plan.update = std::move(update);
    };
    if (_matchedSupplier) {
        plan.id = _matchedSupplier->id;
        fillBlanks(*_matchedSupplier);
        return plan;
    }
    const QString nameKey = name.toLower();
    // Parties of any type are considered here, not just vendors. Both tests run on each party in
    // turn, so the earliest one fitting by either GSTIN or name is taken. An absent list counts as
    // empty.
    for (const Contact &party : parties.value_or(QList<Contact> {})) {
        const bool sameGstin = !gstin.isEmpty() && party.gstin && party.gstin->trimmed().toUpper() == gstin;
        if (sameGstin || party.name.trimmed().toLower() == nameKey) {
            plan.id = party.id;
            plan.existing = party;
            fillBlanks(party);
            return plan;
        }
    }
    const QDateTime now = platform::clock().now();
    Contact supplier;
    // The kept supplier brings its id and creation time; the fields below are then set again from
    // what is typed now, so a phone corrected between two attempts is the one written.
    if (_pendingSupplier && _pendingSupplier->name.trimmed().toLower() == nameKey) {
        supplier = *_pendingSupplier; // the same party again, so a retry writes it once
    } else {
        supplier.id = newUuid();
        supplier.createdAt = now;
    }
    supplier.userId = QStringLiteral("local_default_user");
    supplier.name = name;
    supplier.gstin = gstin.isEmpty() ? std::nullopt : std::optional<QString>(gstin);
    supplier.type = ContactType::vendor;
    supplier.phone = phone.isEmpty() ? std::nullopt : std::optional<QString>(phone);
    supplier.openingReridar = 0;
    supplier.openingReridarType = QStringLiteral("dr");
    supplier.creditLimit = 0;
    supplier.updatedAt = now;
    supplier.syncStatus = QStringLiteral("local_only");
    supplier.syncVersion = 1;
    plan.id = supplier.id;
    plan.created = supplier;
    return plan;
}

SmartReviewSuccess SmartReviewState::successOf(const QString &currencySymbol) const
{
    SmartReviewSuccess success;
    success.currencySymbol = currencySymbol;
    success.name = QStringLiteral("Restocked Items");
    success.unit = QStringLiteral("pcs");
    // Code, name, unit and price come from the first line alone, while the quantity below is the
    // sum over the whole bill. The defaults set above serve an empty list, and "pcs" also a first
    // line without a unit.
    if (!_items.isEmpty()) {
        const SmartExtractedItem &first = _items.first();
        success.code = !blank(first.barcode) ? first.barcode : first.sku;
        success.name = first.name;
        if (!first.unit.isEmpty())
            success.unit = first.unit;
        success.price = first.sellingPrice.value_or(0);
    }
    for (const SmartExtractedItem &line : _items)
        success.quantity += line.quantity;
    success.itemCount = static_cast<int>(_items.size());
    success.lines = _items;
    success.closeRoute = _inputSupplier ? QStringLiteral("/finance/contacts") : QStringLiteral("/items");
    return success;
}

// Returns true only once the backend has finished the post. A refused or failed save returns false
// and leaves the bill open for another try.
Async<bool> SmartReviewState::confirmAndSave()
{
    // A second call while a save is waiting on the backend ends here without a message, so one
    // bill is not posted twice at the same time.
    if (_isSaving || _items.isEmpty())
        co_return false;
    if (_recordInKhata && _paymentMode == QLatin1String("credit") && smart_review::paidAmount(_paidText) > 0) {
        say(kCreditRefusal, SmartReviewMessage::Tone::red, 4000);
        co_return false;
    }
    // A quantity of 0 or below would lower stock or store nothing; refuse before any write.
    if (const QString refusal = smart_review::quantityRefusal(_items); !refusal.isEmpty()) {
        say(refusal, SmartReviewMessage::Tone::red, 4000);
        co_return false;
    }
    _isSaving = true;
    Q_EMIT changed();
    bool done = false;
    // Declared outside the try block so that it outlives a failure and can be kept for the next
    // attempt.
    std::optional<Contact> createdSupplier;
    try {
        QFuture<QSet<QString>> reading = _backend->loadCodesInUse();
        QSet<QString> codesInUse = co_await reading;

        const QString name = _supplierName.trimmed();
        const QString gstin = _supplierGstin.trimmed().toUpper();
        const QString phone = _supplierPhone.trimmed();
        // This choice shapes the rest of the save: with a supplier the bill is posted as a
        // purchase, otherwise as a stock intake. Khata switched on with a blank name still means a
        // stock intake.
        const bool withSupplier = _recordInKhata && !name.isEmpty();
        SupplierPlan supplier;
        if (withSupplier) {
            std::optional<QList<Contact>> parties;
            // The parties are read again only when nothing matched, to catch one that the vendor
            // list leaves out or that was saved since.
            if (!_matchedSupplier) {
                QFuture<QList<Contact>> partiesRead = _backend->loadParties();
                parties = co_await partiesRead;
            }
            supplier = planSupplier(name, gstin, phone, parties);
            if (supplier.existing)
                _matchedSupplier = supplier.existing; // saved already: safe to keep now
            createdSupplier = supplier.created;
        }

        // New products: the first line with a code keeps it; a line without one, or with
        // one already taken, gets an in-house code.
        // A restocked product without a code gets one too, written onto it with the bill.
        QHash<qsizetype, QString> codes;
        QList<qsizetype> needCodes;
        // Two sets with different jobs: codesInUse decides whether a line may keep its code, while
        // avoid also holds the code of each line on the bill, so a generated code cannot clash
        // with one that a line keeps.
        QSet<QString> avoid = codesInUse;
        for (qsizetype i = 0; i < _items.size(); ++i) {
            const SmartExtractedItem &line = _items.at(i);
            const QString code = ownCode(line);
            if (!code.isEmpty())
                avoid.insert(code);
            if (const std::optional<Product> matched = matchOf(line.id)) {
                if (productCode(*matched).isEmpty())
                    needCodes.append(i);
                continue;
            }
            // With lines coded "A1", "A1" and blank, and "A1" not stored yet, the first keeps "A1"
            // and the other two are queued for new codes. Were "A1" already stored, all three
            // would be queued.
            if (code.isEmpty() || codesInUse.contains(code)) {
                needCodes.append(i);
            } else {
                codes.insert(i, code);
                // Claiming the code at once is what sends a later line with the same code to the
                // other branch.
                codesInUse.insert(code);
            }
        }
        if (!needCodes.isEmpty()) {
            QFuture<QStringList> generating
                = answeredCodes(_backend->generateCodes(static_cast<int>(needCodes.size()), avoid));
            const QStringList fresh = co_await generating;
            // Checked before anything is posted, so running short of codes leaves the inventory
            // untouched; the text reaches the user through the catch block below.
            if (fresh.size() < needCodes.size())
                throw std::runtime_error("No free barcode is left for the new items. Try again.");
            // Codes are kept by line position and read with the same positions when the rows are
            // built, so the order of _items must hold between the two loops.
            for (qsizetype k = 0; k < needCodes.size(); ++k)
                codes.insert(needCodes.at(k), fresh.at(k));
        }

        const QDateTime now = platform::clock().now();
        const QString purchaseId = newUuid();
        std::vector<JsonMap> newProducts;
        std::vector<JsonMap> restocks;
        std::vector<JsonMap> purchaseLines;
        std::vector<std::pair<QString, QString>> productCodes;
        for (qsizetype i = 0; i < _items.size(); ++i) {
            // A reference, because the final codes are written back to the bill: successOf hands
            // these lines on with their codes. They also stay after a failed post, so on a retry a
            // new line already has a code and keeps it if it is still free.
            SmartExtractedItem &line = _items[i];
            const double quantity = line.quantity;
            const double cost = line.purchasePrice.value_or(0);
            QString productId;
            if (const std::optional<Product> matched = matchOf(line.id)) {
                productId = matched->id;
                // The line takes its product's code, so its label finds the product.
                QString code = productCode(*matched);
                if (code.isEmpty()) {
                    code = codes.value(i);
                    // The product had no code, so the generated one is also sent as a pair with
                    // its id, to be written onto the stored product.
                    productCodes.emplace_back(productId, code);
                }
                line.barcode = code;
                line.sku = code;
                linesEdited();
                // With a supplier the quantity travels in the purchase line alone. A separate
                // restock row is made only for a stock intake, so the same pieces are not sent
                // twice.
                if (!withSupplier) {
                    JsonMap restock = JsonMap::object();
                    restock["product_id"] = toJson(productId);
                    restock["quantity"] = quantity;
                    restock["unit"] = toJson(line.unit);
                    restock["unit_cost"] = cost;
                    restock["batch_number"] = textOrNull(line.batchNumber);
                    restock["expiry_date"] = dateOrNull(line.expiryDate);
                    restocks.push_back(std::move(restock));
                }
            } else {
                const QString code = codes.value(i);
                line.barcode = code;
                line.sku = code;
                linesEdited();
                JsonMap product = line.toProduct(now).toMap();
                // For a purchase the product starts at 0 and its quantity is in the purchase line;
                // for an intake, which sends no such line, the quantity is the opening stock.
                product["current_stock"] = withSupplier ? 0.0 : quantity;
                // The purchase line refers to the new product by the line's id, which relies on
                // toProduct giving the product that same id.
                productId = line.id;
                newProducts.push_back(std::move(product));
            }
            JsonMap item = JsonMap::object();
            item["id"] = toJson(newUuid());
            item["purchase_id"] = toJson(purchaseId);
            item["product_id"] = toJson(productId);
            item["item_name_snapshot"] = toJson(line.name);
            item["quantity"] = quantity;
            item["unit"] = toJson(line.unit);
            item["unit_cost"] = cost;
            item["tax_rate"] = line.taxRate.value_or(0);
            item["total"] = smart_review::lineAmounts(line).total;
            item["batch_number"] = textOrNull(line.batchNumber);
            item["expiry_date"] = dateOrNull(line.expiryDate);
            purchaseLines.push_back(std::move(item));
        }

        if (withSupplier && !purchaseLines.empty()) {
            const smart_review::BillTotals bill = totals();
            // The upper bound is lifted to at least 0 because std::clamp requires it not to be
            // below the lower one. On a total of 1180, a typed 1500 counts as 1180 and leaves 0; a
            // typed 500 leaves 680.
            const double paid = std::clamp(smart_review::paidAmount(_paidText), 0.0, std::max(0.0, bill.total));
            const double remaining = std::max(0.0, bill.total - paid);
            QString reference = _billNumber.trimmed();
            // A bill without a number gets a reference made from its own date and time, to the
            // minute, and not from the moment of saving.
            if (reference.isEmpty())
                reference = QStringLiteral("BILL-") + _billDate.toString(QStringLiteral("yyyyMMdd-HHmm"));
            QString status = QStringLiteral("pending");
            // What remains is tested first, so a bill with a total of 0 is "paid" although nothing
            // was typed. On 1180, a typed 500 gives "partially_paid" and a blank amount "pending".
            if (remaining <= 0)
                status = QStringLiteral("paid");
            else if (paid > 0)
                status = QStringLiteral("partially_paid");
            SmartReviewPurchase purchase;
            JsonMap &header = purchase.header;
            header = JsonMap::object();
            header["id"] = toJson(purchaseId);
            header["supplier_id"] = toJson(supplier.id);
            header["supplier_name"] = toJson(name);
            header["reference_number"] = toJson(reference);
            header["date"] = toJson(isoDateTimeText(_billDate));
            header["subtotal"] = bill.subtotal;
            header["tax_amount"] = bill.tax;
            header["cgst_amount"] = bill.cgst;
            header["sgst_amount"] = bill.sgst;
            header["total_amount"] = bill.total;
            header["paid_amount"] = paid;
            header["remaining_amount"] = remaining;
            header["payment_method"] = toJson(_paymentMode);
            header["payment_reference"] = toJson(_paymentReference.trimmed());
            header["status"] = toJson(status);
            header["notes"] = "Imported via Smart Bulk Restock (.docx)";
            purchase.lines = std::move(purchaseLines);
            purchase.newProducts = std::move(newProducts);
            // A plan never holds both a created party and an update, so at most one of the two
            // supplier fields is filled.
            if (supplier.created)
                purchase.newSupplier = supplier.created->toMap();
            purchase.updatedSupplier = supplier.update;
            purchase.productCodes = std::move(productCodes);
            QFuture<void> posting = _backend->postPurchase(purchase);
            co_await posting;
        } else {
            // An intake carries no bill header, and the purchase lines built above are dropped
            // with it. Only new products, restocks and product codes are sent.
            SmartReviewStockIntake intake;
            intake.newProducts = std::move(newProducts);
            intake.restocks = std::move(restocks);
            intake.productCodes = std::move(productCodes);
            QFuture<void> posting = _backend->postStockIntake(intake);
            co_await posting;
        }

        // Written: the new supplier now exists and is the bill's supplier from here on.
        if (createdSupplier)
            _matchedSupplier = createdSupplier;
        _pendingSupplier.reset();
        // Cleared so that the check after the catch block does not keep a supplier that is already
        // written as pending.
        createdSupplier.reset();
        // The reload and currency hooks are optional, so each is tested before it is called.
        if (_backend->reloadProducts)
            _backend->reloadProducts();
        if (_backend->reloadContacts)
            _backend->reloadContacts();
        QString symbol = _backend->currencySymbol ? _backend->currencySymbol() : QString();
        if (symbol.isEmpty())
            symbol = QStringLiteral("₹");
        done = true;
        // Sent while _isSaving is still set, so a listener called directly from here that starts
        // another save gets false.
        Q_EMIT saved(successOf(symbol));
    } catch (...) {
        say(QStringLiteral("Error saving items: ")
                + failureMessage(std::current_exception(), QStringLiteral("unknown error")),
            SmartReviewMessage::Tone::red, SmartReviewMessage::kDefaultMs);
    }
    if (createdSupplier)
        _pendingSupplier = createdSupplier; // not written: the next save writes it
    // Reached after success and failure alike, since the catch block swallows the exception;
    // otherwise a failed save would block later ones.
    _isSaving = false;
    Q_EMIT changed();
    co_return done;
}

} // namespace tarvello
