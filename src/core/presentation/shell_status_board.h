// The one status line the shell shows outside every screen (today: whether the shop's
// backups reach the cloud), fed by the composition root, which knows the areas the shell
// must not include.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>

namespace tarvello {

struct ShellStatus
{
    enum class Tone {
        hidden, // nothing to say yet
        quiet, // all is well: a plain note
        warning, // paused, nothing lost
        failing, // the user must act or data stays at risk
    };
    Tone tone = Tone::hidden;
    QString text; // the chip's label
    QString detail; // its tooltip: the whole story
    bool offersSignIn = false; // a "Sign In Again" action sits beside the chip

    bool operator==(const ShellStatus &) const = default;
};

class ShellStatusBoard final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShellStatusBoard)

public:
    static ShellStatusBoard &instance();

    const ShellStatus &status() const { return _status; }
    void setStatus(const ShellStatus &status);

    // What a click on the chip does (open the screen that tells more), and what its
    // sign-in action does. Either may be empty.
    void setActions(std::function<void()> open, std::function<void()> signIn);
    void open() const;
    void signIn() const;

Q_SIGNALS:
    void changed(const ShellStatus &status);

private:
    ShellStatusBoard() = default;

    ShellStatus _status;
    std::function<void()> _open;
    std::function<void()> _signIn;
};

} // namespace tarvello
