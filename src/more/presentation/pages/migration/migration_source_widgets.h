// The Data Migration page's parts: the source cards, a button with a small spinner, the
// candidate cards, the collapsible preview rows and the section builders of the scan
// results, the extraction result and the saved runs.
#pragma once

#include "core/presentation/widgets/tap_target.h"
#include "more/domain/migration/migration_scan_models.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <functional>
#include <optional>
#include <vector>

class QTimer;

namespace tarvello {

struct MigrationSourceSelectionState;

namespace migration_source {

// The page's look, from the theme's named palette.
QString pageStyleSheet(bool dark);
// A picture of `glyph` (an emoji or symbol), `size` pixels square; a button's icon; a label
// showing it.
QPixmap glyphPixmap(const QString &glyph, int size);
QIcon glyphIcon(const QString &glyph);
QLabel *glyphLabel(const QString &glyph, int size, const char *objectName);

// The accent of a source option, of a candidate's confidence and of an extraction status.
QRgb sourceAccent(int optionIndex);
QRgb confidenceColour(MigrationConfidence confidence);
QRgb statusColour(const QString &status);

// A label of plain text that remembers its height for each width it was asked: a wrapped
// label otherwise lays its whole text out again each time a page's layout asks.
class WrapLabel final : public QLabel
{
    Q_OBJECT

public:
    explicit WrapLabel(const QString &text, QWidget *parent = nullptr);
    int heightForWidth(int width) const override;

private:
    mutable QHash<int, int> _heights;
    mutable QString _text;
    mutable QFont _font;
};

// One software to migrate from: icon, label, description and a check or radio mark.
class SourceCard final : public TapTarget
{
    Q_OBJECT

public:
    explicit SourceCard(int optionIndex, QWidget *parent = nullptr);
    QString label() const;
    void setChosen(bool chosen);
    bool isChosen() const { return _chosen; }

private:
    int _option;
    bool _chosen = false;
    bool _marked = false;
    QLabel *_mark;
};

// A push button whose icon turns as a small spinner while spinning.
class SpinnerButton final : public QPushButton
{
    Q_OBJECT

public:
    explicit SpinnerButton(const QString &text, QWidget *parent = nullptr);
    // The icon shown while not spinning.
    void setRestingIcon(const QIcon &icon);
    void setSpinning(bool spinning);
    bool isSpinning() const { return _spinning; }

private:
    void turn();

    QIcon _resting;
    QTimer *_timer;
    bool _spinning = false;
    int _angle = 0;
};

// One likely data folder with its confirm-and-extract button.
class CandidateCard final : public QFrame
{
    Q_OBJECT

public:
    CandidateCard(const MigrationLocationCandidate &candidate, int number, bool hasRun, QWidget *parent = nullptr);
    const MigrationLocationCandidate &candidate() const { return _candidate; }
    // Whether the scan was saved as a run; without one the card cannot extract.
    void setHasRun(bool hasRun);
    // The button's label, spinner and whether it can be pressed.
    void showExtraction(const MigrationSourceSelectionState &state);

Q_SIGNALS:
    void confirmRequested(const MigrationLocationCandidate &candidate);

private:
    MigrationLocationCandidate _candidate;
    bool _hasRun;
    SpinnerButton *_confirm;
    QLabel *_saveFirst = nullptr;
};

// A staged row: title and subtitle; Enter, Space or a click shows its raw payload below.
class PreviewRow final : public QFrame
{
    Q_OBJECT

public:
    explicit PreviewRow(const QVariantMap &row, QWidget *parent = nullptr);
    void setExpanded(bool expanded);
    bool isExpanded() const;

private:
    QVariantMap _row;
    TapTarget *_header;
    QLabel *_chevron;
    QLabel *_payload = nullptr;
};

// The detected files of a scan (at most 40), drawn as one widget: a symbol, the relative path
// above the classification, each on one line cut with an ellipsis, and the size at the right.
class DetectedFileList final : public QWidget
{
    Q_OBJECT

public:
    struct Line
    {
        QString path;
        QString classification;
        QString size;
    };
    explicit DetectedFileList(std::vector<Line> lines, QWidget *parent = nullptr);
    const std::vector<Line> &lines() const { return _lines; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int lineHeight() const;

    std::vector<Line> _lines;
};

// What the section builders call back.
struct SectionActions
{
    std::function<void(const MigrationLocationCandidate &)> extract;
    std::function<void()> reviewExtracted;
    std::function<void(const QVariantMap &run)> resume;
    std::function<void(const QVariantMap &run)> review;
    std::function<void(const QVariantMap &run)> remove;
};

// The scan results' run line: the saved run, the failure to save it, or hidden.
void showRunLine(QLabel *line, const MigrationSourceSelectionState &state);
// The scan results of `scan`; its candidate cards are appended to `cards`.
QWidget *buildScanResults(
    const MigrationSourceSelectionState &state, const SectionActions &actions, std::vector<CandidateCard *> &cards);
QWidget *buildExtractionResult(const MigrationSourceSelectionState &state, const SectionActions &actions);
// The saved runs; their "Resume extraction" and "Delete run" buttons, which wait while an
// extraction runs, are appended to `resumeButtons`.
QWidget *buildSavedJobs(const MigrationSourceSelectionState &state, const SectionActions &actions,
    std::vector<QPushButton *> &resumeButtons);

} // namespace migration_source
} // namespace tarvello
