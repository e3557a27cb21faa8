// The Data Migration page: choose the software and a drive or folder, scan it, confirm a
// candidate folder and extract it into the staging database, then review; saved runs resume.
#pragma once

#include "more/presentation/pages/migration/migration_source_selection_controller.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <vector>

class QBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QThreadPool;
class QVBoxLayout;

namespace tarvello {

class SettingsBloc;

namespace migration_source {
class CandidateCard;
class SourceCard;
class SpinnerButton;
} // namespace migration_source

class MigrationSourceSelectionScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MigrationSourceSelectionScreen)

public:
    struct Deps
    {
        // The folder picker, the scan, the extraction, the staging store and the review
        // opener (production: MigrationSourceSelectionServices::production() and an opener
        // that pushes the review over this page).
        MigrationSourceSelectionServices services;
        QThreadPool *pool = nullptr; // where the waits run; the global pool when null
        SettingsBloc *settings = nullptr; // the theme; without it the palette tells light from dark
        // The title bar's back button: pops when it can, else goes to "/more".
        std::function<bool()> canPop;
        std::function<void()> pop;
        std::function<void(const QString &location)> go;
    };

    // Starts listing the saved runs at once; everything else starts fresh.
    explicit MigrationSourceSelectionScreen(Deps deps, QWidget *parent = nullptr);
    ~MigrationSourceSelectionScreen() override;

    MigrationSourceSelectionController &controller() const { return *_controller; }

    static constexpr int kNarrowWidth = 900;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QWidget *buildTitleBar();
    QWidget *buildBody();
    void render();
    void renderProgress();
    void fitWidth();
    void restyle();
    bool isDark() const;
    void back();
    void confirmDeleteRun(const QVariantMap &run);

    Deps _deps;
    MigrationSourceSelectionController *_controller;
    bool _styled = false;
    bool _styledDark = false;

    QWidget *_titleBar = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_column = nullptr;
    QBoxLayout *_sourceRow = nullptr;
    std::vector<migration_source::SourceCard *> _sourceCards;
    migration_source::SpinnerButton *_browse = nullptr;
    QLabel *_browseHint = nullptr;
    QWidget *_folderSection = nullptr;
    QLabel *_folderPath = nullptr;
    migration_source::SpinnerButton *_scan = nullptr;
    QPushButton *_cancelScan = nullptr;
    QVBoxLayout *_scanResultsSlot = nullptr;
    QVBoxLayout *_extractionSlot = nullptr;
    QVBoxLayout *_savedJobsSlot = nullptr;
    QLabel *_error = nullptr;
    QLabel *_info = nullptr;
    std::vector<migration_source::CandidateCard *> _candidateCards;
    std::vector<QPushButton *> _resumeButtons;

    // What the sections were last built from, so a change rebuilds only what it touched.
    quint64 _scanBuiltFrom = ~quint64(0);
    quint64 _runBuiltFrom = ~quint64(0);
    quint64 _extractionBuiltFrom = ~quint64(0);
    quint64 _savedJobsBuiltFrom = ~quint64(0);
    bool _builtExtracting = false;
};

} // namespace tarvello
