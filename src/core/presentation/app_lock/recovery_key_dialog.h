// Shows a new emergency recovery key once, with a copy button, until "I Have Saved It".
#pragma once

#include <QtWidgets/QDialog>

#include <functional>

namespace tarvello {

class RecoveryKeyDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecoveryKeyDialog)

public:
    // `showMessage` shows a transient bottom message (text, milliseconds).
    RecoveryKeyDialog(
        const QString &recoveryKey, std::function<void(const QString &, int)> showMessage, QWidget *parent = nullptr);

private:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace tarvello
