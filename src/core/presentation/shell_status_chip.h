// The chip that shows the shell's status line (whether the books reach the cloud) and
// its actions; the top bar carries one, and the narrow layout one of its own.
#pragma once

#include <QtWidgets/QFrame>

class QPushButton;

namespace tarvello {

struct ShellStatus;

// Follows ShellStatusBoard::instance(): hidden while it has nothing to say. A click (or
// Space) on the text opens what tells more; "Sign In Again" shows only when offered.
class ShellStatusChip final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShellStatusChip)

public:
    // Made inside `parent`: a chip with something to say shows at once.
    explicit ShellStatusChip(QWidget *parent);

private:
    void showStatus(const ShellStatus &status);

    QPushButton *_statusButton = nullptr;
    QPushButton *_signInButton = nullptr;
};

} // namespace tarvello
