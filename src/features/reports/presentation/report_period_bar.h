// The row of period chips. The chosen one is filled with the accent; pressing any chip,
// the chosen one too, asks for that period. Left and Right move between the chips.
#pragma once

#include <QtWidgets/QWidget>

#include <QtCore/QList>

class QHBoxLayout;
class QPushButton;
class QScrollArea;

namespace tarvello {

class ReportPeriodBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportPeriodBar)

public:
    explicit ReportPeriodBar(QWidget *parent = nullptr);

    void setSelected(const QString &label);
    QString selected() const { return _selected; }
    const QList<QPushButton *> &chips() const { return _chips; }
    QPushButton *chip(const QString &label) const;
    // Where widgets after the chips go (the wide layout's page actions).
    QHBoxLayout *trailing() const { return _trailing; }

Q_SIGNALS:
    void periodChosen(const QString &label);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The chips' row height plus room for the sideways scroll bar, as styled now.
    void fitHeight();

    QScrollArea *_scroll = nullptr;
    QWidget *_row = nullptr;
    QList<QPushButton *> _chips;
    QString _selected;
    QHBoxLayout *_trailing = nullptr;
};

} // namespace tarvello
