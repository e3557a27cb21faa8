// One row of the product list: the product's name, code, stock, sales, batches, expiry,
// return state, prices and tax, with its actions. Wide and compact forms.
#pragma once

#include "core/models/product.h"
#include "core/models/product_batch.h"

#include <QtCore/QDate>
#include <QtWidgets/QFrame>

#include <functional>

class QLabel;
class QToolButton;

namespace tarvello {

class ProductCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProductCard)

public:
    struct Actions
    {
        std::function<void()> open; // tap, the edit button and the menu's "Edit Item"
        std::function<void()> restock; // empty: no restock controls
        std::function<void()> batches; // empty: no batches entry
        std::function<void()> history;
        std::function<void()> remove;
    };
    struct Facts
    {
        Product product;
        double sold = 0;
        QList<ProductBatch> batches; // newest first
        QString currencySymbol;
        QDate today;
        bool dark = true;
        bool compact = false;
    };

    ProductCard(Facts facts, Actions actions, QWidget *parent = nullptr);

    // Shows changed figures of the same product in place: only the texts and tones that
    // differ are set. False, and nothing changed, when the card would take another shape
    // (other pills, another form or other actions); the caller then builds a new card.
    bool update(Facts facts, Actions actions);

    const Product &product() const { return _facts.product; }
    QStringList pillTexts() const; // every pill's text, in order (for tests)
    QToolButton *menuButton() const { return _menuButton; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Pill
    {
        QString name; // the label's object name
        QString text;
        QString style;
    };
    static QList<Pill> pillsOf(const Facts &facts);
    static QString tileGlyph(const Product &product);
    static QString tileStyle(const Product &product);
    static QString restockStyle(const Product &product);
    static void setTextIfChanged(QLabel *label, const QString &text);
    static void setStyleIfChanged(QWidget *widget, const QString &style);

    void buildWide();
    void buildCompact();
    QWidget *statusTile();
    // The labels of `pillsOf`, kept in `_pills` for later updates.
    QList<QWidget *> buildPills();
    QToolButton *buildMenu();
    QWidget *restockButton();

    Facts _facts;
    Actions _actions;
    QToolButton *_menuButton = nullptr;
    QLabel *_tile = nullptr;
    QLabel *_title = nullptr;
    QLabel *_price = nullptr;
    QLabel *_unit = nullptr;
    QWidget *_restock = nullptr;
    QList<QLabel *> _pills; // in the order of `pillsOf`
};

} // namespace tarvello
