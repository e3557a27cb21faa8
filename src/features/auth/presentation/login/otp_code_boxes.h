// Six one-digit boxes for a mailed verification code: typing moves on box by box,
// deleting moves back, a pasted code fills the boxes, the last digit completes it.
#pragma once

#include <QtWidgets/QWidget>

#include <array>

class QLineEdit;

namespace tarvello {

class OtpCodeBoxes final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OtpCodeBoxes)

public:
    static constexpr int kDigits = 6;

    explicit OtpCodeBoxes(QWidget *parent = nullptr);

    // The box texts joined in box order (shorter than six while boxes are empty).
    QString code() const;
    void clear();
    void focusFirst();
    QLineEdit *box(int index) const { return _boxes.at(size_t(index)); }

Q_SIGNALS:
    // The last box received a digit; the focus has left it.
    void completed();

private:
    void onEdited(int index, const QString &text);
    void restyle();

    std::array<QLineEdit *, kDigits> _boxes {};
    std::array<QString, kDigits> _held; // each box's text after the last change
};

} // namespace tarvello
