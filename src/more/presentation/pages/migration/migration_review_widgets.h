// The review workspace's parts: the run header with its status chip, the tab chips, the
// year filter, the metric, year and file cards, the paging footer and the error state.
#pragma once

#include "core/presentation/widgets/tap_target.h"
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <QtWidgets/QFrame>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace tarvello::migration_review {

// The screen's look, from the theme's named palette.
QString reviewStyleSheet(bool dark);

// A card that takes the keyboard focus and answers Enter, Space and a click.
using ActivatableCard = TapTarget;

// The run's source name, its data folder and a status chip (green when the extraction is
// complete, amber when partial, grey otherwise).
class ReviewHeader final : public QFrame
{
    Q_OBJECT

public:
    explicit ReviewHeader(QWidget *parent = nullptr);
    void setJob(const QVariantMap &job);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elidePath();

    QLabel *_name;
    QLabel *_path;
    QLabel *_status;
    QString _fullPath;
};

// The six tab chips in a row; Left and Right move between them, Space or Enter chooses.
class ReviewTabBar final : public QWidget
{
    Q_OBJECT

public:
    explicit ReviewTabBar(QWidget *parent = nullptr);
    void setActiveTab(const QString &key);
    QPushButton *chip(const QString &key) const;

Q_SIGNALS:
    void tabChosen(const QString &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QPushButton *> _chips;
};

// "Financial year" with its dropdown: "All years", then each year.
class YearFilterCard final : public QFrame
{
    Q_OBJECT

public:
    explicit YearFilterCard(QWidget *parent = nullptr);
    void setYears(const QStringList &years, const std::optional<QString> &selected);
    QComboBox *comboBox() const { return _combo; }

Q_SIGNALS:
    void yearChosen(const std::optional<QString> &year);

private:
    QComboBox *_combo;
};

// A title, a symbol and a number.
class MetricCard final : public QFrame
{
    Q_OBJECT

public:
    MetricCard(const QString &title, const QString &icon, QWidget *parent = nullptr);
    void setValue(qint64 value);

private:
    QLabel *_value;
};

// One row of the financial-year summary; activating it opens its records.
ActivatableCard *makeYearSummaryCard(const QVariantMap &row);
// One processed source file; not activatable.
QFrame *makeSourceFileCard(const QVariantMap &row);
// A plain card with a title and a line under it.
QFrame *makeEmptyCard(const QString &title, const QString &body);
// A heading with a note at its right.
QWidget *makeSectionTitle(const QString &title, const QString &note = QString());

// The range text, the page size and the two page buttons.
class PagingFooter final : public QFrame
{
    Q_OBJECT

public:
    explicit PagingFooter(QWidget *parent = nullptr);
    void setPaging(const QString &range, int pageSize, bool canGoPrevious, bool canGoNext);

Q_SIGNALS:
    void pageSizeChosen(int pageSize);
    void previousRequested();
    void nextRequested();

private:
    QLabel *_range;
    QComboBox *_pageSize;
    QPushButton *_previous;
    QPushButton *_next;
};

// The first load failed: the reason and "Retry".
class ReviewErrorState final : public QWidget
{
    Q_OBJECT

public:
    explicit ReviewErrorState(QWidget *parent = nullptr);
    void setError(const QString &text);

Q_SIGNALS:
    void retryRequested();

private:
    QLabel *_message;
};

} // namespace tarvello::migration_review
