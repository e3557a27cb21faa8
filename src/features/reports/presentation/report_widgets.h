// Small building blocks the report tabs share: glyph icons, dividers, card frames and the
// row that switches from side by side to stacked below a width.
#pragma once

#include "core/utils/json_map.h"

#include <QtCore/QDate>
#include <QtGui/QColor>
#include <QtGui/QIcon>
#include <QtWidgets/QFrame>

class QBoxLayout;
class QLayout;
class QLabel;

namespace tarvello {

// A symbol drawn in `colour` as an icon (the shipped emoji and symbol faces draw it).
QIcon glyphIcon(const QString &glyph, const QColor &colour, int size = 18);

// A thin horizontal rule; `heavy` doubles it.
QFrame *reportDivider(bool heavy = false);

// A card frame as the theme draws cards, with a vertical layout inside.
QFrame *reportCard(const QString &objectName);

// A date as every report shows it: "05 Jan 2025" (English month, whatever the locale).
QString reportDateText(const QDate &date);

// `colour` at `alpha` opacity as style sheet text.
QString tinted(QRgb colour, double alpha);

// The row's text at `key`, or `fallback` when it is missing, null or blank.
QString textOr(const JsonMap &row, const char *key, const QString &fallback);

// A card holding one centred grey line (an empty list's note); the line is named
// `objectName` + "Label".
QWidget *emptyCard(const QString &objectName, const QString &text);

// Deletes every item of `layout` and the widgets they hold.
void clearLayout(QLayout *layout);

// A label in the theme's secondary text colour.
QLabel *secondaryLabel(const QString &text, int pixelSize = 12);

// A one-line label that cuts its text with an ellipsis when it is too narrow.
class ElidedLabel final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ElidedLabel)

public:
    explicit ElidedLabel(const QString &text, QWidget *parent = nullptr);
    QString text() const { return _text; }
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
};

// Holds widgets side by side while its own width is at least `breakpoint`, stacked
// (first on top) below it.
class ResponsiveRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResponsiveRow)

public:
    explicit ResponsiveRow(int breakpoint, int spacing, QWidget *parent = nullptr);
    void addWidget(QWidget *widget);
    bool isSideBySide() const;
    int breakpoint() const { return _breakpoint; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int width);

    int _breakpoint;
    QBoxLayout *_layout;
};

} // namespace tarvello
