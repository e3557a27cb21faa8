// The shell's status chip.
#include "core/presentation/shell_status_chip.h"

#include "core/presentation/shell_status_board.h"
#include "core/presentation/widgets/validated_form.h"
#include "core/theme/palette.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>

namespace tarvello {

// Shows the board's status as a small frame with a text button and a sign-in button. The
// constructor builds both, ties their clicks to the board's actions and the board's change signal
// to showStatus(), then calls showStatus() once itself. showStatus() sets texts, tool tips,
// visibility and colours afresh from the status it is given, so nothing of an earlier status is
// left behind.
ShellStatusChip::ShellStatusChip(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("shellStatusChip"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 2, 4, 2);
    layout->setSpacing(4);
    _statusButton = new QPushButton;
    _statusButton->setObjectName(QStringLiteral("shellStatusButton"));
    _statusButton->setCursor(Qt::PointingHandCursor);
    _signInButton = new QPushButton(QStringLiteral("Sign In Again"));
    _signInButton->setObjectName(QStringLiteral("shellSignInButton"));
    _signInButton->setCursor(Qt::PointingHandCursor);
    layout->addWidget(_statusButton);
    layout->addWidget(_signInButton);
    ShellStatusBoard &board = ShellStatusBoard::instance();
    // The action is looked up in the board at click time, so setActions() may run before or after
    // the chip is made.
    connect(_statusButton, &QPushButton::clicked, this, [] { ShellStatusBoard::instance().open(); });
    connect(_signInButton, &QPushButton::clicked, this, [] { ShellStatusBoard::instance().signIn(); });
    connect(&board, &ShellStatusBoard::changed, this, &ShellStatusChip::showStatus);
    // The board signals only changes, so a status set before this chip existed has to be read
    // here.
    showStatus(board.status());
}

void ShellStatusChip::showStatus(const ShellStatus &status)
{
    setVisible(status.tone != ShellStatus::Tone::hidden);
    // A button takes a single & as a shortcut mark, so the visible text is escaped; the accessible
    // name has no such rule and gets the plain text.
    _statusButton->setText(escapeAmpersands(status.text));
    _statusButton->setAccessibleName(status.text);
    setToolTip(status.detail);
    _statusButton->setToolTip(status.detail);
    _signInButton->setVisible(status.offersSignIn);
    QString chip;
    switch (status.tone) {
    case ShellStatus::Tone::failing:
        chip = QStringLiteral("#shellStatusChip { background: %1; border: 1px solid %2; border-radius: 12px; }"
                              "QPushButton#shellStatusButton { color: %3; border: none; font-weight: 600; }"
                              "QPushButton#shellSignInButton { background: %4; color: %5; border: none;"
                              " border-radius: 9px; padding: 2px 8px; font-weight: 600; }")
                   .arg(palette::css(palette::state::kErrorTint), palette::css(palette::state::kError),
                       palette::css(palette::state::kErrorText), palette::css(palette::state::kDeepRed),
                       palette::css(palette::reports::kOnAccent));
        break;
    case ShellStatus::Tone::warning:
        chip = QStringLiteral("#shellStatusChip { border: 1px solid %1; border-radius: 12px; }"
                              "QPushButton { border: none; font-weight: 600; }")
                   .arg(palette::css(palette::state::kNotice));
        break;
    // Covers quiet and also hidden, whose style does not matter as the chip is not shown.
    default:
        chip = QStringLiteral("#shellStatusChip { border: 1px solid palette(mid); border-radius: 12px; }"
                              "QPushButton { border: none; }");
        break;
    }
    setStyleSheet(
        chip + QStringLiteral("QPushButton:focus { border: 2px solid palette(highlight); border-radius: 9px; }"));
}

} // namespace tarvello
