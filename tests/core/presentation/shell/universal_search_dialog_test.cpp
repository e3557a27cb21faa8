// The universal search dialog by keyboard: open with Ctrl+K, type, pick a result.
#include "core/presentation/app_top_bar.h"
#include "core/presentation/universal_search_dialog.h"
#include "core/presentation/widgets/list_row_delegate.h"
#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "shell_fixture.h"
#include "support/widget_checks.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Adds a known set of search data to the shell fixture, and the one way in which these tests open
// the dialog.
class SearchDialogTest : public ShellTest
{
protected:
    void startWithData()
    {
        auto data = std::make_shared<SearchData>();
        // The last field is the record handed over as the route's extra; its id is the one
        // expected in the location when the party is opened.
        SearchContact ravi { QStringLiteral("c42"), QStringLiteral("Ravi Traders"), QStringLiteral("9876543210"),
            std::nullopt, QStringLiteral("Ravi & Sons"), true, QVariant::fromValue(Contact { QStringLiteral("c42") }) };
        data->contacts = QList<SearchContact> { ravi };
        QList<SearchInvoice> invoices;
        // Twelve invoices are more than the eight the dialog lists for an empty query, so the full
        // count and the number of rows can be told apart.
        for (int i = 0; i < 12; ++i)
            invoices.append(SearchInvoice { QStringLiteral("INV-%1").arg(i), QStringLiteral("Walk-in"), std::nullopt,
                QStringLiteral("2026-12-14"), 1250.0 + i, QStringLiteral("cancelled") });
        data->invoices = invoices;
        RouterService::Deps deps;
        // The lambda shares ownership of the data, which therefore outlives this method.
        deps.searchSource = [data] { return data; };
        start(1280, std::move(deps));
    }

    // Puts the focus on the top bar's search box first, since Ctrl+K typed in a field of the page
    // opens nothing. Returns null when no dialog appeared, so callers check the result before
    // using it.
    UniversalSearchDialog *openByCtrlK()
    {
        AppTopBar *bar = router->shell()->topBar();
        auto *searchBox = bar->findChild<QPushButton *>(QStringLiteral("searchBoxButton"));
        searchBox->setFocus();
        QTest::keyClick(searchBox, Qt::Key_K, Qt::ControlModifier);
        auto *dialog = window->findChild<UniversalSearchDialog *>();
        return dialog;
    }
};

TEST_F(SearchDialogTest, CtrlKOpensTypingFindsAndEnterOpensTheParty)
{
    startWithData();
    UniversalSearchDialog *dialog = openByCtrlK();
    ASSERT_NE(dialog, nullptr);
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("searchLineEdit"));
    // Focus may arrive only after the dialog has been activated, so it is polled before any
    // typing.
    QTRY_VERIFY(field->hasFocus());
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("searchResultsList"));
    // Empty query: every action and the first 8 invoices, headed by the full count.
    EXPECT_TRUE(list->item(0)->text().startsWith(QStringLiteral("QUICK ACTIONS & NAVIGATION")));
    // The heading counts all twelve invoices, while the next line finds only eight rows.
    EXPECT_TRUE(list->findItems(QStringLiteral("INVOICES & BILLS    12 results"), Qt::MatchExactly).size() == 1);
    EXPECT_EQ(list->findItems(QStringLiteral("[CANCELLED]"), Qt::MatchContains).size(), 8);
    saveScreenshot(dialog, QStringLiteral("universal_search_open"));

    QTest::keyClicks(field, QStringLiteral("  ravi "));
    // The spaces around the word are typed on purpose: the query must come out trimmed.
    EXPECT_EQ(dialog->query(), QStringLiteral("ravi"));
    // Down to the first result row and open it.
    QTest::keyClick(field, Qt::Key_Tab);
    QTest::keyClick(field, Qt::Key_Tab); // past the clear button
    QWidget *focused = QApplication::focusWidget();
    // Tabs on from whatever has the focus, so the test does not depend on how many controls lie
    // before the list.
    while (focused && focused != list) {
        QTest::keyClick(focused, Qt::Key_Tab);
        focused = QApplication::focusWidget();
    }
    ASSERT_EQ(focused, list);
    // Row 0 is a section heading; row 1 is the first result.
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_COMPARE(location(), QStringLiteral("/finance/contacts/c42"));
    EXPECT_EQ(screenName(), QStringLiteral("ContactDetailScreen"));
    // Going back ends at "/", so the party was opened on top of the page the user came from and
    // did not replace it.
    router->pop(); // back where the user was
    EXPECT_EQ(location(), QStringLiteral("/"));
}

TEST_F(SearchDialogTest, NoMatchShowsTheEmptyResultAndEscCloses)
{
    startWithData();
    UniversalSearchDialog *dialog = openByCtrlK();
    ASSERT_NE(dialog, nullptr);
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("searchLineEdit"));
    QTest::keyClicks(field, QStringLiteral("zzz"));
    auto *empty = dialog->findChild<QLabel *>(QStringLiteral("noMatchesLabel"));
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), QStringLiteral("No matches found for \"zzz\""));
    // The spy has to exist before Escape is pressed, or the signal would be missed.
    QSignalSpy closed(dialog, &QDialog::finished);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(SearchDialogTest, CtrlKInAContentFieldDoesNotOpenSearch)
{
    startWithData();
    // The page is the parent, which makes this a content field and not a part of the top bar.
    auto *field = new QLineEdit(router->currentPage());
    field->show();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(window->findChild<UniversalSearchDialog *>(), nullptr);
}

// Runs the same checks in the light and the dark theme, each round with a shell of its own. Part
// of it reads the list's data roles and part reads painted pixels, so both the content and the
// drawing are covered.
TEST_F(SearchDialogTest, TheOpenDialogWearsTheThemeAndMarksTheRowUnderTheKeyboard)
{
    for (const ThemeData &theme : { AppTheme::lightTheme(), AppTheme::darkTheme() }) {
        startWithData();
        // As the root view dresses the window; the dialog is a window of its own.
        AppTheme::loadFonts();
        // Applied to the window alone and before the dialog opens, so the dialog must pick the
        // theme up by itself.
        AppTheme::apply(*window, theme);
        UniversalSearchDialog *dialog = openByCtrlK();
        ASSERT_NE(dialog, nullptr);
        const char *name = theme.dark ? "dark" : "light";
        EXPECT_EQ(dialog->palette().color(QPalette::Text), theme.mainText) << name;
        const QImage panel = dialog->grab().toImage();
        // Samples three pixels in from the right edge at half height, where the dialog's own panel
        // shows.
        EXPECT_EQ(QColor(panel.pixel(panel.width() - 3, panel.height() / 2)),
            QColor::fromRgba(palette::colours(theme.dark).formPanel))
            << name;
        EXPECT_EQ(dialog->font().family(), AppTheme::fontFamily()) << name;
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("searchResultsList"));
        ASSERT_NE(qobject_cast<ListRowDelegate *>(list->itemDelegate()), nullptr);

        // Sections carry their counts; rows their symbol, title, subtitle and badge.
        const QListWidgetItem *header = list->item(0);
        EXPECT_TRUE(header->data(ListRowDelegate::HeaderRole).toBool());
        EXPECT_EQ(header->data(ListRowDelegate::BadgeRole).toString(), QStringLiteral("7 results"));
        const QListWidgetItem *party = nullptr;
        // Looks the party up by its title, because its row number depends on how many actions
        // stand above it.
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->data(ListRowDelegate::TitleRole).toString() == QStringLiteral("Ravi Traders"))
                party = list->item(i);
        }
        ASSERT_NE(party, nullptr);
        EXPECT_EQ(
            party->data(ListRowDelegate::SubtitleRole).toString(), QStringLiteral("Phone: 9876543210 • Ravi & Sons"));
        EXPECT_EQ(party->data(ListRowDelegate::BadgeRole).toString(), QStringLiteral("Vendor"));
        EXPECT_EQ(party->data(ListRowDelegate::ColourRole).toUInt(), palette::kind::kVendor);
        EXPECT_FALSE(party->data(ListRowDelegate::GlyphRole).toString().isEmpty());

        // Down and Up walk the rows; the current one is painted apart from its neighbours.
        list->setFocus();
        list->setCurrentRow(1);
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(list->currentRow(), 2);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QImage shown = dialog->grab().toImage();
        // Item rectangles are relative to the list's viewport; this offset moves them into the
        // grabbed picture of the dialog.
        const QPoint origin = list->viewport()->mapTo(dialog, QPoint(0, 0));
        const auto fill = [&](int row) {
            const QRect rect = list->visualItemRect(list->item(row)).translated(origin);
            // Near the right end and just below the row's top edge, where the fill is not covered
            // by text.
            return shown.pixel(rect.right() - 30, rect.top() + 3);
        };
        // Row 2 became current through the Down key, so it must differ from row 1, which was
        // current before.
        EXPECT_NE(fill(2), fill(1)) << name;
        EXPECT_EQ(QColor(fill(2)), QColor::fromRgba(palette::colours(theme.dark).rowSelected)) << name;
        // Each row's title reads against the dialog.
        const QRect title = list->visualItemRect(list->item(1)).translated(origin).adjusted(56, 6, -160, -24);
        EXPECT_GE(renderedContrast(shown, title), 4.5) << name;
        EXPECT_TRUE(loneAmpersands(dialog).isEmpty()) << name;
        if (theme.dark)
            saveScreenshotAsShown(dialog, QStringLiteral("universal_search_in_dark_window"));
        dialog->reject();
        // The window goes before the router whose view it holds, so the next round starts from
        // nothing.
        window.reset();
        router.reset();
    }
}

} // namespace

// Keeps two keys apart: Enter in the field changes nothing, while Down moves into the results,
// where Enter opens the current row.
TEST_F(SearchDialogTest, EnterKeepsTheQueryAndDownThenEnterOpensTheFirstRow)
{
    startWithData();
    UniversalSearchDialog *dialog = openByCtrlK();
    ASSERT_NE(dialog, nullptr);
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("searchLineEdit"));
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("searchResultsList"));
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("ravi"));

    // Enter in the field (main or keypad) leaves the query and the dialog as they were.
    for (const auto &[key, modifiers] : { std::pair { Qt::Key_Return, Qt::KeyboardModifiers() },
             std::pair { Qt::Key_Enter, Qt::KeyboardModifiers(Qt::KeypadModifier) } }) {
        // Keypad Enter is a key code of its own and carries the keypad modifier, so both forms are
        // sent.
        QTest::keyClick(field, key, modifiers);
        EXPECT_EQ(field->text(), QStringLiteral("ravi"));
        EXPECT_EQ(dialog->query(), QStringLiteral("ravi"));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(field->hasFocus());
    }

    // Down reaches the first row that leads somewhere (past the section heading).
    QTest::keyClick(field, Qt::Key_Down);
    // Down must move the focus as well as the current row, since the Enter below is meant for the
    // list.
    ASSERT_TRUE(list->hasFocus());
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_TRUE(list->currentItem()->text().contains(QStringLiteral("Ravi Traders")));
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_COMPARE(location(), QStringLiteral("/finance/contacts/c42"));
}
