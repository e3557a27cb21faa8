// The party directory.
#include "features/parties/presentation/pages/contact_list_screen.h"

#include "core/presentation/immersive_screen_header.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/widgets/validated_form.h"
#include "core/theme/palette.h"
#include "features/parties/domain/directory_rules.h"
#include "features/parties/presentation/widgets/doctors_tab.h"
#include "features/parties/presentation/widgets/parties_style.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace tarvello {
namespace {

// Builds a centred, word-wrapping label. The object name is optional: when it is empty the label
// keeps none, while a named one can be found again, as render() does with the error label.
QLabel *centred(const QString &text, QWidget *parent, const QString &name = {})
{
    auto *label = new QLabel(text, parent);
    if (!name.isEmpty())
        label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// Maps a badge's tone to its pill colour. The switch has no default, so a compiler that checks
// enum switches can point out a newly added tone. Plain and none drop through to grey, though
// buildRow() asks for neither: it draws plain as a bold label and none as nothing.
QRgb badgeColour(directory::BadgeTone tone)
{
    switch (tone) {
    case directory::BadgeTone::orange:
        return palette::accent::kOrange;
    case directory::BadgeTone::green:
        return palette::state::kSuccess;
    case directory::BadgeTone::red:
        return palette::state::kError;
    case directory::BadgeTone::brand:
        return palette::brand::kAccent;
    case directory::BadgeTone::plain:
    case directory::BadgeTone::none:
        break;
    }
    return palette::accent::kGrey;
}

// Makes one summary card as a single button holding three lines of text: icon and title, the
// value, then the footer. Being a real button gives it click and keyboard handling without a
// custom widget; renderContent() connects the click.
QPushButton *figureCard(const QString &name, const QString &icon, const QString &title, const QString &value,
    const QString &footer, QRgb accent, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    // A button reads a single & as a shortcut marker, so the joined text is escaped to keep
    // ampersands visible.
    button->setText(escapeAmpersands(
        icon + QStringLiteral("  ") + title + QStringLiteral("   ›\n") + value + QLatin1Char('\n') + footer));
    button->setMinimumHeight(92);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QColor tint = QColor::fromRgba(accent);
    // The fill is the border colour at alpha 28 of 255, about 11 percent, so the text stays
    // readable on it.
    tint.setAlpha(28);
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 12px; border: 1px solid %1; "
                                         "border-radius: %2px; background: %3; color: palette(text); font-size: %4px; }"
                                         " QPushButton:focus { border: 2px solid palette(highlight); }")
                              .arg(palette::css(accent))
                              .arg(palette::radius::kCard)
                              .arg(palette::css(tint.rgba()))
                              .arg(palette::font::kBody));
    return button;
}

} // namespace

// Builds the fixed frame once: tab bar, header, a stack of body views and the add button. What
// changes later goes through render(), which picks the body view from the contact state and has
// renderContent() rebuild the cards and party lists. Tab changes, contact states and settings
// changes all arrive there, so the widgets render() touches must exist before any of those signals
// is connected or can fire.
ContactListScreen::ContactListScreen(Deps deps, int initialTab, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
    , _tab(std::clamp(initialTab, 0, kDoctorsTab))
{
    setObjectName(QStringLiteral("contactListScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _tabs = new QTabBar(this);
    _tabs->setObjectName(QStringLiteral("partyTabBar"));
    _tabs->addTab(QStringLiteral("👥 All Parties"));
    _tabs->addTab(QStringLiteral("👤 Customers"));
    _tabs->addTab(QStringLiteral("🏪 Vendors"));
    _tabs->addTab(QStringLiteral("⚕ Doctors"));
    _tabs->setExpanding(false);
    _tabs->setFocusPolicy(Qt::StrongFocus);
    // The starting tab is set before currentChanged is connected. Adding the first tab and setting
    // the index both emit that signal, and render() would then run while the body stack and pages
    // are still null.
    _tabs->setCurrentIndex(_tab);
    connect(_tabs, &QTabBar::currentChanged, this, [this](int index) {
        _tab = index;
        render();
    });

    ImmersiveScreenHeader::Options header;
    header.title = QStringLiteral("Parties & Directory");
    header.showBackButton = true;
    header.backFallbackRoute = QStringLiteral("/finance");
    header.hideOnWideLayout = true;
    header.bottom = _tabs;
    _header = new ImmersiveScreenHeader(header, this);
    layout->addWidget(_header);

    // The order of views added to this stack matters: loading is 0, error 1, empty 2 and the
    // scrolling content 3. render() reaches the content by index 3, so a view inserted before it
    // would be shown in its place.
    _body = new QStackedWidget(this);
    _body->setObjectName(QStringLiteral("directoryBody"));
    layout->addWidget(_body, 1);

    _loadingView = centred(QStringLiteral("Loading parties…"), _body, QStringLiteral("directoryProgressLabel"));
    _body->addWidget(_loadingView);

    _errorView = new QWidget(_body);
    _errorView->setObjectName(QStringLiteral("directoryErrorView"));
    auto *errorLayout = new QVBoxLayout(_errorView);
    errorLayout->setAlignment(Qt::AlignCenter);
    errorLayout->addWidget(parties_style::tinted(QStringLiteral("⚠"), palette::state::kError, true, _errorView));
    errorLayout->addWidget(centred(QString(), _errorView, QStringLiteral("directoryErrorLabel")));
    auto *retry = new QPushButton(QStringLiteral("Retry"), _errorView);
    retry->setObjectName(QStringLiteral("retryButton"));
    // Retry just asks for another load. The view changes when the contact state does, through the
    // stateChanged connection made further down.
    connect(retry, &QPushButton::clicked, this, [this] {
        if (_deps.contacts)
            _deps.contacts->add(LoadContacts {});
    });
    errorLayout->addWidget(retry, 0, Qt::AlignCenter);
    _body->addWidget(_errorView);

    _emptyView = new QWidget(_body);
    _emptyView->setObjectName(QStringLiteral("directoryEmptyView"));
    auto *emptyLayout = new QVBoxLayout(_emptyView);
    emptyLayout->setAlignment(Qt::AlignCenter);
    auto *people = centred(QStringLiteral("👥"), _emptyView);
    people->setStyleSheet(QStringLiteral("font-size: 44px;"));
    emptyLayout->addWidget(people);
    auto *heading = centred(QStringLiteral("No contacts found"), _emptyView);
    heading->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: %2;").arg(palette::font::kTitle).arg(palette::font::kBold));
    emptyLayout->addWidget(heading);
    auto *hint = centred(QStringLiteral("Tap the button below to add your first customer or vendor."), _emptyView);
    hint->setProperty("role", QStringLiteral("secondary"));
    emptyLayout->addWidget(hint);
    auto *addFirst = parties_style::filledButton(
        QStringLiteral("Add Party"), palette::kind::kAddCustomer, _emptyView, QStringLiteral("addFirstPartyButton"));
    connect(addFirst, &QPushButton::clicked, this, &ContactListScreen::addParty);
    emptyLayout->addWidget(addFirst, 0, Qt::AlignCenter);
    _body->addWidget(_emptyView);

    auto *scroll = new QScrollArea(_body);
    scroll->setObjectName(QStringLiteral("directoryScrollArea"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    _contentView = new QWidget(scroll);
    auto *content = new QVBoxLayout(_contentView);
    content->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge);
    content->setSpacing(palette::spacing::kMedium);
    _cards = new QWidget(_contentView);
    _cards->setObjectName(QStringLiteral("figureCards"));
    _cardGrid = new QGridLayout(_cards);
    _cardGrid->setContentsMargins(0, 0, 0, 0);
    content->addWidget(_cards);
    _pages = new QStackedWidget(_contentView);
    _pages->setObjectName(QStringLiteral("directoryPages"));
    // Pages 0 to 2 hold all parties, customers and vendors, and the doctor page added after the
    // loop becomes 3, equal to kDoctorsTab. Tab index and page index must stay the same, because
    // renderContent() uses _tab directly as the page number.
    for (int i = 0; i < 3; ++i) {
        auto *page = new QWidget(_pages);
        // A layout constructed with a widget installs itself on it, so no pointer is kept;
        // renderContent() gets it back through page->layout() to swap the list inside.
        new QVBoxLayout(page);
        page->layout()->setContentsMargins(0, 0, 0, 0);
        _partyPages.append(page);
        _pages->addWidget(page);
    }
    DoctorsTab::Deps doctorDeps;
    doctorDeps.books = _deps.books;
    doctorDeps.showSuccess = _deps.showSuccess;
    _doctors = new DoctorsTab(std::move(doctorDeps), _pages);
    _pages->addWidget(_doctors);
    content->addWidget(_pages);
    // The stretch takes up spare height, so short lists stay at the top under the cards.
    content->addStretch();
    scroll->setWidget(_contentView);
    _body->addWidget(scroll);

    // The add button sits in the outer layout below the stack, so it stays in place whichever body
    // view is showing and does not scroll away with the list.
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kSmall, palette::spacing::kLarge, palette::spacing::kLarge);
    footer->addStretch();
    auto *add = parties_style::filledButton(
        QStringLiteral("👤+  Add Party"), palette::kind::kAddCustomer, this, QStringLiteral("addPartyButton"));
    connect(add, &QPushButton::clicked, this, &ContactListScreen::addParty);
    footer->addWidget(add);
    layout->addLayout(footer);

    if (_deps.contacts) {
        // Connected before the load is requested, so a state change made while the request is
        // being handled is not missed.
        connect(_deps.contacts, &ContactBloc::stateChanged, this, [this] { render(); });
        _deps.contacts->add(LoadContacts {});
    }
    if (_deps.settings)
        connect(_deps.settings, &SettingsBloc::stateChanged, this, [this] { render(); });
    // Draws the state as it stands now, without waiting for a signal. With no contact bloc the
    // state counts as initial and the loading view appears.
    render();
}

QString ContactListScreen::symbol() const
{
    return _deps.settings ? _deps.settings->state().currencySymbol() : QStringLiteral("₹");
}

int ContactListScreen::currentTab() const
{
    return _tab;
}

void ContactListScreen::setInitialTab(int tab)
{
    // The limit is 2, not kDoctorsTab, so a route cannot switch an open page to the doctors: a
    // request for 3 lands on Vendors. The constructor does accept 3.
    selectTab(std::clamp(tab, 0, 2));
}

// Shared by setInitialTab() and the card clicks. It moves the tab bar and leaves _tab alone, since
// the currentChanged handler stores the new index and renders; setting _tab here as well would be
// a second source for the same value.
void ContactListScreen::selectTab(int tab)
{
    if (tab == _tab)
        return;
    _tabs->setCurrentIndex(tab); // renders through currentChanged
}

// Only the Vendors tab (2) preselects the vendor type; the other tabs, Doctors included, open the
// plain add form. The same slot serves the footer button and the button in the empty view.
void ContactListScreen::addParty()
{
    if (_deps.go)
        _deps.go(
            _tab == 2 ? QStringLiteral("/finance/contacts/add?type=vendor") : QStringLiteral("/finance/contacts/add"));
}

// Chooses the body view from the contact state: loading, error, empty or content. It can run any
// number of times, and each pass that reaches the content rebuilds the cards and the three party
// lists from scratch.
void ContactListScreen::render()
{
    // The state is taken as a local copy, and the error and loaded pointers below point into it.
    // The contact list passed on to renderContent() therefore lives only until this call returns,
    // so widgets must copy whatever they need from it.
    const ContactState state = _deps.contacts ? _deps.contacts->state() : ContactState { ContactInitial {} };
    if (std::holds_alternative<ContactLoading>(state)) {
        _body->setCurrentWidget(_loadingView);
        return;
    }
    if (const auto *error = std::get_if<ContactError>(&state)) {
        // The label is looked up by the name given in the constructor and used without a null
        // check, so the two names must be changed together.
        _errorView->findChild<QLabel *>(QStringLiteral("directoryErrorLabel"))->setText(error->message);
        _body->setCurrentWidget(_errorView);
        return;
    }
    const auto *loaded = std::get_if<ContactsLoaded>(&state);
    // A state that is neither loading, error nor loaded, such as the initial one, is shown as
    // loading too.
    if (!loaded) {
        _body->setCurrentWidget(_loadingView);
        return;
    }
    // The doctor page is read afresh whenever the directory's content is built.
    _doctors->reload();
    // Doctors do not come from the contact list, so their tab is shown even when there are no
    // contacts. On the other tabs an empty list leads to the invitation to add the first party.
    if (loaded->contacts.isEmpty() && _tab != kDoctorsTab) {
        _body->setCurrentWidget(_emptyView);
        return;
    }
    renderContent(loaded->contacts);
    _body->setCurrentWidget(_body->widget(3));
}

// Rebuilds the four cards and the three party pages, not just the page on show, then turns to the
// page of the current tab. The figures are taken from the full contact list, so the cards read the
// same on every tab.
void ContactListScreen::renderContent(const QList<Contact> &contacts)
{
    const directory::Figures f = directory::figures(contacts);
    const QString sym = symbol();
    // Deferred: the card that asked for this may still be in its click.
    for (QPushButton *card : std::as_const(_cardButtons)) {
        _cardGrid->removeWidget(card);
        // Deletion waits for the event loop, so the old card is hidden at once to keep it from
        // showing beside its replacement.
        card->hide();
        card->deleteLater();
    }
    // The old pointers are dropped before the new cards are appended; otherwise placeCards() would
    // put cards awaiting deletion back into the grid.
    _cardButtons.clear();
    // One flag picks both the footer and the colour of the last card: an amount above 0 gives the
    // pending count in orange, while 0 gives "Zero Outstanding" in green.
    const bool toCollect = f.toCollect > 0;
    _cardButtons.append(figureCard(QStringLiteral("totalPartiesCard"), QStringLiteral("👥"),
        QStringLiteral("Total Parties"), QString::number(f.parties),
        QString::number(f.customers) + QStringLiteral(" Cust • ") + QString::number(f.vendors)
            + QStringLiteral(" Vend"),
        palette::accent::kBlue, _cards));
    _cardButtons.append(figureCard(QStringLiteral("customersCard"), QStringLiteral("👤"), QStringLiteral("Customers"),
        QString::number(f.customers),
        f.customersWithUdhar > 0 ? QString::number(f.customersWithUdhar) + QStringLiteral(" have Udhar")
                                 : QStringLiteral("All Dues Clear"),
        palette::state::kSuccess, _cards));
    _cardButtons.append(figureCard(QStringLiteral("vendorsCard"), QStringLiteral("🏪"), QStringLiteral("Vendors"),
        QString::number(f.vendors), QStringLiteral("Suppliers Directory"), palette::accent::kViolet, _cards));
    _cardButtons.append(figureCard(QStringLiteral("toCollectCard"), QStringLiteral("💰"),
        QStringLiteral("To Collect (Udhar)"), directory::money(f.toCollect, sym),
        toCollect ? QStringLiteral("🕒 ") + QString::number(f.customersWithUdhar) + QStringLiteral(" pending accounts")
                  : QStringLiteral("✓ Zero Outstanding"),
        toCollect ? palette::accent::kOrange : palette::state::kSuccess, _cards));
    // Tabs opened by the cards, in the order the cards were appended: total, customers, vendors,
    // to collect. The last goes to Customers (1) again, since the udhar is counted on customers. A
    // new card needs an entry here, or the loop reads past the end of the array.
    const int targets[] = { 0, 1, 2, 1 };
    for (int i = 0; i < _cardButtons.size(); ++i) {
        const int target = targets[i];
        connect(_cardButtons[i], &QPushButton::clicked, this, [this, target] { selectTab(target); });
    }
    // Zero makes placeCards() see a changed column count. Without it, a rebuild at an unchanged
    // width would return early and leave the new cards out of the grid.
    _columns = 0;
    placeCards();

    QList<Contact> customers;
    QList<Contact> vendors;
    // Whatever is not a vendor is listed as a customer, so a party always lands in exactly one of
    // the two lists.
    for (const Contact &contact : contacts)
        (contact.type == ContactType::vendor ? vendors : customers).append(contact);
    const QList<Contact> *lists[] = { &contacts, &customers, &vendors };
    for (int i = 0; i < 3; ++i) {
        QWidget *page = _partyPages[i];
        QLayout *pageLayout = page->layout();
        // takeAt() hands over the layout item but not its widget, so both are disposed of: the
        // item at once, the widget later, because a click inside the old list may still be
        // running.
        while (QLayoutItem *item = pageLayout->takeAt(0)) {
            if (QWidget *old = item->widget()) {
                old->hide();
                old->deleteLater();
            }
            delete item;
        }
        pageLayout->addWidget(buildList(*lists[i], i == 2, page));
    }
    _pages->setCurrentIndex(_tab);
}

void ContactListScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Runs on every resize, but costs little because placeCards() returns at once while the column
    // count is unchanged.
    placeCards();
}

// Lays the existing cards out again for the current width without recreating them. It does nothing
// before the first loaded state, as there are no cards yet, and _columns then stays 0.
void ContactListScreen::placeCards()
{
    const int columns = directory::cardColumns(width());
    if (columns == _columns || _cardButtons.isEmpty())
        return;
    _columns = columns;
    for (QPushButton *card : std::as_const(_cardButtons))
        _cardGrid->removeWidget(card);
    const int gap = width() < 600 ? palette::spacing::kSmall : palette::spacing::kMedium;
    _cardGrid->setHorizontalSpacing(gap);
    _cardGrid->setVerticalSpacing(gap);
    for (int i = 0; i < _cardButtons.size(); ++i)
        _cardGrid->addWidget(_cardButtons[i], i / columns, i % columns);
}

// Builds one page's list under the given parent. The vendor page starts with the purchase card,
// which is added before the empty check so that bills can be reached even with no vendors yet.
QWidget *ContactListScreen::buildList(const QList<Contact> &contacts, bool isVendorsTab, QWidget *parent)
{
    auto *list = new QWidget(parent);
    list->setObjectName(isVendorsTab ? QStringLiteral("vendorList") : QStringLiteral("partyList"));
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(palette::spacing::kSmall);
    if (isVendorsTab) {
        QFrame *purchase = parties_style::card(list, QStringLiteral("purchaseCard"));
        auto *row = new QHBoxLayout;
        auto *texts = new QVBoxLayout;
        auto *title = new QLabel(purchase);
        title->setTextFormat(Qt::PlainText);
        title->setText(QStringLiteral("Supplier Khareedi & Inward Stock"));
        title->setStyleSheet(QStringLiteral("font-weight: %1;").arg(palette::font::kBold));
        texts->addWidget(title);
        auto *line = new QLabel(QStringLiteral("Record purchase bills to auto-increment inventory stock."), purchase);
        line->setProperty("role", QStringLiteral("secondary"));
        texts->addWidget(line);
        row->addLayout(texts, 1);
        auto *bills = new QPushButton(QStringLiteral("Bills"), purchase);
        bills->setObjectName(QStringLiteral("billsButton"));
        connect(bills, &QPushButton::clicked, this, [this] {
            if (_deps.push)
                _deps.push(QStringLiteral("/finance/purchases"), {});
        });
        row->addWidget(bills);
        auto *cart = new QToolButton(purchase);
        cart->setObjectName(QStringLiteral("addPurchaseBillButton"));
        cart->setText(QStringLiteral("🛒"));
        cart->setToolTip(QStringLiteral("Add Purchase Bill"));
        cart->setFocusPolicy(Qt::StrongFocus);
        connect(cart, &QToolButton::clicked, this, [this] {
            if (_deps.push)
                _deps.push(QStringLiteral("/finance/purchases/add"), {});
        });
        row->addWidget(cart);
        // Relies on the card helper giving its frame a vertical box layout; with another layout
        // type the cast yields null and this call fails.
        qobject_cast<QVBoxLayout *>(purchase->layout())->addLayout(row);
        layout->addWidget(purchase);
    }
    if (contacts.isEmpty()) {
        if (isVendorsTab) {
            layout->addWidget(centred(QStringLiteral("No suppliers/vendors added yet.\nTap \"Add Party\" below to add "
                                                     "a supplier."),
                list, QStringLiteral("emptyListLabel")));
        } else {
            layout->addWidget(
                centred(QStringLiteral("🔎\nNo contacts in this list"), list, QStringLiteral("emptyListLabel")));
        }
        return list;
    }
    for (const Contact &contact : contacts)
        layout->addWidget(buildRow(contact, list));
    return list;
}

// Builds one party's row: avatar, name and details on the left, dues badge and shortcut chip on
// the right. The row itself opens the party's page, while the chip goes straight to a new purchase
// or invoice for that party.
QWidget *ContactListScreen::buildRow(const Contact &contact, QWidget *parent)
{
    const bool vendor = contact.type == ContactType::vendor;
    const QRgb kindColour = vendor ? palette::accent::kViolet : palette::state::kSuccess;
    const QString sym = symbol();
    auto *row = new FocusRow(parent);
    row->setObjectName(QStringLiteral("partyRow"));
    row->setProperty("contactId", contact.id);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(
        palette::spacing::kMedium, palette::spacing::kSmall, palette::spacing::kMedium, palette::spacing::kSmall);
    // The avatar shows the first character in upper case, so "ravi" gives "R"; an empty name gives
    // "?".
    const QString initial = contact.name.isEmpty() ? QStringLiteral("?") : contact.name.left(1).toUpper();
    layout->addWidget(parties_style::avatar(initial, kindColour, 40, row));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *top = new QHBoxLayout;
    auto *name = new QLabel(row);
    name->setObjectName(QStringLiteral("partyNameLabel"));
    // Names are typed in by users, and a label left on automatic would treat text that looks like
    // markup as rich text. Plain text shows it as entered.
    name->setTextFormat(Qt::PlainText);
    name->setText(contact.name);
    name->setStyleSheet(QStringLiteral("font-weight: %1;").arg(palette::font::kBold));
    top->addWidget(name);
    // The kind pill sits right after the name at its own height.
    top->addWidget(parties_style::pill(vendor ? QStringLiteral("Vendor") : QStringLiteral("Customer"), kindColour, row),
        0, Qt::AlignVCenter);
    top->addStretch(1);
    texts->addLayout(top);
    QStringList details;
    // Phone and company are optional and may also be present but empty; both cases are skipped.
    // When neither has text, no details line is added, so the row has no blank gap.
    if (contact.phone && !contact.phone->isEmpty())
        details.append(QStringLiteral("📞 ") + *contact.phone);
    if (contact.company && !contact.company->isEmpty())
        details.append(QStringLiteral("🏢 ") + *contact.company);
    if (!details.isEmpty()) {
        auto *line = new QLabel(row);
        line->setTextFormat(Qt::PlainText);
        line->setText(details.join(QStringLiteral("   ")));
        line->setProperty("role", QStringLiteral("secondary"));
        texts->addWidget(line);
    }
    // The purchase figures appear for vendors with purchases above 0; a new vendor's row leaves
    // the line out instead of showing zeros.
    if (vendor && contact.totalPurchases > 0) {
        auto *line = new QLabel(QStringLiteral("Purchased ") + directory::money(contact.totalPurchases, sym)
                + QStringLiteral("  •  Paid ") + directory::money(contact.totalPaid, sym),
            row);
        line->setObjectName(QStringLiteral("purchasedLabel"));
        line->setProperty("role", QStringLiteral("secondary"));
        texts->addWidget(line);
    }
    // The text column takes the spare width, which pushes the badge and chip to the right edge.
    layout->addLayout(texts, 1);

    auto *right = new QVBoxLayout;
    right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const directory::Badge badge = directory::badge(contact, sym);
    // Three outcomes: a plain badge becomes a bold label, a coloured tone becomes a pill, and none
    // adds nothing. Label and pill share one object name, so a lookup finds the badge in either
    // form.
    if (badge.tone == directory::BadgeTone::plain) {
        auto *label = new QLabel(badge.text, row);
        label->setObjectName(QStringLiteral("partyBadgeLabel"));
        label->setStyleSheet(QStringLiteral("font-weight: %1;").arg(palette::font::kBold));
        right->addWidget(label, 0, Qt::AlignRight);
    } else if (badge.tone != directory::BadgeTone::none) {
        right->addWidget(
            parties_style::pill(badge.text, badgeColour(badge.tone), row, QStringLiteral("partyBadgeLabel")), 0,
            Qt::AlignRight);
    }
    auto *chips = new QHBoxLayout;
    auto *chip = new QPushButton(vendor ? QStringLiteral("🛒 Khareedi") : QStringLiteral("+ Invoice"), row);
    chip->setObjectName(vendor ? QStringLiteral("khareediChipButton") : QStringLiteral("invoiceChipButton"));
    chip->setProperty("role", QStringLiteral("filterChip"));
    // Holds its own copy of the contact, which both click handlers below capture by value. The
    // reference passed in belongs to render()'s local state and is gone by the time anyone clicks.
    const QVariant extra = QVariant::fromValue(contact);
    connect(chip, &QPushButton::clicked, this, [this, vendor, extra] {
        if (_deps.push)
            _deps.push(vendor ? QStringLiteral("/finance/purchases/add") : QStringLiteral("/finance/add"), extra);
    });
    chips->addWidget(chip);
    chips->addWidget(new QLabel(QStringLiteral("›"), row));
    right->addLayout(chips);
    layout->addLayout(right);

    const QString id = contact.id;
    connect(row, &FocusRow::activated, this, [this, id, extra] {
        if (_deps.push)
            _deps.push(QStringLiteral("/finance/contacts/") + id, extra);
    });
    return row;
}

} // namespace tarvello
