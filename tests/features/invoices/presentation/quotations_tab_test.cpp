// The quotations tab over an in-memory book: figures, search, chips, cards and their
// actions, driven from the keyboard.
#include "core/database/data_change.h"
#include "core/platform/clock.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/theme/palette.h"
#include "fake_quotation_book.h"
#include "features/billing/presentation/bloc/quotation_conversion.h"
#include "features/invoices/presentation/widgets/desk_question.h"
#include "features/invoices/presentation/widgets/quotations_tab.h"
#include "support/qtry_gtest.h"
#include "support/screenshots.h"
#include "support/widget_checks.h"

#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace tarvello {
namespace {

// Drives a real QuotationsTab over a fake book and a hand-set clock, and checks what it shows and
// what it asks of the outside. A test first fills the book, and sets the change notifier if it
// needs one, then calls open(), which builds the tab from those fields, shows it and waits for its
// first load. Navigation, printing and the editor are replaced by callbacks that only record their
// arguments in the fixture. Tests then type, tab and scroll as a user would and compare the cards,
// figures, messages, recorded calls and the book's own rows.
class QuotationsTabTest : public ::testing::Test
{
protected:
    // Shared with the tab, so a test can change the stored rows behind its back and see what a
    // reload picks up.
    std::shared_ptr<test::FakeQuotationBook> book = std::make_shared<test::FakeQuotationBook>();
    // The tab gets this clock by address; moving it with set() is how a test makes a quotation
    // lapse.
    ManualClock clock { QDateTime(QDate(2026, 5, 10), QTime(9, 0)) };
    QList<QPair<QString, QVariant>> pushed;
    QList<QPair<QString, DocumentRequest>> printed;
    // Counted apart from editorGot, because an empty editorGot means either a new quotation or an
    // editor that was never opened.
    int editorOpens = 0;
    std::optional<Quotation> editorGot;
    // Declared after the book, the clock and the recording lists, so it is destroyed before them;
    // its callbacks capture the fixture and write to those lists.
    std::unique_ptr<QuotationsTab> tab;
    MutationNotifier *changes = nullptr; // the change signal the tab follows, when set

    // The prepared answer is static and would carry over from one test to the next, so it is
    // cleared on both sides of each test.
    void SetUp() override { DeskQuestion::setNextAnswer(std::nullopt); }
    void TearDown() override { DeskQuestion::setNextAnswer(std::nullopt); }

    // City Traders' open estimate and Mehta Stores' one, billed as INV-2026-0007.
    void storeAnOpenAndABilledQuotation()
    {
        book->stored = { test::sampleQuotation(
                             QStringLiteral("QUO-2605-001"), QuotationStatus::open, QStringLiteral("City Traders")),
            test::sampleQuotation(
                QStringLiteral("QUO-2605-002"), QuotationStatus::converted, QStringLiteral("Mehta Stores")) };
        // The sample helper takes only number, status and customer, so the invoice number the
        // billed tag needs is filled in afterwards.
        book->stored[1].convertedInvoiceNumber = QStringLiteral("INV-2026-0007");
    }

    // Fill the book and set `changes` before calling this, as the dependencies are handed over
    // here. A failed ASSERT leaves only this helper; the calling test goes on.
    void open()
    {
        QuotationsTab::Deps deps;
        deps.book = book;
        deps.clock = &clock;
        deps.changes = changes;
        deps.push = [this](const QString &location, const QVariant &extra) { pushed.append({ location, extra }); };
        // Answers with a future that is already finished and successful, so a print is recorded
        // and completed without waiting on any printer or dialog.
        deps.print = [this](QObject *, const QString &job, const DocumentRequest &request) {
            printed.append({ job, request });
            return QtFuture::makeReadyFuture(desk_documents::PrintOutcome { true, QString() });
        };
        // The last parameter, a callback, is left unnamed and never called, so opening the editor
        // here has no follow-up in the tab.
        deps.openEditor = [this](QWidget *, const std::optional<Quotation> &quotation, std::function<void()>) {
            ++editorOpens;
            editorGot = quotation;
        };
        tab = std::make_unique<QuotationsTab>(deps);
        tab->resize(900, 700);
        tab->show();
        tab->activateWindow();
        // Key events and focusWidget() depend on an active window; without this wait the Tab walk
        // in press() could find no focus to move.
        ASSERT_TRUE(QTest::qWaitForWindowActive(tab.get()));
        // Loading finishes through the event loop, so the cards and figures are read only after it
        // is done.
        QTRY_VERIFY(!tab->isLoading());
        // Gives typing and the Tab walk a known starting place.
        tab->searchField()->setFocus();
    }

    // Finds the figures by their shared object name, in child order: number of quotes, value,
    // number billed, percentage billed.
    QStringList kpiValues() const
    {
        QStringList values;
        for (auto *label : tab->findChildren<QLabel *>(QStringLiteral("kpiValue")))
            values << label->text();
        return values;
    }

    // Looks only among the cards the tab currently lists. It gives nullptr for a quotation that is
    // filtered out or, in a long list, not built yet, so a nullptr does not mean the book lacks
    // it.
    QuotationCard *card(const QString &number) const
    {
        for (QuotationCard *c : tab->cards()) {
            if (c->quotation().quotationNumber == number)
                return c;
        }
        return nullptr;
    }

    // Tabs through the tab's widgets until `target` has the focus, then presses Space.
    void press(QWidget *target)
    {
        // Rejects a button that findChild did not find before it is used. Like the other ASSERTs
        // here, it returns from this helper only.
        ASSERT_NE(target, nullptr);
        // Widgets a rebuild adds are shown by the next turn of the event loop.
        QApplication::processEvents();
        // The limit of 80 steps ends the walk when the target cannot take the focus, for instance
        // because it is hidden or disabled; the check below then fails with its name. Reaching the
        // target this way also proves it is in the tab order.
        for (int i = 0; i < 80 && QApplication::focusWidget() != target; ++i)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : tab.get(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), target) << target->objectName().toStdString();
        QTest::keyClick(target, Qt::Key_Space);
    }
};

TEST_F(QuotationsTabTest, NoQuotationsShowZerosAndTheFirstTimePanel)
{
    open();
    // With no quotations the share billed is 0 of 0, and must read 0% rather than fail or show
    // nothing.
    EXPECT_EQ(kpiValues(),
        (QStringList {
            QStringLiteral("0 Quotes"), QStringLiteral("₹0"), QStringLiteral("0 Billed"), QStringLiteral("0%") }));
    auto *create = tab->findChild<QPushButton *>(QStringLiteral("createQuotationNowButton"));
    ASSERT_NE(create, nullptr);
    tab->searchField()->setFocus();
    press(create);
    EXPECT_EQ(editorOpens, 1);
    // An empty optional asks the editor for a new quotation; the Edit button passes the card's own
    // one instead.
    EXPECT_FALSE(editorGot);
}

TEST_F(QuotationsTabTest, LapsedConvertedAndSearchedQuotationsFromTheKeyboard)
{
    storeAnOpenAndABilledQuotation();
    open();
    // One of two is billed, hence 50%. The value stays at ₹590 with two quotations stored, the
    // same sum the open one alone hands to the counter further down.
    EXPECT_EQ(kpiValues(),
        (QStringList {
            QStringLiteral("2 Quotes"), QStringLiteral("₹590"), QStringLiteral("1 Billed"), QStringLiteral("50%") }));
    ASSERT_EQ(tab->cards().size(), 2);
    QuotationCard *converted = card(QStringLiteral("QUO-2605-002"));
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(
        converted->findChild<QLabel *>(QStringLiteral("statusBadge"))->text(), QStringLiteral("CONVERTED TO INVOICE"));
    EXPECT_EQ(converted->findChild<QLabel *>(QStringLiteral("billedTag"))->text(),
        QStringLiteral("✓ Billed as #INV-2026-0007"));
    // findChild returns hidden children too, so a null result means the button is absent from the
    // card, not merely out of sight.
    EXPECT_EQ(converted->findChild<QPushButton *>(QStringLiteral("editButton")), nullptr);
    EXPECT_EQ(converted->findChild<QPushButton *>(QStringLiteral("convertButton")), nullptr);

    // Past 16 May 10:00 the open one lapses, yet stays open, counted and convertible.
    clock.set(QDateTime(QDate(2026, 5, 16), QTime(10, 0, 1)));
    // The spaces and capitals must not matter: "  CITY " still finds "City Traders". The clock was
    // moved first, one second past the limit, so the search shows the card as judged at the new
    // time.
    QTest::keyClicks(tab->searchField(), QStringLiteral("  CITY "));
    ASSERT_EQ(tab->cards().size(), 1);
    QuotationCard *lapsed = tab->cards().first();
    EXPECT_EQ(lapsed->findChild<QLabel *>(QStringLiteral("statusBadge"))->text(), QStringLiteral("EXPIRED"));
    EXPECT_EQ(kpiValues().at(1), QStringLiteral("₹590"));
    auto *expiredChip = tab->findChild<QPushButton *>(QStringLiteral("quotationChip_expired"));
    // The search text is still in the field, so chip and search apply together and leave the one
    // lapsed card.
    press(expiredChip);
    EXPECT_EQ(tab->filter(), QStringLiteral("expired"));
    ASSERT_EQ(tab->cards().size(), 1);

    // Convert: the counter gets the lines and the full payment; nothing is marked yet.
    DeskQuestion::setNextAnswer(true);
    // The answer has to be waiting before the press, because the question is asked and answered
    // within it; the push is checked straight after, with no wait.
    press(tab->cards().first()->findChild<QPushButton *>(QStringLiteral("convertButton")));
    ASSERT_EQ(pushed.size(), 1);
    EXPECT_EQ(pushed[0].first, QStringLiteral("/finance/add"));
    // Checked before unpacking, since QVariant::value() gives a default-constructed object when
    // the type does not fit, which would only show up as puzzling mismatches below.
    ASSERT_EQ(pushed[0].second.metaType(), QMetaType::fromType<QuotationConversion>());
    const QuotationConversion conversion = pushed[0].second.value<QuotationConversion>();
    EXPECT_EQ(conversion.quotationId, book->stored[0].id);
    const Invoice invoice = conversion.invoice;
    ASSERT_EQ(invoice.items.size(), 1);
    EXPECT_EQ(invoice.items[0].itemNameSnapshot, QStringLiteral("Basmati Rice"));
    EXPECT_DOUBLE_EQ(invoice.paidAmount, 590);
    EXPECT_TRUE(invoice.invoiceNumber.isEmpty()); // the counter numbers it at save
    EXPECT_EQ(DeskQuestion::lastQuestion()->title, QStringLiteral("Convert Quotation QUO-2605-001"));
    // Handing over to the counter is not yet a sale: the book still holds the quotation as open
    // after the push.
    EXPECT_EQ(book->stored[0].status, QuotationStatus::open);

    // One billed already goes nowhere, and says why.
    DeskQuestion::setNextAnswer(true);
    // Called directly because a converted card has no Convert button to press. The yes prepared
    // above shows that even a confirmed conversion is turned away, so `pushed` stays at one entry.
    tab->convertToInvoice(tab.get(), book->stored[1]);
    EXPECT_EQ(pushed.size(), 1);
    QTRY_COMPARE(FloatingMessage::of(tab.get())->text(),
        QStringLiteral(
            "Quotation QUO-2605-002 is already billed as invoice #INV-2026-0007; it cannot be billed again."));
    // Drops the prepared yes in case the refusal came before any question used it up.
    DeskQuestion::setNextAnswer(std::nullopt);

    // No match: the other hint and no button.
    tab->searchField()->clear();
    QTest::keyClicks(tab->searchField(), QStringLiteral("nobody"));
    EXPECT_TRUE(tab->cards().isEmpty());
    EXPECT_EQ(tab->findChild<QLabel *>(QStringLiteral("emptyHint"))->text(),
        QStringLiteral("Try adjusting your search query or filter chips."));
    // The create button belongs to the empty book's panel. Here quotations exist and merely do not
    // match, so only the hint appears.
    EXPECT_EQ(tab->findChild<QPushButton *>(QStringLiteral("createQuotationNowButton")), nullptr);
}

TEST_F(QuotationsTabTest, DeleteAsksFirstAndPrintHandsEmptyNotesOn)
{
    book->stored = { test::sampleQuotation(
        QStringLiteral("QUO-2605-004"), QuotationStatus::open, QStringLiteral("City Traders")) };
    // Cleared to show that printing passes on empty terms rather than putting a default text in
    // their place.
    book->stored[0].notes = QString();
    open();
    QuotationCard *only = tab->cards().first();

    press(only->findChild<QPushButton *>(QStringLiteral("printQuoteButton")));
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed[0].first, QStringLiteral("Quotation_QUO-2605-004"));
    EXPECT_EQ(printed[0].second.invoiceTitle, QStringLiteral("ESTIMATE / QUOTATION"));
    EXPECT_EQ(printed[0].second.terms, QString());
    // The print request is built around an invoice, so the quotation's number travels in the
    // invoice number field.
    EXPECT_EQ(printed[0].second.invoice.invoiceNumber, QStringLiteral("QUO-2605-004"));

    press(only->findChild<QPushButton *>(QStringLiteral("editButton")));
    ASSERT_TRUE(editorGot);
    EXPECT_EQ(editorGot->id, QStringLiteral("id_QUO-2605-004"));

    auto *remove = only->findChild<QAction *>(QStringLiteral("deleteQuotationAction"));
    ASSERT_NE(remove, nullptr);
    DeskQuestion::setNextAnswer(false);
    // Triggering the action runs the delete step without opening a menu.
    remove->trigger();
    EXPECT_EQ(
        DeskQuestion::lastQuestion()->text, QStringLiteral("Are you sure you want to delete quotation QUO-2605-004?"));
    // A "no" must leave the row in the book.
    EXPECT_EQ(book->stored.size(), 1);

    // Makes the fake book refuse the write, so a confirmed delete has to report the failure and
    // keep the row.
    book->failWrites = true;
    DeskQuestion::setNextAnswer(true);
    remove->trigger();
    QTRY_VERIFY(FloatingMessage::of(tab.get())->text().startsWith(QStringLiteral("Could not delete the quotation")));
    EXPECT_EQ(book->stored.size(), 1);

    book->failWrites = false;
    DeskQuestion::setNextAnswer(true);
    // The action is looked up again instead of reusing `remove`, so this step does not rely on the
    // card having survived the failed attempt.
    tab->cards().first()->findChild<QAction *>(QStringLiteral("deleteQuotationAction"))->trigger();
    QTRY_VERIFY(book->stored.isEmpty());
    // Waits for the reload that follows the delete, not just for the row to leave the book.
    QTRY_VERIFY(tab->cards().isEmpty() && !tab->isLoading());
    QTRY_COMPARE(FloatingMessage::of(tab.get())->text(), QStringLiteral("Quotation QUO-2605-004 deleted"));
}

TEST_F(QuotationsTabTest, Screenshot)
{
    book->stored = { test::sampleQuotation(
                         QStringLiteral("QUO-2605-001"), QuotationStatus::open, QStringLiteral("City Traders")),
        test::sampleQuotation(
            QStringLiteral("QUO-2605-002"), QuotationStatus::converted, QStringLiteral("Mehta Stores")),
        test::sampleQuotation(QStringLiteral("QUO-2604-009"), QuotationStatus::open, QStringLiteral("Sharma Clinic")) };
    book->stored[1].convertedInvoiceNumber = QStringLiteral("INV-2026-0007");
    book->stored[2].validUntil = book->stored[2].date.addDays(2);
    open();
    QApplication::processEvents(); // the cards show on the next turn of the loop
    ASSERT_EQ(tab->cards().size(), 3);
    // Guards against saving a picture of a list whose cards are not on screen yet.
    ASSERT_TRUE(tab->cards().first()->isVisible());
    test::saveScreenshot(tab.get(), QStringLiteral("invoice_desk_quotations"));
}

// The line across each card is the theme's thin hairline in both themes, not a line in
// the text colour.
TEST_F(QuotationsTabTest, TheCardsDividerIsTheThemesHairline)
{
    book->stored = { test::sampleQuotation(
        QStringLiteral("QUO-2605-001"), QuotationStatus::open, QStringLiteral("City Traders")) };
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Scoped to one round of the loop, so the tab must be built after it and is reset before
        // it ends; each round then sees a tab made wholly under one theme.
        test::ScopedAppTheme theme(dark);
        open();
        QApplication::processEvents(); // the cards show on the next turn of the loop
        ASSERT_EQ(tab->cards().size(), 1);
        auto *divider = tab->cards().first()->findChild<QFrame *>(QStringLiteral("quotationDivider"));
        ASSERT_NE(divider, nullptr);
        // The height is checked as well as the colour, since a thick band in the right colour
        // would pass the pixel test.
        EXPECT_LE(divider->height(), 1);
        const QImage line = divider->grab().toImage();
        ASSERT_FALSE(line.isNull());
        const QColor shown = line.pixelColor(line.width() / 2, line.height() / 2);
        // rgb() gives an opaque value for both colours, so a difference in alpha alone is not
        // noticed.
        EXPECT_EQ(shown.rgb(), QColor::fromRgba(palette::colours(dark).hairline).rgb()) << shown.name().toStdString();
        tab.reset();
    }
}

// The card's View, Print Quote, Edit and more buttons wear the theme's outline, not the
// style's bare frame, and keep their text clear of their sides, in both themes.
TEST_F(QuotationsTabTest, TheCardsButtonsWearTheThemesOutlineInBothThemes)
{
    storeAnOpenAndABilledQuotation();
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        test::ScopedAppTheme theme(dark);
        open();
        QApplication::processEvents(); // the cards show on the next turn of the loop
        ASSERT_EQ(tab->cards().size(), 2);
        const QColor expected = QColor::fromRgba(palette::colours(dark).accentBorder);
        int checked = 0;
        for (QuotationCard *card : tab->cards()) {
            for (QAbstractButton *button : card->findChildren<QAbstractButton *>()) {
                // Skips hidden buttons, and Convert, whose look this test does not cover.
                if (!button->isVisible() || button->objectName() == QLatin1String("convertButton"))
                    continue;
                SCOPED_TRACE(button->objectName().toStdString());
                const QImage shot = button->grab().toImage();
                // The middle of the top row lies on the outline, away from the corners.
                const QColor top = shot.pixelColor(shot.width() / 2, 0);
                // Adds up the differences of the three channels, leaving room for blending at the
                // edge. For example, (205, 200, 215) against (200, 210, 220) gives 5 + 10 + 5 =
                // 20, which is under 40 and passes.
                const int distance = std::abs(top.red() - expected.red()) + std::abs(top.green() - expected.green())
                    + std::abs(top.blue() - expected.blue());
                EXPECT_LT(distance, 40) << top.name().toStdString() << " for " << expected.name().toStdString();
                EXPECT_FALSE(test::inkTouchesSides(button));
                ++checked;
            }
        }
        // Without this count the loop would also pass if it found no visible buttons at all.
        EXPECT_EQ(checked, 7) << "View, Print Quote, Edit and more; View, Print Quote and more";
        tab.reset();
    }
}

TEST_F(QuotationsTabTest, AQuotationBilledAtTheCounterShowsConvertedWithoutLosingTheSearch)
{
    MutationNotifier notifier;
    changes = &notifier;
    // The number is padded to three digits, so 1 becomes QUO-2605-001 and 12 becomes QUO-2605-012;
    // QUO-2605-002 therefore sits at index 1 of the book.
    for (int i = 1; i <= 12; ++i)
        book->stored.append(test::sampleQuotation(QStringLiteral("QUO-2605-%1").arg(i, 3, 10, QLatin1Char('0')),
            QuotationStatus::open, QStringLiteral("City Traders")));
    open();
    QTest::keyClicks(tab->searchField(), QStringLiteral("City"));
    QTRY_COMPARE(tab->shownCount(), 12);
    ASSERT_NE(card(QStringLiteral("QUO-2605-002"))->findChild<QPushButton *>(QStringLiteral("convertButton")), nullptr);

    // The counter bills QUO-2605-002; its posting names the quotations on a worker thread.
    {
        // Written straight into the book, which tells the tab nothing; it learns of the change
        // only through the bump below.
        Quotation &billed = book->stored[1];
        billed.status = QuotationStatus::converted;
        billed.convertedInvoiceId = QStringLiteral("inv-1");
        billed.convertedInvoiceNumber = QStringLiteral("INV-2026-000041");
    }
    // Set up after the first load has finished, so the count starts at zero and covers reloads
    // only.
    QSignalSpy loaded(tab.get(), &QuotationsTab::loaded);
    // One bump naming two books must lead to a single reload. It comes from another thread, while
    // the tab's answer is awaited in this thread's event loop.
    std::thread posting([&notifier] { notifier.bump({ QStringLiteral("quotations"), QStringLiteral("invoices") }); });
    posting.join();
    QTRY_COMPARE(loaded.count(), 1);
    EXPECT_EQ(tab->searchField()->text(), QStringLiteral("City"));
    EXPECT_TRUE(tab->searchField()->hasFocus());
    // The list never went back to its spinner while it reloaded.
    EXPECT_FALSE(tab->findChild<QProgressBar *>(QStringLiteral("quotationsProgress"))->isVisible());
    // Fetched anew after the reload rather than kept from before it.
    QuotationCard *converted = card(QStringLiteral("QUO-2605-002"));
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(converted->quotation().status, QuotationStatus::converted);
    EXPECT_EQ(converted->findChild<QPushButton *>(QStringLiteral("convertButton")), nullptr);

    // A change to other books does not read the quotations again.
    notifier.bump({ QStringLiteral("expenses") });
    // Nothing signals that a reload did not happen, so an unwanted one is given 30 ms to show
    // itself.
    QTest::qWait(30);
    EXPECT_EQ(loaded.count(), 1);
    changes = nullptr;
}

TEST_F(QuotationsTabTest, ALongListBuildsTheCardsInViewAndTheNextOnlyAsItIsScrolled)
{
    MutationNotifier notifier;
    changes = &notifier;
    // Each third quotation is for City Traders: 3, 6 and so on up to 300, which makes the 100
    // matches expected below.
    for (int i = 1; i <= 300; ++i)
        book->stored.append(test::sampleQuotation(QStringLiteral("QUO-2605-%1").arg(i, 3, 10, QLatin1Char('0')),
            QuotationStatus::open, i % 3 == 0 ? QStringLiteral("City Traders") : QStringLiteral("Ravi Electricals")));
    open();
    QTRY_COMPARE(tab->shownCount(), 300);
    auto *scroll = tab->findChild<QScrollArea *>(QStringLiteral("quotationsScroll"));
    auto *bar = scroll->verticalScrollBar();
    // The cards built reach past the viewport's bottom, and at most four start below it:
    // a fill made before the list's first layout counts from the content's top, as the
    // list's place is not known yet, and so makes a card or two more.
    const auto builtToTheViewport = [&] {
        const QList<QuotationCard *> built = tab->cards();
        if (built.isEmpty())
            return false;
        const int viewport = scroll->viewport()->height();
        int below = 0;
        // Counts the cards whose top edge is at or past the viewport's bottom. With a viewport 500
        // high and cards 200 high at 0, 200, 400 and 600, one starts below and the last ends at
        // 800, so the fill is complete; with only the first two the last ends at 400 and it is
        // not.
        for (QuotationCard *c : built)
            below += c->mapTo(scroll->viewport(), QPoint(0, 0)).y() >= viewport ? 1 : 0;
        return built.last()->mapTo(scroll->viewport(), QPoint(0, built.last()->height())).y() >= viewport && below <= 4;
    };
    QTRY_VERIFY(builtToTheViewport());
    EXPECT_LT(tab->cards().size(), 20);

    // A search over all of them fills the viewport with its matches, and only matches.
    QTest::keyClicks(tab->searchField(), QStringLiteral("City"));
    // shownCount() is the number of matches, whether or not their cards are built, so it is 100
    // while fewer than 20 cards exist.
    ASSERT_EQ(tab->shownCount(), 100);
    QTRY_VERIFY(builtToTheViewport());
    EXPECT_LT(tab->cards().size(), 20);
    for (QuotationCard *c : tab->cards())
        EXPECT_EQ(c->quotation().customerName, QStringLiteral("City Traders"));

    // Scrolled on, the next cards follow until none is left; the list then holds every
    // match, in the order loaded.
    for (int step = 0; step < 100 && tab->cards().size() < 100; ++step) {
        // A scroll bar already at its maximum reports no change when set there again, so the range
        // has to grow before the next jump can ask for more cards.
        QTRY_VERIFY(bar->maximum() > bar->value()); // the cards built last are laid out
        const qsizetype built = tab->cards().size();
        bar->setValue(bar->maximum());
        QTRY_VERIFY(tab->cards().size() > built);
    }
    QStringList expected;
    for (const Quotation &q : tab->quotations())
        if (q.customerName == QStringLiteral("City Traders"))
            expected << q.quotationNumber;
    QStringList shown;
    for (QuotationCard *c : tab->cards())
        shown << c->quotation().quotationNumber;
    // Comparing whole lists catches a card that is missing, doubled or out of order between two
    // batches.
    EXPECT_EQ(shown, expected);
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    // Reaching the bottom once more must add nothing when no match is left.
    EXPECT_EQ(tab->cards().size(), 100);

    // A change elsewhere reloads the same view as far as it was built, where it was.
    bar->setValue(bar->maximum() / 2);
    const int at = bar->value();
    QSignalSpy loaded(tab.get(), &QuotationsTab::loaded);
    notifier.bump({ QStringLiteral("quotations") });
    QTRY_COMPARE(loaded.count(), 1);
    // The reload keeps the depth already built. Falling back to a first fill would leave fewer
    // than 20 cards and no room for the old scroll position.
    EXPECT_EQ(tab->cards().size(), 100);
    QTRY_COMPARE(bar->value(), at);
    EXPECT_EQ(tab->searchField()->text(), QStringLiteral("City"));

    // A new search at the top of the list fills the viewport again.
    bar->setValue(0);
    tab->searchField()->clear();
    // With the search gone all 300 match again, yet the list shrinks at once from 100 cards to a
    // first fill.
    EXPECT_LT(tab->cards().size(), 20);
    QTRY_VERIFY(builtToTheViewport());
    changes = nullptr;
}

TEST_F(QuotationsTabTest, AKeyTypedShowsItsMatchesInTheCardsAlreadyMade)
{
    storeAnOpenAndABilledQuotation();
    open();
    ASSERT_EQ(tab->cards().size(), 2);
    // QPointer turns null if its card is deleted, so the later comparisons prove the same card was
    // reused, not a new one at the same address.
    const QPointer<QuotationCard> top(tab->cards().at(0));
    const QPointer<QuotationCard> next(tab->cards().at(1));
    // Copied now, because the card will hold another quotation after the search. Which of the two
    // comes first is not assumed anywhere below.
    const Quotation topFirst = top->quotation();
    const Quotation below = next->quotation();
    // If both had the same status, their cards would have the same parts and the checks on
    // changing them would prove nothing.
    ASSERT_NE(topFirst.status, below.status);
    // Lists which of the three parts a card has, always in this order, so the result compares
    // directly with the expected list. Hidden parts count as well: one left over from the previous
    // quotation would be reported.
    const auto parts = [](QuotationCard *c) {
        QStringList names;
        for (const char *name : { "editButton", "convertButton", "billedTag" })
            if (c->findChild<QWidget *>(QString::fromLatin1(name)))
                names << QString::fromLatin1(name);
        return names;
    };
    const QStringList openParts { QStringLiteral("editButton"), QStringLiteral("convertButton") };
    const QStringList billedParts { QStringLiteral("billedTag") };
    const auto partsOf
        = [&](const Quotation &q) { return q.status == QuotationStatus::open ? openParts : billedParts; };
    EXPECT_EQ(parts(top), partsOf(topFirst));

    // The second quotation moves into the top card, with the actions and tag it allows.
    QTest::keyClicks(tab->searchField(), below.customerName.value_or(QString()).left(5));
    ASSERT_EQ(tab->cards().size(), 1);
    EXPECT_EQ(tab->cards().first(), top.data());
    EXPECT_EQ(top->quotation().id, below.id);
    EXPECT_EQ(top->findChild<QLabel *>(QStringLiteral("quotationNumberLabel"))->text(),
        QStringLiteral("#") + below.quotationNumber);
    EXPECT_EQ(top->findChild<QLabel *>(QStringLiteral("statusBadge"))->text(),
        below.status == QuotationStatus::open ? QStringLiteral("OPEN ESTIMATE")
                                              : QStringLiteral("CONVERTED TO INVOICE"));
    EXPECT_EQ(parts(top), partsOf(below));
    // The card not needed is kept and hidden, ready to be shown again when the search is erased.
    EXPECT_FALSE(next->isVisible());

    // Erased again, both cards show their own quotations; the open one's actions keep
    // their order: Print, Edit, Convert, then More.
    QTest::keyClick(tab->searchField(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(tab->searchField(), Qt::Key_Backspace);
    ASSERT_EQ(tab->cards().size(), 2);
    EXPECT_EQ(tab->cards().at(0), top.data());
    EXPECT_EQ(tab->cards().at(1), next.data());
    EXPECT_EQ(top->quotation().id, topFirst.id);
    EXPECT_EQ(parts(top), partsOf(topFirst));
    EXPECT_EQ(parts(next), partsOf(below));
    // From here on this name hides the fixture's open(). It points to whichever card has the open
    // quotation, as only that one has Edit and Convert.
    QuotationCard *open = topFirst.status == QuotationStatus::open ? top.data() : next.data();
    // Positions mean nothing until the returned card and its button are shown, so this waits
    // before comparing them.
    QTRY_VERIFY(next->isVisible() && open->findChild<QPushButton *>(QStringLiteral("convertButton"))->isVisible());
    // x() is measured from the parent widget, which suits buttons standing side by side in one
    // row.
    const auto x = [&](const char *name) { return open->findChild<QWidget *>(QString::fromLatin1(name))->x(); };
    EXPECT_LT(x("printQuoteButton"), x("editButton"));
    EXPECT_LT(x("editButton"), x("convertButton"));
    EXPECT_LT(x("convertButton"), x("quotationMoreButton"));
}

} // namespace
} // namespace tarvello
