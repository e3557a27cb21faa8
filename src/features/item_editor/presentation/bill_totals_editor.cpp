// The bill totals editor of the item dialog.
#include "features/item_editor/presentation/bill_totals_editor.h"

#include "core/presentation/widgets/validated_form.h"
#include "core/theme/palette.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace tarvello {

// The order here ties everything together by index: the captions in the constructor, the entries
// of _fields and _errors, and the keys of the map validate() returns all use the same position.
// Moving or adding a key means changing the constructor's labels list in step, or a figure ends up
// under the wrong caption.
const QStringList &BillTotalsEditor::keys()
{
    static const QStringList order { QStringLiteral("subtotal"), QStringLiteral("cgst"), QStringLiteral("sgst"),
        QStringLiteral("total") };
    return order;
}

// The future is tied to the dialog before present() shows it. The lambda fetches the figures from
// the dialog's result(), which the apply path fills before accepting.
QFuture<std::optional<QMap<QString, double>>> BillTotalsEditor::show(
    QWidget *context, const QMap<QString, double> &figures, const QString &title)
{
    auto *dialog = new BillTotalsEditor(context, isDark(context), figures, title);
    auto future = answerOf<QMap<QString, double>>(dialog, [dialog] { return dialog->result(); });
    dialog->present();
    return future;
}

BillTotalsEditor::BillTotalsEditor(
    QWidget *context, bool dark, const QMap<QString, double> &figures, const QString &title)
    : OverlayDialog(context)
{
    setObjectName(QStringLiteral("billTotalsEditor"));
    setWindowTitle(title);
    const palette::Colours &c = palette::colours(dark);
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("billTotalsCard"));
    // The object name in the selector keeps the border and radius on the card itself; a plain
    // QFrame rule would also reach the labels, since QLabel derives from QFrame.
    card->setStyleSheet(
        QStringLiteral("QFrame#billTotalsCard { background: %1; border: 1px solid %2; border-radius: %3px; }"
                       "QFrame#billTotalsCard QLabel { background: transparent; border: none; }")
            .arg(palette::css(c.formPanel), palette::css(c.cardBorder), QString::number(palette::radius::kCard)));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(palette::spacing::kSmall);
    auto *heading = new QLabel(escapeAmpersands(title));
    heading->setObjectName(QStringLiteral("billTotalsTitleLabel"));
    heading->setProperty("role", QStringLiteral("heading"));
    heading->setStyleSheet(QStringLiteral("font-size: %1px;").arg(palette::font::kTitle));
    layout->addWidget(heading);
    const QStringList labels { QStringLiteral("Taxable Amount"), QStringLiteral("CGST"), QStringLiteral("SGST"),
        QStringLiteral("Final Bill Total") };
    for (int i = 0; i < keys().size(); ++i) {
        auto *caption = new QLabel(labels.at(i));
        caption->setProperty("role", QStringLiteral("caption"));
        // A key missing from `figures` shows as 0.00. Two decimals are all the field keeps, so
        // 1234.5 shows as 1234.50, and 99.999 comes back as 100 even if the user changes nothing.
        auto *field = new QLineEdit(QString::number(figures.value(keys().at(i), 0), 'f', 2));
        field->setObjectName(keys().at(i) + QStringLiteral("LineEdit"));
        field->setAccessibleName(labels.at(i));
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        styleInput(field, QStringLiteral("0.00"), QString());
        // The rupee sign is a child label laid over the field, not part of its text, so validate()
        // can parse the text as a bare number. The text margin below keeps typed digits clear of
        // it.
        auto *prefix = new QLabel(QStringLiteral("₹ "), field);
        prefix->setProperty("role", QStringLiteral("faint"));
        auto *inner = new QHBoxLayout(field);
        inner->setContentsMargins(10, 0, 0, 0);
        inner->addWidget(prefix);
        inner->addStretch();
        field->setTextMargins(prefix->sizeHint().width() + 4, 0, 0, 0);
        auto *error = new QLabel;
        error->setObjectName(keys().at(i) + QStringLiteral("ErrorLabel"));
        error->setProperty("role", QStringLiteral("fieldError"));
        error->hide();
        layout->addWidget(caption);
        layout->addWidget(field);
        layout->addWidget(error);
        _fields.append(field);
        _errors.append(error);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("role", QStringLiteral("outline"));
    auto *apply = new QPushButton(QStringLiteral("✓ Apply"));
    apply->setObjectName(QStringLiteral("applyButton"));
    apply->setAccessibleName(QStringLiteral("Apply"));
    // The arguments fill the markers by number, not by place in the text: %4 is the focus border
    // and %5, the last argument, the text colour.
    apply->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %5; border: none; border-radius: %2px;"
                       " padding: 8px 16px; font-weight: %3; } QPushButton:focus { border: 2px solid %4; }")
            .arg(palette::css(palette::dialog_accent::kBlue), QString::number(palette::radius::kSmall),
                QString::number(palette::font::kBold), palette::css(c.mainText),
                palette::css(palette::dashboard::kOnAccent)));
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    layout->addSpacing(palette::spacing::kSmall);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The figures are stored before accept(), so they are in place once the dialog finishes. A
    // failed validation stores nothing and leaves the dialog open.
    auto applyNow = [this] {
        if (std::optional<QMap<QString, double>> figuresTyped = validate()) {
            _result = figuresTyped;
            accept();
        }
    };
    connect(apply, &QPushButton::clicked, this, applyNow);
    // Enter in a field applies, as the Apply button would.
    for (QLineEdit *field : std::as_const(_fields))
        connect(field, &QLineEdit::returnPressed, this, applyNow);
    setContent(card);
    _fields.constFirst()->setFocus();
    _fields.constFirst()->selectAll();
}

// Checks all fields rather than stopping at the first bad one, so each shows or clears its own
// message in one pass, and the focus goes to the topmost bad field.
std::optional<QMap<QString, double>> BillTotalsEditor::validate()
{
    QMap<QString, double> figures;
    bool valid = true;
    QLineEdit *firstBad = nullptr;
    for (int i = 0; i < _fields.size(); ++i) {
        bool ok = false;
        // The parse follows the C locale, as the prefill does: "1234.50" passes, while "1,234.50"
        // and an empty field fail.
        const double value = _fields.at(i)->text().trimmed().toDouble(&ok);
        const bool good = ok && std::isfinite(value) && value >= 0;
        _errors.at(i)->setText(good ? QString() : QStringLiteral("Valid non-negative amount enter karein"));
        _errors.at(i)->setVisible(!good);
        if (!good && !firstBad)
            firstBad = _fields.at(i);
        valid = valid && good;
        // A failed parse inserts 0 here, but that map is dropped below because `valid` is already
        // false.
        figures.insert(keys().at(i), value);
    }
    if (!valid) {
        firstBad->setFocus();
        return std::nullopt;
    }
    return figures;
}

QSize BillTotalsEditor::contentSize(QSize area) const
{
    // At most 380 wide, with 48 kept free in total: an area 800 wide gives 380, one 400 wide gives
    // 352, and one under 48 gives 0 instead of a negative width.
    const int width = qMax(0, qMin(380, area.width() - 48));
    // heightForWidth() returns -1 when the content's height does not depend on its width; the size
    // hint is used then. Either height is capped to the area less 48.
    const int height = content()->heightForWidth(width);
    return QSize(width, qMin(height > 0 ? height : content()->sizeHint().height(), qMax(0, area.height() - 48)));
}

} // namespace tarvello
