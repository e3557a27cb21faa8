// The GST and the pharmacy compliance workspaces of the reports page: a searchable grid of
// report cards, each opening its details, from which the saved register, a setup dialog or
// the screen that holds the card's source records is opened.
#pragma once

#include "core/presentation/widgets/overlay_dialog.h"
#include "features/reports/domain/compliance_catalogue.h"

#include <QtCore/QList>
#include <QtGui/QColor>
#include <QtWidgets/QFrame>
#include <QtWidgets/QWidget>

#include <functional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QScrollArea;

namespace tarvello {

struct ComplianceRegisterRequest;

// One card of the grid; the whole card is one target for the mouse, Enter and Space.
class ComplianceReportCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComplianceReportCard)

public:
    ComplianceReportCard(const ComplianceReportDefinition &definition, QRgb accent, QWidget *parent = nullptr);

    const ComplianceReportDefinition &definition() const { return _definition; }
    QString badgeText() const;

Q_SIGNALS:
    void activated();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    const ComplianceReportDefinition &_definition;
};

// What the details dialog was closed with.
enum class ComplianceDetailsOutcome {
    dismissed, // "Close", Escape, a click outside
    followLink, // the source link button
    mainAction, // "Open Saved Register", "Manage Licences", …
};

class ComplianceReportDetailsDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComplianceReportDetailsDialog)

public:
    static constexpr int kWidth = 650;

    ComplianceReportDetailsDialog(QWidget *context, const ComplianceReportDefinition &definition, QRgb accent);
    ~ComplianceReportDetailsDialog() override;

    const ComplianceReportDefinition &definition() const { return _definition; }
    ComplianceDetailsOutcome outcome() const { return _outcome; }

protected:
    QSize contentSize(QSize area) const override;

private:
    void closeWith(ComplianceDetailsOutcome outcome);

    const ComplianceReportDefinition &_definition;
    ComplianceDetailsOutcome _outcome = ComplianceDetailsOutcome::dismissed;
};

class ComplianceReportsWorkspace final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComplianceReportsWorkspace)

public:
    // The dialogs and places a card leads to; each is handed the workspace as its context.
    struct Deps
    {
        std::function<void(QWidget *, const ComplianceRegisterRequest &)> openRegisterViewer;
        std::function<void(QWidget *)> openDoctorDirectory;
        std::function<void(QWidget *, bool gstOnly)> openLicenceProfile;
        std::function<void(QWidget *, bool supplierMode)> openEntitySetup;
        // Switches to a location ("/finance/contacts?tab=vendors"); unset: nothing.
        std::function<void(const QString &)> goLocation;
        // Opens a location over the current screen ("/items/expiry"); unset: nothing.
        std::function<void(const QString &)> pushLocation;

        // The register viewer and the compliance dialogs; the locations stay unset.
        static Deps production();
    };

    // `onOpenRegister` opens the reports page's registers tab: true for the purchase
    // register, false for the sales register.
    ComplianceReportsWorkspace(ComplianceWorkspace workspace, const QString &periodLabel,
        std::function<void(bool)> onOpenRegister, Deps deps, QWidget *parent = nullptr);
    ~ComplianceReportsWorkspace() override;

    ComplianceWorkspace workspace() const { return _workspace; }
    QRgb accent() const;
    void setPeriodLabel(const QString &label);
    QString periodLabel() const { return _periodLabel; }

    QString searchText() const;
    // The cards the search shows, in catalogue order.
    QList<ComplianceReportCard *> shownCards() const;
    QStringList shownTitles() const;
    // The layout for the width the grid has now.
    ComplianceGridLayout gridLayout() const { return _grid; }
    bool isPeriodChipShown() const;
    QScrollArea *scrollArea() const { return _scroll; }

    // Opens the card's details (the doctor directory at once for the doctors card).
    void openDetails(const ComplianceReportDefinition &definition);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildPage();
    void dress();
    void applySearch();
    void reflow(bool force = false);
    void runMainAction(const ComplianceReportDefinition &definition);
    void followLink(ReportSourceLink link);
    bool moveFocus(ComplianceReportCard *from, int key);

    ComplianceWorkspace _workspace;
    QString _periodLabel;
    std::function<void(bool)> _onOpenRegister;
    Deps _deps;
    bool _dark = false;
    ComplianceGridLayout _grid;

    QScrollArea *_scroll = nullptr;
    QWidget *_page = nullptr;
    QLabel *_badge = nullptr;
    QLabel *_periodChip = nullptr;
    QFrame *_info = nullptr;
    QLineEdit *_search = nullptr;
    QLabel *_noMatch = nullptr;
    QWidget *_cardHost = nullptr;
    QGridLayout *_cardGrid = nullptr;
    QLabel *_closing = nullptr;
    QList<ComplianceReportCard *> _cards;
};

} // namespace tarvello
