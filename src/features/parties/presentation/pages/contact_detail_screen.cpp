// The party ledger.
#include "features/parties/presentation/pages/contact_detail_screen.h"

#include "core/config/click_to_chat.h"
#include "core/database/change_watch.h"
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "core/presentation/app_back_button.h"
#include "core/presentation/immersive_screen_header.h"
#include "core/theme/palette.h"
#include "core/utils/date_text.h"
#include "core/utils/money.h"
#include "features/billing/presentation/bloc/invoice_bloc.h"
#include "features/inventory/presentation/bloc/run_then.h"
#include "features/parties/domain/money_flow_rules.h"
#include "features/parties/presentation/bloc/parties_repository.h"
#include "features/parties/presentation/dialogs/ledger_dialogs.h"
#include "features/parties/presentation/widgets/parties_style.h"

#include <QtCore/QDebug>
#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

#include <nlohmann/json.hpp>

namespace tarvello {
namespace {

// What one run of loadExtraData brings back. The two flags separate "read and found empty" from
// "the read threw first": the receiving function replaces a list only when its flag is set, so a
// failure leaves the rows already held in place.
struct ExtraData
{
    bool paymentsRead = false;
    bool billsRead = false;
    // Unset when reading the contacts threw. The bill filter and the invoice reader both take
    // these ids, which is why they are read first.
    std::optional<QSet<QString>> partyIds;
    // Set for customers only, and only when _deps.readInvoices exists. Otherwise the invoices come
    // from the bloc and this stays empty.
    std::optional<QList<Invoice>> invoices;
    std::vector<JsonMap> payments;
    std::vector<JsonMap> bills;
};

// Collects the ids into a set so that the ledger rules can ask quickly whether the id on a row
// belongs to a known party. Repeated ids collapse into one entry.
QSet<QString> idsOf(const std::vector<JsonMap> &contacts)
{
    QSet<QString> ids;
    for (const JsonMap &contact : contacts)
        ids.insert(readString(contact, "id"));
    return ids;
}

// Rows together with whether the read finished. An empty result with ok set is a valid answer,
// while ok unset means an exception was caught; showRecordPurchaseDialog opens its dialog in the
// first case and shows an error in the second.
struct ItemsRead
{
    bool ok = false;
    std::vector<JsonMap> rows;
};

// Makes a wrapping label for text that comes from stored data. An empty name leaves the object
// name unset.
QLabel *plain(const QString &text, QWidget *parent, const QString &name = {})
{
    auto *label = new QLabel(parent);
    if (!name.isEmpty())
        label->setObjectName(name);
    // Set before the text because a QLabel otherwise guesses the format: a party named
    // "<b>Ravi</b>" would lose its tags and appear in bold instead of being shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    return label;
}

// A plain label carrying the dynamic property "role", which a style sheet can select on. The text
// keeps the plain format set by plain().
QLabel *secondary(const QString &text, QWidget *parent, const QString &name = {})
{
    QLabel *label = plain(text, parent, name);
    label->setProperty("role", QStringLiteral("secondary"));
    return label;
}

// Shows an ISO date in day-first form, so "2026-03-31" becomes "31/03/2026". Text that
// parseIsoDate does not accept is returned trimmed but otherwise as stored, so an expiry typed in
// another form still appears.
QString expiryText(const QString &stored)
{
    const QString trimmed = stored.trimmed();
    if (const std::optional<QDate> date = parseIsoDate(trimmed))
        return englishDateText(*date, u"dd/MM/yyyy");
    return trimmed;
}

} // namespace

// Builds the fixed frame once, choosing buttons and captions by isVendor(), and leaves amounts,
// counts and rows to render(). The widgets must exist before the first loadExtraData(), because
// that call renders at once and render() uses the value labels, segments and list without null
// checks. The buttons made for one kind of party stay null for the other, and those render() does
// check.
ContactDetailScreen::ContactDetailScreen(Deps deps, Contact party, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
    , _party(std::move(party))
{
    setObjectName(QStringLiteral("contactDetailScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _back = new AppBackButton([this] { leave(); }, QStringLiteral("/finance/contacts"), this);
    _back->setObjectName(QStringLiteral("backButton"));
    QList<QWidget *> actions;
    // The header's actions wear the theme's outline, as the desk's do.
    QPushButton *edit
        = parties_style::outlineButton(QStringLiteral("✎ Edit Profile"), nullptr, QStringLiteral("editProfileButton"));
    // The edit page is handed a copy of the party and a callback for its return. The callback
    // holds a QPointer because this screen may have been destroyed while the other page was open;
    // a raw pointer would then dangle.
    connect(edit, &QPushButton::clicked, this, [this] {
        if (_deps.push)
            _deps.push(QStringLiteral("/finance/contacts/add"), QVariant::fromValue(_party),
                [self = QPointer<ContactDetailScreen>(this)] {
                    if (self)
                        self->refreshAll();
                });
    });
    actions.append(edit);
    if (isVendor()) {
        QPushButton *import = parties_style::outlineButton(
            QStringLiteral("📄 Import Bill (.docx)"), nullptr, QStringLiteral("importBillButton"));
        connect(import, &QPushButton::clicked, this, [this] {
            // The empty last argument means nothing is called when the import page returns. New
            // bills reach this ledger through the change watch set up at the end of the
            // constructor, when _deps.changes is given.
            if (_deps.push)
                _deps.push(QStringLiteral("/items/smart-add"),
                    QVariantMap { { QStringLiteral("supplier"), QVariant::fromValue(_party) },
                        { QStringLiteral("docxOnly"), true } },
                    {});
        });
        actions.append(import);
        QPushButton *stockIn = parties_style::outlineButton(
            QStringLiteral("📦 Manual Stock-In"), nullptr, QStringLiteral("manualStockInButton"));
        connect(stockIn, &QPushButton::clicked, this, &ContactDetailScreen::showRecordPurchaseDialog);
        actions.append(stockIn);
    } else {
        QPushButton *sale = parties_style::outlineButton(
            QStringLiteral("+ New Invoice"), nullptr, QStringLiteral("newInvoiceButton"));
        connect(sale, &QPushButton::clicked, this, [this] {
            if (_deps.push)
                _deps.push(QStringLiteral("/finance/add"), QVariant::fromValue(_party), {});
        });
        actions.append(sale);
    }
    ImmersiveScreenHeader::Options header;
    header.title = isVendor() ? QStringLiteral("Vendor / Supplier Profile") : QStringLiteral("Customer Profile");
    header.subtitle = _party.name;
    header.leading = _back;
    // The header's own back button is turned off because _back is already passed as the leading
    // widget; resizeEvent decides when that one is visible.
    header.showBackButton = false;
    header.actions = actions;
    header.hideOnWideLayout = false;
    layout->addWidget(new ImmersiveScreenHeader(header, this));

    auto *scroll = new QScrollArea(this);
    _scroll = scroll;
    scroll->setObjectName(QStringLiteral("ledgerScrollArea"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kSection);
    column->setSpacing(palette::spacing::kMedium);

    QFrame *profile = parties_style::card(content, QStringLiteral("profileCard"));
    auto *profileRow = new QHBoxLayout;
    profileRow->addWidget(parties_style::avatar(isVendor() ? QStringLiteral("🏪") : QStringLiteral("👤"),
        isVendor() ? palette::accent::kOrange : palette::accent::kBlue, 48, profile));
    auto *who = new QVBoxLayout;
    QLabel *name = plain(_party.name, profile, QStringLiteral("partyNameLabel"));
    name->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: %2;").arg(palette::font::kTitle).arg(palette::font::kHeavy));
    who->addWidget(name);
    if (_party.phone && !_party.phone->isEmpty())
        who->addWidget(secondary(QStringLiteral("📞 ") + *_party.phone, profile, QStringLiteral("partyPhoneLabel")));
    profileRow->addLayout(who, 1);
    qobject_cast<QVBoxLayout *>(profile->layout())->addLayout(profileRow);
    column->addWidget(profile);

    auto *boxes = new QHBoxLayout;
    boxes->setSpacing(palette::spacing::kMedium);
    // Makes one summary card and returns its value label, left empty for render() to fill. The
    // background is the accent at alpha 26 of 255, about a tenth, with the border in the full
    // colour. The label's object name is derived from the card's: "billedBox" gives
    // "billedBoxValueLabel".
    const auto box = [&](const QString &objectName, const QString &label, QRgb accent) {
        QFrame *frame = parties_style::card(content, objectName);
        QColor tint = QColor::fromRgba(accent);
        tint.setAlpha(26);
        // The #name selector keeps the border and background on this frame. QLabel inherits
        // QFrame, so a bare QFrame rule would also draw a box round both labels inside the card.
        frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
                                 .arg(objectName, palette::css(tint.rgba()), palette::css(accent))
                                 .arg(palette::radius::kCard));
        auto *body = qobject_cast<QVBoxLayout *>(frame->layout());
        body->addWidget(secondary(label, frame));
        QLabel *value
            = parties_style::tinted(QString(), accent, true, frame, objectName + QStringLiteral("ValueLabel"));
        value->setStyleSheet(
            value->styleSheet() + QStringLiteral(" QLabel { font-size: %1px; }").arg(palette::font::kTitle));
        body->addWidget(value);
        boxes->addWidget(frame, 1);
        return value;
    };
    _billedValue = box(QStringLiteral("billedBox"),
        isVendor() ? QStringLiteral("Total Purchases") : QStringLiteral("Total Invoiced"), palette::accent::kBlue);
    _paidValue = box(QStringLiteral("paidBox"),
        isVendor() ? QStringLiteral("Total Paid") : QStringLiteral("Total Received"), palette::state::kSuccess);
    _balanceValue = box(QStringLiteral("balanceBox"),
        isVendor() ? QStringLiteral("Pending Udhar (To Pay)") : QStringLiteral("Pending Udhar (To Collect)"),
        palette::state::kError);
    column->addLayout(boxes);

    auto *actionRow = new QHBoxLayout;
    actionRow->addStretch();
    if (isVendor()) {
        // Created without a caption because the amount in it changes; render() writes the text and
        // hides the button when nothing is owed.
        _paySupplier = parties_style::filledButton(
            QString(), palette::state::kSuccessButton, content, QStringLiteral("paySupplierButton"));
        connect(_paySupplier, &QPushButton::clicked, this, &ContactDetailScreen::paySupplier);
        actionRow->addWidget(_paySupplier);
        QPushButton *stockBill = parties_style::filledButton(QStringLiteral("📦 Add Supplier Stock Bill"),
            palette::accent::kAmber, content, QStringLiteral("addStockBillButton"));
        connect(stockBill, &QPushButton::clicked, this, &ContactDetailScreen::showRecordPurchaseDialog);
        actionRow->addWidget(stockBill);
    } else {
        _reminder = parties_style::filledButton(QStringLiteral("💬 WhatsApp Reminder"), palette::state::kSuccessButton,
            content, QStringLiteral("whatsAppReminderButton"));
        connect(_reminder, &QPushButton::clicked, this, &ContactDetailScreen::sendReminder);
        actionRow->addWidget(_reminder);
        _onAccount = parties_style::filledButton(
            QString(), palette::accent::kBlue, content, QStringLiteral("receiveOpeningDueButton"));
        connect(_onAccount, &QPushButton::clicked, this, &ContactDetailScreen::showOnAccountPaymentDialog);
        actionRow->addWidget(_onAccount);
    }
    actionRow->addStretch();
    column->addLayout(actionRow);

    auto *segmentTrack = new QFrame(content);
    segmentTrack->setProperty("role", QStringLiteral("segmentTrack"));
    auto *segmentRow = new QHBoxLayout(segmentTrack);
    segmentRow->setContentsMargins(4, 4, 4, 4);
    const QString segmentNames[] = { QStringLiteral("allSegmentButton"), QStringLiteral("billsSegmentButton"),
        QStringLiteral("paymentsSegmentButton") };
    // The index doubles as the value of _segment: 0 for everything, 1 for bills or invoices, 2 for
    // payments. The order of segmentNames must therefore match the branches in render(), which
    // also writes the captions with their counts.
    for (int i = 0; i < 3; ++i) {
        auto *button = new QPushButton(segmentTrack);
        button->setObjectName(segmentNames[i]);
        button->setCheckable(true);
        button->setProperty("role", QStringLiteral("segment"));
        button->setMinimumHeight(36);
        connect(button, &QPushButton::clicked, this, [this, i] { selectSegment(i); });
        segmentRow->addWidget(button, 1);
        _segments.append(button);
    }
    column->addWidget(segmentTrack);

    _list = new QWidget(content);
    _list->setObjectName(QStringLiteral("ledgerList"));
    _listLayout = new QVBoxLayout(_list);
    _listLayout->setContentsMargins(0, 0, 0, 0);
    _listLayout->setSpacing(palette::spacing::kSmall);
    column->addWidget(_list);
    column->addStretch();
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
    // A party with thousands of bills shows a page of rows, and the next as the reader
    // scrolls (or tabs) to the end.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &ContactDetailScreen::fillToTheEnd);
    // Adding rows changes the range without moving the bar, so valueChanged alone would not be
    // enough. While the rows are too short to scroll, the range signal keeps asking for the next
    // page until the end lies more than one page below the view or the rows run out.
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &ContactDetailScreen::fillToTheEnd);

    // With readInvoices the customer's invoices are read in loadExtraData, so the bloc is neither
    // listened to nor asked to load. Without it the bloc is the source, and a change of its state
    // only needs a new render.
    if (_deps.invoices && !_deps.readInvoices)
        connect(_deps.invoices, &InvoiceBloc::stateChanged, this, [this] { render(); });
    if (_deps.loadInvoices && !_deps.readInvoices)
        _deps.loadInvoices();
    // Reloads the ledger when one of the tables it is computed from changes. It is made before the
    // first loadExtraData() so that this load, too, is announced to it through loadStarting(). As
    // a child of this screen it is destroyed with it.
    if (_deps.changes)
        _changes = new ChangeWatch(
            *_deps.changes,
            DataChange::of({ tables::kInvoices, tables::kInvoicePayments, tables::kPurchases, tables::kPurchasePayments,
                               tables::kPurchaseReturns, tables::kContacts })
                .tables,
            [this] { loadExtraData(); }, this);
    loadExtraData();
    // Needed after loadExtraData() for the case without books: that call has drawn "Loading…" and
    // returned with _loading cleared, and this render replaces the progress text with the real
    // state.
    render();
}

// The clock can be supplied through _deps.now, which lets a caller fix the time; otherwise it is
// the system time.
QDateTime ContactDetailScreen::now() const
{
    return _deps.now ? _deps.now() : QDateTime::currentDateTime();
}

// Goes back when there is a page to return to, and otherwise navigates to the contact list, as
// when the ledger was opened directly by its location.
void ContactDetailScreen::leave()
{
    if (_deps.canPop && _deps.canPop()) {
        if (_deps.pop)
            _deps.pop();
    } else if (_deps.go) {
        _deps.go(QStringLiteral("/finance/contacts"));
    }
}

// The back button is shown only below kBackButtonWidth. _back is used unchecked, so the
// constructor must create it before a resize can arrive.
void ContactDetailScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _back->setVisible(width() < kBackButtonWidth);
}

// The clamp keeps _segment within the three buttons: 5 becomes 2 and -1 becomes 0. render() then
// rebuilds the list and sets the checked states again.
void ContactDetailScreen::selectSegment(int segment)
{
    _segment = std::clamp(segment, 0, 2);
    render();
}

// Gives the customer's invoices from one of two sources: the last read kept in _invoices when
// readInvoices is set, or the bloc's list filtered down to this party. Both out parameters may be
// null. They let callers tell "no invoices" from "not known yet", which the returned list cannot,
// since it is empty in both cases.
QList<Invoice> ContactDetailScreen::partyInvoices(bool *loaded, bool *loading) const
{
    if (_deps.readInvoices) {
        if (loaded)
            *loaded = _invoices.has_value();
        // Counts as loading only until the first successful read. During a later refresh _invoices
        // still holds the old list, so the invoice segment keeps showing it instead of a progress
        // text.
        if (loading)
            *loading = !_invoices && _loading;
        return _invoices.value_or(QList<Invoice>());
    }
    const InvoicesLoaded *list = _deps.invoices ? _deps.invoices->loaded() : nullptr;
    if (loaded)
        *loaded = list != nullptr;
    if (loading)
        *loading = _deps.invoices && std::holds_alternative<InvoiceLoading>(_deps.invoices->state());
    // Until the contacts have been read there are no ids to pass, so the filter gets a null
    // pointer; the render after loadExtraData repeats the filtering with the ids.
    return list ? ledger::partyInvoices(list->invoices, _party, _partyIds ? &*_partyIds : nullptr) : QList<Invoice>();
}

// Computes billed, paid and balance afresh from the lists held, so the figures follow whatever was
// last read. For a customer, nullopt stands for invoices that are not loaded, which
// ledger::customerTotals must not confuse with an empty list.
ledger::Totals ContactDetailScreen::totals() const
{
    if (isVendor())
        return ledger::supplierTotals(_party, _bills, openingPaid());
    bool loaded = false;
    const QList<Invoice> invoices = partyInvoices(&loaded);
    return ledger::customerTotals(
        _party, loaded ? std::optional<QList<Invoice>>(invoices) : std::nullopt, openingPaid());
}

// The mixed list of bills and payments behind the first segment. It is built anew on each call, so
// the rows handed out stay valid after _bills or _payments is replaced.
QList<ledger::Row> ContactDetailScreen::rows() const
{
    if (isVendor())
        return ledger::supplierRows(_bills, _payments, now());
    return ledger::customerRows(partyInvoices(), _payments, now());
}

// Asks the other parts of the program to reload, then reloads this ledger. It runs after an
// accepted dialog or a return from the edit page, when stock, balances and dashboard figures may
// have changed as well.
void ContactDetailScreen::refreshAll()
{
    // Walks over pointers to the members so that no std::function is copied. Each loader is
    // optional, and calling an empty std::function would throw std::bad_function_call, hence the
    // check.
    for (const auto *load :
        { &_deps.loadInvoices, &_deps.loadContacts, &_deps.loadFinance, &_deps.loadProducts, &_deps.loadDashboard }) {
        if (*load)
            (*load)();
    }
    loadExtraData();
}

// Reads contacts, bills or invoices, and payments in one go, then stores them and renders. The
// reading function works on copies and does not touch the screen's members; they are changed only
// in the second function. Several loads may overlap, and only the newest is allowed to store its
// result.
void ContactDetailScreen::loadExtraData()
{
    if (_changes)
        _changes->loadStarting();
    _loading = true;
    // After the first load the ledger stays on screen until the new rows arrive.
    if (!_extraLoaded)
        render();
    // Numbers this load. If a second one starts before the first returns, _extraGeneration is 2,
    // and the result carrying 1 is dropped even when it arrives last, so old rows cannot overwrite
    // newer ones.
    const quint64 generation = ++_extraGeneration;
    auto books = _deps.books;
    if (!books) {
        _loading = false;
        return;
    }
    // Copies taken for the reading function, which captures these and the books pointer rather
    // than this.
    const Contact party = _party;
    const bool vendor = isVendor();
    runThen(
        this,
        [books, party, vendor, readInvoices = _deps.readInvoices] {
            ExtraData extra;
            try {
                // Rows go by name only when their id names no party: the ids tell which.
                extra.partyIds = idsOf(books->getContacts());
                if (!vendor && readInvoices)
                    extra.invoices = readInvoices(party, *extra.partyIds);
                if (!vendor) {
                    extra.payments = books->getInvoicePayments(party.id, party.name);
                    extra.paymentsRead = true;
                } else {
                    // Purchases are read whole and narrowed here, while payments are asked for by
                    // the party's id and name. If the payment read then throws, billsRead is
                    // already set: the new bills are shown beside the payments held before.
                    extra.bills = ledger::partyBills(books->getPurchases(), party, &*extra.partyIds);
                    extra.billsRead = true;
                    extra.payments = books->getPurchasePayments(party.id, party.name);
                    extra.paymentsRead = true;
                }
            } catch (const std::exception &error) {
                // The lists keep what they held; the segments show their empty texts.
                qDebug() << "ContactDetailScreen::loadExtraData:" << error.what();
            }
            return extra;
        },
        [this, generation](const ExtraData &extra) {
            if (generation != _extraGeneration)
                return;
            if (extra.partyIds)
                _partyIds = extra.partyIds;
            if (extra.billsRead)
                _bills = extra.bills;
            if (extra.invoices)
                _invoices = extra.invoices;
            // The unread amount is cleared together with the replacement of the payments, because
            // from then on the same money is in _payments and would be counted twice. A load begun
            // before the payment was accepted cannot get here: refreshAll() has started a newer
            // one and the generation check drops the older.
            if (extra.paymentsRead) {
                _payments = extra.payments;
                _openingPaidUnread = 0; // the payments as read hold every one made so far
            }
            // Stays true once one read has succeeded, so later loads no longer redraw the list as
            // "Loading…" when they start.
            _extraLoaded = _extraLoaded || extra.paymentsRead;
            // paymentsRead is the last flag set in both branches, so when it is false some step of
            // the read threw, even if the ids or bills did arrive.
            if (!extra.paymentsRead && _deps.showMessage)
                _deps.showMessage(QStringLiteral("Could not load the ledger; the entries shown may be old."), true);
            _loading = false;
            render();
            Q_EMIT extraDataLoaded();
        });
}

// Opens or closes the item block under a bill. Items are read the first time a bill is opened and
// then kept in _itemCache, so opening it again draws them at once. A bill without an id is
// ignored, since its items could not be looked up.
void ContactDetailScreen::toggleBillItems(const QString &purchaseId)
{
    if (purchaseId.isEmpty())
        return;
    // QSet::remove returns true when the id was present, so this one call both tests for an open
    // bill and closes it.
    if (_expanded.remove(purchaseId)) {
        render();
        return;
    }
    _expanded.insert(purchaseId);
    // A bill closed and opened again while its items are still being read must not start a second
    // read; the one under way will fill the cache and render.
    if (_itemCache.contains(purchaseId) || _reading.contains(purchaseId)) {
        render();
        return;
    }
    // Marked before the render so that billItems shows its progress text instead of claiming that
    // the bill has no items.
    _reading.insert(purchaseId);
    render();
    auto books = _deps.books;
    runThen(
        this,
        [books, purchaseId] {
            ItemsRead read;
            try {
                read.rows = books->getPurchaseItems(purchaseId);
                read.ok = true;
            } catch (const std::exception &error) {
                qDebug() << "ContactDetailScreen::toggleBillItems:" << error.what();
            }
            return read;
        },
        [this, purchaseId](const ItemsRead &read) {
            // A failed read shows the bill without items until the screen is opened again.
            _itemCache.insert(purchaseId, read.ok ? read.rows : std::vector<JsonMap>());
            // Must happen before the render, since billItems looks at _reading first and would
            // otherwise go on showing the progress text over the cached rows.
            _reading.remove(purchaseId);
            render();
        });
}

// Builds the reminder from the party's name and the current balance and opens it as a
// click-to-chat link. A base address that is unset or blank falls back to the default in the
// configuration.
void ContactDetailScreen::sendReminder()
{
    const QString message = ledger::reminderText(_party.name, totals().balance);
    QString base = _deps.clickToChatBase ? _deps.clickToChatBase() : QString();
    if (base.trimmed().isEmpty())
        base = config::kDefaultClickToChatUrl;
    const QUrl url = ledger::reminderUrl(base, message);
    // The base address can come from settings, so the finished link must pass isAllowed before it
    // is launched. A link that is refused and a launch that fails both end in the same message
    // below.
    if (UrlLauncher::isAllowed(url) && platform::urlLauncher().launch(url))
        return;
    if (_deps.showMessage)
        _deps.showMessage(QStringLiteral("Could not launch WhatsApp"), true);
}

// Common path for the money dialogs. The dialog deletes itself when closed; open() shows it
// modally and returns at once, so the outcome arrives through accepted. Cancelling emits rejected
// instead and therefore causes no reload and no message.
void ContactDetailScreen::openDialog(LedgerMoneyDialog *dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog pointer is still valid here because delete-on-close goes through deleteLater,
    // which waits for the event loop. The message is taken as a copy before the refresh begins.
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const QString message = dialog->successMessage();
        refreshAll();
        if (_deps.showMessage && !message.isEmpty())
            _deps.showMessage(message, false);
    });
    dialog->open();
    Q_EMIT dialogOpened(dialog);
}

void ContactDetailScreen::showReceivePaymentDialog(const Invoice &invoice)
{
    openDialog(new ReceivePaymentDialog(this, _deps.books, invoice, ledger::invoiceDue(invoice)));
}

void ContactDetailScreen::showPaySupplierDialog(const JsonMap &bill)
{
    openDialog(new PaySupplierDialog(this, _deps.books, bill));
}

void ContactDetailScreen::showAdjustPurchasePaymentDialog(const JsonMap &bill)
{
    openDialog(new AdjustPurchasePaymentDialog(this, _deps.books, bill));
}

// What has been paid towards the opening amount: the part found in the payments read so far plus
// what was accepted since. With 300 read and 200 just accepted it gives 500; once the reload holds
// both payments the second term is 0 and the sum is still 500.
double ContactDetailScreen::openingPaid() const
{
    return ledger::openingPaid(_party, _payments) + _openingPaidUnread;
}

// The opening amount still open, held at zero from below. An opening due of 1000 with 400 paid
// leaves 600; with 1200 paid the difference is -200 and the result 0. Rounding removes the tiny
// remainders of floating-point subtraction before callers compare with 0.01.
double ContactDetailScreen::openingDue() const
{
    return std::max(0.0,
        roundMoney(
            money_flow::openingDue(isVendor(), _party.openingReridarType, _party.openingReridar) - openingPaid()));
}

// Decides what the pay button settles: first a bill with something left, then the opening amount,
// and last a settled bill if there is one. With one fully paid bill and 500 of opening due, the
// on-account dialog opens. With neither a bill nor a due nothing happens.
void ContactDetailScreen::paySupplier()
{
    // payTarget returns an index into _bills, or nothing when it finds no bill. The index is used
    // right away, because a reload replaces the vector.
    const std::optional<std::size_t> target = ledger::payTarget(_bills);
    if (target && ledger::billRemaining(_bills[*target]) > 0.01) {
        showPaySupplierDialog(_bills[*target]);
        return;
    }
    // A due that comes only from the opening amount is paid on account: a settled bill
    // would refuse every amount.
    if (openingDue() > 0.01) {
        showOnAccountPaymentDialog();
        return;
    }
    if (target)
        showPaySupplierDialog(_bills[*target]);
}

// Takes a payment against the opening amount instead of a bill. The due is worked out again here,
// as it may have changed since the button was drawn, and amounts up to 0.01 count as settled.
void ContactDetailScreen::showOnAccountPaymentDialog()
{
    const double due = openingDue();
    if (!(due > 0.01))
        return;
    auto *dialog = new OnAccountPaymentDialog(this, _deps.books, _party, due);
    // Connected before openDialog adds its own handler, and Qt calls slots in the order of
    // connection. The amount is thus counted before refreshAll() starts the read that will later
    // reset it, and the due shown in between is already reduced.
    connect(dialog, &QDialog::accepted, this, [this, dialog] { _openingPaidUnread += dialog->applied(); });
    openDialog(dialog);
}

// Reads the product list anew on each call and opens the dialog only when that read is done. An
// empty catalogue still opens it; a failed read shows a message instead, so a fault is not
// mistaken for having no products.
void ContactDetailScreen::showRecordPurchaseDialog()
{
    auto books = _deps.books;
    if (!books)
        return;
    runThen(
        this,
        [books] {
            ItemsRead read;
            try {
                read.rows = books->getProducts();
                read.ok = true;
            } catch (const std::exception &error) {
                qDebug() << "ContactDetailScreen::showRecordPurchaseDialog:" << error.what();
            }
            return read;
        },
        [this](const ItemsRead &read) {
            if (!read.ok) {
                if (_deps.showMessage)
                    _deps.showMessage(QStringLiteral("Could not read the products. Please try again."), true);
                return;
            }
            openDialog(new RecordPurchaseDialog(this, _deps.books, _party, read.rows, now()));
        });
}

// Redraws everything that depends on data: summary boxes, button captions and visibility, segment
// counts and the list. It is called after each change of the lists, the segment or an expanded
// bill, and it derives its figures from the members instead of keeping copies that could go stale.
void ContactDetailScreen::render()
{
    bool invoicesLoaded = false;
    bool invoicesLoading = false;
    const QList<Invoice> invoices = partyInvoices(&invoicesLoaded, &invoicesLoading);
    const ledger::Totals t = totals();
    _billedValue->setText(ledger::money(t.billed));
    _paidValue->setText(ledger::money(t.paid));
    _balanceValue->setText(ledger::money(t.balance));
    const QRgb balanceColour = t.balance > 0 ? palette::state::kError : palette::state::kSuccess;
    _balanceValue->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: %2; font-size: %3px; }")
                                     .arg(palette::css(balanceColour))
                                     .arg(palette::font::kBold)
                                     .arg(palette::font::kTitle));
    if (_reminder)
        _reminder->setVisible(t.balance > 0);
    // The opening due can be received on account only when the invoices are known and none of them
    // is pending. Without the invoicesLoaded test the button would show up during loading, when
    // the empty list looks the same as having no pending invoice.
    if (_onAccount) {
        const double opening = openingDue();
        bool pendingInvoice = false;
        for (const Invoice &invoice : invoices)
            pendingInvoice = pendingInvoice || ledger::invoiceIsPending(invoice);
        _onAccount->setVisible(invoicesLoaded && opening > 0.01 && !pendingInvoice);
        _onAccount->setText(QStringLiteral("💰 Receive Opening Due (") + ledger::money(opening) + QLatin1Char(')'));
    }
    // The caption carries the whole balance, bills and opening amount together, while a click
    // settles one of them at a time as chosen in paySupplier().
    if (_paySupplier) {
        _paySupplier->setVisible(t.balance > 0);
        _paySupplier->setText(QStringLiteral("💸 Pay Supplier (") + ledger::money(t.balance) + QLatin1Char(')'));
    }

    // Built for whichever segment is open, because the first button shows its count.
    const QList<ledger::Row> ledgerRows = rows();
    _segments[0]->setText(QStringLiteral("All Transactions (") + QString::number(ledgerRows.size()) + QLatin1Char(')'));
    _segments[1]->setText(isVendor()
            ? QStringLiteral("Purchase Bills (") + QString::number(_bills.size()) + QLatin1Char(')')
            : QStringLiteral("Sales Invoices (") + QString::number(invoices.size()) + QLatin1Char(')'));
    _segments[2]->setText((isVendor() ? QStringLiteral("Payments Made (") : QStringLiteral("Payments Received ("))
        + QString::number(_payments.size()) + QLatin1Char(')'));
    // A checkable button flips its own state when clicked, so clicking the current segment would
    // uncheck it. Setting all of them from _segment leaves exactly one checked.
    for (int i = 0; i < _segments.size(); ++i)
        _segments[i]->setChecked(i == _segment);

    // Keep the keyboard where it was: the list is rebuilt below.
    QWidget *focused = focusWidget();
    const QString focusedId
        = focused && _list->isAncestorOf(focused) ? focused->property("rowKey").toString() : QString();
    // takeAt gives up ownership of the layout item but not of its widget, so both are disposed of
    // here. The widgets go through deleteLater because render() can be running inside a signal
    // from one of these rows, as when a bill card is clicked; destroying the sender at that point
    // would crash. Hiding them first takes them off the screen at once.
    while (QLayoutItem *item = _listLayout->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    const auto progress = [this] {
        _listLayout->addWidget(secondary(QStringLiteral("Loading…"), _list, QStringLiteral("ledgerProgressLabel")));
    };
    const auto empty = [this](const QString &text) {
        QLabel *label = secondary(text, _list, QStringLiteral("ledgerEmptyLabel"));
        label->setAlignment(Qt::AlignCenter);
        _listLayout->addWidget(label);
    };
    // A refresh of the same segment makes as many rows as were made, so the reader keeps
    // their place; the rows past them are made as the list is scrolled on. The bills and
    // payments are read where they are kept: every change to them renders again.
    const int keep = _rowsSegment == _segment ? _rowsBuilt : 0;
    // Left null when the list shows a progress or empty text, which makes buildMoreRows do nothing
    // until a later render provides rows.
    _makeRow = nullptr;
    _rowCount = 0;
    _rowsBuilt = 0;
    _rowsSegment = _segment;
    if (_segment == 0) {
        if (_loading)
            progress();
        else if (ledgerRows.isEmpty())
            empty(QStringLiteral("No transactions recorded for this party yet."));
        else {
            _rowCount = int(ledgerRows.size());
            // The rows are a local list, so the function keeps its own copy for pages built later;
            // QList shares its data, which makes the copy cheap.
            _makeRow = [this, ledgerRows](int i) { return ledgerRow(ledgerRows.at(i), _list); };
        }
    } else if (_segment == 1 && isVendor()) {
        if (_loading)
            progress();
        else if (_bills.empty())
            empty(QStringLiteral("No purchase bills recorded for this supplier yet."));
        else {
            _rowCount = int(_bills.size());
            _makeRow = [this](int i) { return billCard(_bills.at(size_t(i)), _list); };
        }
    } else if (_segment == 1) {
        // Invoices may come from the bloc, which loads independently of _loading, so this segment
        // asks the state reported by partyInvoices instead.
        if (invoicesLoading)
            progress();
        else if (invoices.isEmpty())
            empty(QStringLiteral("No invoices for this customer yet."));
        else {
            _rowCount = int(invoices.size());
            _makeRow = [this, invoices](int i) { return invoiceCard(invoices.at(i), _list); };
        }
    } else {
        if (_loading)
            progress();
        else if (_payments.empty())
            empty(isVendor() ? QStringLiteral("No payments made to this supplier yet.\nClick \"Pay Supplier\" or "
                                              "\"Pay Due\" to record a payment.")
                             : QStringLiteral("No instalment receipts recorded yet."));
        else {
            _rowCount = int(_payments.size());
            _makeRow = [this](int i) { return paymentRow(_payments.at(size_t(i)), _list); };
        }
    }
    // With 120 rows built before a refresh of the same segment, up to 120 are built again; after a
    // change of segment keep is 0 and one page of kRowPage is made.
    buildMoreRows(std::max(kRowPage, keep));
    if (!focusedId.isEmpty()) {
        for (QWidget *child : _list->findChildren<QWidget *>()) {
            if (child->property("rowKey").toString() == focusedId) {
                child->setFocus();
                break;
            }
        }
    }
}

// Appends up to count rows, starting where the last call stopped. With 45 rows in total, 40 built
// and a count of 20, the end is 45 and five are added. _rowsBuilt is both the next index and the
// position in the layout, so rows must be added in order.
void ContactDetailScreen::buildMoreRows(int count)
{
    if (!_makeRow)
        return;
    const int end = std::min(_rowCount, _rowsBuilt + count);
    for (; _rowsBuilt < end; ++_rowsBuilt)
        _listLayout->addWidget(_makeRow(_rowsBuilt));
}

// Adds a page when the view is within one page of the end. With a maximum of 2000 and a page step
// of 600 that begins at 1400, before the reader meets a gap. The visibility test matters because a
// scroll area not yet laid out can have a range of zero, which would pass as being at the end.
void ContactDetailScreen::fillToTheEnd()
{
    QScrollBar *bar = _scroll->verticalScrollBar();
    if (_scroll->isVisible() && _rowsBuilt < _rowCount && bar->value() >= bar->maximum() - bar->pageStep())
        buildMoreRows(kRowPage);
}

// One entry of the mixed list. A bill adds to the balance and shows "+" with what is still due on
// it or "Paid in Full"; a payment shows "-" and is marked as deducted.
QWidget *ContactDetailScreen::ledgerRow(const ledger::Row &row, QWidget *parent)
{
    QFrame *card = parties_style::card(parent, QStringLiteral("ledgerRow"));
    auto *line = new QHBoxLayout;
    line->addWidget(parties_style::tinted(row.isBill ? QStringLiteral("↓") : QStringLiteral("↑"),
        row.isBill ? palette::accent::kBlue : palette::state::kSuccess, true, card));
    auto *texts = new QVBoxLayout;
    QLabel *title = plain(row.title, card, QStringLiteral("ledgerRowTitleLabel"));
    title->setStyleSheet(QStringLiteral("font-weight: %1;").arg(palette::font::kBold));
    texts->addWidget(title);
    texts->addWidget(secondary(row.subtitle, card));
    line->addLayout(texts, 1);
    auto *right = new QVBoxLayout;
    if (row.isBill) {
        right->addWidget(plain(QStringLiteral("+ ") + ledger::money(row.amount), card), 0, Qt::AlignRight);
        right->addWidget(row.isPending ? parties_style::tinted(QStringLiteral("Due: ") + ledger::money(row.remaining),
                             palette::state::kError, true, card, QStringLiteral("ledgerRowStatusLabel"))
                                       : parties_style::tinted(QStringLiteral("Paid in Full"), palette::state::kSuccess,
                                           true, card, QStringLiteral("ledgerRowStatusLabel")),
            0, Qt::AlignRight);
    } else {
        right->addWidget(parties_style::tinted(
                             QStringLiteral("- ") + ledger::money(row.amount), palette::state::kSuccess, true, card),
            0, Qt::AlignRight);
        right->addWidget(parties_style::tinted(QStringLiteral("Deducted from Due"), palette::state::kSuccess, false,
                             card, QStringLiteral("ledgerRowStatusLabel")),
            0, Qt::AlignRight);
    }
    line->addLayout(right);
    qobject_cast<QVBoxLayout *>(card->layout())->addLayout(line);
    return card;
}

// Card for one sales invoice. Whether it is open comes from ledger::invoiceIsPending, the same
// test render() uses for the opening-due button, so the two agree. The partial-payment pill needs
// both a payment and a remaining due; a settled invoice shows a "Paid" pill where the payment
// button would be.
QWidget *ContactDetailScreen::invoiceCard(const Invoice &invoice, QWidget *parent)
{
    QFrame *card = parties_style::card(parent, QStringLiteral("invoiceCard"));
    const double due = ledger::invoiceDue(invoice);
    const bool pending = ledger::invoiceIsPending(invoice);
    auto *line = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    auto *top = new QHBoxLayout;
    QLabel *total = plain(ledger::money(invoice.totalAmount), card);
    total->setStyleSheet(QStringLiteral("font-weight: %1;").arg(palette::font::kBold));
    top->addWidget(total);
    if (invoice.paidAmount > 0 && pending)
        top->addWidget(parties_style::pill(
            QStringLiteral("Partial Paid: ") + ledger::money(invoice.paidAmount), palette::accent::kBlue, card));
    top->addStretch();
    texts->addLayout(top);
    QString second = ledger::shortInvoiceNumber(invoice.invoiceNumber) + QStringLiteral(" • ")
        + englishDateTimeText(invoice.date, u"MMM dd");
    if (pending)
        second += QStringLiteral(" • Remaining Due: ") + ledger::money(due);
    texts->addWidget(parties_style::tinted(second, pending ? palette::accent::kOrange : palette::accent::kGrey, false,
        card, QStringLiteral("invoiceCardLineLabel")));
    line->addLayout(texts, 1);
    if (!pending) {
        line->addWidget(parties_style::pill(QStringLiteral("✓ Paid"), palette::state::kSuccess, card));
    } else {
        QPushButton *receive = parties_style::filledButton(QStringLiteral("Receive Payment"),
            palette::state::kSuccessButton, card, QStringLiteral("receivePaymentButton"));
        receive->setProperty("rowKey", QString(QStringLiteral("receive:") + invoice.id));
        // The invoice is captured by value: the reference passed in points into a list that can be
        // replaced while the card is still on screen.
        connect(receive, &QPushButton::clicked, this, [this, invoice] { showReceivePaymentDialog(invoice); });
        line->addWidget(receive);
    }
    qobject_cast<QVBoxLayout *>(card->layout())->addLayout(line);
    return card;
}

// Returns a holder with the clickable card and, when the bill is open, its items beneath. The
// items are placed outside the FocusRow, so they are not part of the surface that toggles the
// bill.
QWidget *ContactDetailScreen::billCard(const JsonMap &bill, QWidget *parent)
{
    const QString id = readString(bill, "id");
    const bool expanded = _expanded.contains(id);
    auto *holder = new QWidget(parent);
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    auto *card = new FocusRow(holder);
    card->setObjectName(QStringLiteral("billCard"));
    card->setProperty("purchaseId", id);
    card->setProperty("rowKey", QString(QStringLiteral("bill:") + id));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kMedium, palette::spacing::kLarge, palette::spacing::kMedium);
    const double remaining = ledger::billRemaining(bill);
    auto *top = new QHBoxLayout;
    QLabel *total = plain(ledger::money(readDouble(bill, "total_amount")), card);
    total->setStyleSheet(QStringLiteral("font-weight: %1;").arg(palette::font::kBold));
    top->addWidget(total);
    // Uses the same 0.01 limit as paySupplier(): a remainder of 0.005 left by rounding counts as
    // settled and gets no "Pay Due" button.
    top->addWidget(remaining > 0.01 ? parties_style::pill(QStringLiteral("UDHAR"), palette::state::kError, card)
                                    : parties_style::pill(QStringLiteral("SETTLED"), palette::state::kSuccess, card));
    top->addStretch();
    if (remaining > 0.01) {
        QPushButton *pay = parties_style::filledButton(
            QStringLiteral("Pay Due"), palette::state::kSuccessButton, card, QStringLiteral("payDueButton"));
        pay->setProperty("rowKey", QString(QStringLiteral("pay:") + id));
        connect(pay, &QPushButton::clicked, this, [this, bill] { showPaySupplierDialog(bill); });
        top->addWidget(pay);
    }
    // Offered for settled bills too, since a recorded payment may have to be corrected or turned
    // back into credit.
    QPushButton *adjust = parties_style::outlineButton(QStringLiteral("✎"), card, QStringLiteral("editPaymentButton"));
    adjust->setToolTip(QStringLiteral("Edit Payment / Mark Udhar"));
    adjust->setAccessibleName(QStringLiteral("Edit Payment / Mark Udhar"));
    adjust->setProperty("rowKey", QString(QStringLiteral("edit:") + id));
    connect(adjust, &QPushButton::clicked, this, [this, bill] { showAdjustPurchasePaymentDialog(bill); });
    top->addWidget(adjust);
    top->addWidget(plain(expanded ? QStringLiteral("▲") : QStringLiteral("▼"), card));
    layout->addLayout(top);
    const std::optional<QDateTime> date = parseIsoDateTime(readString(bill, "date"));
    const QString method = readString(bill, "payment_method");
    // A bill without a payment method reads as "Credit", whereas paymentRow falls back to "Cash",
    // since there money has changed hands.
    layout->addWidget(secondary(QStringLiteral("Bill #") + ledger::billNumber(bill) + QStringLiteral(" • ")
            + englishDateTimeText(date.value_or(now()), u"MMM dd, yyyy") + QStringLiteral(" (")
            + (method.isEmpty() ? QStringLiteral("Credit") : method) + QLatin1Char(')'),
        card));
    layout->addWidget(secondary(QStringLiteral("Paid: ") + ledger::money(readDouble(bill, "paid_amount"))
            + QStringLiteral("  |  Remaining Due: ") + ledger::money(remaining),
        card));
    layout->addWidget(parties_style::tinted(
        expanded ? QStringLiteral("Tap to hide purchased items") : QStringLiteral("Tap to view purchased items"),
        palette::accent::kBlue, false, card));
    const QString reference = readString(bill, "payment_reference");
    if (!reference.isEmpty())
        layout->addWidget(secondary(QStringLiteral("Payment Ref: ") + reference, card));
    const QString notes = readString(bill, "notes");
    if (!notes.isEmpty()) {
        QLabel *note = secondary(notes, card);
        note->setStyleSheet(QStringLiteral("font-style: italic;"));
        // Limits the wrapped note to about two lines: with a line spacing of 16 pixels the limit
        // is 36. Longer notes are cut off, which keeps the cards at a similar height.
        note->setMaximumHeight(note->fontMetrics().lineSpacing() * 2 + 4);
        layout->addWidget(note);
    }
    connect(card, &FocusRow::activated, this, [this, id] { toggleBillItems(id); });
    holderLayout->addWidget(card);
    if (expanded)
        holderLayout->addWidget(billItems(id, holder));
    return holder;
}

// Shows one of three states: still reading, nothing to list, or the items. A bill absent from the
// cache and one cached with no rows give the same text, which also covers a failed read, since
// that is cached as empty.
QWidget *ContactDetailScreen::billItems(const QString &purchaseId, QWidget *parent)
{
    auto *block = new QWidget(parent);
    block->setObjectName(QStringLiteral("billItemsBlock"));
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(palette::spacing::kSection, 0, palette::spacing::kLarge, 0);
    if (_reading.contains(purchaseId)) {
        layout->addWidget(secondary(QStringLiteral("Loading…"), block));
        return block;
    }
    const auto cached = _itemCache.constFind(purchaseId);
    if (cached == _itemCache.constEnd() || cached->empty()) {
        layout->addWidget(secondary(QStringLiteral("No saved line items for this bill."), block));
        return block;
    }
    for (const JsonMap &item : *cached) {
        auto *line = new QHBoxLayout;
        auto *texts = new QVBoxLayout;
        const QString name = readString(item, "item_name_snapshot");
        QLabel *title = plain(name.isEmpty() ? QStringLiteral("Item") : name, block, QStringLiteral("billItemLabel"));
        title->setStyleSheet(QStringLiteral("font-weight: 600;"));
        texts->addWidget(title);
        const double quantity = readDouble(item, "quantity");
        const double unitCost = readDouble(item, "unit_cost");
        const QString unit = readString(item, "unit");
        texts->addWidget(secondary(ledger::quantityText(quantity) + QLatin1Char(' ')
                + (unit.isEmpty() ? QStringLiteral("pcs") : unit) + QStringLiteral(" × ") + ledger::money(unitCost),
            block, QStringLiteral("billItemQuantityLabel")));
        // Batch, expiry and MRP are optional, so the parts present are collected first and joined
        // afterwards. This avoids stray separators, and the line is left out when there are none.
        // An MRP of 0 counts as not given.
        QStringList parts;
        const QString batch = readString(item, "batch_number").trimmed();
        if (!batch.isEmpty())
            parts.append(QStringLiteral("Batch ") + batch);
        const QString expiry = readString(item, "expiry_date").trimmed();
        if (!expiry.isEmpty())
            parts.append(QStringLiteral("Expiry ") + expiryText(expiry));
        const double mrp = readDouble(item, "mrp");
        if (mrp > 0)
            parts.append(QStringLiteral("MRP ") + ledger::money(mrp));
        if (!parts.isEmpty())
            texts->addWidget(secondary(parts.join(QStringLiteral(" · ")), block));
        line->addLayout(texts, 1);
        // A stored total wins over the product, as it may hold a discount or rounding that the two
        // factors do not show. Without one, 3 units at 40 give 120. Reading it as optional keeps a
        // stored 0 distinct from a missing value.
        const std::optional<double> total = readOptionalDouble(item, "total");
        line->addWidget(plain(ledger::money(total.value_or(quantity * unitCost)), block));
        layout->addLayout(line);
    }
    return block;
}

// One payment, worded for the direction the money went: "Paid" for a supplier, "+ Received" for a
// customer. Reference and note are appended to the date only when present, giving for example "05
// Mar 2026, 02:30 PM • Ref: 881 • advance".
QWidget *ContactDetailScreen::paymentRow(const JsonMap &payment, QWidget *parent)
{
    QFrame *card = parties_style::card(parent, QStringLiteral("paymentRow"));
    const std::optional<QDateTime> date = parseIsoDateTime(readString(payment, "date"));
    const QString method = readString(payment, "payment_method");
    auto *line = new QHBoxLayout;
    line->addWidget(parties_style::tinted(
        isVendor() ? QStringLiteral("↑") : QStringLiteral("↙"), palette::state::kSuccess, true, card));
    auto *texts = new QVBoxLayout;
    QLabel *title = plain((isVendor() ? QStringLiteral("Paid ") : QStringLiteral("+ Received "))
            + ledger::money(readDouble(payment, "amount")) + QStringLiteral(" (")
            + (method.isEmpty() ? QStringLiteral("Cash") : method) + QLatin1Char(')'),
        card, QStringLiteral("paymentTitleLabel"));
    title->setStyleSheet(QStringLiteral("font-weight: %1;").arg(palette::font::kBold));
    texts->addWidget(title);
    QString subtitle = englishDateTimeText(date.value_or(now()), u"dd MMM yyyy, hh:mm AP");
    const QString reference = readString(payment, "reference_number");
    if (!reference.isEmpty())
        subtitle += QStringLiteral(" • Ref: ") + reference;
    const QString note = readString(payment, "note");
    if (!note.isEmpty())
        subtitle += QStringLiteral(" • ") + note;
    texts->addWidget(secondary(subtitle, card));
    line->addLayout(texts, 1);
    qobject_cast<QVBoxLayout *>(card->layout())->addLayout(line);
    return card;
}

} // namespace tarvello
