// The shared form pieces: messages that follow the field, texts kept literal on buttons,
// and field symbols drawn in the field's own text colour.
#include "core/presentation/widgets/validated_form.h"
#include "support/test_support.h"
#include "support/widget_checks.h"

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

using namespace tarvello;

namespace {

// Exercises three form helpers that share no state with each other. digitsOnly is the rule handed
// to ValidatedForm: it returns the message to show, and an empty string means the text passes. The
// first test walks one field through typing, validate() and clearing, and each step relies on the
// state the step before it left. The other two turn escaped button texts back into what a reader
// sees, and judge an icon by the pixels it draws.
QString digitsOnly(const QString &text)
{
    // Empty text needs its own check: the loop below would not run for it, and the text would
    // pass.
    if (text.isEmpty())
        return QStringLiteral("Enter the code");
    for (const QChar c : text) {
        if (!c.isDigit())
            return QStringLiteral("Digits only");
    }
    return {};
}

} // namespace

TEST(ValidatedForm, AShownMessageFollowsTheTextAndGoesOnceItPasses)
{
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    auto *field = new QLineEdit(&page);
    // The message label takes its name from the field, "codeLineEdit" giving "codeErrorLabel", so
    // the name is set before add().
    field->setObjectName(QStringLiteral("codeLineEdit"));
    column->addWidget(field);
    ValidatedForm form;
    QLabel *message = form.add(field, digitsOnly);
    column->addWidget(message);
    page.show();
    EXPECT_EQ(message->objectName(), QStringLiteral("codeErrorLabel"));

    // Typing before any validation shows nothing.
    QTest::keyClicks(field, QStringLiteral("x"));
    // "x" already breaks the rule, so a hidden label here shows that the message waits for
    // validate().
    EXPECT_TRUE(message->isHidden());
    field->clear();
    EXPECT_FALSE(form.validate());
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), QStringLiteral("Enter the code"));
    // Another fault: the message says so; a passing text: it goes and stays gone.
    QTest::keyClicks(field, QStringLiteral("a"));
    EXPECT_EQ(message->text(), QStringLiteral("Digits only"));
    field->clear();
    QTest::keyClicks(field, QStringLiteral("42"));
    EXPECT_TRUE(message->isHidden());
    // The field now holds "42z", which fails, yet the message stays hidden until the next
    // validate().
    QTest::keyClicks(field, QStringLiteral("z"));
    EXPECT_TRUE(message->isHidden());
    EXPECT_FALSE(form.validate());
    EXPECT_TRUE(message->isVisible());
}

TEST(FormTexts, AmpersandsOfDataStayLiteralOnButtons)
{
    const struct
    {
        const char *given;
        const char *escaped;
    } cases[] = {
        { "Ravi & Sons", "Ravi && Sons" },
        { "A&&B", "A&&&&B" },
        { "&", "&&" },
        { "no ampersand", "no ampersand" },
        { "", "" },
    };
    QWidget page;
    for (const auto &c : cases) {
        const QString escaped = escapeAmpersands(QString::fromUtf8(c.given));
        EXPECT_EQ(escaped, QString::fromUtf8(c.escaped));
        auto *button = new QPushButton(escaped, &page);
        EXPECT_EQ(test::shownText(button->text()), QString::fromUtf8(c.given));
    }
    EXPECT_EQ(test::loneAmpersands(&page), QStringList());
    // An unescaped text must be reported, or the empty list above would prove nothing.
    new QPushButton(QStringLiteral("Save & Print"), &page);
    EXPECT_EQ(test::loneAmpersands(&page).size(), 1);
}

TEST(FormTexts, AFieldSymbolTakesTheFieldsTextColour)
{
    QLineEdit field;
    QPalette dark = field.palette();
    dark.setColor(QPalette::Text, Qt::white);
    field.setPalette(dark);
    const QIcon icon = textIcon(QStringLiteral("✉"), &field);
    const QImage drawn = icon.pixmap(32, 32).toImage();
    int lit = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor pixel = drawn.pixelColor(x, y);
            // Glyph edges are blended and partly transparent, so only pixels with alpha above 150
            // of 255 are judged by colour.
            if (pixel.alpha() > 150) {
                EXPECT_GT(pixel.lightness(), 200) << x << "," << y;
                ++lit;
            }
        }
    }
    // An icon that drew nothing would pass the loop above without one check.
    EXPECT_GT(lit, 10);
    // After a theme switch the same icon draws in the new colour.
    dark.setColor(QPalette::Text, Qt::black);
    // The icon made under the white palette is kept, so its next pixmap has to pick up the new
    // colour by itself.
    field.setPalette(dark);
    const QImage again = icon.pixmap(32, 32).toImage();
    bool darkInk = false;
    for (int y = 0; y < again.height() && !darkInk; ++y) {
        for (int x = 0; x < again.width(); ++x) {
            if (again.pixelColor(x, y).alpha() > 150 && again.pixelColor(x, y).lightness() < 60)
                darkInk = true;
        }
    }
    EXPECT_TRUE(darkInk);
}
