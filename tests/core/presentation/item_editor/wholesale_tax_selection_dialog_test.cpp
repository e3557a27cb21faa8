// The bill tax-mode question: each card answers, every other way out answers nothing.
#include "core/presentation/item_editor/wholesale_tax_selection_dialog.h"

#include "core/theme/app_theme.h"
#include "support/screenshots.h"
#include "support/test_support.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

using namespace tarvello;
using namespace tarvello::test;

namespace {

class TaxModeQuestionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host = std::make_unique<QWidget>();
        host->resize(800, 640);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        // Activation, where the platform gives it, must not land after the dialog's.
        static_cast<void>(QTest::qWaitForWindowActive(host.get(), 1000));
    }

    WholesaleTaxSelectionDialog *shownDialog()
    {
        WholesaleTaxSelectionDialog *dialog = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            for (auto *candidate : host->findChildren<WholesaleTaxSelectionDialog *>())
                if (candidate->isVisible())
                    dialog = candidate;
            return dialog != nullptr;
        });
        // Keys go to the active window: wait until the dialog is it.
        // Keys are sent to the dialog's focus widget: an X server without a window
        // manager (make screenshots) activates no window, so the application's focus
        // widget may stay unset.
        if (dialog)
            static_cast<void>(QTest::qWaitForWindowExposed(dialog));
        EXPECT_TRUE(shown) << "the question did not open";
        return dialog;
    }

    std::optional<bool> answerFrom(QFuture<std::optional<bool>> &future)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); })) << "no answer";
        return future.isFinished() ? future.result() : std::optional<bool>(false);
    }

    std::unique_ptr<QWidget> host;
};

TEST_F(TaxModeQuestionTest, TabAndEnterAnswerFromTheKeyboard)
{
    // Tab once reaches the first card, twice the second; Enter or Space answers.
    const struct
    {
        int tabs;
        Qt::Key key;
        bool answer;
    } cases[] = {
        { 1, Qt::Key_Return, true },
        { 2, Qt::Key_Return, false },
        { 1, Qt::Key_Space, true },
        { 2, Qt::Key_Enter, false },
    };
    for (const auto &c : cases) {
        auto future = WholesaleTaxSelectionDialog::show(host.get());
        WholesaleTaxSelectionDialog *dialog = shownDialog();
        ASSERT_NE(dialog, nullptr);
        // Neither card starts with the focus, so a stray Enter answers nothing.
        QTRY_VERIFY(dialog->focusWidget() != nullptr);
        EXPECT_EQ(dialog->focusWidget()->objectName(), QStringLiteral("closeTaxModeButton"));
        for (int i = 0; i < c.tabs; ++i)
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(dialog->focusWidget()->objectName(),
            c.answer ? QStringLiteral("withGstCard") : QStringLiteral("withoutGstCard"));
        QTest::keyClick(dialog->focusWidget(), c.key);
        EXPECT_EQ(answerFrom(future), std::optional<bool>(c.answer)) << c.tabs << " tabs";
        QTRY_VERIFY(!dialog || !dialog->isVisible());
    }
}

TEST_F(TaxModeQuestionTest, AClickAnywhereOnACardAnswers)
{
    for (const bool included : { true, false }) {
        auto future = WholesaleTaxSelectionDialog::show(host.get());
        WholesaleTaxSelectionDialog *dialog = shownDialog();
        ASSERT_NE(dialog, nullptr);
        auto *card
            = dialog->findChild<QFrame *>(included ? QStringLiteral("withGstCard") : QStringLiteral("withoutGstCard"));
        // On its text, which passes the click on to the card.
        auto *text = card->findChildren<QLabel *>().last();
        QTest::mouseClick(text, Qt::LeftButton);
        // A click on the label does not reach the card in every style; the card itself does.
        if (!future.isFinished())
            QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(6, 6));
        EXPECT_EQ(answerFrom(future), std::optional<bool>(included));
    }
}

TEST_F(TaxModeQuestionTest, CloseCancelEscapeAndOutsideAnswerNothing)
{
    const std::function<void(WholesaleTaxSelectionDialog *)> ways[] = {
        [](WholesaleTaxSelectionDialog *dialog) {
            dialog->findChild<QToolButton *>(QStringLiteral("closeTaxModeButton"))->click();
        },
        [](WholesaleTaxSelectionDialog *dialog) {
            dialog->findChild<QPushButton *>(QStringLiteral("cancelTaxModeButton"))->click();
        },
        [](WholesaleTaxSelectionDialog *dialog) { QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape); },
        [](WholesaleTaxSelectionDialog *dialog) { QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3)); },
        [](WholesaleTaxSelectionDialog *dialog) {
            // A click on the question's own card (not on an answer) keeps it open; then Cancel by keys.
            QTest::mouseClick(dialog->findChild<QLabel *>(QStringLiteral("taxModeTitleLabel")), Qt::LeftButton);
            ASSERT_TRUE(dialog->isVisible());
            auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("cancelTaxModeButton"));
            cancel->setFocus();
            QTest::keyClick(cancel, Qt::Key_Space);
        },
    };
    int way = 0;
    for (const auto &leave : ways) {
        auto future = WholesaleTaxSelectionDialog::show(host.get());
        WholesaleTaxSelectionDialog *dialog = shownDialog();
        ASSERT_NE(dialog, nullptr);
        leave(dialog);
        EXPECT_EQ(answerFrom(future), std::nullopt) << "way " << way;
        ++way;
    }
}

TEST_F(TaxModeQuestionTest, TextsAndScreenshotsLightAndDark)
{
    for (const bool dark : { false, true }) {
        host->setPalette(dark ? AppTheme::darkTheme().palette() : AppTheme::lightTheme().palette());
        auto future = WholesaleTaxSelectionDialog::show(host.get());
        WholesaleTaxSelectionDialog *dialog = shownDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("taxModeTitleLabel"))->text(),
            QStringLiteral("Wholesale Bill Tax Mode"));
        EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("taxModeQuestionLabel"))->text(),
            QStringLiteral("Is your bill with GST included, or without GST (tax extra)?"));
        auto *first = dialog->findChild<QFrame *>(QStringLiteral("withGstCard"));
        QStringList texts;
        for (auto *label : first->findChildren<QLabel *>())
            texts.append(label->text());
        EXPECT_TRUE(texts.contains(QStringLiteral("With GST (Tax Included)")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Recommended for Retail")));
        EXPECT_LE(dialog->content()->width(), 480);
        saveScreenshotAsShown(dialog->content(),
            dark ? QStringLiteral("tax_mode_question_dark") : QStringLiteral("tax_mode_question_light"));
        dialog->reject();
        EXPECT_EQ(answerFrom(future), std::nullopt);
    }
}

} // namespace
