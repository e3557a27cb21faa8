// The shell's status line.
#include "core/presentation/shell_status_board.h"

namespace tarvello {

// Keeps one status and two optional click actions for the whole process, and tells listeners when
// the status changes.
ShellStatusBoard &ShellStatusBoard::instance()
{
    static ShellStatusBoard board;
    return board;
}

void ShellStatusBoard::setStatus(const ShellStatus &status)
{
    // An equal status sends no signal, so listeners do not restyle for nothing.
    if (status == _status)
        return;
    _status = status;
    Q_EMIT changed(_status);
}

void ShellStatusBoard::setActions(std::function<void()> open, std::function<void()> signIn)
{
    _open = std::move(open);
    _signIn = std::move(signIn);
}

void ShellStatusBoard::open() const
{
    if (_open)
        _open();
}

void ShellStatusBoard::signIn() const
{
    if (_signIn)
        _signIn();
}

} // namespace tarvello
