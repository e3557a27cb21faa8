// The invoice desk screen.
#include "features/invoices/presentation/pages/invoice_list_screen.h"

#include "core/presentation/immersive_screen_header.h"
#include "core/presentation/widgets/validated_form.h"
#include "core/services/keyboard_shortcut_service.h"
#include "core/theme/palette.h"
#include "features/invoices/presentation/widgets/invoice_studio_tab.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

// Builds the invoice desk screen: a header with a tab bar, a stack of three views in the same
// order, and a floating button outside the layout. The constructor first lets the dependencies
// fill each other's gaps, from tab to desk, from desk to the tab's card handlers and from desk to
// quotations, and creates each part only once its own are filled. After that the window's width
// drives labels, tab bar and button through applyWidth, which show and resize events call again; a
// changed shortcut only rewrites and moves the button.
InvoiceListScreen::InvoiceListScreen(Deps deps, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
{
    setObjectName(QStringLiteral("invoiceListScreen"));
    // The desk acts on the holders the tab shows unless told otherwise.
    if (!_deps.desk.invoices)
        _deps.desk.invoices = _deps.tab.invoices;
    if (!_deps.desk.contacts)
        _deps.desk.contacts = _deps.tab.contacts;
    if (!_deps.desk.settings)
        _deps.desk.settings = _deps.tab.settings;
    if (!_deps.desk.push)
        _deps.desk.push = _deps.tab.push;
    // Made after the gaps above are filled, because it takes its own copy of the deps and later
    // changes would not reach it.
    _desk = new InvoiceDeskActions(_deps.desk, this);
    {
        const InvoiceCardActions desk = _desk->cardActions();
        InvoiceCardActions &tab = _deps.tab.actions;
        if (!tab.receivePayment)
            tab.receivePayment = desk.receivePayment;
        // These five share one signature and so one member-pointer type; receivePayment takes no
        // contact and has to be handled on its own. A handler given by the caller is kept.
        for (auto member : { &InvoiceCardActions::view, &InvoiceCardActions::printA4, &InvoiceCardActions::edit,
                 &InvoiceCardActions::shareWhatsApp, &InvoiceCardActions::more }) {
            if (!(tab.*member))
                tab.*member = desk.*member;
        }
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _tabs = new QTabBar(this);
    _tabs->setObjectName(QStringLiteral("invoiceDeskTabBar"));
    // The tabs start without text; applyWidth at the end of the constructor names them for the
    // window's width.
    for (int n = 0; n < 3; ++n)
        _tabs->addTab(QString());
    _tabs->setFocusPolicy(Qt::StrongFocus);
    _tabs->setDrawBase(false);

    ImmersiveScreenHeader::Options header;
    header.title = QStringLiteral("Invoices & Customization");
    header.showBackButton = true;
    header.backFallbackRoute = QStringLiteral("/finance");
    header.bottom = _tabs;
    header.bottomSpacing = 0;
    header.hideOnWideLayout = true;
    _header = new ImmersiveScreenHeader(header, this);
    layout->addWidget(_header);

    _views = new QStackedWidget(this);
    _views->setObjectName(QStringLiteral("invoiceDeskViews"));
    _invoices = new InvoicesTab(_deps.tab, _views);
    _views->addWidget(_invoices);
    {
        QuotationsTab::Deps &quotes = _deps.quotations;
        if (!quotes.settings)
            quotes.settings = _deps.desk.settings;
        if (!quotes.products)
            quotes.products = _deps.desk.products;
        if (!quotes.push)
            quotes.push = _deps.desk.push;
        if (!quotes.preview)
            quotes.preview = [desk = _desk](QWidget *context, invoice_desk::PreviewSubject subject) {
                InvoicePreviewDialog::show(context, desk->previewDeps(), std::move(subject));
            };
        _quotations = new QuotationsTab(quotes, _views);
        _views->addWidget(_quotations);
    }
    _views->addWidget(new InvoiceStudioTab(InvoiceStudioTab::Deps { _deps.tab.settings, {}, {} }, _views));
    layout->addWidget(_views, 1);
    // Tab index and page index are the same number, so the views have to be added in the order of
    // the labels in applyWidth: 0 invoices, 1 quotations, 2 studio.
    connect(_tabs, &QTabBar::currentChanged, _views, &QStackedWidget::setCurrentIndex);

    _newInvoice = new QPushButton(this);
    _newInvoice->setObjectName(QStringLiteral("newInvoiceButton"));
    _newInvoice->setAutoDefault(false);
    _newInvoice->setCursor(Qt::PointingHandCursor);
    _newInvoice->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border-radius: %3px; "
                       "padding: 12px 18px; font-weight: %4; font-size: %5px; }"
                       " QPushButton:focus { border: 2px solid %6; }")
            .arg(palette::css(palette::dialog_accent::kBlue), palette::css(palette::dashboard::kOnAccent))
            .arg(palette::radius::kField)
            .arg(palette::font::kBold)
            .arg(palette::font::kBody + 1)
            .arg(palette::css(palette::brand::kAccentDeep)));
    connect(_newInvoice, &QPushButton::clicked, this, [this] {
        if (_deps.go)
            _deps.go(QStringLiteral("/finance/add"));
    });
    connect(&KeyboardShortcutService::instance(), &KeyboardShortcutService::changed, this,
        &InvoiceListScreen::updateShortcutBadge);
    // The text is set before the width is applied, since the button's place is worked out from its
    // size hint.
    updateShortcutBadge();
    applyWidth();
}

QPushButton *InvoiceListScreen::newInvoiceButton() const
{
    return _newInvoice->isVisibleTo(this) ? _newInvoice : nullptr;
}

void InvoiceListScreen::updateShortcutBadge()
{
    const QString combo = KeyboardShortcutService::instance().getShortcut(QStringLiteral("new_sale"));
    // The badge is part of the button's text so the key reads with the label.
    _newInvoice->setText(QStringLiteral("+ New Invoice   [ ") + escapeAmpersands(combo) + QStringLiteral(" ]"));
    _newInvoice->adjustSize();
    placeButton();
}

void InvoiceListScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth();
}

void InvoiceListScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The screen may have been put into another window since it was built, so the width is read
    // again.
    applyWidth();
}

void InvoiceListScreen::applyWidth()
{
    // The class follows the whole window, not this screen: 599 is narrow, 600 to 899 is middle,
    // 900 and up is wide.
    const int width = window()->width();
    const int layoutClass = width < kNarrowWidth ? 0 : (width >= kWideWidth ? 2 : 1);
    // _layoutClass starts at -1, so the first call sets everything; later calls with the same
    // class only move the button.
    if (layoutClass != _layoutClass) {
        _layoutClass = layoutClass;
        const bool narrow = layoutClass == 0;
        const bool wide = layoutClass == 2;
        static const QStringList shortLabels { QStringLiteral("Invoices"), QStringLiteral("Quotations"),
            QStringLiteral("Templates") };
        // The doubled ampersands show as one in a tab, where a single one would mark a shortcut
        // key.
        static const QStringList longLabels { QStringLiteral("All Invoices"), QStringLiteral("Quotations && Estimates"),
            QStringLiteral("Invoice Studio && Templates") };
        for (int n = 0; n < 3; ++n)
            _tabs->setTabText(n, (narrow ? shortLabels : longLabels).at(n));
        _tabs->setExpanding(wide);
        _tabs->setUsesScrollButtons(!wide);
        if (auto *title = _header->findChild<QLabel *>(QStringLiteral("headerTitleLabel")))
            title->setText(narrow ? QStringLiteral("Invoices") : QStringLiteral("Invoices & Customization"));
        _newInvoice->setVisible(wide);
        _header->refresh();
    }
    placeButton();
}

void InvoiceListScreen::placeButton()
{
    if (!_newInvoice->isVisibleTo(this))
        return;
    // The button is in no layout, so it is placed by hand from the bottom right corner. In a 1000
    // by 700 screen, with a 200 by 44 hint and a margin of 20, its top left corner would land at
    // 780, 636.
    const QSize size = _newInvoice->sizeHint();
    _newInvoice->setGeometry(width() - size.width() - palette::spacing::kSection,
        height() - size.height() - palette::spacing::kSection, size.width(), size.height());
    _newInvoice->raise();
}

} // namespace tarvello
