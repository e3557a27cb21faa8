// The advisor tab: the GST anomaly scan with its readiness score, expected collections,
// festival demand and dead-stock bundle offers, and a quick item entry that turns one
// typed line into a catalogue product. While no advisor runs it says so instead of
// showing empty results as findings.
#pragma once

#include "core/net/async_task.h"
#include "core/utils/json_map.h"

#include <QtCore/QFuture>
#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tarvello {

class MetricTile;

class AdvisorView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdvisorView)

public:
    struct Deps
    {
        // Whether a real advisor answers. Unset: the registered advisor's own word.
        std::function<bool()> isAvailable;
        // One typed line as a product (name, purchasePrice, sellingPrice, mrp, taxRate,
        // currentStock, unit, hsnCode, batchNumber). Unset: the rule-based parser.
        std::function<JsonMap(const QString &)> parseQuickItem;
        // Stores a products row with its opening stock; the future gives an empty text
        // on success, else the reason. Unset: the business database, off the UI thread.
        std::function<QFuture<QString>(const JsonMap &product, double openingStock)> insertProduct;
    };

    // The readiness score from which the scan card is green; below it, orange.
    static constexpr qint64 kReadyScore = 90;

    explicit AdvisorView(Deps deps = {}, QWidget *parent = nullptr);

    // The four loaded results; missing keys read as their defaults (score 100, counts
    // and amounts 0, lists empty). Asks again whether an advisor answers.
    void setResults(
        const JsonMap &gstAnomalies, const JsonMap &cashflow, const JsonMap &festivals, const JsonMap &deadStockCombos);

    bool isNoticeShown() const;
    QString scoreText() const;
    QRgb scoreColour() const { return _scoreColour; }
    QString scannedText() const;
    QStringList anomalyLines() const;
    QList<MetricTile *> cashTiles() const { return _cashTiles; }
    bool isAtRiskShown() const;
    QString atRiskText() const;
    // One text per card, its lines joined by "\n"; the empty-state card when none.
    QStringList festivalCards() const { return _festivalTexts; }
    QStringList comboCards() const { return _comboTexts; }
    bool isNoFestivalsShown() const;
    bool isNoCombosShown() const;

    QLineEdit *quickItemField() const { return _quickField; }
    QPushButton *quickItemButton() const { return _quickAdd; }
    bool isQuickItemPending() const { return _adding; }
    // The red line under the field after a failed add (hidden otherwise).
    bool isQuickItemErrorShown() const;
    QString quickItemError() const;

    // The add button: parses the trimmed line, stores it as a new product (a fresh id),
    // then clears the field, names the product in a message and emits quickItemAdded.
    // A blank line does nothing; so does a press while an add is pending. A failure
    // shows its reason in red and keeps the text.
    Async<void> addQuickItem();

    // "30.0", "12.5", "0.30000000000000004": a number as plain text with at least one
    // decimal.
    static QString plainNumber(double value);

Q_SIGNALS:
    // A product was added; the page reloads its reports so the new one reaches them.
    void quickItemAdded();

private:
    void buildHeader(QVBoxLayout *column);
    void buildGstCard(QVBoxLayout *column);
    void buildCashCard(QVBoxLayout *column);
    void buildQuickItemCard(QVBoxLayout *column);
    void followRights();
    void showFestivals(const JsonMap &festivals);
    void showCombos(const JsonMap &combos);

    Deps _deps;
    QWidget *_notice = nullptr;
    QWidget *_results = nullptr;
    QWidget *_gstIconBox = nullptr;
    QLabel *_scorePill = nullptr;
    QLabel *_scanned = nullptr;
    QWidget *_anomalyDivider = nullptr;
    QVBoxLayout *_anomalyList = nullptr;
    QStringList _anomalyLines;
    QRgb _scoreColour = 0;
    QList<MetricTile *> _cashTiles;
    QLabel *_atRisk = nullptr;
    QVBoxLayout *_festivalList = nullptr;
    QVBoxLayout *_comboList = nullptr;
    QWidget *_noFestivals = nullptr;
    QWidget *_noCombos = nullptr;
    QStringList _festivalTexts;
    QStringList _comboTexts;
    QLineEdit *_quickField = nullptr;
    QPushButton *_quickAdd = nullptr;
    QLabel *_quickError = nullptr;
    bool _adding = false;
};

} // namespace tarvello
