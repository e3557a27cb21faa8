// The legal page: what it shows, the text selected and copied by keyboard, a long text
// that scrolls, and each built-in document in both themes.
#include "more/presentation/pages/legal_content_screen.h"

#include "core/config/config_values.h"
#include "core/config/maker_contact.h"
#include "more/data/legal_content_data.h"
#include "support/screenshots.h"
#include "support/test_support.h"

#include <QtGui/QClipboard>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <memory>

using namespace tarvello;

namespace {

// Opens the legal page on a built-in document and checks its labels, its keyboard selection and
// its scrolling. `open` takes the title and text from a policy and shows them in a window of fixed
// width, whose height a test may choose, and `label` reads a text back by object name. The office
// is overridden before a document is fetched, since the footer prints it.
class LegalContentScreenTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        config::setOverride(config::kRegisteredOfficeKey, QStringLiteral("7 Lake View, Cuttack 753001"));
    }
    void TearDown() override
    {
        window.reset();
        config::clearOverrides();
        PlatformTest::TearDown();
    }
    // Replaces the screen of an earlier call, so a pointer from that call must not be used
    // afterwards. A smaller height leaves more of the text to scroll.
    LegalContentScreen *open(const LegalPolicy &policy, int height = 700)
    {
        auto *screen = new LegalContentScreen({}, policy.title, policy.content);
        window.reset(screen);
        screen->resize(820, height);
        screen->show();
        QApplication::setActiveWindow(screen);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen));
        return screen;
    }
    // Needs an open screen that has a label of this name, as the lookup result is used directly.
    QString label(const char *name) const { return window->findChild<QLabel *>(QLatin1String(name))->text(); }
    std::unique_ptr<QWidget> window;
};

} // namespace

TEST_F(LegalContentScreenTest, ShowsPillTitleFirmLineTextAndFooter)
{
    const LegalPolicy refund = LegalContentData::getPolicy(QStringLiteral("refund"));
    LegalContentScreen *screen = open(refund);
    EXPECT_EQ(screen->title(), QStringLiteral("Refund & Cancellation Policy"));
    EXPECT_EQ(screen->content(), refund.content);
    // Only the end is compared, which leaves room for something in front of the version text.
    EXPECT_TRUE(label("legalVersionPill").endsWith(QStringLiteral("Version 4.04 • Last Updated: September 2026")));
    EXPECT_EQ(label("legalFirmLabel"), QStringLiteral("Halberdine Technologies • Official Documentation"));
    EXPECT_EQ(label("legalFooterFirmLabel"), QStringLiteral("Halberdine Technologies"));
    EXPECT_EQ(label("legalFooterOfficeLabel"), QStringLiteral("Registered Office: 7 Lake View, Cuttack 753001"));
}

TEST_F(LegalContentScreenTest, TextIsSelectedAndCopiedByKeyboardAndScrolls)
{
    const LegalPolicy terms = LegalContentData::getPolicy(QStringLiteral("terms"));
    LegalContentScreen *screen = open(terms, 600);
    QLabel *text = screen->contentLabel();
    // The text has focus as soon as the page opens, so the keys work without a click first.
    ASSERT_TRUE(text->hasFocus());
    // Emptied so that text left from before can't satisfy the copy check.
    QApplication::clipboard()->clear();
    QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
    // Only lengths are compared, because Qt gives line ends in a selection as paragraph
    // separators, one for each newline; the clipboard check below compares the text itself.
    EXPECT_EQ(text->selectedText().size(), terms.content.size());
    QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), terms.content);

    // The long text is reached by scrolling.
    QScrollBar *bar = screen->scrollArea()->verticalScrollBar();
    // With no scroll range Page Down could not move the bar, and the last check would mean
    // nothing.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);
    // The key goes to the label, not to the bar, so the page has to turn it into scrolling.
    QTest::keyClick(text, Qt::Key_PageDown);
    EXPECT_GT(bar->value(), 0);
}

TEST_F(LegalContentScreenTest, EveryDocumentRendersInBothThemes)
{
    for (const LegalPolicy &policy : LegalContentData::policies()) {
        LegalContentScreen *screen = open(policy, 900);
        EXPECT_EQ(screen->title(), policy.title);
        // The key makes the picture's name distinct, as in "legal_page_terms".
        test::saveScreenshot(screen, QStringLiteral("legal_page_") + policy.key);
    }
}
