// The quick add dialog and its hand-over to the cart.
#include "features/billing/presentation/dialogs/quick_add_product_dialog.h"

#include "core/database/database_errors.h"
#include "core/database/database_helper.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/presentation/widgets/dialog_parts.h"
#include "core/presentation/widgets/validated_form.h"
#include "core/services/scanner/scanner_feedback_helper.h"
#include "core/services/security/staff_session.h"
#include "features/billing/domain/billing_cart.h"
#include "features/inventory/presentation/bloc/run_then.h"

#include <QtCore/QPointer>
#include <QtCore/QUuid>
#include <QtGui/QFontDatabase>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <nlohmann/json.hpp>

namespace tarvello {
namespace {

// Lets a cashier register a product for an unlisted barcode and bill it in one step. Submitting
// validates the typed text, builds a product with a fresh id, and passes it with the quantity to a
// store callback, which answers with an error text or an empty string. On success the dialog only
// emits a signal; the handler wired up by the show function reloads the products, fills the cart
// and closes the dialog. The database-backed store turns exceptions into that error text. A saving
// flag spans the wait so that one entry is not stored twice.
QVBoxLayout *column(const QString &caption, QLineEdit *field, QLabel *error, QWidget *parent)
{
    auto *box = new QVBoxLayout();
    box->setSpacing(4);
    // Keeps neighbouring fields level when an error line makes one column taller than the other.
    box->setAlignment(Qt::AlignTop);
    box->addWidget(fieldLabel(caption, parent));
    box->addWidget(field);
    if (error)
        box->addWidget(error);
    return box;
}

} // namespace

// The code parameter is moved into _code, so the body must read the member; the parameter is no
// longer usable.
QuickAddProductDialog::QuickAddProductDialog(QString code, Store store, QWidget *parent)
    : QDialog(parent)
    , _code(std::move(code))
    , _store(std::move(store))
    , _form(std::make_unique<ValidatedForm>())
{
    setObjectName(QStringLiteral("quickAddProductDialog"));
    setWindowTitle(QStringLiteral("Quick Add & Bill"));
    setModal(true);
    setMinimumWidth(440);
    setProperty("role", QStringLiteral("formPanel"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);

    auto *titleRow = new QHBoxLayout();
    auto *icon = new QLabel(QStringLiteral("🛒"), this);
    icon->setProperty("role", QStringLiteral("accentTile"));
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);
    titleRow->addWidget(icon);
    auto *titles = new QVBoxLayout();
    titles->setSpacing(0);
    auto *title = new QLabel(this);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setTextFormat(Qt::PlainText);
    title->setText(QStringLiteral("Quick Add & Bill"));
    title->setProperty("role", QStringLiteral("heading"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(18);
    title->setFont(titleFont);
    titles->addWidget(title);
    auto *subtitle = new QLabel(QStringLiteral("Barcode not in inventory yet"), this);
    subtitle->setProperty("role", QStringLiteral("faint"));
    titles->addWidget(subtitle);
    titleRow->addLayout(titles, 1);
    layout->addLayout(titleRow);

    auto *codeBox = new QLabel(QStringLiteral("▥  ") + _code, this);
    codeBox->setObjectName(QStringLiteral("codeLabel"));
    // The scanned text is shown literally, even if it happens to contain something that looks like
    // markup.
    codeBox->setTextFormat(Qt::PlainText);
    codeBox->setProperty("role", QStringLiteral("chip"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(15);
    codeBox->setFont(mono);
    codeBox->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(codeBox);

    _name = new QLineEdit(this);
    _name->setObjectName(QStringLiteral("nameLineEdit"));
    styleInput(_name, QStringLiteral("e.g. Cashew 250g"), QString());
    // Each field's rule runs the shared validateQuickAdd() on a probe and takes out its own
    // message, so the rules live in one place. The probe gives the other required field a value,
    // leaving this one as the part under test.
    QLabel *nameError = _form->add(_name, [](const QString &text) {
        QuickAddInput probe;
        probe.name = text;
        probe.sellingPrice = QStringLiteral("0");
        return validateQuickAdd(probe).name;
    });
    layout->addLayout(column(QStringLiteral("Product Name *"), _name, nameError, this));

    _price = decimalField(QStringLiteral("priceLineEdit"), QStringLiteral("0"), this);
    QLabel *priceError = _form->add(_price, [](const QString &text) {
        QuickAddInput probe;
        probe.name = QStringLiteral("x");
        probe.sellingPrice = text;
        return validateQuickAdd(probe).sellingPrice;
    });
    _quantity = decimalField(QStringLiteral("quantityLineEdit"), QStringLiteral("1"), this);
    // One unit is the usual case, so a scan needs just a name and a price.
    _quantity->setText(QStringLiteral("1"));
    QLabel *quantityError = _form->add(_quantity, [](const QString &text) {
        QuickAddInput probe;
        probe.name = QStringLiteral("x");
        probe.sellingPrice = QStringLiteral("0");
        probe.quantity = text;
        return validateQuickAdd(probe).quantity;
    });
    auto *priceRow = new QHBoxLayout();
    priceRow->setSpacing(12);
    priceRow->setAlignment(Qt::AlignTop);
    priceRow->addLayout(column(QStringLiteral("Selling Price (₹) *"), _price, priceError, this), 3);
    priceRow->addLayout(column(QStringLiteral("Bill Qty"), _quantity, quantityError, this), 2);
    layout->addLayout(priceRow);

    // Staff who may not see purchase rates do not set one either: the product takes the
    // selling price as its cost, as when the field is left empty.
    if (StaffSession::instance().allows(StaffSession::kViewPurchasePrice)) {
        // The edit exists only with this permission, so every later use of _cost has to test it
        // first. It has no rule in the form, hence the null error label.
        _cost = decimalField(QStringLiteral("costLineEdit"), QStringLiteral("Same as selling price"), this);
        layout->addLayout(column(QStringLiteral("Purchase / Cost Price (optional)"), _cost, nullptr, this));
    }

    _error = new QLabel(this);
    _error->setObjectName(QStringLiteral("errorLabel"));
    _error->setProperty("role", QStringLiteral("errorBox"));
    _error->setWordWrap(true);
    _error->hide();
    layout->addWidget(_error);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("role", QStringLiteral("outline"));
    cancel->setMinimumHeight(44);
    // Keeps Enter from cancelling the form; the save button is made the default instead.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    _save = new QPushButton(QStringLiteral("Add to Bill && Save"), this);
    _save->setObjectName(QStringLiteral("saveButton"));
    _save->setProperty("role", QStringLiteral("primary"));
    _save->setDefault(true);
    connect(_save, &QPushButton::clicked, this, &QuickAddProductDialog::submit);
    buttons->addWidget(_save);
    layout->addLayout(buttons);

    setTabOrder(_name, _price);
    setTabOrder(_price, _quantity);
    // The optional cost field is slotted in between quantity and save; without it the chain runs
    // straight on.
    if (_cost) {
        setTabOrder(_quantity, _cost);
        setTabOrder(_cost, _save);
    } else {
        setTabOrder(_quantity, _save);
    }
    setTabOrder(_save, cancel);
    _name->setFocus();
}

QuickAddProductDialog::~QuickAddProductDialog() = default;

// Gathers the raw text without converting it. Without a cost field the purchase price keeps its
// initial value.
QuickAddInput QuickAddProductDialog::input() const
{
    QuickAddInput input;
    input.code = _code;
    input.name = _name->text();
    input.sellingPrice = _price->text();
    input.quantity = _quantity->text();
    if (_cost)
        input.purchasePrice = _cost->text();
    return input;
}

void QuickAddProductDialog::submit()
{
    // The flag is tested first, so a repeated click during a save does not even validate again.
    if (_saving || !_form->validate())
        return;
    const QuickAddInput typed = input();
    // Every submit makes a new id, so a retry after a failed save does not reuse the earlier one.
    const Product product
        = quickAddProductFor(typed, QUuid::createUuid().toString(QUuid::WithoutBraces), platform::clock().now());
    const double quantity = quickAddQuantity(typed);
    // Locked before the store is called, because a store that answered at once would otherwise be
    // unlocked first and locked afterwards for good.
    _saving = true;
    _save->setEnabled(false);
    _error->hide();
    QPointer<QuickAddProductDialog> self(this);
    // Product and quantity are captured by value, so the signal reports what was stored even if
    // the fields are edited during the wait.
    _store(product, quantity, [self, product, quantity](const QString &error) {
        if (!self)
            return;
        self->_saving = false;
        self->_save->setEnabled(true);
        if (!error.isEmpty()) {
            // Nothing is billed; the entries stay for another try.
            self->_error->setText(QStringLiteral("Error saving product: ") + error);
            self->_error->show();
            return;
        }
        // The dialog does not close itself here; a listener has to do that, as the one in
        // showQuickAddProductDialog() does.
        Q_EMIT self->productStored(product, quantity);
    });
}

// The context must live as long as the dialog using this store: once it is gone, a call stores
// nothing and done is not called.
QuickAddProductDialog::Store databaseQuickAddStore(QObject *context)
{
    QPointer<QObject> guard(context);
    return [guard](const Product &product, double openingStock, std::function<void(QString)> done) {
        if (!guard)
            return;
        runThen(
            guard.data(),
            [map = product.toMap(), openingStock]() -> QString {
                // The answer is a plain string in which empty means success, so exceptions are
                // turned into text here instead of leaving the function.
                try {
                    // The billed quantity doubles as opening stock: a quantity of 3 is stored as
                    // stock 3, and the cart then gets 3.
                    DatabaseHelper::instance().insertProduct(map, openingStock);
                    return {};
                } catch (const DatabaseException &error) {
                    return error.textForm();
                } catch (const std::exception &error) {
                    return QString::fromUtf8(error.what());
                }
            },
            [done](const QString &error) { done(error); });
    };
}

QuickAddProductDialog *showQuickAddProductDialog(
    QWidget *context, const QString &code, BillingCart &cart, QuickAddHooks hooks)
{
    auto *dialog = new QuickAddProductDialog(code, hooks.store, context);
    // Closing deletes the dialog, so the returned pointer is good only until then.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The handler keeps the cart by reference, so the cart must outlive the dialog; the hooks are
    // copied. With the dialog as context, the connection ends with it.
    QObject::connect(dialog, &QuickAddProductDialog::productStored, dialog,
        [dialog, &cart, hooks](const Product &product, double quantity) {
            // Products are reloaded before the cart is touched. This hook and the success message
            // are optional, unlike the store.
            if (hooks.reloadProducts)
                hooks.reloadProducts();
            cart.addOrUpdateItem(product, quantity);
            ScannerFeedbackHelper::playBeep();
            // Deletion on close is deferred to the event loop, so the captured hooks are still
            // valid for the message below.
            dialog->accept();
            if (hooks.showSuccess)
                hooks.showSuccess(
                    QStringLiteral("✓ \"") + product.name + QStringLiteral("\" added to Inventory & Bill!"));
        });
    // Returns at once, without waiting for an answer; the outcome arrives through the handler
    // above.
    dialog->open();
    return dialog;
}

} // namespace tarvello
