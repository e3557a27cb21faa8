// The item form's barcode section, duplicate-item notice and store-type details section.
#include "core/presentation/widgets/validated_form.h"
#include "core/theme/palette.h"
#include "core/theme/trade_palette.h"
#include "features/item_editor/domain/add_item_dialog_state.h"
#include "features/item_editor/domain/duplicate_name_index.h"
#include "features/item_editor/presentation/manual_item_form.h"

#include <QtGui/QFontDatabase>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

namespace {

// Builds the barcode card, the duplicate-item notice and the store-type details card, and
// refreshes them from _state. The build methods create widgets and keep pointers to them; the
// refresh methods use those pointers, so building has to come first. Edits are tied to strings in
// _state, and several edits in different store types share one string. Buttons that change the
// form alter _state first and then call refresh, while scanning, generating, previewing and
// restocking only emit signals. The details card holds a part for each store type at once and
// shows the one that matches the variant.
QString cssAlpha(QRgb colour, double alpha)
{
    // The new alpha replaces any alpha the colour already carried; it does not multiply it.
    QColor c = QColor::fromRgba(colour);
    c.setAlphaF(alpha);
    return palette::css(c.rgba());
}

// A section card: a tinted icon square, a bold title and, under them, `body`.
struct SectionCard
{
    // These pointers do not own anything. The frame starts without a parent, so whoever receives
    // the card must place it, while the labels become the frame's children through its layouts.
    QFrame *frame = nullptr;
    QLabel *icon = nullptr;
    QLabel *title = nullptr;
    // Hidden by sectionCard; a card that wants a second line sets its text and shows it.
    QLabel *line = nullptr;
    QVBoxLayout *body = nullptr;
};

SectionCard sectionCard(const QString &name, bool dark)
{
    const palette::Colours &c = palette::colours(dark);
    SectionCard card;
    card.frame = new QFrame;
    // The name has to be set because the style sheet selects the frame by it. Without the name in
    // the selector the border would also apply to other frames inside, and QLabel is itself a
    // QFrame.
    card.frame->setObjectName(name);
    card.frame->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }"
                       "QFrame#%1 QLabel { background: transparent; border: none; }")
            .arg(name, palette::css(c.card), palette::css(c.cardBorder), QString::number(palette::radius::kCard)));
    // Giving the frame to the constructor installs the layout, so widgets added later to body
    // become children of the frame.
    card.body = new QVBoxLayout(card.frame);
    card.body->setContentsMargins(14, 12, 14, 12);
    card.body->setSpacing(palette::spacing::kSmall);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(palette::spacing::kMedium);
    card.icon = new QLabel;
    card.icon->setObjectName(name + QStringLiteral("IconLabel"));
    card.icon->setAlignment(Qt::AlignCenter);
    card.icon->setFixedSize(34, 34);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    card.title = new QLabel;
    card.title->setObjectName(name + QStringLiteral("TitleLabel"));
    // A widget's own style sheet wins over the one inherited from the frame, so later rules set on
    // a label take effect despite the frame's QLabel rule.
    card.title->setStyleSheet(QStringLiteral("QLabel { font-weight: %1; color: %2; }")
                                  .arg(palette::font::kBold)
                                  .arg(palette::css(c.heading)));
    titles->addWidget(card.title);
    card.line = new QLabel;
    card.line->setObjectName(name + QStringLiteral("LineLabel"));
    card.line->setProperty("role", QStringLiteral("faint"));
    // With the Ignored policy the length of this text does not set a minimum width for the card,
    // which lets the line shrink and be elided.
    card.line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A hidden label takes no room, so a card without a second line keeps only its title.
    card.line->hide();
    titles->addWidget(card.line);
    heading->addWidget(card.icon);
    // The stretch gives the titles all the width left beside the fixed 34 by 34 icon.
    heading->addLayout(titles, 1);
    card.body->addLayout(heading);
    return card;
}

// Sets the accent as the text colour and a faint wash of it behind: alpha 0.25 on a dark theme,
// 0.12 on a light one. Because it is set on the label itself, it overrides the transparent
// background that the card gives its labels.
void tintIcon(QLabel *icon, QRgb accent, bool dark)
{
    icon->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; font-size: 16px; }")
            .arg(cssAlpha(accent, dark ? 0.25 : 0.12), palette::css(accent), QString::number(palette::radius::kSmall)));
}

QString storeGlyph(const QString &icon)
{
    if (icon == QLatin1String("phone_android"))
        return QStringLiteral("📱");
    if (icon == QLatin1String("checkroom"))
        return QStringLiteral("👕");
    if (icon == QLatin1String("build"))
        return QStringLiteral("🔧");
    if (icon == QLatin1String("medical_services"))
        return QStringLiteral("⚕");
    // Any icon name not matched above, including an empty one, gets the cart.
    return QStringLiteral("🛒");
}

// The button has no parent yet; the layout it is added to gives it one. The height of 40 is a
// default that the wide barcode row raises.
QPushButton *outlinedButton(const QString &name, const QString &text)
{
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    button->setProperty("role", QStringLiteral("outline"));
    button->setMinimumHeight(40);
    return button;
}

} // namespace

// Makes one of two arrangements according to _wide. Both create the scan and generate buttons
// under the same object names, but the preview, clear and idle widgets exist only in the wide one,
// so code that touches those must test _wide first.
QWidget *ManualItemForm::buildBarcodeSection()
{
    const palette::Colours &c = palette::colours(_dark);
    SectionCard card = sectionCard(QStringLiteral("barcodeSection"), _dark);
    card.icon->setText(QStringLiteral("▥"));
    tintIcon(card.icon, palette::dialog_accent::kBlue, _dark);
    card.title->setText(QStringLiteral("Barcode"));
    // One line, cut with an ellipsis when the card is narrow (the form's filter elides it).
    card.line->setProperty("fullText", QStringLiteral("Scan existing barcode or generate a new one"));
    // The label starts with the full text; the property keeps a copy because eliding overwrites
    // what the label shows.
    card.line->setText(card.line->property("fullText").toString());
    card.line->show();
    card.line->installEventFilter(this);

    _barcode = lineEdit(QStringLiteral("barcode"), QStringLiteral("Enter barcode number"));
    _barcode->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The member pointer names the string in _state that this edit belongs to, the same one
    // refreshBarcodeSection writes back.
    bindText(_barcode, &AddItemDialogState::barcodeController);
    if (_wide) {
        // The suffix: preview and clear while the field holds a code, else a grey scanner.
        auto *suffix = new QHBoxLayout(_barcode);
        // The layout sits inside the line edit itself, so the suffix widgets lie over its right
        // end and move with it.
        suffix->setContentsMargins(0, 0, 6, 0);
        suffix->setSpacing(2);
        // The stretch takes the free width and pushes the suffix to the right edge.
        suffix->addStretch();
        _previewBarcode = new QToolButton;
        _previewBarcode->setObjectName(QStringLiteral("previewBarcodeButton"));
        _previewBarcode->setText(QStringLiteral("👁"));
        _previewBarcode->setToolTip(QStringLiteral("Preview Barcode"));
        _previewBarcode->setAccessibleName(QStringLiteral("Preview Barcode"));
        _clearBarcode = new QToolButton;
        _clearBarcode->setObjectName(QStringLiteral("clearBarcodeButton"));
        _clearBarcode->setText(QStringLiteral("✕"));
        _clearBarcode->setToolTip(QStringLiteral("Clear"));
        _clearBarcode->setAccessibleName(QStringLiteral("Clear"));
        for (QToolButton *button : { _previewBarcode, _clearBarcode }) {
            button->setAutoRaise(true);
            button->setCursor(Qt::PointingHandCursor);
            // Tab can reach these buttons, but a mouse click does not take the focus out of the
            // barcode field.
            button->setFocusPolicy(Qt::TabFocus);
            suffix->addWidget(button);
        }
        _barcodeIdle = new QLabel(QStringLiteral("▥"));
        _barcodeIdle->setObjectName(QStringLiteral("barcodeIdleLabel"));
        _barcodeIdle->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; padding-right: 6px; }")
                                        .arg(palette::css(c.secondaryText)));
        suffix->addWidget(_barcodeIdle);
        // Reserves 60 pixels on the right so that a long code does not run under the suffix
        // widgets.
        _barcode->setTextMargins(0, 0, 60, 0);
        connect(_previewBarcode, &QToolButton::clicked, this, &ManualItemForm::previewRequested);
        // Empties the state first, so that refresh copies the empty text to the field and swaps
        // the suffix back to the idle sign. The clear button is then hidden, so the focus is put
        // in the field explicitly.
        connect(_clearBarcode, &QToolButton::clicked, this, [this] {
            _state.barcodeController.clear();
            refresh();
            _barcode->setFocus(Qt::OtherFocusReason);
        });
    }

    if (_wide) {
        _scanButton = outlinedButton(
            QStringLiteral("scanBarcodeButton"), QStringLiteral("📷  Scan Barcode\n(Camera / Scanner)"));
        _generateButton = outlinedButton(
            QStringLiteral("generateBarcodeButton"), QStringLiteral("⟨/⟩  Generate Barcode\n(Unique for this item)"));
        // Captions here run over two lines, so the buttons need more than the default height of
        // 40.
        for (QPushButton *button : { _scanButton, _generateButton })
            button->setMinimumHeight(48);
        auto *line = new QHBoxLayout;
        line->setSpacing(palette::spacing::kMedium);
        // The stretches share the width 5 to 3 to 3: with 1100 pixels to divide, the field gets
        // 500 and each button 300, as far as their size limits allow.
        line->addWidget(_barcode, 5);
        line->addWidget(_scanButton, 3);
        line->addWidget(_generateButton, 3);
        card.body->addLayout(line);
    } else {
        _scanButton = outlinedButton(QStringLiteral("scanBarcodeButton"), QStringLiteral("📷  Scan Barcode"));
        _generateButton = new QPushButton(QStringLiteral("⟨/⟩  Generate"));
        _generateButton->setObjectName(QStringLiteral("generateBarcodeButton"));
        _generateButton->setMinimumHeight(40);
        // The numbers in the template follow the order of the arguments, not of the text, so %6
        // near the start is the last argument. A new colour must be added at the end of both.
        _generateButton->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %6; border: none; border-radius: %2px;"
                           " font-weight: %3; } QPushButton:disabled { background: %4; }"
                           " QPushButton:focus { border: 2px solid %5; }")
                .arg(palette::css(palette::trade::kGenerate), QString::number(palette::radius::kSmall),
                    QString::number(palette::font::kBold),
                    palette::css(QColor::fromRgba(palette::trade::kGenerate).lighter(140).rgba()),
                    palette::css(c.mainText), palette::css(palette::trade::kOnAccent)));
        card.body->addWidget(_barcode);
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(palette::spacing::kMedium);
        buttons->addWidget(_scanButton, 1);
        buttons->addWidget(_generateButton, 1);
        card.body->addLayout(buttons);
    }
    // Connected after the branches because either one has set both pointers by now.
    connect(_scanButton, &QPushButton::clicked, this, &ManualItemForm::scanRequested);
    connect(_generateButton, &QPushButton::clicked, this, &ManualItemForm::generateRequested);
    return card.frame;
}

// Brings the field, its suffix and the generate button in line with _state. It relies on the
// layout chosen at build time, since _wide decides both which widgets exist and which caption is
// used.
void ManualItemForm::refreshBarcodeSection()
{
    setText(_barcode, _state.barcodeController);
    if (_wide) {
        // A field holding only spaces counts as empty, so it shows the idle sign and offers
        // neither preview nor clear.
        const bool filled = !_state.barcodeController.trimmed().isEmpty();
        _previewBarcode->setVisible(filled);
        _clearBarcode->setVisible(filled);
        _barcodeIdle->setVisible(!filled);
        // The caption is written again in full each time, so the busy sign disappears on the first
        // refresh after generation ends.
        _generateButton->setText(_state.isGeneratingBarcode
                ? QStringLiteral("◌  Generate Barcode\n(Unique for this item)")
                : QStringLiteral("⟨/⟩  Generate Barcode\n(Unique for this item)"));
    } else {
        _generateButton->setText(
            _state.isGeneratingBarcode ? QStringLiteral("◌  Generate") : QStringLiteral("⟨/⟩  Generate"));
    }
    // One generation at a time, in both layouts.
    _generateButton->setEnabled(!_state.isGeneratingBarcode);
}

// Builds the notice once, with no message in it; refreshDuplicateNotice supplies the text and
// decides whether it is seen.
QWidget *ManualItemForm::buildDuplicateNotice()
{
    const palette::Colours &c = palette::colours(_dark);
    auto *notice = new QFrame;
    notice->setObjectName(QStringLiteral("duplicateNotice"));
    notice->setStyleSheet(QStringLiteral("QFrame#duplicateNotice { background: %1; border: 1px solid %2;"
                                         " border-radius: %3px; } QFrame#duplicateNotice QLabel { background:"
                                         " transparent; border: none; color: %4; }")
                              .arg(palette::css(c.warningTint), cssAlpha(palette::state::kNotice, 0.5),
                                  QString::number(palette::radius::kSmall), palette::css(c.mainText)));
    auto *layout = new QHBoxLayout(notice);
    layout->setContentsMargins(12, 8, 8, 8);
    layout->setSpacing(palette::spacing::kMedium);
    auto *icon = new QLabel(QStringLiteral("ⓘ"));
    icon->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 16px; }").arg(palette::css(palette::state::kNotice)));
    _duplicateText = new QLabel;
    _duplicateText->setObjectName(QStringLiteral("duplicateNoticeLabel"));
    // Rich text is forced so that the bold tags are read as markup. In return, item data put into
    // this label must be escaped.
    _duplicateText->setTextFormat(Qt::RichText);
    _duplicateText->setWordWrap(true);
    _restockThis = new QPushButton(QStringLiteral("🛒  Restock This"));
    _restockThis->setObjectName(QStringLiteral("restockThisButton"));
    _restockThis->setProperty("role", QStringLiteral("outline"));
    // The handler of this signal can rely on _duplicate, which is set whenever the notice with
    // this button is visible.
    connect(_restockThis, &QPushButton::clicked, this, &ManualItemForm::restockDuplicateRequested);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(_duplicateText, 1);
    layout->addWidget(_restockThis, 0, Qt::AlignVCenter);
    // Stays hidden until a refresh finds a match, so no empty box appears first.
    notice->hide();
    return notice;
}

// Looks the typed name up again on each refresh and stores the result in _duplicate, so the notice
// follows the text as it changes.
void ManualItemForm::refreshDuplicateNotice()
{
    // An unset finder and an item being edited both give no match. The finder is tested first,
    // because calling an empty function object would throw.
    _duplicate = _findDuplicate && !_state.isEditing() ? _findDuplicate(_state.nameController) : std::nullopt;
    _duplicateNotice->setVisible(_duplicate.has_value());
    // The old message may stay in the label, as the notice is already hidden; past this point
    // _duplicate can be dereferenced.
    if (!_duplicate)
        return;
    // The three values go into a single arg call, which fills the places in one pass. A name such
    // as "Mix %2" therefore keeps its "%2" instead of having the stock put there.
    const QString plain
        = QStringLiteral("Existing Item: \"%1\" already exists in inventory (%2 %3 in stock). To add "
                         "stock or a new batch to this item, use Quick Restock.")
              .arg(_duplicate->name, DuplicateNameIndex::stockText(_duplicate->currentStock), _duplicate->unit);
    // The accessible name is the plain version, so a screen reader does not have to deal with
    // tags.
    _duplicateText->setAccessibleName(plain);
    // Name and unit are escaped: "Nuts <500 g>" becomes "Nuts &lt;500 g&gt;" and is shown as typed
    // rather than taken for a tag.
    _duplicateText->setText(
        QStringLiteral("<b>Existing Item: </b>\"%1\" already exists in inventory (%2 %3 in stock). "
                       "To add stock or a new batch to this item, use <b>Quick Restock</b>.")
            .arg(_duplicate->name.toHtmlEscaped(), DuplicateNameIndex::stockText(_duplicate->currentStock),
                _duplicate->unit.toHtmlEscaped()));
}

void ManualItemForm::setDuplicateFinder(DuplicateFinder finder)
{
    _findDuplicate = std::move(finder);
    // Refreshing at once checks the name already in the form against the new finder. This needs
    // the notice to be built before a finder is set.
    refresh();
}

// Creates the fields of every store type up front, whatever the current one is. Changing the type
// then only shows another part, and pointers such as _rxBatch stay valid throughout.
QWidget *ManualItemForm::buildDetailsSection()
{
    const palette::Colours &c = palette::colours(_dark);
    SectionCard card = sectionCard(QStringLiteral("detailsSection"), _dark);
    // Icon and title are kept because both change with the variant in refreshDetailsSection.
    _detailsIcon = card.icon;
    _detailsTitle = card.title;
    // Adds an empty, named container to the card and returns its layout. The caller gets the
    // container back through parentWidget(), and that is the widget shown or hidden as a whole.
    auto part = [&card](const QString &name) {
        auto *widget = new QWidget;
        widget->setObjectName(name);
        auto *layout = new QVBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(palette::spacing::kSmall);
        card.body->addWidget(widget);
        return layout;
    };
    // Makes an edit, ties it to a string of _state through the member pointer and lets the form
    // filter its events. Two edits given the same member share one value.
    auto text = [this](const QString &name, const QString &hint, QString AddItemDialogState::*field) {
        QLineEdit *edit = lineEdit(name, hint);
        bindText(edit, field);
        edit->installEventFilter(this);
        return edit;
    };

    // Medicines: batch, expiry, packs and the salt.
    QVBoxLayout *rx = part(QStringLiteral("pharmacyDetails"));
    _pharmacyPart = rx->parentWidget();
    _rxBatch = text(
        QStringLiteral("pharmacyBatch"), QStringLiteral("Enter Batch No."), &AddItemDialogState::batchNumberController);
    _rxExpiry = expiryEdit(QStringLiteral("pharmacyExpiry"));
    rx->addWidget(row({ labeled(_rxBatch, QStringLiteral("pharmacyBatch"), QStringLiteral("Batch Number")),
        labeled(_rxExpiry, QStringLiteral("pharmacyExpiry"), QStringLiteral("Expiry Date"), false, nullptr,
            QStringLiteral("expiry")) }));
    // The block is a widget rather than a bare layout, so caption, fields and loose rate can be
    // hidden together.
    _packagingBlock = new QWidget;
    _packagingBlock->setObjectName(QStringLiteral("packagingBlock"));
    auto *packaging = new QVBoxLayout(_packagingBlock);
    packaging->setContentsMargins(0, 0, 0, 0);
    packaging->setSpacing(palette::spacing::kSmall);
    // The caption row has its own widget because it is shown under a different condition from the
    // block around it.
    _packagingCaption = new QWidget;
    auto *captionLine = new QHBoxLayout(_packagingCaption);
    captionLine->setContentsMargins(0, 0, 0, 0);
    auto *caption = new QLabel(QStringLiteral("Secondary Packaging / Conversion"));
    caption->setProperty("role", QStringLiteral("caption"));
    auto *remove = _removePackaging = new QPushButton(QStringLiteral("Remove"));
    remove->setObjectName(QStringLiteral("removePackagingButton"));
    remove->setFlat(true);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; background: transparent; font-weight: %2; }"
                       " QPushButton:focus { text-decoration: underline; }")
            .arg(palette::css(palette::trade::kRemoveLink), QString::number(palette::font::kBold)));
    // The state drops the packaging first; refresh then hides or shows the block and its buttons
    // to match.
    connect(remove, &QPushButton::clicked, this, [this] {
        _state.removePackaging();
        refresh();
    });
    captionLine->addWidget(caption);
    captionLine->addStretch();
    captionLine->addWidget(remove);
    packaging->addWidget(_packagingCaption);
    _conversion = text(
        QStringLiteral("conversionRate"), QStringLiteral("e.g. 10"), &AddItemDialogState::conversionRateController);
    _subUnit = text(QStringLiteral("subUnit"), QStringLiteral("e.g. Tablet / Capsule"),
        &AddItemDialogState::secondaryUnitController);
    // A label and not an edit, since its text is worked out by the state and cannot be typed.
    _looseRate = new QLabel;
    _looseRate->setObjectName(QStringLiteral("looseRateValueLabel"));
    _looseRate->setMinimumHeight(40);
    _looseRate->setWordWrap(true);
    _looseRate->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; padding: 4px 8px;"
                       " font-weight: %4; }")
            .arg(cssAlpha(palette::trade::kPharmacy, _dark ? 0.22 : 0.10), palette::css(c.mainText),
                QString::number(palette::radius::kSmall), QString::number(palette::font::kBold)));
    // The captions start empty because their wording depends on the state. refreshDetailsSection
    // fills them by these same keys, so a key changed here must be changed there too.
    packaging->addWidget(row({ labeled(_conversion, QStringLiteral("conversionRate"), QString()),
        labeled(_subUnit, QStringLiteral("subUnit"), QString()),
        labeled(_looseRate, QStringLiteral("looseRate"), QString()) }));
    rx->addWidget(_packagingBlock);
    _addPackaging = new QPushButton(QStringLiteral("＋  Add Multi-Pack / Secondary Unit Conversion (Optional)"));
    _addPackaging->setObjectName(QStringLiteral("addPackagingButton"));
    _addPackaging->setFlat(true);
    _addPackaging->setCursor(Qt::PointingHandCursor);
    _addPackaging->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; background: transparent;"
                       " text-align: left; font-weight: %2; }"
                       " QPushButton:focus { text-decoration: underline; }")
            .arg(palette::css(palette::trade::kPharmacy), QString::number(palette::font::kBold)));
    // The order matters: the conversion field may be hidden until refresh has shown the block, and
    // only a visible field can take the focus right away.
    connect(_addPackaging, &QPushButton::clicked, this, [this] {
        _state.addPackaging();
        refresh();
        _conversion->setFocus(Qt::OtherFocusReason);
    });
    rx->addWidget(_addPackaging, 0, Qt::AlignLeft);
    // Shares its string with the style notes and the service scope, so text entered for one store
    // type appears in the others.
    _rxDescription = text(QStringLiteral("pharmacyDescription"),
        QStringLiteral("Enter salt composition or rack number (optional)"), &AddItemDialogState::descriptionController);
    rx->addWidget(labeled(
        _rxDescription, QStringLiteral("pharmacyDescription"), QStringLiteral("Salt / Composition / Rack No.")));

    // Devices: IMEI and warranty.
    QVBoxLayout *device = part(QStringLiteral("electronicsDetails"));
    _electronicsPart = device->parentWidget();
    _imei
        = text(QStringLiteral("imei"), QStringLiteral("Enter IMEI or Serial No."), &AddItemDialogState::imeiController);
    // Uses the same warranty string as the services part.
    _deviceWarranty = text(
        QStringLiteral("deviceWarranty"), QStringLiteral("Enter warranty"), &AddItemDialogState::warrantyController);
    device->addWidget(row({ labeled(_imei, QStringLiteral("imei"), QStringLiteral("IMEI / Serial Number")),
        labeled(_deviceWarranty, QStringLiteral("deviceWarranty"), QStringLiteral("Warranty"), false, nullptr,
            QStringLiteral("warranty")) }));

    // Clothes: size chips, colour and style notes.
    QVBoxLayout *apparel = part(QStringLiteral("apparelDetails"));
    _apparelPart = apparel->parentWidget();
    _size = text(
        QStringLiteral("size"), QStringLiteral("Enter Size (e.g. 7, 8, M, L)"), &AddItemDialogState::sizeController);
    // Wraps the size edit and its chips in one widget so that a single caption can cover both.
    auto *sizeBox = new QWidget;
    auto *sizeColumn = new QVBoxLayout(sizeBox);
    sizeColumn->setContentsMargins(0, 0, 0, 0);
    sizeColumn->setSpacing(palette::spacing::kSmall);
    sizeColumn->addWidget(_size);
    auto *chips = new QGridLayout;
    chips->setSpacing(palette::spacing::kTight);
    const QStringList &sizes = AddItemDialogState::apparelSizes();
    // The narrow form has less room, so the chips wrap after 5 instead of 9.
    const int perRow = _wide ? 9 : 5;
    for (int i = 0; i < sizes.size(); ++i) {
        auto *chip = new QPushButton(sizes.at(i));
        chip->setObjectName(QStringLiteral("sizeChipButton"));
        // The size is kept as a property so that the refresh can compare it without relying on the
        // button's caption.
        chip->setProperty("sizeText", sizes.at(i));
        // Clicking a checkable button flips it by itself. Clicking the chosen size would therefore
        // uncheck it, but the refresh sets the mark again from the state.
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius:"
                           " 12px; padding: 2px 8px; min-width: 24px; }"
                           " QPushButton:checked { background: %4; color: %5; border-color: %4; }"
                           " QPushButton:focus { border: 2px solid %6; }")
                .arg(palette::css(c.chipFill), palette::css(c.mainText), palette::css(c.cardBorder),
                    palette::css(palette::trade::kChosenSize), palette::css(palette::trade::kOnAccent),
                    palette::css(palette::dialog_accent::kBlue)));
        // The lambda captures this copy by value because it runs long after the loop has ended.
        const QString size = sizes.at(i);
        connect(chip, &QPushButton::clicked, this, [this, size] {
            _state.sizeController = size;
            refresh();
        });
        _sizeChips.append(chip);
        // Division gives the row and the remainder the column: chip 10 lands in row 1, column 1
        // with 9 in a row, and in row 2, column 0 with 5.
        chips->addWidget(chip, i / perRow, i % perRow);
    }
    sizeColumn->addLayout(chips);
    _color = text(QStringLiteral("color"), QStringLiteral("Enter Color"), &AddItemDialogState::colorController);
    apparel->addWidget(row({ labeled(sizeBox, QStringLiteral("size"), QStringLiteral("Size")),
        labeled(_color, QStringLiteral("color"), QStringLiteral("Color / Shade")) }));
    _styleNotes = text(QStringLiteral("styleNotes"), QStringLiteral("Enter fabric, fit or pattern details (optional)"),
        &AddItemDialogState::descriptionController);
    apparel->addWidget(
        labeled(_styleNotes, QStringLiteral("styleNotes"), QStringLiteral("Fabric / Fit / Style Notes")));

    // Services: the SAC code lives in the batch text.
    QVBoxLayout *service = part(QStringLiteral("servicesDetails"));
    _servicesPart = service->parentWidget();
    // Bound to batchNumberController like the batch edits, so code that reads the batch number
    // gets the SAC code for a service.
    _sacCode = text(QStringLiteral("sacCode"), QStringLiteral("Enter SAC / Service Code"),
        &AddItemDialogState::batchNumberController);
    _serviceWarranty = text(
        QStringLiteral("serviceWarranty"), QStringLiteral("Enter warranty"), &AddItemDialogState::warrantyController);
    service->addWidget(row({ labeled(_sacCode, QStringLiteral("sacCode"), QStringLiteral("SAC / Service Code")),
        labeled(_serviceWarranty, QStringLiteral("serviceWarranty"), QStringLiteral("Warranty"), false, nullptr,
            QStringLiteral("warranty")) }));
    _serviceScope = text(QStringLiteral("serviceScope"), QStringLiteral("Enter service scope or notes (optional)"),
        &AddItemDialogState::descriptionController);
    service->addWidget(
        labeled(_serviceScope, QStringLiteral("serviceScope"), QStringLiteral("Service Scope / Description")));

    // Groceries: lot, best-before and wholesale prices.
    QVBoxLayout *grocery = part(QStringLiteral("groceryDetails"));
    _groceryPart = grocery->parentWidget();
    // The lot number is the same state string as the pharmacy batch and the SAC code.
    _groceryBatch = text(QStringLiteral("groceryBatch"), QStringLiteral("Enter Batch / Lot No."),
        &AddItemDialogState::batchNumberController);
    _groceryExpiry = expiryEdit(QStringLiteral("groceryExpiry"));
    grocery->addWidget(
        row({ labeled(_groceryBatch, QStringLiteral("groceryBatch"), QStringLiteral("Batch / Lot Number")),
            labeled(_groceryExpiry, QStringLiteral("groceryExpiry"), QStringLiteral("Expiry / Best Before Date"), false,
                nullptr, QStringLiteral("expiry")) }));
    // The edit comes from amountEdit and not from the text helper, so it has to be bound in a
    // separate step.
    _groceryWholesale = amountEdit(QStringLiteral("groceryWholesale"));
    bindText(_groceryWholesale, &AddItemDialogState::wholesalePriceController);
    _groceryMinQty = text(
        QStringLiteral("groceryMinQty"), QStringLiteral("e.g. 10"), &AddItemDialogState::minWholesaleQtyController);
    grocery->addWidget(
        row({ labeled(_groceryWholesale, QStringLiteral("groceryWholesale"), QStringLiteral("Wholesale Price")),
            labeled(_groceryMinQty, QStringLiteral("groceryMinQty"), QStringLiteral("Min Wholesale Qty")) }));
    return card.frame;
}

// Shows the part for the current variant and copies _state into the fields of every part, hidden
// ones included. Safe reuse of the shared strings depends on that: whichever part is shown next
// already holds the current text.
void ManualItemForm::refreshDetailsSection()
{
    const DetailsVariant variant = _state.detailsVariant();
    // Grocery is the starting value, which is why its case below only breaks.
    QRgb accent = palette::trade::kGrocery;
    switch (variant) {
    case DetailsVariant::pharmacy:
        accent = palette::trade::kPharmacy;
        break;
    case DetailsVariant::electronics:
        accent = palette::trade::kElectronics;
        break;
    case DetailsVariant::apparel:
        accent = palette::trade::kApparel;
        break;
    case DetailsVariant::services:
        accent = palette::trade::kServices;
        break;
    case DetailsVariant::grocery:
        break;
    }
    // Style sheets are costly to apply, so they are set only when the accent differs from the one
    // stored on the card. Before the first run the property is unset and reads as 0, which no
    // opaque colour equals, so the styling is applied then.
    if (_details->property("accent").toUInt() != accent) {
        _details->setProperty("accent", accent);
        const palette::Colours &c = palette::colours(_dark);
        // Replaces the whole sheet from sectionCard, not just the border, so background, radius
        // and the label rule have to be repeated here.
        _details->setStyleSheet(
            QStringLiteral("QFrame#detailsSection { background: %1; border: 1px solid %2; border-radius: %3px; }"
                           "QFrame#detailsSection QLabel { background: transparent; border: none; }")
                .arg(palette::css(c.card), cssAlpha(accent, 0.45), QString::number(palette::radius::kCard)));
        tintIcon(_detailsIcon, accent, _dark);
    }
    // Pharmacy has a fixed sign whatever the configured icon; the other variants take theirs from
    // the configuration.
    _detailsIcon->setText(
        variant == DetailsVariant::pharmacy ? QStringLiteral("⚕") : storeGlyph(_state.config().industryIcon()));
    _detailsTitle->setText(_state.detailsTitle());
    // Each part is compared with the same variant, so no two of them can be visible together.
    _pharmacyPart->setVisible(variant == DetailsVariant::pharmacy);
    _electronicsPart->setVisible(variant == DetailsVariant::electronics);
    _apparelPart->setVisible(variant == DetailsVariant::apparel);
    _servicesPart->setVisible(variant == DetailsVariant::services);
    _groceryPart->setVisible(variant == DetailsVariant::grocery);

    // These edits show one shared string, so typing in one is carried to the other two.
    for (QLineEdit *edit : { _rxBatch, _sacCode, _groceryBatch })
        setText(edit, _state.batchNumberController);
    // The hint is set together with the text because it also comes from the state and may change
    // between refreshes.
    for (QLineEdit *edit : { _rxExpiry, _groceryExpiry }) {
        setText(edit, _state.expiryController);
        edit->setPlaceholderText(_state.expiryHint());
    }
    for (QLineEdit *edit : { _rxDescription, _styleNotes, _serviceScope })
        setText(edit, _state.descriptionController);
    for (QLineEdit *edit : { _deviceWarranty, _serviceWarranty })
        setText(edit, _state.warrantyController);

    // Packs.
    const bool packaging = _state.showsPackagingBlock();
    // The block, its caption row and the add button each have their own condition in the state, so
    // they are not simply opposites of one another.
    _packagingBlock->setVisible(packaging);
    _packagingCaption->setVisible(_state.showsPackagingRemove());
    _addPackaging->setVisible(_state.showsAddPackaging());
    setText(_conversion, _state.conversionRateController);
    setText(_subUnit, _state.secondaryUnitController);
    // While an existing item is edited the pack values can still be read and copied, but not
    // changed.
    _conversion->setReadOnly(_state.isEditing());
    _subUnit->setReadOnly(_state.isEditing());
    // Fills the captions left empty at build time, found by key.
    setLabel(QStringLiteral("conversionRate"), _state.conversionLabel());
    setLabel(QStringLiteral("subUnit"), _state.subUnitLabel());
    setLabel(QStringLiteral("looseRate"), _state.looseRateLabel());
    // Takes the currency because the text contains a price, and is written anew on each refresh so
    // that it follows the pack fields.
    _looseRate->setText(_state.looseRateText(_currency));

    setText(_imei, _state.imeiController);
    setText(_size, _state.sizeController);
    // Spaces around the size are ignored, so " M " marks the chip M. The comparison is
    // case-sensitive, so "m" marks none.
    const QString chosen = _state.sizeController.trimmed();
    // as_const keeps the loop from detaching the shared list. setChecked does not emit clicked, so
    // marking a chip here cannot start another refresh.
    for (QPushButton *chip : std::as_const(_sizeChips))
        chip->setChecked(chip->property("sizeText").toString() == chosen);
    setText(_color, _state.colorController);
    // The wholesale fields appear only in the grocery part but are refreshed for any variant, like
    // the fields above.
    setText(_groceryWholesale, _state.wholesalePriceController);
    setText(_groceryMinQty, _state.minWholesaleQtyController);
}

} // namespace tarvello
