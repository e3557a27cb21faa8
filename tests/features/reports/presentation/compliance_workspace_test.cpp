// The GST and pharmacy compliance workspaces and the registers tab, driven from the
// keyboard: the grid and its search, the details dialog and where each card leads.
#include "features/reports/presentation/compliance_reports_workspace.h"

#include "features/reports/presentation/compliance_register_view.h"
#include "support/screenshots.h"
#include "support/test_support.h"
#include "support/widget_checks.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

using namespace tarvello;
using tarvello::test::q;

namespace {

// Scans the application's top-level windows instead of keeping a pointer, so it needs no help from
// the workspace. A dialog that is closed but not yet deleted counts as gone, because only visible
// ones match; with several visible the last in the list wins, and with none the result is null.
ComplianceReportDetailsDialog *shownDetails()
{
    ComplianceReportDetailsDialog *found = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<ComplianceReportDetailsDialog *>(widget); dialog && dialog->isVisible())
            found = dialog;
    return found;
}

QString flagText(bool flag)
{
    return flag ? QStringLiteral("true") : QStringLiteral("false");
}

// Where a key goes: the details dialog in front, when one is shown, else the window's focus.
QWidget *focusNow()
{
    // Asks the dialog itself for its focus widget, which works even when the dialog is not the
    // active window. A dialog in which no child has taken focus yet receives the key directly.
    if (ComplianceReportDetailsDialog *dialog = shownDetails())
        return dialog->focusWidget() ? dialog->focusWidget() : dialog;
    return QApplication::focusWidget();
}

// Looks the focus up again at each press, so a key that moves focus or opens the dialog is taken
// into account by the next one. The assertion leaves only this helper: with no focus the failure
// is recorded, the key is dropped and the calling test goes on.
void workspaceKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *focus = focusNow();
    ASSERT_TRUE(focus) << "nothing has the keyboard focus";
    QTest::keyClick(focus, Qt::Key(key), modifiers);
}

// Drives one workspace at a time and swaps its ways out for callbacks that append a line to
// `calls`. Tests press keys and then compare the whole list, so an extra or repeated call fails
// just as a missing one does.
class ComplianceWorkspaceTest : public test::PlatformTest
{
protected:
    // A test that stops at a failed assertion can leave its dialog up. The dialog goes first,
    // while the workspace it came from still exists, and the workspace goes before the base class
    // tears down what it set up.
    void TearDown() override
    {
        if (ComplianceReportDetailsDialog *dialog = shownDetails())
            delete dialog;
        workspace.reset();
        PlatformTest::TearDown();
    }

    // Builds, shows and activates a fresh workspace. A second call within a test destroys the
    // previous workspace, so references and card pointers taken from it must not be used
    // afterwards. The callbacks capture the fixture, which outlives the workspace because TearDown
    // resets it.
    ComplianceReportsWorkspace &open(ComplianceWorkspace which, int width = 1280, int height = 860)
    {
        ComplianceReportsWorkspace::Deps deps;
        deps.openRegisterViewer = [this](QWidget *context, const ComplianceRegisterRequest &request) {
            EXPECT_EQ(context, workspace.get());
            calls << QStringLiteral("viewer ") + request.reportId;
            lastRequest = request;
            // Sampled inside the callback, since what matters is whether the dialog was still up
            // at the moment of the call; looking later, from the test body, could not tell the two
            // orders apart.
            detailsOpenAtCall = shownDetails() != nullptr;
        };
        deps.openDoctorDirectory = [this](QWidget *) {
            calls << QStringLiteral("doctors");
            detailsOpenAtCall = shownDetails() != nullptr;
        };
        deps.openLicenceProfile = [this](QWidget *, bool gstOnly) {
            calls << QStringLiteral("licence gstOnly=%1").arg(flagText(gstOnly));
            detailsOpenAtCall = shownDetails() != nullptr;
        };
        deps.openEntitySetup = [this](QWidget *, bool supplierMode) {
            calls << QStringLiteral("entity supplierMode=%1").arg(flagText(supplierMode));
            detailsOpenAtCall = shownDetails() != nullptr;
        };
        deps.goLocation = [this](const QString &location) { calls << QStringLiteral("go ") + location; };
        deps.pushLocation = [this](const QString &location) { calls << QStringLiteral("push ") + location; };
        workspace = std::make_unique<ComplianceReportsWorkspace>(
            which, QStringLiteral("This Month"),
            [this](bool purchase) { calls << QStringLiteral("register purchase=%1").arg(flagText(purchase)); },
            std::move(deps));
        workspace->resize(width, height);
        workspace->show();
        // QApplication::focusWidget() reports a widget only in the active window, so without this
        // the key helpers could find nothing to send to.
        QApplication::setActiveWindow(workspace.get());
        // EXPECT instead of ASSERT because this method returns a reference, and ASSERT works only
        // in functions returning void.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(workspace.get()));
        return *workspace;
    }

    QLineEdit *search() const { return workspace->findChild<QLineEdit *>(QStringLiteral("workspaceSearchLineEdit")); }
    // Finds a card by its object name, the id plus a suffix, as in "gst-ca-packReportCard". An
    // unknown id records a failure and returns null, which the tests dereference without a check
    // of their own.
    ComplianceReportCard *card(const QString &id) const
    {
        auto *found = workspace->findChild<ComplianceReportCard *>(id + QStringLiteral("ReportCard"));
        EXPECT_TRUE(found) << id.toStdString();
        return found;
    }
    QString focusedCardId() const
    {
        // When focus is elsewhere the cast gives null and a placeholder is returned, so a failed
        // comparison prints something readable.
        auto *current = qobject_cast<ComplianceReportCard *>(focusNow());
        return current ? current->definition().id : QStringLiteral("<no card>");
    }
    // Focuses the card from the search with the arrows, as a user would, and opens it.
    ComplianceReportDetailsDialog *openFromKeyboard(const QString &id)
    {
        search()->setFocus();
        workspaceKey(Qt::Key_Down);
        // Down from the search lands on the first card and each Right moves one card on. Either
        // workspace shows 11 cards, so the last is 10 presses away and the limit of 12 is enough,
        // while an id that is not shown ends the loop instead of hanging it.
        for (int i = 0; i < 12 && focusedCardId() != id; ++i)
            workspaceKey(Qt::Key_Right);
        EXPECT_EQ(focusedCardId(), id);
        workspaceKey(Qt::Key_Return);
        ComplianceReportDetailsDialog *dialog = nullptr;
        // The condition also assigns, so `dialog` is already set when the wait succeeds. After
        // three seconds without a dialog it stays null, which is why callers assert the result
        // before using it.
        EXPECT_TRUE(QTest::qWaitFor([&dialog] { return (dialog = shownDetails()) != nullptr; }, 3000));
        return dialog;
    }
    template<typename T> static T *inDialog(ComplianceReportDetailsDialog *dialog, const char *name)
    {
        return dialog->findChild<T *>(QString::fromUtf8(name));
    }
    // Tabs to the button named `name` in the dialog and presses Enter on it.
    static void pressButton(ComplianceReportDetailsDialog *dialog, const char *name)
    {
        // Reaching the button by Tab also proves that it is in the keyboard order. After at most
        // six presses the assertion below decides, so Enter is never sent to a different button.
        // As in workspaceKey, a failed assertion returns from this helper only.
        auto *target = inDialog<QPushButton>(dialog, name);
        ASSERT_TRUE(target) << name;
        for (int i = 0; i < 6 && focusNow() != target; ++i)
            workspaceKey(Qt::Key_Tab);
        ASSERT_EQ(focusNow(), target) << name;
        workspaceKey(Qt::Key_Return);
    }

    std::unique_ptr<ComplianceReportsWorkspace> workspace;
    // One line per callback, in the order they ran, with the argument spelled out, such as
    // "register purchase=true".
    QStringList calls;
    // A copy of the request last passed to the register viewer, kept because the callback receives
    // it only by reference.
    ComplianceRegisterRequest lastRequest;
    // Written by the viewer, doctors, licence and entity callbacks. The register, go and push
    // callbacks leave it as it was.
    bool detailsOpenAtCall = false;
};

} // namespace

TEST_F(ComplianceWorkspaceTest, TheGridTakesItsColumnsAndMarginsFromTheWidth)
{
    // The widths sit on either side of the two breakpoints: at 760 the grid gains a second column
    // and the margin grows from 12 to 20, at 1200 it gains a third column and the margin stays.
    const struct
    {
        int width;
        int columns;
        int margin;
    } cases[] = { { 759, 1, 12 }, { 760, 2, 20 }, { 1199, 2, 20 }, { 1200, 3, 20 } };
    ComplianceReportsWorkspace &page = open(ComplianceWorkspace::gst);
    // The width the grid is laid out in is the page's own, without a scroll bar beside it.
    page.scrollArea()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (const auto &c : cases) {
        page.resize(c.width, 900);
        QApplication::processEvents();
        // The arithmetic below starts from the page width, so it holds only if the viewport is
        // exactly as wide.
        ASSERT_EQ(page.scrollArea()->viewport()->width(), c.width);
        EXPECT_EQ(page.gridLayout().columns, c.columns) << c.width;
        EXPECT_EQ(page.gridLayout().margin, c.margin) << c.width;
        const QList<ComplianceReportCard *> cards = page.shownCards();
        ASSERT_EQ(cards.size(), 11);
        QWidget *content = page.scrollArea()->widget();
        const QRect first(cards[0]->mapTo(content, QPoint(0, 0)), cards[0]->size());
        // What is left after both margins and the 14 pixel gaps, shared among the columns. At 760
        // that is (760 - 40 - 14) / 2 = 353, at 1200 it is (1200 - 40 - 28) / 3 = 377.33. Such
        // fractions are why the comparisons allow one pixel.
        const double cardWidth = double(c.width - 2 * c.margin - (c.columns - 1) * 14) / c.columns;
        EXPECT_EQ(first.left(), c.margin) << c.width;
        EXPECT_NEAR(first.width(), cardWidth, 1.0) << c.width;
        const QRect next(cards[1]->mapTo(content, QPoint(0, 0)), cards[1]->size());
        if (c.columns == 1) {
            EXPECT_EQ(next.left(), c.margin) << c.width;
            // QRect::bottom() is the last row inside the rectangle, so a card exactly 14 pixels
            // below starts at bottom() + 15 and passes.
            EXPECT_GE(next.top(), first.bottom() + 14) << c.width;
        } else {
            EXPECT_EQ(next.top(), first.top()) << c.width;
            // At 760 the second card is expected at 20 + 353 + 14 = 387.
            EXPECT_NEAR(next.left(), c.margin + cardWidth + 14, 1.0) << c.width;
        }
    }
    // The period chip has its own threshold, 600, separate from the column breakpoints.
    page.resize(599, 900);
    QApplication::processEvents();
    EXPECT_FALSE(page.isPeriodChipShown());
    page.resize(600, 900);
    QApplication::processEvents();
    EXPECT_TRUE(page.isPeriodChipShown());
    EXPECT_EQ(page.findChild<QLabel *>(QStringLiteral("workspacePeriodChipLabel"))->text(), q("📅 This Month"));
}

TEST_F(ComplianceWorkspaceTest, TypingSearchesTitlesAndSubtitlesOnly)
{
    ComplianceReportsWorkspace &page = open(ComplianceWorkspace::pharmacy);
    auto *noMatch = page.findChild<QLabel *>(QStringLiteral("noMatchingReportLabel"));
    // The search is the first stop.
    for (int i = 0; i < 3 && focusNow() != search(); ++i)
        QTest::keyClick(focusNow() ? focusNow() : workspace.get(), Qt::Key_Tab);
    // Focus may be nowhere when the page opens; in that case the Tab above goes to the workspace
    // itself.
    ASSERT_EQ(focusNow(), search());
    QTest::keyClicks(search(), QStringLiteral("H1"));
    // The second title does not contain "H1", so this card has to be found by its subtitle.
    EXPECT_EQ(page.shownTitles(), QStringList({ q("Schedule H1 Register"), q("Medicine Classification Setup") }));
    EXPECT_FALSE(noMatch->isVisible());
    // Selects the old text so that typing replaces it. Otherwise the query would become
    // "H1photo-import", which would find nothing for the wrong reason.
    workspaceKey(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(search(), QStringLiteral("photo-import")); // only in the inward card's source
    EXPECT_TRUE(page.shownTitles().isEmpty());
    EXPECT_TRUE(noMatch->isVisible());
    EXPECT_EQ(noMatch->text(), QStringLiteral("No matching report. Try another search."));
    workspaceKey(Qt::Key_A, Qt::ControlModifier);
    workspaceKey(Qt::Key_Backspace);
    EXPECT_EQ(page.shownCards().size(), 11);
    EXPECT_FALSE(noMatch->isVisible());
}

TEST_F(ComplianceWorkspaceTest, ArrowsAndTabMoveThroughTheCardsEnterOpensAndEscapeCloses)
{
    ComplianceReportsWorkspace &page = open(ComplianceWorkspace::gst, 1280);
    // The row steps below rely on three columns. Counting from 0, the focus goes 0, 1, 4, 3 and,
    // with Tab, 4 again.
    ASSERT_EQ(page.gridLayout().columns, 3);
    search()->setFocus();
    workspaceKey(Qt::Key_Down);
    EXPECT_EQ(focusedCardId(), QStringLiteral("gst-business-profile"));
    workspaceKey(Qt::Key_Right);
    EXPECT_EQ(focusedCardId(), QStringLiteral("gst-overview"));
    workspaceKey(Qt::Key_Down); // one row down: three cards on
    EXPECT_EQ(focusedCardId(), QStringLiteral("gst-gstr1"));
    workspaceKey(Qt::Key_Left);
    EXPECT_EQ(focusedCardId(), QStringLiteral("gst-b2c"));
    workspaceKey(Qt::Key_Tab);
    EXPECT_EQ(focusedCardId(), QStringLiteral("gst-gstr1"));
    // From card 4 the steps lead to 7 and then 10, the last of the 11. A third step would be 13,
    // past the end, so the focus has to stay on the last card.
    workspaceKey(Qt::Key_Down);
    workspaceKey(Qt::Key_Down);
    workspaceKey(Qt::Key_Down); // the last row holds two cards: the last one
    EXPECT_EQ(focusedCardId(), QStringLiteral("gst-ca-pack"));
    // The card in focus is scrolled into sight.
    QWidget *viewport = page.scrollArea()->viewport();
    ComplianceReportCard *last = card(QStringLiteral("gst-ca-pack"));
    // Intersecting is enough: a card that is only partly in view passes.
    EXPECT_TRUE(viewport->rect().intersects(QRect(last->mapTo(viewport, QPoint(0, 0)), last->size())));

    workspaceKey(Qt::Key_Return);
    ComplianceReportDetailsDialog *dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&dialog] { return (dialog = shownDetails()) != nullptr; }, 3000));
    EXPECT_EQ(dialog->definition().id, QStringLiteral("gst-ca-pack"));
    EXPECT_EQ(inDialog<QLabel>(dialog, "detailsTitleLabel")->text(), QStringLiteral("CA Export Pack"));
    EXPECT_LE(dialog->content()->width(), ComplianceReportDetailsDialog::kWidth);
    EXPECT_EQ(dialog->content()->width(), ComplianceReportDetailsDialog::kWidth);
    // A QPointer turns null when its object is destroyed, so the wait below proves that Escape
    // gets the dialog deleted and not merely hidden. A plain pointer would be left dangling.
    const QPointer<ComplianceReportDetailsDialog> guard = dialog;
    workspaceKey(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&guard] { return guard.isNull(); }, 3000));
    EXPECT_TRUE(calls.isEmpty()) << calls.join(u'|').toStdString();
}

TEST_F(ComplianceWorkspaceTest, TheDoctorsCardOpensTheDirectoryAtOnce)
{
    open(ComplianceWorkspace::pharmacy);
    card(QStringLiteral("pharmacy-doctors"))->setFocus();
    workspaceKey(Qt::Key_Return);
    // Gives a dialog or a second call that arrives late the time to appear, as there is no
    // condition to wait for when nothing more should happen.
    QTest::qWait(50);
    EXPECT_EQ(calls, QStringList { QStringLiteral("doctors") });
    EXPECT_FALSE(shownDetails());
}

TEST_F(ComplianceWorkspaceTest, TheBatchCardIsASeparatePhaseWithNothingToOpen)
{
    open(ComplianceWorkspace::pharmacy);
    EXPECT_EQ(card(QStringLiteral("pharmacy-batch"))->badgeText(), QStringLiteral("Separate phase"));
    EXPECT_EQ(card(QStringLiteral("pharmacy-h1"))->badgeText(), QStringLiteral("Working records"));
    ComplianceReportDetailsDialog *dialog = openFromKeyboard(QStringLiteral("pharmacy-batch"));
    ASSERT_TRUE(dialog);
    // findChild returns null when no child has the name, so these three checks mean that the
    // widgets were not created, not that they are hidden.
    EXPECT_FALSE(inDialog<QLabel>(dialog, "detailsFormatsCaption"));
    EXPECT_FALSE(inDialog<QPushButton>(dialog, "sourceLinkButton"));
    EXPECT_FALSE(inDialog<QPushButton>(dialog, "detailsActionButton"));
    EXPECT_EQ(inDialog<QLabel>(dialog, "detailsNoteLabel")->text(),
        QStringLiteral("Batch-wise movement implementation abhi start nahi hua hai."));
    pressButton(dialog, "closeDetailsButton");
    EXPECT_TRUE(QTest::qWaitFor([] { return shownDetails() == nullptr; }, 3000));
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(ComplianceWorkspaceTest, TheReconciliationDetailsOfferTheLinkAndTheSavedRegister)
{
    ComplianceReportsWorkspace &page = open(ComplianceWorkspace::gst);
    ComplianceReportDetailsDialog *dialog = openFromKeyboard(QStringLiteral("gst-reconciliation"));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(
        inDialog<QPushButton>(dialog, "sourceLinkButton")->text(), QStringLiteral("Open existing purchase register"));
    EXPECT_EQ(inDialog<QPushButton>(dialog, "detailsActionButton")->text(), QStringLiteral("Open Saved Register"));
    EXPECT_EQ(inDialog<QLabel>(dialog, "detailsFormatsLabel")->text(), q("PDF · Excel · CSV · JSON working data"));
    QStringList chips;
    for (QLabel *chip : inDialog<QWidget>(dialog, "reportFieldChips")->findChildren<QLabel *>())
        chips << chip->text();
    // Compares the order of the chips as well as their texts.
    EXPECT_EQ(chips,
        QStringList({ q("Matched"), q("Only in books"), q("Only on portal"), q("Mismatch"), q("Period difference") }));
    pressButton(dialog, "detailsActionButton");
    // The action may run only after the dialog has closed, so its call is awaited instead of being
    // expected right after the key press.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !calls.isEmpty(); }, 3000));
    EXPECT_EQ(calls, QStringList { QStringLiteral("viewer gst-reconciliation") });
    EXPECT_FALSE(detailsOpenAtCall);
    EXPECT_EQ(lastRequest.title, QStringLiteral("GSTR-2A / 2B Matching"));
    EXPECT_EQ(lastRequest.description,
        QStringLiteral("Local purchase books ko imported portal statement se compare karein."));
    EXPECT_EQ(lastRequest.periodLabel, QStringLiteral("This Month"));
    // fromRgba keeps the alpha part of the accent, which the plain QColor constructor from a QRgb
    // value ignores.
    EXPECT_EQ(lastRequest.color, QColor::fromRgba(page.accent()));
    // Depends on the reconciliation card being the seventh shown with an empty search; reordering
    // the GST cards means changing this index.
    EXPECT_EQ(lastRequest.icon, page.shownCards().at(6)->definition().icon);
}

// One button on one card: `button` is the object name looked up in the dialog, and `call` the
// exact line that must be the only entry in `calls` afterwards.
struct ActionCase
{
    std::string name;
    ComplianceWorkspace workspace;
    QString id;
    const char *button;
    QString call;
};

class ComplianceWorkspaceActions : public ComplianceWorkspaceTest, public ::testing::WithParamInterface<ActionCase>
{
};

// The setup actions close the details first and never follow the card's link; the link
// buttons lead to the register tab, the supplier list or expiry management.
TEST_P(ComplianceWorkspaceActions, CloseTheDetailsThenRunTheirOneAction)
{
    const ActionCase &c = GetParam();
    open(c.workspace);
    ComplianceReportDetailsDialog *dialog = openFromKeyboard(c.id);
    ASSERT_TRUE(dialog);
    pressButton(dialog, c.button);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !calls.isEmpty(); }, 3000));
    // The wait above ends at the first call. This short pause lets a second one arrive, which
    // would then break the comparison with the single expected line.
    QTest::qWait(20);
    EXPECT_EQ(calls, QStringList { c.call });
    EXPECT_FALSE(detailsOpenAtCall);
    EXPECT_FALSE(shownDetails());
}

// The pharmacy-licences card appears twice because its two buttons lead to different places: the
// action button to the licence profile, the link to the vendors tab of the contacts.
INSTANTIATE_TEST_SUITE_P(Cards, ComplianceWorkspaceActions,
    ::testing::Values(ActionCase { "manageLicences", ComplianceWorkspace::pharmacy, QStringLiteral("pharmacy-licences"),
                          "detailsActionButton", QStringLiteral("licence gstOnly=false") },
        ActionCase { "manageGstProfile", ComplianceWorkspace::gst, QStringLiteral("gst-business-profile"),
            "detailsActionButton", QStringLiteral("licence gstOnly=true") },
        ActionCase { "supplierLicence", ComplianceWorkspace::pharmacy, QStringLiteral("pharmacy-supplier-licences"),
            "detailsActionButton", QStringLiteral("entity supplierMode=true") },
        ActionCase { "classification", ComplianceWorkspace::pharmacy, QStringLiteral("pharmacy-classification"),
            "detailsActionButton", QStringLiteral("entity supplierMode=false") },
        ActionCase { "salesLink", ComplianceWorkspace::gst, QStringLiteral("gst-b2b"), "sourceLinkButton",
            QStringLiteral("register purchase=false") },
        ActionCase { "purchaseLink", ComplianceWorkspace::pharmacy, QStringLiteral("pharmacy-inward"),
            "sourceLinkButton", QStringLiteral("register purchase=true") },
        ActionCase { "suppliersLink", ComplianceWorkspace::pharmacy, QStringLiteral("pharmacy-licences"),
            "sourceLinkButton", QStringLiteral("go /finance/contacts?tab=vendors") },
        ActionCase { "expiryLink", ComplianceWorkspace::pharmacy, QStringLiteral("pharmacy-expiry"), "sourceLinkButton",
            QStringLiteral("push /items/expiry") }),
    test::CaseNamed {});

TEST_F(ComplianceWorkspaceTest, EachWorkspaceKeepsItsOwnSearchAndScroll)
{
    ComplianceReportsWorkspace &gst = open(ComplianceWorkspace::gst, 700, 500);
    EXPECT_EQ(gst.objectName(), QStringLiteral("gst-tax-workspace"));
    // Built beside the fixture's workspace with empty callbacks, which is enough here because no
    // card is opened in it. As a local it is destroyed at the end of the test, before TearDown.
    ComplianceReportsWorkspace pharmacy(ComplianceWorkspace::pharmacy, QStringLiteral("Today"), {}, {});
    EXPECT_EQ(pharmacy.objectName(), QStringLiteral("pharmacy-inspection-workspace"));
    pharmacy.resize(700, 500);
    pharmacy.show();
    // search() looks in the fixture's workspace, so the text goes to the GST page although the
    // pharmacy page was shown last. QTest sends the keys to the widget it is given, whichever
    // window is active.
    QTest::keyClicks(search(), QStringLiteral("b2"));
    gst.scrollArea()->verticalScrollBar()->setValue(120);
    EXPECT_EQ(gst.searchText(), QStringLiteral("b2"));
    EXPECT_TRUE(pharmacy.searchText().isEmpty());
    EXPECT_EQ(pharmacy.shownCards().size(), 11);
    EXPECT_EQ(pharmacy.scrollArea()->verticalScrollBar()->value(), 0);
}

TEST_F(ComplianceWorkspaceTest, ScreenshotsOfBothWorkspacesAndADetailsDialog)
{
    for (const ComplianceWorkspace which : { ComplianceWorkspace::gst, ComplianceWorkspace::pharmacy }) {
        const QString name = which == ComplianceWorkspace::gst ? QStringLiteral("compliance_gst")
                                                               : QStringLiteral("compliance_pharmacy");
        for (const int width : { 1280, 700 }) {
            // Each pass replaces the workspace of the pass before, so `page` is valid only within
            // this iteration.
            ComplianceReportsWorkspace &page = open(which, width, 900);
            QApplication::processEvents();
            EXPECT_TRUE(test::clippedTexts(&page).isEmpty()) << test::clippedTexts(&page).join(u',').toStdString();
            test::saveScreenshot(&page, name + QStringLiteral("_workspace_%1").arg(width));
        }
    }
    for (const bool dark : { false, true }) {
        // Set before the workspace and dialog are created, so that both are built under the theme
        // being captured. It lasts for one pass of the loop.
        test::ScopedAppTheme theme(dark);
        open(ComplianceWorkspace::gst);
        ComplianceReportDetailsDialog *dialog = openFromKeyboard(QStringLiteral("gst-reconciliation"));
        ASSERT_TRUE(dialog);
        QApplication::processEvents();
        EXPECT_TRUE(test::clippedTexts(dialog->content()).isEmpty())
            << test::clippedTexts(dialog->content()).join(u',').toStdString();
        test::saveScreenshotAsShown(dialog->content(),
            dark ? QStringLiteral("compliance_details_dialog_dark")
                 : QStringLiteral("compliance_details_dialog_light"));
        // The dialog has to be gone before the next pass, or shownDetails() could return this one
        // in place of the dialog opened under the other theme.
        workspaceKey(Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([] { return shownDetails() == nullptr; }, 3000));
    }
}
