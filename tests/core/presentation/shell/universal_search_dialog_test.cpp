// The universal search dialog by keyboard: open with Ctrl+K, type, pick a result.
#include "core/presentation/app_top_bar.h"
#include "core/presentation/universal_search_dialog.h"
#include "shell_fixture.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

using namespace tarvello;
using namespace tarvello::test;

namespace {

class SearchDialogTest : public ShellTest
{
protected:
    void startWithData()
    {
        auto data = std::make_shared<SearchData>();
        SearchContact ravi { QStringLiteral("c42"), QStringLiteral("Ravi Traders"), QStringLiteral("9876543210"),
            std::nullopt, QStringLiteral("Ravi & Sons"), true, QVariant::fromValue(Contact { QStringLiteral("c42") }) };
        data->contacts = QList<SearchContact> { ravi };
        QList<SearchInvoice> invoices;
        for (int i = 0; i < 12; ++i)
            invoices.append(SearchInvoice { QStringLiteral("INV-%1").arg(i), QStringLiteral("Walk-in"), std::nullopt,
                QStringLiteral("2026-12-14"), 1250.0 + i, QStringLiteral("cancelled") });
        data->invoices = invoices;
        RouterService::Deps deps;
        deps.searchSource = [data] { return data; };
        start(1280, std::move(deps));
    }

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
    QTRY_VERIFY(field->hasFocus());
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("searchResultsList"));
    // Empty query: every action and the first 8 invoices, headed by the full count.
    EXPECT_TRUE(list->item(0)->text().startsWith(QStringLiteral("QUICK ACTIONS & NAVIGATION")));
    EXPECT_TRUE(list->findItems(QStringLiteral("INVOICES & BILLS    12 results"), Qt::MatchExactly).size() == 1);
    EXPECT_EQ(list->findItems(QStringLiteral("[CANCELLED]"), Qt::MatchContains).size(), 8);
    saveScreenshot(dialog, QStringLiteral("universal_search_open"));

    QTest::keyClicks(field, QStringLiteral("  ravi "));
    EXPECT_EQ(dialog->query(), QStringLiteral("ravi"));
    // Down to the first result row and open it.
    QTest::keyClick(field, Qt::Key_Tab);
    QTest::keyClick(field, Qt::Key_Tab); // past the clear button
    QWidget *focused = QApplication::focusWidget();
    while (focused && focused != list) {
        QTest::keyClick(focused, Qt::Key_Tab);
        focused = QApplication::focusWidget();
    }
    ASSERT_EQ(focused, list);
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_COMPARE(location(), QStringLiteral("/finance/contacts/c42"));
    EXPECT_EQ(screenName(), QStringLiteral("ContactDetailScreen"));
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
    QSignalSpy closed(dialog, &QDialog::finished);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(SearchDialogTest, CtrlKInAContentFieldDoesNotOpenSearch)
{
    startWithData();
    auto *field = new QLineEdit(router->currentPage());
    field->show();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(window->findChild<UniversalSearchDialog *>(), nullptr);
}

} // namespace
