/*
 * Guards an irreversible wipe behind a typed phrase and reports how it ended. Each edit of the
 * field decides whether the confirm button is enabled, and both that button and Enter lead to
 * confirm(), which checks the phrase again. confirm() locks the controls, starts listening to the
 * settings holder and then sends it the reset event. A reset error seen while waiting is kept in
 * _error, and the idle signal runs finish(), which closes the dialog and emits resetFinished. The
 * _resetting flag ties these steps together: while it is set, a second confirm and a reject do
 * nothing.
 */
#include "features/profile/presentation/pages/master_reset_dialog.h"

#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/widgets/busy_button.h"
#include "core/theme/palette.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

namespace {

// Both a filter and a message start: errors from the settings holder count only when they begin
// with this exact text, and the failure for absent settings is built from it. A holder message
// worded differently would be ignored, and finish() would then report success.
const QString kResetFailurePrefix = QStringLiteral("Failed to reset all data");

QLabel *resetLabel(const QString &text, const char *objectName, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(objectName));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

const QString &MasterResetDialog::confirmationPhrase()
{
    static const QString phrase = QStringLiteral("DELETE ALL DATA");
    return phrase;
}

bool MasterResetDialog::isConfirmation(const QString &typed)
{
    return typed.trimmed() == confirmationPhrase();
}

MasterResetDialog::MasterResetDialog(QWidget *context, SettingsBloc *settings)
    : OverlayDialog(context)
    , _settings(settings)
{
    setObjectName(QStringLiteral("masterResetDialog"));
    setAccessibleName(QStringLiteral("Master Reset"));
    const bool dark = isDark(context);
    const palette::Colours &c = palette::colours(dark);
    const auto css = [](QRgb colour) { return palette::css(colour); };

    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("masterResetCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(
        palette::spacing::kSection, palette::spacing::kSection, palette::spacing::kSection, palette::spacing::kLarge);
    column->setSpacing(palette::spacing::kMedium);
    column->addWidget(resetLabel(QStringLiteral("⚠️ Master Reset: Clear All Data?"), "resetTitleLabel", card));
    column->addWidget(
        resetLabel(QStringLiteral("This will permanently wipe all local inventory, invoices, and ledgers."),
            "resetWarningLabel", card));
    // The cloud copy is not wiped with the books: say what becomes of it.
    column->addWidget(resetLabel(QStringLiteral("Your cloud backup keeps the old records until the next backup, "
                                                "which replaces it with the emptied books and what you add after."),
        "resetCloudLabel", card));
    column->addWidget(
        resetLabel(QStringLiteral("Type \"") + confirmationPhrase() + QStringLiteral("\" below to confirm:"),
            "resetInstructionLabel", card));
    _field = new QLineEdit(card);
    _field->setObjectName(QStringLiteral("resetPhraseField"));
    _field->setPlaceholderText(confirmationPhrase());
    _field->setAccessibleName(QStringLiteral("Confirmation phrase"));
    column->addWidget(_field);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(palette::spacing::kSmall);
    buttons->addStretch(1);
    _cancel = new QPushButton(QStringLiteral("Cancel"), card);
    _cancel->setObjectName(QStringLiteral("resetCancelButton"));
    _confirm = new BusyButton(QStringLiteral("Confirm Reset"), card);
    _confirm->setObjectName(QStringLiteral("resetConfirmButton"));
    // The field starts empty and textChanged fires only on a change, so the disabled state has to
    // be set by hand here.
    _confirm->setEnabled(false);
    // Enter in the field confirms only through the check below, never through a default
    // button.
    for (QPushButton *button : { _cancel, static_cast<QPushButton *>(_confirm) }) {
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setCursor(Qt::PointingHandCursor);
    }
    buttons->addWidget(_cancel);
    buttons->addWidget(_confirm);
    column->addLayout(buttons);

    // The sheet is built from two strings, each with markers counted from %1. The arg calls bind
    // before the +, so the second group fills only the second string; joining the strings first
    // would mix up the numbers.
    card->setStyleSheet(
        QStringLiteral("QFrame#masterResetCard { background: %1; border: 1px solid %2; border-radius: %3px; }\n"
                       "QLabel { background: transparent; color: %4; font-size: %5px; }\n"
                       "QLabel#resetTitleLabel { color: %6; font-size: %7px; font-weight: %8; }\n"
                       "QLabel#resetInstructionLabel { font-weight: %8; }\n"
                       "QLineEdit { background: %9; color: %10; border: 1px solid %11; border-radius: %12px;"
                       " padding: 8px 10px; }\n")
            .arg(css(c.surface), css(c.cardBorder))
            .arg(palette::radius::kCard)
            .arg(css(c.bodyText))
            .arg(palette::font::kBody)
            .arg(css(c.heading))
            .arg(palette::font::kTitle)
            .arg(palette::font::kBold)
            .arg(css(c.inputFill), css(c.inputText), css(c.inputBorder))
            .arg(palette::radius::kSmall)
        + QStringLiteral("QPushButton { padding: 8px 16px; border-radius: %1px; font-weight: %2; }\n"
                         "QPushButton#resetCancelButton { background: transparent; color: %3; border: 1px solid %4; }\n"
                         "QPushButton#resetCancelButton:focus { border: 2px solid %5; }\n"
                         "QPushButton#resetConfirmButton { background: %6; color: %7; border: 2px solid %6; }\n"
                         "QPushButton#resetConfirmButton:focus { border: 2px solid %5; }\n"
                         "QPushButton#resetConfirmButton:disabled { background: %8; color: %9; border-color: %8; }\n")
              .arg(palette::radius::kSmall)
              .arg(palette::font::kBold)
              .arg(css(c.mainText), css(c.outline), css(c.primary), css(c.error), css(c.onPrimary), css(c.errorTint),
                  css(c.faintText)));

    connect(_field, &QLineEdit::textChanged, this,
        [this](const QString &text) { _confirm->setEnabled(!_resetting && isConfirmation(text)); });
    // Enter does not pass through the button's enabled state, so confirm() has to test the phrase
    // itself.
    connect(_field, &QLineEdit::returnPressed, this, &MasterResetDialog::confirm);
    connect(_cancel, &QPushButton::clicked, this, &MasterResetDialog::reject);
    connect(_confirm, &QPushButton::clicked, this, &MasterResetDialog::confirm);
    setContent(card);
    _field->setFocus();
}

MasterResetDialog::~MasterResetDialog()
{
    // Ending both connections here stops a late signal from reaching members that are about to be
    // destroyed. Before the first confirm the handles are empty, and disconnecting an empty handle
    // does nothing.
    disconnect(_onError);
    disconnect(_onIdle);
}

// Width is capped at 460 and shrinks with a narrow area, leaving a section gap on both sides. The
// labels wrap, so the height is asked for at that width; heightForWidth gives -1 when the layout
// has no such dependence, and the size hint is used then. The result is cut to the area: a card
// needing 500 in an area 400 high gets 400.
QSize MasterResetDialog::contentSize(QSize area) const
{
    const int width = qMin(460, area.width() - 2 * palette::spacing::kSection);
    const int height = content()->heightForWidth(width);
    return { width, qMin(height > 0 ? height : content()->sizeHint().height(), area.height()) };
}

void MasterResetDialog::confirm()
{
    if (_resetting || !isConfirmation(_field->text()))
        return;
    // Without a settings holder no idle signal could end the wait, so the failure is told and the
    // dialog closed at once.
    if (!_settings) {
        _error = kResetFailurePrefix + QStringLiteral(": the settings are not available");
        Q_EMIT resetFinished(_error);
        OverlayDialog::reject();
        return;
    }
    // Set before the event is sent, so that neither a second Enter nor Escape can interfere from
    // here on.
    _resetting = true;
    _error.clear();
    _field->setEnabled(false);
    _cancel->setEnabled(false);
    _confirm->setBusy(true);
    // The holder runs its events one after another and reports idle once all are done;
    // only its reset failure counts against this reset.
    _onError = connect(_settings, &SettingsBloc::errorOccurred, this, [this](const QString &message) {
        if (message.startsWith(kResetFailurePrefix))
            _error = message;
    });
    // Connected before the event is added, so an outcome reported during add() is not missed.
    _onIdle = connect(_settings, &SettingsBloc::idle, this, &MasterResetDialog::finish);
    _settings->add(ResetAllData {});
}

void MasterResetDialog::finish()
{
    // Later idle or error signals belong to other work and must not run this again.
    disconnect(_onError);
    disconnect(_onIdle);
    _resetting = false;
    _confirm->setBusy(false);
    const QString error = _error;
    done(error.isEmpty() ? QDialog::Accepted : QDialog::Rejected);
    Q_EMIT resetFinished(error);
}

void MasterResetDialog::reject()
{
    // A running reset cannot be abandoned: its outcome must still be told.
    if (_resetting)
        return;
    OverlayDialog::reject();
}

} // namespace tarvello
