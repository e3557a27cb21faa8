// The business profile page over a settings holder in memory: sections, the live UPI QR,
// the signature, saving (and a storage that fails), the layouts and the keyboard paths.
#include "features/profile/presentation/pages/edit_profile_screen.h"

#include "core/platform/file_system.h"
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "core/presentation/app_lock/pin_form_dialog.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/services/security/app_lock_service.h"
#include "core/services/security/staff_session.h"
#include "core/theme/palette.h"
#include "features/profile/presentation/widgets/store_type_tile.h"
#include "support/memory_settings_storage.h"
#include "support/screenshots.h"
#include "support/staff_member.h"
#include "support/test_support.h"
#include "support/widget_checks.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <stdexcept>

using namespace tarvello;
using tarvello::test::q;

namespace {

// The settings table in memory; with `failWith` set, every write throws that text.
class ProfileStorage final : public SettingsStorage
{
public:
    std::optional<QString> getSetting(const QString &key) override { return rows.getSetting(key); }
    // Throws before touching the rows, so a failed write leaves the earlier value readable and a
    // test can compare against it.
    void saveSetting(const QString &key, const QString &value) override
    {
        if (!failWith.isEmpty())
            throw std::runtime_error(failWith.toStdString());
        rows.saveSetting(key, value);
    }
    void clearAllData() override { }
    // Reads a row back without going through the holder. An absent row gives nullopt, which the
    // tests keep apart from a row holding empty text.
    std::optional<QString> row(const char *key) { return rows.getSetting(QLatin1String(key)); }

    test::MemorySettingsStorage rows;
    QString failWith;
};

// A file dialog that fails, as a broken portal or a vanished drive does.
class FailingFileSelector final : public FileSelector
{
public:
    std::optional<QString> openFile(const QString &, const QStringList &) override
    {
        // The text of this exception is expected to reach the user behind the page's own prefix,
        // so the signature test compares it word for word.
        throw std::runtime_error("the file dialog could not be opened");
    }
    std::optional<QStringList> openFiles(const QString &, const QStringList &) override { return std::nullopt; }
    std::optional<QString> saveFile(const QString &, const QString &, const QStringList &) override
    {
        return std::nullopt;
    }
    std::optional<QString> selectFolder(const QString &) override { return std::nullopt; }
};

} // namespace

// Sets up one page over one SettingsBloc over one ProfileStorage, with the page's ways out
// replaced by recorders. The order is seed(), load(), open(): the holder reads the storage when it
// loads, so rows seeded after that stay unseen until load() is called again. The tests then work
// the widgets by name and compare the recorders and the rows.
class EditProfileScreenTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        platform::setFileSystem(makeNativeFileSystem());
        storage = std::make_shared<ProfileStorage>();
        seed("businessName", "Velmora Supermarket");
        seed("userName", "Darvik Korvani");
        seed("businessType", "Retail & Grocery");
        seed("businessPhone", "9876543210");
        seed("businessAddress", "Shop 4, Market Road, Cuttack 753001");
        seed("invoiceTerms", "1. Goods once sold will not be returned.");
        seed("bankName", "State Bank of India");
        seed("bankAccountNumber", "123456789012");
        seed("bankIfsc", "sbin0001234");
    }
    void TearDown() override
    {
        // The page holds a bare pointer to the bloc, so it has to be destroyed first.
        window.reset();
        bloc.reset();
        PlatformTest::TearDown();
    }
    // Writes straight into the map under the storage, so it bypasses failWith and replaces any
    // value SetUp put there.
    void seed(const char *key, const char *value) { storage->rows.rows.insert(QLatin1String(key), q(value)); }
    // The holder, loaded from the storage.
    void load()
    {
        bloc = std::make_unique<SettingsBloc>(storage);
        // The spy is attached before the event is added, so the idle signal cannot slip past
        // between the two.
        QSignalSpy idle(bloc.get(), &SettingsBloc::idle);
        bloc->add(LoadSettings {});
        ASSERT_TRUE(idle.wait(5000));
    }
    // Builds a page and makes it the current window. With shown = false the page is never put on
    // screen, which is enough for tests that read texts and hidden flags but not for those that
    // need focus or isVisible().
    EditProfileScreen *open(std::optional<QString> section = std::nullopt, int width = 1280, bool shown = true)
    {
        // Only the first open() loads. A test that changes the rows later has to call load()
        // itself, or the new page shows the old state.
        if (!bloc)
            load();
        EditProfileScreen::Deps deps;
        deps.settings = bloc.get();
        // Read when the page asks, not when it is built, so a test can flip canPop on an open
        // page.
        deps.canPop = [this] { return canPop; };
        deps.pop = [this] { ++pops; };
        deps.go = [this](const QString &location) {
            locations << location;
            // What the books held when the page left.
            nameAtLeave = storage->row("businessName");
        };
        // One callback feeds two lists, so a test can require a success note and the absence of
        // errors separately.
        deps.showMessage = [this](const QString &text, bool isError) { (isError ? errors : messages) << text; };
        // The pointer is taken once, here, while the fixture keeps ownership. A test therefore
        // sets files before open() and reopens the page to change the selector.
        deps.files = files ? files.get() : nullptr;
        // Notes each link before encoding it, so a test can tell that the encoder was never asked
        // from the case where it was asked and failed. qrFails is looked up on each call and can
        // change while the page is open.
        deps.encodeQr = [this](const QString &text) {
            encoded << text;
            return qrFails ? std::nullopt : encodeQrCode(text);
        };
        auto *screen = new EditProfileScreen(std::move(deps), std::move(section));
        // Destroys the page of any earlier open(), so pointers to that page or its widgets must
        // not be used afterwards.
        window.reset(screen);
        screen->resize(width, 860);
        if (shown) {
            screen->show();
            // Focus checks need an active window; without one hasFocus() and focusWidget() would
            // not report the field under test.
            QApplication::setActiveWindow(screen);
            EXPECT_TRUE(QTest::qWaitForWindowExposed(screen));
        }
        return screen;
    }
    // Looks in the current window only. A missing name is recorded as a failure yet null is still
    // returned, since gtest's ASSERT macros cannot be used in a function that returns a value.
    template<typename T> T *child(const char *name) const
    {
        auto *found = window->findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // isVisible() also depends on the parents, so this is true only on a page that was opened with
    // shown = true and whose enclosing section is showing.
    bool shown(const char *name) const { return child<QWidget>(name)->isVisible(); }
    QStringList visibleSections() const
    {
        QStringList names;
        for (const char *name : { "profileSection", "upiSection", "bankSection", "signatureSection" }) {
            // isHidden() looks at the section's own flag and not at its window, so the list is
            // right even for a page that was never put on screen.
            if (!child<QWidget>(name)->isHidden())
                names << QLatin1String(name);
        }
        return names;
    }
    // Works a control by key, so it does not depend on where the control lies or whether it is
    // scrolled into view. Space is the default because it activates a focused button.
    static void press(QWidget *widget, Qt::Key key = Qt::Key_Space)
    {
        ASSERT_NE(widget, nullptr);
        widget->setFocus(Qt::TabFocusReason);
        QTest::keyClick(widget, key);
    }
    // Replaces the text through real key events, so the page reacts after each character as it
    // would to a user. Select-all comes first so that the first key overwrites the old text.
    static void retype(QLineEdit *field, const QString &text)
    {
        field->setFocus(Qt::TabFocusReason);
        field->selectAll();
        // An empty string would send no keys at all and leave the old text selected, so clearing
        // takes a Backspace.
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
    }

    std::shared_ptr<ProfileStorage> storage;
    std::unique_ptr<SettingsBloc> bloc;
    std::unique_ptr<QWidget> window;
    std::shared_ptr<FileSelector> files;
    bool canPop = false;
    bool qrFails = false;
    int pops = 0;
    // Every call is appended, so comparing a whole list also proves that nothing was reported or
    // opened twice.
    QStringList locations, messages, errors, encoded;
    // Filled in by the go callback, from the storage. Reading the row after the test's wait could
    // not show whether the write came before or after the page left.
    std::optional<QString> nameAtLeave;
};

TEST_F(EditProfileScreenTest, TheLinkPicksTheSectionsShown)
{
    // Names, aliases and a bare index are all accepted. "upi bank" mentions two sections and must
    // give the UPI one, while no section at all shows all four.
    const struct
    {
        std::optional<QString> section;
        QStringList visible;
    } cases[] = {
        { QStringLiteral("QR"), { QStringLiteral("upiSection") } },
        { QStringLiteral("myQr"), { QStringLiteral("upiSection") } },
        { QStringLiteral("3"), { QStringLiteral("signatureSection") } },
        { QStringLiteral("profile"), { QStringLiteral("profileSection") } },
        { QStringLiteral("upi bank"), { QStringLiteral("upiSection") } },
        { QStringLiteral("bank"), { QStringLiteral("bankSection") } },
        { std::nullopt,
            { QStringLiteral("profileSection"), QStringLiteral("upiSection"), QStringLiteral("bankSection"),
                QStringLiteral("signatureSection") } },
    };
    for (const auto &c : cases) {
        open(c.section, 1280, false);
        EXPECT_EQ(visibleSections(), c.visible) << c.section.value_or(QStringLiteral("<none>")).toStdString();
    }
}

TEST_F(EditProfileScreenTest, TheFieldsShowTheStoredProfile)
{
    // Replaces the "Retail & Grocery" that SetUp seeded. The holder is first loaded inside open(),
    // so no extra load() is needed.
    seed("businessType", "pharmacy");
    seed("upiId", "velmora@okaxis");
    EditProfileScreen *screen = open();
    EXPECT_EQ(child<QLineEdit>("businessNameLineEdit")->text(), QStringLiteral("Velmora Supermarket"));
    EXPECT_EQ(child<QLineEdit>("userNameLineEdit")->text(), QStringLiteral("Darvik Korvani"));
    EXPECT_EQ(
        child<QPlainTextEdit>("addressEdit")->toPlainText(), QStringLiteral("Shop 4, Market Road, Cuttack 753001"));
    // Shown exactly as stored, in small letters. Capitals are applied by Save, not on display.
    EXPECT_EQ(child<QLineEdit>("bankIfscLineEdit")->text(), QStringLiteral("sbin0001234"));
    // The stored word "pharmacy" is matched to the tile's full name, so older or shorter spellings
    // still select a tile.
    EXPECT_EQ(screen->selectedStoreType(), QStringLiteral("Pharmacy & Medical"));
    EXPECT_TRUE(child<StoreTypeTile>("PharmacyMedicalStoreTile")->isSelected());
    EXPECT_FALSE(child<StoreTypeTile>("RetailGroceryStoreTile")->isSelected());
    // The id goes into the link as it is, with its @, while the space in the name becomes %20.
    EXPECT_EQ(screen->upiPreviewLink(), QStringLiteral("upi://pay?pa=velmora@okaxis&pn=Velmora%20Supermarket"));
    // Qt takes a single & in a button's text as the mark of a shortcut letter and does not draw
    // it, which matters for names such as "Pharmacy & Medical".
    EXPECT_TRUE(test::loneAmpersands(screen).isEmpty())
        << test::loneAmpersands(screen).join(QLatin1Char('\n')).toStdString();
    test::saveScreenshot(screen, QStringLiteral("profile_editor_wide_all"));
}

TEST_F(EditProfileScreenTest, TheQrFollowsTheUpiFieldAndNeedsAnAt)
{
    EditProfileScreen *screen = open(QStringLiteral("upi"));
    auto *upi = child<QLineEdit>("upiIdLineEdit");
    // Blanks alone count as no id, so there is neither a link nor a panel.
    retype(upi, QStringLiteral("   "));
    EXPECT_FALSE(screen->upiPreviewLink());
    EXPECT_FALSE(shown("qrPreviewPanel"));
    retype(upi, QStringLiteral("9876543210"));
    EXPECT_FALSE(screen->upiPreviewLink());
    // The digits were typed one at a time, so an empty list covers each partial text as well as
    // the final one.
    EXPECT_TRUE(encoded.isEmpty()) << "no text without an @ reaches the encoder";

    // With the name cleared the link falls back to "Store" as the payee, so pn is not left empty.
    retype(child<QLineEdit>("businessNameLineEdit"), QString());
    retype(upi, QStringLiteral("velmora@okaxis"));
    // Typing goes key by key, so the list may also hold links for a half-typed id. Only the last
    // one belongs to the finished text.
    EXPECT_EQ(encoded.last(), QStringLiteral("upi://pay?pa=velmora@okaxis&pn=Store"));
    EXPECT_TRUE(shown("qrPreviewPanel"));
    EXPECT_TRUE(child<UpiQrPreview>("upiQrPreview")->isDrawn());
    EXPECT_EQ(child<UpiQrPreview>("upiQrPreview")->size(), QSize(70, 70));

    // The link follows the name field too, not just the id. The & has to become %26, because a
    // bare & would end the pn value and start a new parameter: "Sharma & Sons" gives
    // Sharma%20%26%20Sons.
    retype(child<QLineEdit>("businessNameLineEdit"), QStringLiteral("Sharma & Sons"));
    EXPECT_EQ(encoded.last(), QStringLiteral("upi://pay?pa=velmora@okaxis&pn=Sharma%20%26%20Sons"));
    EXPECT_EQ(screen->upiPreviewLink(), encoded.last());
    test::saveScreenshot(screen, QStringLiteral("profile_editor_section_upi"));

    // A link the encoder cannot draw leaves the panel with the grey symbol.
    qrFails = true;
    retype(upi, QStringLiteral("velmora@oksbi"));
    // Whether the panel shows depends on the id, and whether the symbol is drawn depends on the
    // encoder, so the two are checked apart.
    EXPECT_TRUE(shown("qrPreviewPanel"));
    EXPECT_FALSE(child<UpiQrPreview>("upiQrPreview")->isDrawn());
}

TEST_F(EditProfileScreenTest, TheSignaturePreviewTellsEveryStoredForm)
{
    const QString base64 = QString::fromLatin1(test::pngBytes(60, 30).toBase64());
    QString broken;
    // Breaks the same image into lines of 16 characters, as wrapped base64 is stored, so the
    // decoder has to skip the line ends.
    for (qsizetype i = 0; i < base64.size(); i += 16)
        broken += base64.mid(i, 16) + QLatin1Char('\n');
    // Two failures are told apart. Text that is not base64 previews as "No Signature", and text
    // that decodes but is no image as "Invalid Signature". The button goes by whether anything is
    // stored, so both of these still say "Change Signature".
    const struct
    {
        QString stored;
        const char *preview; // "" for an image
        const char *button;
    } cases[] = {
        { QStringLiteral("data:image/png;base64,") + base64, "", "Change Signature" },
        { broken, "", "Change Signature" },
        { QStringLiteral("this is not base64!"), "No Signature", "Change Signature" },
        { QStringLiteral("aGVsbG8gd29ybGQ="), "Invalid Signature", "Change Signature" },
        { QString(), "No Signature", "Upload Signature Image" },
    };
    for (const auto &c : cases) {
        storage->rows.rows.insert(QStringLiteral("authorizedSignatureBase64"), c.stored);
        // Needed on every round: open() would keep the holder of the first case and show its
        // signature again.
        load();
        EditProfileScreen *screen = open(QStringLiteral("sign"), 1280, false);
        EXPECT_EQ(screen->signaturePreviewText(), QLatin1String(c.preview)) << c.stored.left(30).toStdString();
        EXPECT_EQ(child<QPushButton>("uploadSignatureButton")->text(), QLatin1String(c.button));
        // Remove is offered for any stored text, even one that cannot be drawn, so that a broken
        // signature can still be taken away.
        EXPECT_EQ(!child<QPushButton>("removeSignatureButton")->isHidden(), !c.stored.isEmpty());
    }
}

TEST_F(EditProfileScreenTest, RemoveThenSaveStoresAnEmptySignature)
{
    // The temporary byte array lives until the end of this statement, so its pointer is valid for
    // as long as seed() reads it.
    seed("authorizedSignatureBase64", QString::fromLatin1(test::pngBytes(40, 20).toBase64()).toLatin1().constData());
    EditProfileScreen *screen = open(QStringLiteral("signature"));
    // An empty preview text means that the image itself is showing.
    EXPECT_EQ(screen->signaturePreviewText(), QString());
    test::saveScreenshot(screen, QStringLiteral("profile_editor_section_signature"));
    press(child<QPushButton>("removeSignatureButton"));
    EXPECT_EQ(screen->signaturePreviewText(), QStringLiteral("No Signature"));
    EXPECT_EQ(child<QPushButton>("uploadSignatureButton")->text(), QStringLiteral("Upload Signature Image"));
    EXPECT_TRUE(child<QPushButton>("removeSignatureButton")->isHidden());
    EXPECT_TRUE(storage->row("authorizedSignatureBase64")->size() > 0) << "nothing is stored before Save";
    press(child<QPushButton>("barSaveButton"));
    QTRY_COMPARE(locations, QStringList { QStringLiteral("/more") });
    // The row must exist and hold empty text. An absent row would give nullopt, which is not equal
    // to an empty string, and the comparison would fail.
    EXPECT_EQ(storage->row("authorizedSignatureBase64"), QString());
    // The preference store carries a copy of the setting, so removing only the row would leave the
    // old signature there.
    EXPECT_EQ(platform::preferences().getString(QStringLiteral("authorizedSignatureBase64")), QString());
}

TEST_F(EditProfileScreenTest, ASignatureNeverSetStaysAsStored)
{
    // Never set: Save writes no signature at all.
    open();
    retype(child<QLineEdit>("userNameLineEdit"), QStringLiteral("Asha"));
    press(child<QPushButton>("barSaveButton"));
    QTRY_COMPARE(locations.size(), 1);
    // Absent, not empty: saving another field must not create a signature row.
    EXPECT_FALSE(storage->row("authorizedSignatureBase64"));
    EXPECT_EQ(storage->row("userName"), QStringLiteral("Asha"));

    // Stored but undecodable: sent back as it was.
    locations.clear();
    // The * is outside the base64 alphabet, so the page cannot draw this value.
    seed("authorizedSignatureBase64", "legacy*text");
    // Rebuilds the holder, because the one left from the first half does not know the new row.
    load();
    open();
    press(child<QPushButton>("barSaveButton"));
    QTRY_COMPARE(locations.size(), 1);
    // A value the page cannot read is still the user's data, so a Save made without touching it
    // must not blank it.
    EXPECT_EQ(storage->row("authorizedSignatureBase64"), QStringLiteral("legacy*text"));
}

TEST_F(EditProfileScreenTest, APickedImageBecomesTheSignatureAndAFailedPickChangesNothing)
{
    const QByteArray png = test::pngBytes(80, 40);
    const QString path = tempPath(QStringLiteral("sign.png"));
    test::writeFile(path, png);
    // The test keeps its own pointer to the fake, so it can change the next answer while the page
    // is open.
    auto picker = std::make_shared<FakeFileSelector>();
    picker->setNextOpen(path);
    files = picker;
    EditProfileScreen *screen = open(QStringLiteral("signature"));
    press(child<QPushButton>("uploadSignatureButton"));
    // The file's bytes are kept as plain base64, without the "data:image/png;base64," prefix that
    // a stored value may carry.
    EXPECT_EQ(screen->signature(), QString::fromLatin1(png.toBase64()));
    EXPECT_EQ(screen->signaturePreviewText(), QString());
    EXPECT_EQ(child<QPushButton>("uploadSignatureButton")->text(), QStringLiteral("Change Signature"));
    EXPECT_FALSE(storage->row("authorizedSignatureBase64")) << "nothing is stored before Save";

    // Cancelled: nothing changes.
    picker->setNextOpen(std::nullopt);
    press(child<QPushButton>("uploadSignatureButton"));
    // Compared with the first picked image, so a cancel neither clears the signature nor brings
    // back the stored one.
    EXPECT_EQ(screen->signature(), QString::fromLatin1(png.toBase64()));

    // A file that has gone by the time it is read.
    picker->setNextOpen(tempPath(QStringLiteral("gone.png")));
    // This path was never written, so the choice succeeds and the reading fails.
    press(child<QPushButton>("uploadSignatureButton"));
    // Stops the test here if the list is empty, since the next line reads its first entry.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QLatin1String("Failed to load image: "))) << errors[0].toStdString();
    EXPECT_EQ(screen->signature(), QString::fromLatin1(png.toBase64()));

    // The dialog itself failing.
    files = std::make_shared<FailingFileSelector>();
    errors.clear();
    // The open page still has the earlier selector, so a new one is built to receive the failing
    // one.
    open(QStringLiteral("signature"));
    press(child<QPushButton>("uploadSignatureButton"));
    EXPECT_EQ(errors, QStringList { QStringLiteral("Failed to load image: the file dialog could not be opened") });
}

TEST_F(EditProfileScreenTest, ATileTapSavesOnlyTheTypeAndBackDropsTheOtherEdits)
{
    EditProfileScreen *screen = open(QStringLiteral("profile"));
    // An edit left unsaved on purpose. It must reach the storage neither with the tile's own save
    // nor on the way back.
    retype(child<QLineEdit>("businessNameLineEdit"), QStringLiteral("Renamed Mart"));
    QSignalSpy idle(bloc.get(), &SettingsBloc::idle);
    press(child<StoreTypeTile>("ElectronicsMobileStoreTile"));
    ASSERT_TRUE(idle.wait(5000));
    EXPECT_EQ(screen->selectedStoreType(), QStringLiteral("Electronics & Mobile"));
    EXPECT_EQ(storage->row("businessType"), QStringLiteral("Electronics & Mobile"));
    // The type is kept under two keys, and a tap has to write both or they would disagree.
    EXPECT_EQ(storage->row("businessCategory"), QStringLiteral("Electronics & Mobile"));
    // The tap stores the type alone and not the form, so the row still has its old name although
    // the field says "Renamed Mart".
    EXPECT_EQ(storage->row("businessName"), QStringLiteral("Velmora Supermarket"));
    EXPECT_EQ(bloc->state().businessType, QStringLiteral("Electronics & Mobile"));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(locations.isEmpty()) << "a tile tap does not leave";

    // Back: pop when there is a page below, else the More screen; no save.
    canPop = true;
    screen->goBack();
    EXPECT_EQ(pops, 1);
    canPop = false;
    // Alt+Left goes through the page's keyboard path, whereas the call above went straight to
    // goBack().
    QTest::keyClick(child<QLineEdit>("userNameLineEdit"), Qt::Key_Left, Qt::AltModifier);
    // One entry only, which also shows that the earlier pop did not open the More screen as well.
    EXPECT_EQ(locations, QStringList { QStringLiteral("/more") });
    // Gives a mistaken save time to reach the storage before the rows are checked.
    QTest::qWait(50);
    EXPECT_EQ(storage->row("businessName"), QStringLiteral("Velmora Supermarket"));
    EXPECT_EQ(storage->row("businessType"), QStringLiteral("Electronics & Mobile"));
}

TEST_F(EditProfileScreenTest, SaveTrimsEveryFieldCapitalisesCodesAndWritesTheBankBack)
{
    open();
    retype(child<QLineEdit>("businessNameLineEdit"), QStringLiteral("  Sharma & Sons  "));
    retype(child<QLineEdit>("userNameLineEdit"), QStringLiteral(" Ravi Sharma "));
    retype(child<QLineEdit>("phoneLineEdit"), QStringLiteral(" 9000012345 "));
    retype(child<QLineEdit>("gstinLineEdit"), QStringLiteral(" 27aapfu0939f1zv "));
    retype(child<QLineEdit>("upiIdLineEdit"), QStringLiteral(" sharma@okicici "));
    auto *address = child<QPlainTextEdit>("addressEdit");
    // The address has line breaks around it as well as blanks, and both must go. Only the outer
    // ones are trimmed: the break between the two terms below has to survive.
    address->setPlainText(QStringLiteral("\n  12 Station Road, Pune  \n"));
    child<QPlainTextEdit>("termsEdit")->setPlainText(QStringLiteral("  1. No returns.\n2. Pune jurisdiction.  "));
    // Capitals are applied while typing, but the outer blanks stay until Save, so the text is not
    // trimmed under the cursor.
    EXPECT_EQ(child<QLineEdit>("gstinLineEdit")->text(), QStringLiteral(" 27AAPFU0939F1ZV ")) << "typed in capitals";
    press(child<QPushButton>("barSaveButton"));
    // Checked straight after the key press, before the event loop has run again.
    EXPECT_TRUE(locations.isEmpty()) << "the page waits for the holder";
    QTRY_COMPARE(locations, QStringList { QStringLiteral("/more") });
    EXPECT_EQ(nameAtLeave, QStringLiteral("Sharma & Sons")) << "stored before the page left";
    EXPECT_EQ(messages, QStringList { QStringLiteral("Business profile & store configuration updated!") });
    EXPECT_TRUE(errors.isEmpty());
    const struct
    {
        const char *key;
        const char *value;
    } stored[] = {
        { "businessName", "Sharma & Sons" },
        { "userName", "Ravi Sharma" },
        { "businessPhone", "9000012345" },
        { "businessGstin", "27AAPFU0939F1ZV" },
        { "upiId", "sharma@okicici" },
        { "businessAddress", "12 Station Road, Pune" },
        { "invoiceTerms", "1. No returns.\n2. Pune jurisdiction." },
        { "businessType", "Retail & Grocery" },
        { "businessCategory", "Retail & Grocery" },
        { "bankName", "State Bank of India" },
        { "bankAccountNumber", "123456789012" },
        { "bankIfsc", "SBIN0001234" },
    };
    // Each value must be in the storage and in the preference store alike. The type was not
    // touched and is written back under both its keys, and the seeded "sbin0001234" comes back in
    // capitals although its field cannot be edited.
    for (const auto &s : stored) {
        EXPECT_EQ(storage->row(s.key), q(s.value)) << s.key;
        EXPECT_EQ(platform::preferences().getString(QLatin1String(s.key)), q(s.value)) << s.key;
    }
}

// Where customers' money goes is the owner's: with a master PIN set, a changed UPI id waits
// for it in the owner's session and a member's alike, and a wrong one stores nothing.
TEST_F(EditProfileScreenTest, AChangedUpiIdWaitsForTheMasterPinInEverySession)
{
    const test::OwnerAgain ownerAgain;
    AppLockService &lock = AppLockService::instance();
    lock.resetForTests();
    lock.setMasterPin(QStringLiteral("2580"));
    // Both rounds share the holder and the storage, so the member starts from the id that the
    // owner's round has just saved.
    for (const bool member : { false, true }) {
        SCOPED_TRACE(member ? "member" : "owner");
        if (member)
            ASSERT_TRUE(test::signInRavi({ { StaffSession::kManageSettings, true } }));
        else
            StaffSession::instance().signInOwner();
        // No UPI id is seeded, so this is nullopt for the owner and "owner@okaxis" for the member.
        // Rejected attempts must leave exactly this behind.
        const std::optional<QString> before = storage->row("upiId");
        // A different id for each session, so that every round really is a change. Saving the same
        // id again would not put the prompt to the test.
        const QString typed = member ? QStringLiteral("ravi@okaxis") : QStringLiteral("owner@okaxis");
        open(QStringLiteral("upi"));
        retype(child<QLineEdit>("upiIdLineEdit"), typed);
        press(child<QPushButton>("barSaveButton"));
        // Looks the dialog up afresh each time, because it comes and goes within a round and a
        // kept pointer would go stale.
        const auto approval = [] { return qobject_cast<MasterPinDialog *>(QApplication::activeModalWidget()); };
        QTRY_VERIFY(approval());
        auto *field = approval()->findChild<QLineEdit *>(QStringLiteral("masterPinField"));
        QTest::keyClicks(field, QStringLiteral("1111"));
        QTest::keyClick(field, Qt::Key_Return);
        // A wrong PIN leaves the dialog open with its message, so another try is possible.
        QTRY_COMPARE(approval()->message(), QStringLiteral("Incorrect PIN"));
        EXPECT_EQ(storage->row("upiId"), before);
        // Closing the prompt abandons the save: no row is written and the page stays.
        QTest::keyClick(approval(), Qt::Key_Escape);
        QTRY_VERIFY(!approval());
        // A write let through by mistake would come later, from the event loop, so it is given
        // time to show.
        QTest::qWait(50);
        EXPECT_EQ(storage->row("upiId"), before);
        EXPECT_TRUE(locations.isEmpty());

        // The typed id is still in the field, so Save asks again. The earlier refusal must not
        // count as an answer.
        press(child<QPushButton>("barSaveButton"));
        QTRY_VERIFY(approval());
        field = approval()->findChild<QLineEdit *>(QStringLiteral("masterPinField"));
        QTest::keyClicks(field, QStringLiteral("2580"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(storage->row("upiId"), std::optional<QString>(typed));
        // The list would otherwise still hold this round's departure and fail the member's check
        // that the page has not left.
        locations.clear();
    }
}

TEST_F(EditProfileScreenTest, AGstinWithAWrongCheckCharacterStopsSave)
{
    // Opened on the UPI section so that the GSTIN field is out of sight, and Save has to switch
    // sections to show what is wrong.
    EditProfileScreen *screen = open(QStringLiteral("upi"));
    auto *gstin = child<QLineEdit>("gstinLineEdit");
    // The last character of a GSTIN is computed from the 14 before it. For 27AAPFU0939F1Z that is
    // V, so the X here is well formed but wrong. The text is set directly because the field is
    // hidden and cannot be typed into.
    gstin->setText(QStringLiteral("27AAPFU0939F1ZX"));
    retype(child<QLineEdit>("upiIdLineEdit"), QStringLiteral("kept@okaxis"));
    press(child<QPushButton>("barSaveButton"));
    QTest::qWait(50);
    EXPECT_TRUE(locations.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(storage->row("businessGstin"));
    // The new UPI id is good, yet it is held back too: one bad field stops the whole save instead
    // of storing the rest.
    EXPECT_FALSE(storage->row("upiId"));
    // The field is brought on screen, with its message, focused; the other input is kept.
    EXPECT_EQ(screen->selectedSection(), 0);
    EXPECT_TRUE(shown("gstinErrorLabel"));
    EXPECT_TRUE(child<QLabel>("gstinErrorLabel")->text().contains(QLatin1String("last character")));
    EXPECT_TRUE(gstin->hasFocus());
    EXPECT_EQ(child<QLineEdit>("upiIdLineEdit")->text(), QStringLiteral("kept@okaxis"));
    test::saveScreenshot(screen, QStringLiteral("profile_editor_gstin_error"));

    // Mending the character hides the message and lets Save through; empty is allowed too.
    QTest::keyClick(gstin, Qt::Key_Backspace);
    EXPECT_FALSE(shown("gstinErrorLabel"));
    // The Backspace took only the X away. The small v is turned into a capital and completes the
    // number.
    QTest::keyClicks(gstin, QStringLiteral("v"));
    press(child<QPushButton>("barSaveButton"));
    QTRY_COMPARE(locations.size(), 1);
    EXPECT_EQ(storage->row("businessGstin"), QStringLiteral("27AAPFU0939F1ZV"));
    EXPECT_EQ(storage->row("upiId"), QStringLiteral("kept@okaxis"));
}

TEST_F(EditProfileScreenTest, AnEmptyGstinIsAllowed)
{
    seed("businessGstin", "27AAPFU0939F1ZV");
    open();
    retype(child<QLineEdit>("gstinLineEdit"), QString());
    press(child<QPushButton>("barSaveButton"));
    QTRY_COMPARE(locations.size(), 1);
    // The row is overwritten with empty text, so the old number does not linger once its field has
    // been cleared.
    EXPECT_EQ(storage->row("businessGstin"), QString());
}

TEST_F(EditProfileScreenTest, AFailingStorageKeepsThePageWithItsInput)
{
    EditProfileScreen *screen = open();
    // Switched on only after the page is open. It affects writes alone, so the form is already
    // filled from the storage.
    storage->failWith = QStringLiteral("disk I/O error");
    retype(child<QLineEdit>("businessNameLineEdit"), QStringLiteral("Unsaved Name"));
    press(child<QPushButton>("barSaveButton"));
    // True as soon as the key press returns, since the outcome arrives later through the event
    // loop. This is what keeps the button disabled against a second press.
    EXPECT_TRUE(screen->isSaving());
    EXPECT_FALSE(child<QPushButton>("barSaveButton")->isEnabled()) << "one save at a time";
    QTRY_VERIFY(!screen->isSaving());
    EXPECT_TRUE(locations.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
    // Guards the read of the first entry on the next line.
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_EQ(errors[0], QStringLiteral("Failed to update business details: disk I/O error"));
    EXPECT_EQ(child<QLineEdit>("businessNameLineEdit")->text(), QStringLiteral("Unsaved Name"));
    EXPECT_TRUE(child<QPushButton>("barSaveButton")->isEnabled());

    // A store-type tap that cannot be stored says so too.
    errors.clear();
    QSignalSpy idle(bloc.get(), &SettingsBloc::idle);
    press(child<StoreTypeTile>("ApparelGarmentsStoreTile"));
    // The holder reports idle after a failed write as well, so the wait ends and the message can
    // be checked.
    ASSERT_TRUE(idle.wait(5000));
    EXPECT_EQ(errors, QStringList { QStringLiteral("Failed to update business details: disk I/O error") });

    // Once the storage works again the same input saves.
    storage->failWith.clear();
    // Emptied so that the last check speaks only of the save that should work.
    errors.clear();
    press(child<QPushButton>("barSaveButton"));
    // The input was never typed again, so this save succeeds only if the failure left both the
    // form and the button usable.
    QTRY_COMPARE(locations.size(), 1);
    EXPECT_EQ(storage->row("businessName"), QStringLiteral("Unsaved Name"));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(EditProfileScreenTest, WideAndNarrowArrangeAsTheyShould)
{
    EditProfileScreen *screen = open(std::nullopt, 1280);
    EXPECT_TRUE(screen->isWideLayout());
    EXPECT_FALSE(shown("profileHeaderBox"));
    EXPECT_FALSE(shown("profileBottomBar"));
    EXPECT_TRUE(shown("barSaveButton"));
    // The number per row is settled by a layout pass after the window is shown, so it is polled.
    QTRY_COMPARE(screen->storeTilesPerRow(), 2);
    // Measures from the top of the window, so fields with different parents can be compared. Equal
    // values mean side by side, a smaller one means above.
    const auto top = [this](const char *name) { return child<QWidget>(name)->mapTo(window.get(), QPoint()).y(); };
    EXPECT_EQ(top("businessNameLineEdit"), top("userNameLineEdit"));
    EXPECT_EQ(top("phoneLineEdit"), top("gstinLineEdit"));
    EXPECT_EQ(top("bankAccountLineEdit"), top("bankIfscLineEdit"));
    EXPECT_EQ(top("RetailGroceryStoreTile"), top("PharmacyMedicalStoreTile"));
    EXPECT_LE(child<QWidget>("profileColumn")->width(), EditProfileScreen::kMaxContentWidth);

    screen->resize(1700, 860);
    // The window is now wider than the limit, so the column stops growing and sits exactly at it.
    // At 1280 it only had to be no wider.
    QTRY_COMPARE(child<QWidget>("profileColumn")->width(), EditProfileScreen::kMaxContentWidth);

    screen->resize(700, 860);
    QTRY_VERIFY(!screen->isWideLayout());
    EXPECT_TRUE(shown("profileHeaderBox"));
    EXPECT_TRUE(shown("profileBackButton"));
    EXPECT_TRUE(shown("profileBottomBar"));
    EXPECT_EQ(child<QPushButton>("bottomSaveButton")->text(), QStringLiteral("Save Business Settings"));
    EXPECT_FALSE(shown("barSaveButton"));
    EXPECT_EQ(screen->storeTilesPerRow(), 1);
    // Polled because the rows are rearranged after the resize. Once the first pair is stacked, the
    // others are compared directly.
    QTRY_VERIFY(top("businessNameLineEdit") < top("userNameLineEdit"));
    EXPECT_LT(top("phoneLineEdit"), top("gstinLineEdit"));
    EXPECT_LT(top("bankAccountLineEdit"), top("bankIfscLineEdit"));
    EXPECT_LT(top("RetailGroceryStoreTile"), top("PharmacyMedicalStoreTile"));
    test::saveScreenshot(screen, QStringLiteral("profile_editor_narrow_all"));

    // The header's Back leaves as the system back does.
    press(child<QPushButton>("profileBackButton"));
    EXPECT_EQ(locations, QStringList { QStringLiteral("/more") });
}

TEST_F(EditProfileScreenTest, TheBankFieldsCannotBeReachedYetShowTheStoredValues)
{
    EditProfileScreen *screen = open(QStringLiteral("bank"));
    for (const char *name : { "bankNameLineEdit", "bankAccountLineEdit", "bankIfscLineEdit" }) {
        auto *field = child<QLineEdit>(name);
        EXPECT_FALSE(field->isEnabled()) << name;
        // Disabling a field stops typing, and the focus policy also keeps Tab and clicks from
        // landing on it.
        EXPECT_EQ(field->focusPolicy(), Qt::NoFocus) << name;
    }
    EXPECT_EQ(child<QLineEdit>("bankNameLineEdit")->text(), QStringLiteral("State Bank of India"));
    auto *first = child<QPushButton>("profilePillButton");
    first->setFocus(Qt::TabFocusReason);
    // Twelve steps from the first pill go past the other pills and through the section. The cast
    // gives null for anything that is not a line edit, so one stop on a bank field fails the test.
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(qobject_cast<QLineEdit *>(QApplication::focusWidget()), nullptr)
            << QApplication::focusWidget()->objectName().toStdString();
    }
    EXPECT_TRUE(shown("disabledBadgeLabel"));
    test::saveScreenshot(screen, QStringLiteral("profile_editor_section_bank"));
}

TEST_F(EditProfileScreenTest, PillsByTabAndEnterShowOneSection)
{
    EditProfileScreen *screen = open();
    press(child<QPushButton>("profilePillButton"), Qt::Key_Return);
    EXPECT_EQ(visibleSections(), QStringList { QStringLiteral("profileSection") });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>("upiPillButton"));
    // Goes to whichever widget has the focus, so this works only if the Tab above really landed on
    // the pill.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(screen->selectedSection(), 1);
    EXPECT_EQ(visibleSections(), QStringList { QStringLiteral("upiSection") });
    EXPECT_TRUE(child<QPushButton>("upiPillButton")->isChecked());
    EXPECT_FALSE(child<QPushButton>("profilePillButton")->isChecked());
    // Two steps: the first lands on the bank pill, which is left unpressed, and the second on the
    // signature pill.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>("signaturePillButton"));
    // Key_Enter is the one on the number pad, a different code from Key_Return, and a pill must
    // answer to both.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    EXPECT_EQ(visibleSections(), QStringList { QStringLiteral("signatureSection") });
    // The fields keep what was typed while sections switch.
    screen->scrollToSection(QStringLiteral("profile"));
    retype(child<QLineEdit>("userNameLineEdit"), QStringLiteral("Kept"));
    screen->scrollToSection(QStringLiteral("bank"));
    // The bank section is chosen first, so ending on the profile shows that an unknown name falls
    // back to it and does not simply leave the current section showing.
    screen->scrollToSection(QStringLiteral("nonsense"));
    EXPECT_EQ(visibleSections(), QStringList { QStringLiteral("profileSection") });
    EXPECT_EQ(child<QLineEdit>("userNameLineEdit")->text(), QStringLiteral("Kept"));
    test::saveScreenshot(screen, QStringLiteral("profile_editor_section_profile"));
}

TEST_F(EditProfileScreenTest, FieldsTilesAndSaveByKeyboardAlone)
{
    // At 700 the tiles stand in one column and Save is at the bottom, which is the order the test
    // walks through.
    EditProfileScreen *screen = open(QStringLiteral("profile"), 700);
    // The tiles: arrows move between them, Space chooses and stores at once.
    auto *first = child<StoreTypeTile>("RetailGroceryStoreTile");
    first->setFocus(Qt::TabFocusReason);
    // Right and Down both move one tile on in a single column: from Retail to Pharmacy, then to
    // Electronics. Up goes back to Pharmacy.
    QTest::keyClick(first, Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), child<QWidget>("ElectronicsMobileStoreTile"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), child<QWidget>("PharmacyMedicalStoreTile"));
    QSignalSpy idle(bloc.get(), &SettingsBloc::idle);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // The choice shows at once, before the holder has stored it; the row is checked only after the
    // idle signal.
    EXPECT_EQ(screen->selectedStoreType(), QStringLiteral("Pharmacy & Medical"));
    ASSERT_TRUE(idle.wait(5000));
    EXPECT_EQ(storage->row("businessType"), QStringLiteral("Pharmacy & Medical"));

    // The fields in reading order, then the save bar at the bottom.
    child<QWidget>("GeneralServicesStoreTile")->setFocus(Qt::TabFocusReason);
    const char *order[] = { "businessNameLineEdit", "userNameLineEdit", "phoneLineEdit", "gstinLineEdit", "addressEdit",
        "termsEdit", "bottomSaveButton" };
    for (const char *name : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Stops at the first wrong step, because every later Tab would start from the wrong place
        // and only repeat the failure.
        ASSERT_EQ(QApplication::focusWidget(), child<QWidget>(name))
            << name << " expected, focus on " << QApplication::focusWidget()->objectName().toStdString();
        if (QLatin1String(name) == QLatin1String("userNameLineEdit")) {
            // Tab selects a field's text; End keeps it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" Keyed In"));
        }
    }
    test::saveScreenshot(screen, QStringLiteral("profile_editor_narrow_profile"));
    // The walk ended on the save button, the last name in the list, so Return presses it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(locations, QStringList { QStringLiteral("/more") });
    // The old name is still in front of the typed words. Without the End key the first character
    // would have replaced the selected text.
    EXPECT_EQ(storage->row("userName"), QStringLiteral("Darvik Korvani Keyed In"));
    EXPECT_EQ(storage->row("businessType"), QStringLiteral("Pharmacy & Medical"));
}

TEST_F(EditProfileScreenTest, TheMultiLineFieldsFollowASwitchOfTheme)
{
    // Set before the page is built so that it starts in the light theme, whatever theme was in
    // use.
    test::ScopedAppTheme theme(false);
    open();
    auto *terms = child<QPlainTextEdit>("termsEdit");
    const QString inputFill = [](bool dark) { return palette::css(palette::colours(dark).inputFill); }(true);
    // Makes sure that the dark fill is not there to begin with; otherwise finding it after the
    // switch would prove nothing.
    EXPECT_FALSE(terms->styleSheet().contains(inputFill));
    theme.use(true);
    // The style sheet of an open field has to be rebuilt with the new colours, and that may take a
    // turn of the event loop.
    QTRY_VERIFY(terms->styleSheet().contains(inputFill));
    EXPECT_TRUE(child<QLabel>("bankNoticeTitleLabel")->styleSheet().contains(palette::css(palette::kDark.warningText)));
}
