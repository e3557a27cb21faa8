// The invoice studio over the business database: choosing templates, accents and switches,
// the signature check, saving (written before "saved" is said, failures in red), the
// layout widths, the sample's painted texts and golden images, the keyboard-only path
// through the desk, screenshots, and how fast a title keystroke repaints the sample.
#include "app/screen_registry.h"
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "core/presentation/settings/database_settings_storage.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/tarvello_app.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/presentation/widgets/toggle_switch.h"
#include "core/services/keyboard_shortcut_service.h"
#include "core/services/pdf_service/pdf_service.h"
#include "core/services/router_service.h"
#include "database_test_support.h"
#include "features/invoices/presentation/pages/invoice_list_screen.h"
#include "features/invoices/presentation/studio_signature.h"
#include "features/invoices/presentation/widgets/invoice_sample_view.h"
#include "features/invoices/presentation/widgets/invoice_studio_tab.h"
#include "recording_paint_device.h"
#include "support/qtry_gtest.h"
#include "support/root_view_at.h"
#include "support/screenshots.h"
#include "support/signed_in_session.h"

#include <QtCore/QBuffer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtGui/QImage>
#include <QtGui/QImageWriter>
#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

using namespace tarvello;
using namespace tarvello::test;

// A namespace of its own: these helpers share a batch with the desk's other GUI tests.
namespace studio_test {
namespace {

// The order matters as much as the membership. The save test compares the written keys with this
// list one by one and then reads values by position: 3 is the signature, 12 the HSN switch, 16 the
// bank order. storedLook() also uses the list as its filter, so a look key added to the tab has to
// be added here at the place where it is written.
const QStringList kSavedKeys { QStringLiteral("invoiceTemplateId"), QStringLiteral("invoiceAccentColor"),
    QStringLiteral("invoiceTitle"), QStringLiteral("authorizedSignatureBase64"), QStringLiteral("invoiceShowLogo"),
    QStringLiteral("invoiceShowGstin"), QStringLiteral("invoiceShowPhone"), QStringLiteral("invoiceShowAddress"),
    QStringLiteral("invoiceShowBankDetails"), QStringLiteral("invoiceShowUpiQr"), QStringLiteral("invoiceShowTerms"),
    QStringLiteral("invoiceShowSignature"), QStringLiteral("invoiceShowHsn"), QStringLiteral("invoiceShowBatchExpiry"),
    QStringLiteral("invoiceShowDiscount"), QStringLiteral("invoiceQrPosition"), QStringLiteral("invoiceBankOrder") };

// The database's settings storage, failing every write of one key.
class FailingStorage final : public SettingsStorage
{
public:
    // Wraps the real database storage, so everything except the one failing key behaves as in the
    // other tests and can be read back from the settings table.
    explicit FailingStorage(QString failingKey)
        : _inner(databaseSettingsStorage())
        , _failingKey(std::move(failingKey))
    { }
    // Reads pass through even for the failing key, so the bloc can load normally and only the save
    // runs into the error.
    std::optional<QString> getSetting(const QString &key) override { return _inner->getSetting(key); }
    void saveSetting(const QString &key, const QString &value) override
    {
        // The throw comes before the forward, so the failing key never reaches the database. The
        // exception text matters: the failed-write test expects it at the end of the red message.
        if (key == _failingKey)
            throw std::runtime_error("disk I/O error");
        _inner->saveSetting(key, value);
    }
    void clearAllData() override { _inner->clearAllData(); }

private:
    std::shared_ptr<SettingsStorage> _inner;
    QString _failingKey;
};

// Draws a small picture and encodes it in memory with the Qt writer for the given format. The save
// test calls this again to work out the expected base64 text, so the same arguments must give the
// same bytes on every call. The WebP case needs a Qt image plugin that can write that format.
QByteArray imageBytes(const char *format, QSize size = { 60, 24 })
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 2));
    // A rising diagonal with a margin. At the default 60 by 24 it runs from (4, 18) to (56, 6).
    painter.drawLine(4, size.height() - 6, size.width() - 4, 6);
    // Painting is ended before the image is encoded, so the encoder reads a finished picture.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

class InvoiceStudioTest : public DatabaseTest
{
protected:
    // The base class goes first because helper() writes to the database it prepares. The shop
    // details are stored here, before any bloc exists, so a test can still overwrite one of them
    // until it calls open(). No invoice look key is stored, so tests start from the default look.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // Text formatted through the default locale must not depend on the machine, because the
        // tests compare exact strings.
        QLocale::setDefault(QLocale::c());
        selector = std::make_shared<FakeFileSelector>();
        platform::setFileSelector(selector);
        helper().saveSetting(QStringLiteral("businessName"), QStringLiteral("Sharma Kirana"));
        helper().saveSetting(QStringLiteral("businessPhone"), QStringLiteral("98100 12345"));
        helper().saveSetting(QStringLiteral("businessGstin"), QStringLiteral("27ABCDE1234F1Z5"));
        helper().saveSetting(QStringLiteral("businessAddress"), QStringLiteral("12 MG Road, Pune"));
        helper().saveSetting(QStringLiteral("upiId"), QStringLiteral("sharma@upi"));
        helper().saveSetting(QStringLiteral("bankName"), QStringLiteral("State Bank"));
        helper().saveSetting(QStringLiteral("bankAccountNumber"), QStringLiteral("001122334455"));
    }
    void TearDown() override
    {
        // The tab holds a plain pointer to the bloc, so it has to go before settings. The database
        // is torn down last, after the objects that may still use it.
        tab.reset();
        settings.reset();
        app.reset();
        AuthSession::setInstance(nullptr);
        DatabaseTest::TearDown();
    }

    // Creates a fresh bloc and returns once it has reported idle after loading. The spy is
    // attached before the event is added, so an early idle signal is counted too.
    void load(std::shared_ptr<SettingsStorage> storage = databaseSettingsStorage())
    {
        settings = std::make_unique<SettingsBloc>(std::move(storage));
        QSignalSpy idle(settings.get(), &SettingsBloc::idle);
        settings->add(LoadSettings {});
        QTRY_VERIFY(idle.count() > 0);
    }
    // Loads the settings, then builds and shows the tab at the given size. Whatever the tab should
    // start from must be stored before this call. A tab left from an earlier call has to be reset
    // first, because load() replaces the bloc that the old tab still points to.
    void open(QSize size = { 1280, 900 }, std::shared_ptr<SettingsStorage> storage = databaseSettingsStorage())
    {
        load(std::move(storage));
        // The tab gets a borrowed pointer to the bloc, which stays owned by the fixture. The other
        // two dependencies are left at their defaults.
        tab = std::make_unique<InvoiceStudioTab>(InvoiceStudioTab::Deps { settings.get(), {}, {} });
        tab->resize(size);
        tab->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
        // Focus moves only inside the active window (a display without a window manager
        // activates none by itself).
        QApplication::setActiveWindow(tab.get());
    }
    // Saves and waits for the outcome.
    bool saveAndWait()
    {
        // The spy is attached before save(), so an outcome reported at once is not missed. False
        // means either a reported failure or no answer within five seconds, so a test that expects
        // a failure should check the message as well.
        QSignalSpy finished(tab.get(), &InvoiceStudioTab::saveFinished);
        tab->save();
        if (!QTest::qWaitFor([&] { return finished.count() > 0; }, 5000))
            return false;
        return finished.first().at(0).toBool();
    }
    // Writes the bytes exactly as given, whatever the name says; the tests also use it for a JPEG
    // and for plain text. The file is closed when the function returns, so the contents are
    // complete before the tab reads them.
    QString writePng(const QString &name, const QByteArray &bytes)
    {
        const QString path = tempPath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
    // The invoice look keys of the settings table, in the order they were written.
    QList<QPair<QString, QString>> storedLook()
    {
        // Row order shows write order only for rows that are newly inserted. That holds for a
        // first save here because SetUp stores none of these keys.
        QList<QPair<QString, QString>> rows;
        for (const auto &row : db()->select(QStringLiteral("SELECT key, value FROM settings ORDER BY rowid"))) {
            const QString key = row.value(0).toString();
            // Leaves out the shop details from SetUp, which sit in the same table.
            if (kSavedKeys.contains(key))
                rows.append({ key, row.value(1).toString() });
        }
        return rows;
    }
    // Searches the whole tree below the tab and returns the first match, or null if there is none.
    // Most callers use the result at once, so the object names set by the tab are part of what
    // these tests depend on.
    template<typename T> T *child(const QString &name) const { return tab->findChild<T *>(name); }
    ToggleSwitch *toggle(const char *name) const { return child<ToggleSwitch>(QLatin1String(name)); }
    // Returns the template cards from left to right. findChildren follows the object tree rather
    // than the layout, hence the sort by x, which is meaningful only while the cards share one row
    // and one parent.
    QList<QWidget *> cards() const
    {
        QList<QWidget *> all;
        for (QWidget *w : tab->findChildren<QWidget *>(QStringLiteral("templateCard")))
            all << w;
        std::sort(all.begin(), all.end(), [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
        return all;
    }
    // Same order as cards(), so an index found here can be used there, as the banner test does to
    // pick out the festive card.
    QStringList shownIds() const
    {
        QStringList ids;
        for (QWidget *card : cards())
            ids << card->property("templateId").toString();
        return ids;
    }
    // Finds a chip by its category property rather than by its label. Null means that there is no
    // such chip.
    QPushButton *chip(const QString &category) const
    {
        for (QPushButton *b : tab->findChildren<QPushButton *>(QStringLiteral("categoryChip"))) {
            if (b->property("category").toString() == category)
                return b;
        }
        return nullptr;
    }
    // The comparison is case sensitive, so callers must pass the hex text as the swatch stores it,
    // with capital letters, even when the saved setting is in lower case.
    QPushButton *swatch(const QString &hex) const
    {
        for (QPushButton *b : tab->findChildren<QPushButton *>(QStringLiteral("accentSwatch"))) {
            if (b->property("hex").toString() == hex)
                return b;
        }
        return nullptr;
    }
    // An empty result covers both cases, no message bar at all and one that is not showing, so
    // tests can compare the text directly.
    QString message() const
    {
        FloatingMessage *bar = FloatingMessage::of(tab.get());
        return bar && bar->isShowing() ? bar->text() : QString();
    }
    // The sample's painted lines, as a recording device receives them.
    QStringList paintedLines(QList<RecordedText> *texts = nullptr) const
    {
        // Paints the view's current sample, width and font into a recording device, so the tests
        // can check words and colours without comparing pixels. The result is a snapshot: after a
        // switch or title change it has to be called again. The optional list also gives each
        // text's colour in drawing order.
        InvoiceSampleView *view = tab->sampleView();
        RecordingPaintDevice device(view->width(), view->height());
        QPainter painter(&device);
        paintInvoiceSample(&painter, QPointF(), view->width(), view->sample(), view->font());
        painter.end();
        if (texts)
            *texts = device.texts();
        return device.lines();
    }

    std::shared_ptr<FakeFileSelector> selector;
    std::unique_ptr<SettingsBloc> settings;
    std::unique_ptr<InvoiceStudioTab> tab;
    std::unique_ptr<TarvelloApp> app;
};

TEST_F(InvoiceStudioTest, StartsFromTheSettingsWithTheBannerAndEveryTemplate)
{
    open();
    EXPECT_EQ(tab->choices().templateId, QStringLiteral("corporate_gst_audit"));
    EXPECT_EQ(tab->choices().category, QStringLiteral("All"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("studioBannerText"))->text(),
        QStringLiteral("Choose from 52 selectable styles: 50 sheet and 2 thermal. Customize visible fields and preview "
                       "a sample layout."));
    // The 52 cards are the 50 sheet and 2 thermal styles named in the banner, so adding a template
    // means changing both expectations.
    EXPECT_EQ(cards().size(), 52);
    EXPECT_TRUE(chip(QStringLiteral("All"))->isChecked());
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("invoiceTitleLineEdit"))->text(), QStringLiteral("TAX INVOICE"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("templatePillLabel"))->text(), QStringLiteral("CORPORATE_GST_AUDIT"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("designLineLabel"))->text(),
        QStringLiteral("Business masthead • Full grid • Two-column totals"));
    // The festive default's card carries its own tag and a star while not chosen.
    QWidget *festive = cards().at(shownIds().indexOf(QStringLiteral("vijaya_dashami")));
    EXPECT_EQ(
        festive->findChild<QLabel *>(QStringLiteral("cardTagLabel"))->text(), QStringLiteral("DEFAULT (FESTIVE)"));
    EXPECT_EQ(festive->findChild<QLabel *>(QStringLiteral("cardMarkLabel"))->text(), QStringLiteral("★"));
    QWidget *chosen = cards().at(0);
    EXPECT_EQ(chosen->findChild<QLabel *>(QStringLiteral("cardMarkLabel"))->text(), QStringLiteral("✔"));
    // Several widgets could share this object name; the lookup takes the first one. SetUp stores
    // no logo, which is why the hint to add one is expected.
    EXPECT_EQ(child<QLabel>(QStringLiteral("switchSubtitle"))->text(),
        QStringLiteral("Add a logo in Business Profile to print it here."));
}

TEST_F(InvoiceStudioTest, ChipsShowTheirTemplatesAndTheSelectedChipChangesNothing)
{
    open();
    chip(QStringLiteral("Festive"))->click();
    EXPECT_EQ(shownIds(), QStringList({ QStringLiteral("vijaya_dashami"), QStringLiteral("diwali_shubh_labh") }));
    chip(QStringLiteral("Retail"))->click();
    // A hard assertion, because the next check looks at the first three ids and would only add
    // noise if the row had the wrong size.
    ASSERT_EQ(shownIds().size(), 12);
    EXPECT_EQ(shownIds().mid(0, 3),
        QStringList(
            { QStringLiteral("stationery_books"), QStringLiteral("bakery_patisserie"), QStringLiteral("dairy_milk") }));
    // These are widget pointers, so the comparison after the second click shows that the very same
    // cards are still there and the row was not rebuilt.
    const QList<QWidget *> before = cards();
    chip(QStringLiteral("Retail"))->click(); // the selected chip again
    EXPECT_TRUE(chip(QStringLiteral("Retail"))->isChecked());
    EXPECT_EQ(cards(), before);
    EXPECT_EQ(tab->choices().category, QStringLiteral("Retail"));
    // hotel_resort belongs to none of the narrower categories: it may appear only under All. The
    // category name is printed on failure, since the loop runs through every chip.
    for (const QString &category : invoice_studio::templateCategories()) {
        tab->selectCategory(category);
        EXPECT_FALSE(category != QStringLiteral("All") && shownIds().contains(QStringLiteral("hotel_resort")))
            << category.toStdString();
    }
    tab->selectCategory(QStringLiteral("All"));
    EXPECT_TRUE(shownIds().contains(QStringLiteral("hotel_resort")));
}

TEST_F(InvoiceStudioTest, TemplatesSetTheirAccentSwatchesOverrideItAndTheMatchIgnoresCase)
{
    // Stored in lower case on purpose, while the swatch carries the capital form. The tick must
    // still land on it.
    helper().saveSetting(QStringLiteral("invoiceAccentColor"), QStringLiteral("#005c48"));
    open();
    EXPECT_EQ(swatch(QStringLiteral("#005C48"))->text(), QStringLiteral("✓"));
    EXPECT_EQ(swatch(QStringLiteral("#1E293B"))->text(), QString());

    tab->selectTemplate(QStringLiteral("classic_emerald"));
    EXPECT_EQ(tab->choices().accentColor, QStringLiteral("#005C48"));
    // A swatch changes only the accent and leaves the template alone. Choosing another template
    // afterwards replaces the hand-picked colour with that template's own, as the next steps
    // check.
    swatch(QStringLiteral("#831843"))->click();
    EXPECT_EQ(tab->choices().accentColor, QStringLiteral("#831843"));
    EXPECT_EQ(swatch(QStringLiteral("#831843"))->text(), QStringLiteral("✓"));
    EXPECT_EQ(tab->choices().templateId, QStringLiteral("classic_emerald"));
    tab->selectTemplate(QStringLiteral("creative_gradient"));
    EXPECT_EQ(tab->choices().accentColor, QStringLiteral("#8B1E64"));
    // The sample keeps the accent as a number with full opacity in front: #8B1E64 becomes
    // 0xFF8B1E64.
    EXPECT_EQ(tab->sampleView()->sample().accent, 0xFF8B1E64u);
}

TEST_F(InvoiceStudioTest, HiddenChoicesAreStillSavedAndTheBlankTitleIsEmpty)
{
    open();
    auto *qr = child<QComboBox>(QStringLiteral("qrPositionComboBox"));
    // Choose a value other than the one in place first, then hide its row. If hiding the row reset
    // the choice, the check on qrPosition would notice.
    qr->setCurrentIndex(qr->findData(QStringLiteral("header")));
    toggle("showUpiQrSwitch")->click();
    EXPECT_FALSE(child<QWidget>(QStringLiteral("qrPositionComboBoxRow"))->isVisible());
    EXPECT_EQ(tab->choices().qrPosition, QStringLiteral("header"));
    // The placement hangs on the terms switch, not on the bank one.
    EXPECT_TRUE(child<QWidget>(QStringLiteral("bankOrderComboBoxRow"))->isVisible());
    toggle("showBankDetailsSwitch")->click();
    EXPECT_TRUE(child<QWidget>(QStringLiteral("bankOrderComboBoxRow"))->isVisible());
    // The bank switch is turned back on, so that when the placement row disappears next, the terms
    // switch alone is the cause.
    toggle("showBankDetailsSwitch")->click();
    toggle("showTermsSwitch")->click();
    EXPECT_FALSE(child<QWidget>(QStringLiteral("bankOrderComboBoxRow"))->isVisible());
    child<QLineEdit>(QStringLiteral("invoiceTitleLineEdit"))->setText(QStringLiteral("   "));

    ASSERT_TRUE(saveAndWait());
    const QList<QPair<QString, QString>> rows = storedLook();
    // Returns no value for a key without a row, which is different from a row holding empty text.
    // The title check relies on this: comparing with an empty string passes only if the row was
    // really written.
    const auto value = [&](const char *key) {
        for (const auto &[k, v] : rows) {
            if (k == QLatin1String(key))
                return std::optional<QString>(v);
        }
        return std::optional<QString>();
    };
    EXPECT_EQ(value("invoiceQrPosition"), QStringLiteral("header"));
    EXPECT_EQ(value("invoiceShowUpiQr"), QStringLiteral("false"));
    EXPECT_EQ(value("invoiceShowTerms"), QStringLiteral("false"));
    EXPECT_EQ(value("invoiceTitle"), QString());
    // No signature was ever set: none is written.
    EXPECT_FALSE(value("authorizedSignatureBase64").has_value());
    // A saved signature is also kept in the preferences, so both places have to stay untouched
    // when none was set.
    EXPECT_FALSE(platform::preferences().getString(QStringLiteral("authorizedSignatureBase64")).has_value());
}

TEST_F(InvoiceStudioTest, SaveWritesTheSeventeenKeysInOrderBeforeSayingSaved)
{
    open();
    const QString path = writePng(QStringLiteral("sign.png"), imageBytes("PNG"));
    // The file has to be queued before the click, because the button asks the selector for it
    // straight away.
    selector->setNextOpen(path);
    child<QPushButton>(QStringLiteral("uploadSignatureButton"))->click();
    ASSERT_TRUE(tab->choices().hasSignature());
    EXPECT_EQ(child<QPushButton>(QStringLiteral("uploadSignatureButton"))->text(), QStringLiteral("Change Signature"));
    tab->selectTemplate(QStringLiteral("creative_gradient"));
    toggle("showHsnSwitch")->click();

    // What the table holds when the message appears.
    QList<QPair<QString, QString>> atMessage;
    QString shownText;
    // The slot runs while saveFinished is being emitted, so it records what the table and the
    // message bar hold at that very moment. Checking only after saveAndWait() could not tell
    // whether the writes came first. The connection stays alive and fires again on the second save
    // below, so the checks on the captured values must come before it.
    QObject::connect(tab.get(), &InvoiceStudioTab::saveFinished, tab.get(), [&] {
        atMessage = storedLook();
        shownText = message();
    });
    ASSERT_TRUE(saveAndWait());
    QStringList keys;
    for (const auto &row : atMessage)
        keys << row.first;
    // Comparing whole lists checks the number of keys, their names and their order in one step.
    EXPECT_EQ(keys, kSavedKeys);
    EXPECT_EQ(atMessage.at(0).second, QStringLiteral("creative_gradient"));
    EXPECT_EQ(atMessage.at(1).second, QStringLiteral("#8B1E64"));
    EXPECT_EQ(atMessage.at(2).second, QStringLiteral("TAX INVOICE"));
    EXPECT_EQ(atMessage.at(3).second, QString::fromLatin1(imageBytes("PNG").toBase64()));
    EXPECT_EQ(atMessage.at(12).second, QStringLiteral("false")); // HSN
    EXPECT_EQ(atMessage.at(16).second, QStringLiteral("above_terms"));
    EXPECT_EQ(shownText, QStringLiteral("Invoice template & design preferences saved!"));
    // The signature is stored twice, in the settings table and in the preferences, and the two
    // copies must be equal.
    EXPECT_EQ(platform::preferences().getString(QStringLiteral("authorizedSignatureBase64")), atMessage.at(3).second);
    // The bloc must publish the saved look too, so that other users of its state see the new
    // template without a reload.
    EXPECT_EQ(settings->state().invoiceTemplateId, QStringLiteral("creative_gradient"));
    EXPECT_FALSE(settings->state().invoiceShowHsn);

    // Upload, remove, save: the empty text is stored.
    tab->removeSignature();
    EXPECT_EQ(child<QLabel>(QStringLiteral("signaturePreviewLabel"))->text(), QStringLiteral("No Signature"));
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("removeSignatureButton"))->isVisible());
    ASSERT_TRUE(saveAndWait());
    // Removing a signature that was saved earlier must write empty text over it; skipping the
    // write would bring the old one back on the next load. This differs from a signature that was
    // never set, where no row is written at all.
    EXPECT_EQ(helper().getSetting(QStringLiteral("authorizedSignatureBase64")), QString());
}

TEST_F(InvoiceStudioTest, AFailedWriteShowsTheErrorInRedAndKeepsTheChoices)
{
    // The HSN switch comes after the title in the key order, so the failure strikes in the middle
    // of the list rather than at its first key.
    open({ 1280, 900 }, std::make_shared<FailingStorage>(QStringLiteral("invoiceShowHsn")));
    child<QLineEdit>(QStringLiteral("invoiceTitleLineEdit"))->setText(QStringLiteral("BILL OF SUPPLY"));
    QString shownText;
    QColor shownColour;
    // Text and colour are read as the outcome is reported. They also tell a real failure from a
    // timeout, since saveAndWait() returns false for both.
    QObject::connect(tab.get(), &InvoiceStudioTab::saveFinished, tab.get(), [&] {
        shownText = message();
        shownColour = FloatingMessage::of(tab.get())->colour();
    });
    EXPECT_FALSE(saveAndWait());
    EXPECT_EQ(shownText, QStringLiteral("Failed to update invoice customization: disk I/O error"));
    EXPECT_EQ(shownColour, message_colours::error);
    // After a failure the two sides differ deliberately: the tab keeps what the user typed, ready
    // for another try, while the bloc still holds the last saved title.
    EXPECT_EQ(tab->choices().title, QStringLiteral("BILL OF SUPPLY"));
    EXPECT_EQ(settings->state().invoiceTitle, QStringLiteral("TAX INVOICE")); // nothing published
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("invoiceTitleLineEdit"))->text(), QStringLiteral("BILL OF SUPPLY"));
}

struct SignatureCase
{
    const char *name;
    QByteArray bytes;
    bool accepted;
};

// The check works on bytes alone, so these cases need neither the database fixture nor a tab.
class SignatureCheck : public ::testing::TestWithParam<SignatureCase>
{
};

TEST_P(SignatureCheck, OnlySmallPngJpegAndWebpImagesAreKept)
{
    const SignatureCase &c = GetParam();
    if (c.accepted)
        EXPECT_NO_THROW(studio_signature::check(c.bytes));
    else
        EXPECT_THROW(studio_signature::check(c.bytes), studio_signature::SignatureError);
}

QByteArray oversizedPng()
{
    // A real image padded past the limit.
    QByteArray bytes = imageBytes("PNG");
    // The appended zeros alone already equal the limit, so the total exceeds it by the length of
    // the PNG. The picture at the front stays intact, which leaves the size as the reason for
    // refusal.
    bytes.append(QByteArray(studio_signature::kMaxBytes, '\0'));
    return bytes;
}

// The refused cases each fail differently. The BMP is a readable image of a format that is not
// accepted. The truncated PNG keeps 40 bytes, enough for the 8-byte signature and the 25-byte
// header chunk, so looking only at the first bytes would let it through.
INSTANTIATE_TEST_SUITE_P(Signatures, SignatureCheck,
    ::testing::Values(SignatureCase { "Png", imageBytes("PNG"), true },
        SignatureCase { "Jpeg", imageBytes("JPEG"), true }, SignatureCase { "Webp", imageBytes("WEBP"), true },
        SignatureCase { "Bmp", imageBytes("BMP"), false },
        SignatureCase { "Text", QByteArray("not an image at all"), false },
        SignatureCase { "TruncatedPng", imageBytes("PNG").left(40), false },
        SignatureCase { "OverOneMegabyte", oversizedPng(), false }, SignatureCase { "Empty", QByteArray(), false }),
    test::CaseNamed());

TEST_F(InvoiceStudioTest, ARefusedSignatureLeavesThePreviousOneWithTheMessage)
{
    open();
    const QByteArray good = imageBytes("JPEG");
    selector->setNextOpen(writePng(QStringLiteral("good.jpg"), good));
    tab->pickSignature();
    // The later checks mean something only if a good signature is in place first, so this one
    // stops the test.
    ASSERT_EQ(tab->choices().signatureBase64, QString::fromLatin1(good.toBase64()));

    selector->setNextOpen(writePng(QStringLiteral("big.png"), oversizedPng()));
    tab->pickSignature();
    EXPECT_EQ(message(),
        QStringLiteral("Failed to load signature: The signature image is larger than 1 MB. Choose a "
                       "smaller file."));
    EXPECT_EQ(FloatingMessage::of(tab.get())->colour(), message_colours::error);
    EXPECT_EQ(tab->choices().signatureBase64, QString::fromLatin1(good.toBase64()));

    // The name ends in .png but the content is text: the decision must come from the bytes and not
    // from the extension.
    selector->setNextOpen(writePng(QStringLiteral("notes.png"), QByteArray("hello")));
    tab->pickSignature();
    EXPECT_EQ(message(), QStringLiteral("Failed to load signature: The file is not a PNG, JPEG or WebP image."));
    EXPECT_EQ(tab->choices().signatureBase64, QString::fromLatin1(good.toBase64()));

    // Cancelling changes nothing.
    tab->pickSignature();
    EXPECT_EQ(tab->choices().signatureBase64, QString::fromLatin1(good.toBase64()));
}

struct WidthCase
{
    const char *name;
    int width;
    bool sideBySide;
    int bottomSpace;
};

// Joins the studio fixture with a parameter, so each width runs with its own database, bloc and
// tab.
class InvoiceStudioWidth : public InvoiceStudioTest, public ::testing::WithParamInterface<WidthCase>
{
};

TEST_P(InvoiceStudioWidth, PreviewBesideFrom900AndTheLargerBottomSpaceBelow600)
{
    const WidthCase &c = GetParam();
    open({ c.width, 900 });
    QTRY_COMPARE(tab->isSideBySide(), c.sideBySide);
    EXPECT_EQ(tab->bottomSpace(), c.bottomSpace);
    QWidget *controls = child<QWidget>(QStringLiteral("studioControls"));
    QWidget *preview = child<QWidget>(QStringLiteral("livePreviewCard"));
    // Positions are compared only once the layout has given the preview a size; before that the
    // coordinates say nothing.
    QTRY_VERIFY(preview->width() > 0);
    if (c.sideBySide) {
        // right() is x plus width minus 1. Controls at x 0 and 440 wide end at 439, so a preview
        // starting at 440 passes even without a gap, while any overlap fails.
        EXPECT_GT(preview->x(), controls->geometry().right());
        EXPECT_EQ(preview->y(), controls->y()); // tops aligned
        // Two pixels of slack allow for rounding when the available width does not divide evenly.
        EXPECT_LE(std::abs(preview->width() - controls->width()), 2); // equal widths
    } else {
        EXPECT_GT(preview->y(), controls->geometry().bottom());
    }
}

// The widths sit on either side of each limit. From 599 to 600 only the bottom space changes, 112
// to 10; from 899 to 900 only the arrangement changes, stacked to side by side.
INSTANTIATE_TEST_SUITE_P(Widths, InvoiceStudioWidth,
    ::testing::Values(WidthCase { "W599", 599, false, 112 }, WidthCase { "W600", 600, false, 10 },
        WidthCase { "W899", 899, false, 10 }, WidthCase { "W900", 900, true, 10 }),
    test::CaseNamed());

TEST_F(InvoiceStudioTest, TheSampleDrawsTheShopDesignAndSwitchesAsTexts)
{
    open();
    QList<RecordedText> texts;
    QStringList lines = paintedLines(&texts);
    for (const char *expected : { "SHARMA KIRANA", "GSTIN: 27ABCDE1234F1Z5", "Ph: 98100 12345", "TAX INVOICE",
             "#INV-2026-001 • 30 Sep 2026", "BILLED FROM", "Sharma Kirana", "12 MG Road, Pune", "BILLED TO", "ITEM",
             "HSN", "QTY", "TOTAL", "Premium Basmati Rice 5kg", "1006", "2 Pack", "₹1,100", "TOTAL PAYABLE",
             "Bank: State Bank • A/C: 001122334455", "UPI: sharma@upi", "Authorized Signatory" }) {
        EXPECT_TRUE(lines.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                 << lines.join(QLatin1Char('|')).toStdString();
    }
    // The heading and the totals amount take the accent.
    const QColor accent = QColor::fromRgba(tab->sampleView()->sample().accent);
    // Returns the colour of the first text that matches, or an invalid colour if none does, which
    // cannot equal the accent. The totals amount is checked through the last recorded text
    // instead, because the same amount may also be drawn in the item row.
    const auto colourOf = [&](const QString &text) {
        for (const RecordedText &t : texts) {
            if (t.text == text)
                return t.colour;
        }
        return QColor();
    };
    EXPECT_EQ(colourOf(QStringLiteral("TAX INVOICE")), accent);
    EXPECT_EQ(texts.last().text, QStringLiteral("₹1,100"));
    EXPECT_EQ(texts.last().colour, accent);

    // All five switches start on, so one click turns each off. With bank details and UPI both
    // gone, the sample is expected to show the thank-you line.
    toggle("showHsnSwitch")->click();
    toggle("showBankDetailsSwitch")->click();
    toggle("showUpiQrSwitch")->click();
    toggle("showSignatureSwitch")->click();
    toggle("showGstinSwitch")->click();
    lines = paintedLines();
    EXPECT_FALSE(lines.contains(QStringLiteral("HSN")));
    EXPECT_FALSE(lines.contains(QStringLiteral("1006")));
    EXPECT_FALSE(lines.contains(QStringLiteral("GSTIN: 27ABCDE1234F1Z5")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Thank you for your business")));
    EXPECT_FALSE(lines.contains(QStringLiteral("Authorized Signatory")));

    tab->selectTemplate(QStringLiteral("creative_gradient"));
    // A cleared title falls back to TAX INVOICE in the sample, but a title of spaces, tried below,
    // does not. The two cases are easy to merge by trimming too early.
    child<QLineEdit>(QStringLiteral("invoiceTitleLineEdit"))->clear();
    lines = paintedLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("AMOUNT DUE")));
    EXPECT_TRUE(lines.contains(QStringLiteral("TAX INVOICE")));
    EXPECT_EQ(child<QLabel>(QStringLiteral("designLineLabel"))->text(),
        QStringLiteral("Full-width banner • Full grid • Wide summary column"));
    child<QLineEdit>(QStringLiteral("invoiceTitleLineEdit"))->setText(QStringLiteral("  "));
    lines = paintedLines();
    EXPECT_FALSE(lines.contains(QStringLiteral("TAX INVOICE")));
}

TEST_F(InvoiceStudioTest, ABankSwitchWithoutAnAccountAndAnUnknownTemplate)
{
    // These values replace the ones from SetUp and must be stored before open(), which loads the
    // settings.
    helper().saveSetting(QStringLiteral("bankAccountNumber"), QString());
    helper().saveSetting(QStringLiteral("invoiceTemplateId"), QStringLiteral("retired_design"));
    helper().saveSetting(QStringLiteral("invoiceTitle"), QString());
    open();
    // An unknown template id is kept and shown in capitals rather than replaced, while the layout
    // line reads the same as for the default corporate design.
    EXPECT_EQ(child<QLabel>(QStringLiteral("templatePillLabel"))->text(), QStringLiteral("RETIRED_DESIGN"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("designLineLabel"))->text(),
        QStringLiteral("Business masthead • Full grid • Two-column totals"));
    const QStringList lines = paintedLines();
    for (const QString &line : lines)
        EXPECT_FALSE(line.startsWith(QStringLiteral("Bank:"))) << line.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("UPI: sharma@upi")));
    EXPECT_TRUE(lines.contains(QStringLiteral("TAX INVOICE"))); // a stored empty title
    // The missing account number only suppresses the printed line. The user's switch stays on, so
    // the line can return once an account is entered.
    EXPECT_TRUE(toggle("showBankDetailsSwitch")->isChecked());
}

// The sample of design `index` at 420 px in a fixed font.
QImage renderSample(int index)
{
    // The index is a position in this list, and the golden file names use it too. Reordering the
    // templates therefore makes the stored images belong to other designs.
    const QList<invoice_studio::StudioTemplate> all
        = invoice_studio::templatesFrom(PdfService::getAvailableTemplates());
    invoice_studio::StudioChoices choices;
    choices.pickTemplate(all.at(index));
    invoice_studio::ShopDetails shop;
    shop.businessName = QStringLiteral("Sharma Kirana");
    shop.businessGstin = QStringLiteral("27ABCDE1234F1Z5");
    shop.businessPhone = QStringLiteral("98100 12345");
    shop.businessAddress = QStringLiteral("12 MG Road, Pune");
    shop.upiId = QStringLiteral("sharma@upi");
    const invoice_studio::SampleLayout sample = invoice_studio::sampleLayout(choices, shop, all);
    QFont font(QStringLiteral("DejaVu Sans"));
    // Without smoothed glyph edges, text gives fewer in-between colours that could vary between
    // machines.
    font.setStyleStrategy(QFont::NoAntialias);
    const int width = 420;
    // A first pass without a painter only measures. The height is rounded up so that a fraction of
    // a pixel at the bottom is not cut off: 612.3 gives 613. Both passes must use the same width,
    // sample and font, or the image will not fit what is painted.
    const int height = int(std::ceil(paintInvoiceSample(nullptr, QPointF(), width, sample, font)));
    QImage image(width, height, QImage::Format_RGB32);
    // Black makes any area that the sample fails to cover stand out in the comparison.
    image.fill(Qt::black);
    QPainter painter(&image);
    paintInvoiceSample(&painter, QPointF(), width, sample, font);
    painter.end();
    return image;
}

class InvoiceSampleGolden : public ::testing::TestWithParam<int>
{
};

TEST_P(InvoiceSampleGolden, MatchesTheStoredImage)
{
    const int index = GetParam();
    const QImage image = renderSample(index);
    const QString path
        = testDataPath(QStringLiteral("features/invoices/golden/studio_sample_design_%1.png").arg(index));
    // With the variable set, the test writes the image instead of comparing it, and then skips, so
    // an update run is not reported as a match.
    if (qEnvironmentVariableIsSet("TARVELLO_UPDATE_GOLDEN")) {
        ASSERT_TRUE(image.save(path));
        GTEST_SKIP() << "wrote " << path.toStdString();
    }
    // Conversion gives both images one 32-bit value per pixel, which the loop below relies on when
    // it reads whole lines as QRgb. A file that cannot be loaded stays null through the conversion
    // and is caught next.
    const QImage golden = QImage(path).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(golden.isNull()) << "missing " << path.toStdString() << " (run with TARVELLO_UPDATE_GOLDEN=1)";
    // Has to stop the test: the loop uses the new image's width and height to index the stored one
    // as well.
    ASSERT_EQ(golden.size(), image.size());
    // Glyph shapes may differ by a font version; the blocks, rules and colours may not.
    qint64 differing = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(golden.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The difference of a pixel is that of its worst channel. Red 200 against 150 gives 50
            // and counts, even if green and blue agree; a difference of exactly 48 does not count.
            const int d = std::max({ std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                std::abs(qBlue(a[x]) - qBlue(b[x])) });
            differing += d > 48 ? 1 : 0;
        }
    }
    // At most one pixel in a hundred may differ. For an image of 420 by 600, which is 252000
    // pixels, the limit is 2520.
    EXPECT_LE(differing, qint64(image.width()) * image.height() / 100) << differing << " pixels differ";
}

// Each index needs its own stored image under the golden folder, so a new one has to be written
// with the update variable first.
INSTANTIATE_TEST_SUITE_P(Designs, InvoiceSampleGolden, ::testing::Values(0, 7, 28, 49));

// The program's desk, reached and used from the keyboard alone.
class InvoiceStudioKeyboardTest : public InvoiceStudioTest
{
protected:
    void SetUp() override
    {
        InvoiceStudioTest::SetUp();
        AuthSession::setInstance(std::make_shared<SignedInSession>());
        platform::setUrlLauncher(std::make_shared<FakeUrlLauncher>());
        // The shortcut service is a single shared instance, so registrations from an earlier test
        // would otherwise still be there.
        KeyboardShortcutService::instance().resetForTesting();
        registerScreens();
    }
    QWidget *focused() const { return QApplication::focusWidget(); }
    // Presses Tab until a visible widget with this name has the focus. The check comes before the
    // key press, so nothing moves if the focus is already there. The fixed number of tries ends
    // the search when the widget cannot be reached, since Tab would otherwise go round the window
    // for ever.
    bool tabTo(const QString &name)
    {
        for (int n = 0; n < 160; ++n) {
            QWidget *w = focused();
            if (w && w->objectName() == name && w->isVisible())
                return true;
            QTest::keyClick(w ? w : app.get(), Qt::Key_Tab);
        }
        return false;
    }
};

TEST_F(InvoiceStudioKeyboardTest, ChooseEverythingAndSaveWithoutTheMouse)
{
    // The whole program runs on storage held in memory here, so the saved values are checked in
    // its rows and not in the database table.
    auto storage = std::make_shared<MemorySettingsStorage>();
    app = openRootViewAt(QStringLiteral("/finance/invoices"), QSize { 1280, 900 }, storage);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
    // The route may open only after the window is shown, so wait for the page before taking a
    // pointer to it.
    QTRY_VERIFY(qobject_cast<InvoiceListScreen *>(RouterService::router()->currentPage()) != nullptr);
    auto *desk = qobject_cast<InvoiceListScreen *>(RouterService::router()->currentPage());
    ASSERT_TRUE(tabTo(QStringLiteral("invoiceDeskTabBar")));
    QTest::keyClick(focused(), Qt::Key_Right);
    QTest::keyClick(focused(), Qt::Key_Right);
    auto *studio = desk->findChild<InvoiceStudioTab *>();
    ASSERT_NE(studio, nullptr);
    QTRY_VERIFY(studio->isVisible());

    // Chips: the row's one Tab stop, then the arrows; Space chooses.
    ASSERT_TRUE(tabTo(QStringLiteral("categoryChip")));
    // All chips share one object name, so this checks that Tab enters the row at the chosen chip.
    EXPECT_EQ(focused()->property("category").toString(), QStringLiteral("All"));
    QTest::keyClick(focused(), Qt::Key_Right);
    EXPECT_EQ(focused()->property("category").toString(), QStringLiteral("Festive"));
    QTest::keyClick(focused(), Qt::Key_Space);
    EXPECT_EQ(studio->choices().category, QStringLiteral("Festive"));

    // Cards: Tab lands on the row, Right reaches the second, Space picks it.
    QTest::keyClick(focused(), Qt::Key_Tab);
    ASSERT_EQ(focused()->objectName(), QStringLiteral("templateCard"));
    EXPECT_EQ(focused()->property("templateId").toString(), QStringLiteral("vijaya_dashami"));
    QTest::keyClick(focused(), Qt::Key_Right);
    EXPECT_EQ(focused()->property("templateId").toString(), QStringLiteral("diwali_shubh_labh"));
    QTest::keyClick(focused(), Qt::Key_Space);
    EXPECT_EQ(studio->choices().templateId, QStringLiteral("diwali_shubh_labh"));

    // Swatches: Right twice from the chosen one (or the first), Space.
    QTest::keyClick(focused(), Qt::Key_Tab);
    ASSERT_EQ(focused()->objectName(), QStringLiteral("accentSwatch"));
    // The colour is read from whichever swatch receives the focus, so the test does not depend on
    // the order of the palette. The same value is compared with the stored accent at the end.
    QTest::keyClick(focused(), Qt::Key_Right);
    const QString hex = focused()->property("hex").toString();
    QTest::keyClick(focused(), Qt::Key_Space);
    EXPECT_EQ(studio->choices().accentColor, hex);

    ASSERT_TRUE(tabTo(QStringLiteral("invoiceTitleLineEdit")));
    // Selects the old title so that the typed text replaces it; otherwise the new words would be
    // added to it.
    QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focused(), QStringLiteral("BILL OF SUPPLY"));
    EXPECT_EQ(studio->sampleView()->sample().heading, QStringLiteral("BILL OF SUPPLY"));

    ASSERT_TRUE(tabTo(QStringLiteral("showHsnSwitch")));
    QTest::keyClick(focused(), Qt::Key_Space);
    EXPECT_FALSE(studio->choices().showHsn);

    const QString path = writePng(QStringLiteral("sign.png"), imageBytes("PNG"));
    selector->setNextOpen(path);
    ASSERT_TRUE(tabTo(QStringLiteral("uploadSignatureButton")));
    QTest::keyClick(focused(), Qt::Key_Space);
    EXPECT_TRUE(studio->choices().hasSignature());

    ASSERT_TRUE(tabTo(QStringLiteral("saveSettingsButton")));
    // Attached before the key press, so that a save finishing at once is still counted. The exact
    // count of 1 also shows that one press starts one save.
    QSignalSpy finished(studio, &InvoiceStudioTab::saveFinished);
    QTest::keyClick(focused(), Qt::Key_Space);
    QTRY_COMPARE(finished.count(), 1);
    EXPECT_TRUE(finished.first().at(0).toBool());
    // The rows are shared with the storage's own methods, so they are read under its mutex. The
    // lock lasts to the end of the test and is released before the fixture tears the window down.
    QMutexLocker lock(&storage->mutex);
    EXPECT_EQ(storage->rows.value(QStringLiteral("invoiceTemplateId")), QStringLiteral("diwali_shubh_labh"));
    EXPECT_EQ(storage->rows.value(QStringLiteral("invoiceAccentColor")), hex);
    EXPECT_EQ(storage->rows.value(QStringLiteral("invoiceTitle")), QStringLiteral("BILL OF SUPPLY"));
    EXPECT_EQ(storage->rows.value(QStringLiteral("invoiceShowHsn")), QStringLiteral("false"));
    EXPECT_FALSE(storage->rows.value(QStringLiteral("authorizedSignatureBase64")).isEmpty());
}

TEST_F(InvoiceStudioTest, ATitleKeystrokeRepaintsTheSampleQuickly)
{
    open();
    auto *title = child<QLineEdit>(QStringLiteral("invoiceTitleLineEdit"));
    title->setFocus();
    QTRY_VERIFY(title->hasFocus());
    QList<qint64> times;
    for (int n = 0; n < 25; ++n) {
        // Remembers the number of paints so far, so that each round can prove that it really
        // painted and did not time an idle view.
        const int paints = tab->sampleView()->paintCount();
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(title, Qt::Key_A);
        // repaint() paints before it returns, which puts the drawing inside the measured time. A
        // mere update request would leave it to the event loop, after the timer was read.
        tab->sampleView()->repaint();
        times << timer.nsecsElapsed();
        ASSERT_GT(tab->sampleView()->paintCount(), paints);
    }
    std::sort(times.begin(), times.end());
    // Of 25 sorted times, index 12 is the middle one. Dividing by a million turns nanoseconds into
    // milliseconds.
    const double medianMs = double(times.at(times.size() / 2)) / 1e6;
    const double worstMs = double(times.last()) / 1e6;
    std::cout << "title keystroke to repainted sample: median " << medianMs << " ms, worst " << worstMs << " ms\n";
    RecordProperty("keystrokeRepaintMedianMs", std::to_string(medianMs));
    RecordProperty("keystrokeRepaintWorstMs", std::to_string(worstMs));
    // Only the median decides. The worst time is printed and recorded, but a single pause on a
    // busy machine does not fail the test.
    EXPECT_LT(medianMs, 16.0);
}

TEST_F(InvoiceStudioTest, Screenshots)
{
    // The two widths fall on either side of the 900 pixel limit, so one set shows the preview
    // beside the controls and the other shows it below.
    for (const auto &[name, size] :
        { std::pair { "wide", QSize(1280, 1000) }, std::pair { "narrow", QSize(760, 1600) } }) {
        open(size);
        for (const int index : { 0, 7, 28 }) {
            tab->selectTemplate(invoice_studio::templatesFrom(PdfService::getAvailableTemplates()).at(index).id);
            // Runs the event loop briefly so that pending layout and paint work is done before the
            // picture is taken.
            QTest::qWait(10);
            saveScreenshot(
                tab.get(), QStringLiteral("invoice_studio_%1_design_%2").arg(QLatin1String(name)).arg(index));
        }
        // The next open() replaces the bloc, so the tab that points to it has to be destroyed
        // first.
        tab.reset();
    }
}

} // namespace
} // namespace studio_test
