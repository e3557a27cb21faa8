// The doctor directory: next free key, the name rule, search and badges, the form's
// storage (blank optionals as NULL, one doctor per key), failures shown, the delete
// question, the counter's pick and the keyboard path.
#include "compliance_forms_fixture.h"

#include "core/database/database_errors.h"
#include "core/database/database_rows.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/presentation/widgets/list_row_delegate.h"
#include "features/compliance/domain/doctor_directory_rules.h"
#include "features/compliance/presentation/doctor_directory_dialog.h"
#include "support/screenshots.h"

#include <QtTest/QAbstractItemModelTester>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <nlohmann/json.hpp>

#include <stdexcept>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Builds a Doctor for the rule tests. The id is set to the name, so a test can pass a name where a
// rule takes an id, and a null argument leaves its field unset instead of storing an empty string.
Doctor doctor(const char *name, const char *key = nullptr, const char *reg = nullptr, const char *clinic = nullptr)
{
    Doctor d;
    d.id = QString::fromUtf8(name);
    d.name = QString::fromUtf8(name);
    if (key)
        d.shortcutKey = QString::fromUtf8(key);
    if (reg)
        d.regNo = QString::fromUtf8(reg);
    if (clinic)
        d.clinicHospital = QString::fromUtf8(clinic);
    return d;
}

TEST(DoctorRulesTest, NextFreeKeySkipsTakenAndNonNumericKeys)
{
    // Keys 1, 2 and 4 are held, so the answer is the lowest gap, 3, and not 5, which would follow
    // the highest.
    EXPECT_EQ(
        doctor_rules::nextFreeShortcut({ doctor("a", "1"), doctor("b", "2"), doctor("c", "4") }), QStringLiteral("3"));
    // "A" is not a number and 2 is held, so 1 is still free although two doctors have keys.
    EXPECT_EQ(doctor_rules::nextFreeShortcut({ doctor("a", "A"), doctor("b", "2") }), QStringLiteral("1"));
    // With 1 to 99 held there is nothing left to offer, and the result is an empty string rather
    // than 100.
    std::vector<Doctor> full;
    for (int key = 1; key <= 99; ++key)
        full.push_back(doctor("d", QString::number(key).toUtf8().constData()));
    EXPECT_EQ(doctor_rules::nextFreeShortcut(full), QString());
}

TEST(DoctorRulesTest, NamePrefixRule)
{
    // Outer spaces are trimmed before the prefix is added. The check for an existing prefix is
    // case sensitive: "Dr" and "Dr." are kept as typed, while "dr neel sen" gains a prefix in
    // front of its own.
    const std::pair<const char *, const char *> cases[] = {
        { "Neel Sen", "Dr. Neel Sen" },
        { "Dr Neel Sen", "Dr Neel Sen" },
        { "Dr. Neel Sen", "Dr. Neel Sen" },
        { "dr neel sen", "Dr. dr neel sen" },
        { "  Neel Sen ", "Dr. Neel Sen" },
    };
    for (const auto &[typed, stored] : cases)
        EXPECT_EQ(doctor_rules::prefixedName(QString::fromUtf8(typed)), QString::fromUtf8(stored)) << typed;
}

TEST(DoctorRulesTest, SearchMatchesNameRegistrationClinicOrTheExactKey)
{
    // The digit 2 stands in four places: as a whole key, inside key 12, inside a registration and
    // inside a clinic name.
    const std::vector<Doctor> doctors = { doctor("Dr. Rao", "2"), doctor("Dr. Sen", "12"),
        doctor("Dr. Iyer", nullptr, "MMC-27"), doctor("Dr. Das", nullptr, nullptr, "Clinic 2") };
    // The result holds indexes into the given list, in list order. Index 1 is missing because a
    // key must match whole, and 12 is not 2.
    EXPECT_EQ(doctor_rules::filtered(doctors, QStringLiteral("2")), (std::vector<int> { 0, 2, 3 }));
    // The query is trimmed and compared without case, so "  SEN " finds "Dr. Sen" at index 1.
    EXPECT_EQ(doctor_rules::filtered(doctors, QStringLiteral("  SEN ")), (std::vector<int> { 1 }));
    EXPECT_EQ(doctor_rules::filtered(doctors, QString()).size(), 4u);
    // "02" finds the doctor with key 2, so a leading zero makes no difference. The last argument
    // is the id to leave out, and "x" belongs to nobody here.
    EXPECT_EQ(
        doctor_rules::keyHolder(doctors, QStringLiteral("02"), QStringLiteral("x"))->name, QStringLiteral("Dr. Rao"));
    // Leaving out Dr. Rao, whose id equals the name in these tests, leaves no holder of key 2.
    // This is what lets a doctor keep the same key when edited.
    EXPECT_FALSE(doctor_rules::keyHolder(doctors, QStringLiteral("2"), QStringLiteral("Dr. Rao")));
}

// Runs the dialog against the fixture's database. A test seeds rows with addDoctor, replaces
// entries of deps if it needs a failure, and then calls open(); the lookup helpers read from the
// dialog that open() stored, so they come after it.
class DoctorDirectoryTest : public ComplianceFormsTest
{
protected:
    void TearDown() override
    {
        // The dialog is deleted before the base fixture is torn down. If it has already been
        // destroyed, the QPointer is null and there is no second delete.
        if (directory)
            delete directory.data();
        ComplianceFormsTest::TearDown();
    }

    void addDoctor(const char *id, const char *name, const char *key, const char *reg = nullptr)
    {
        // Writes the row directly, without the form and its checks, so a test can seed states the
        // form refuses, such as two doctors on key 3. A null key or registration is bound as an
        // invalid QVariant and lands as NULL.
        db()->execute(QStringLiteral("INSERT INTO doctors (id, user_id, name, reg_no, shortcut_key, created_at, "
                                     "updated_at) VALUES (?, 'local_default_user', ?, ?, ?, 'x', 'x')"),
            { QString::fromUtf8(id), QString::fromUtf8(name), reg ? QVariant(QString::fromUtf8(reg)) : QVariant(),
                key ? QVariant(QString::fromUtf8(key)) : QVariant() });
    }

    // Shows the dialog and waits for its first load, so the list can be read as soon as this
    // returns. Without a callback the directory is opened for upkeep and has no select button.
    DoctorDirectoryDialog *open(DoctorDirectoryDialog::OnSelected onSelected = {})
    {
        directory = DoctorDirectoryDialog::show(host.get(), std::move(onSelected), deps);
        EXPECT_TRUE(QTest::qWaitFor([this] { return directory && !directory->isLoading(); }));
        return directory.data();
    }
    // The form is looked up as a child of the directory each time, so null means it is closed.
    // Tests wait on that to learn that a save or a cancel has ended.
    DoctorFormDialog *doctorForm() const { return directory ? directory->findChild<DoctorFormDialog *>() : nullptr; }
    QLineEdit *formField(const char *key) const
    {
        // The object name is the column name plus "LineEdit": "reg_no" finds "reg_noLineEdit". The
        // form must be open.
        return doctorForm()->findChild<QLineEdit *>(QLatin1String(key) + QStringLiteral("LineEdit"));
    }
    QString formLabel(const char *name) const
    {
        const QLabel *label = doctorForm()->findChild<QLabel *>(QLatin1String(name));
        // A hidden label reads as empty, so a stale text under a hidden error does not count as an
        // error.
        return label && !label->isHidden() ? label->text() : QString();
    }
    QStringList badges() const
    {
        // Badges are read from the model, so they follow the rows left by the current search and
        // not the full list of doctors.
        QStringList list;
        for (int row = 0; row < directory->model()->rowCount(); ++row)
            list.append(directory->model()->index(row).data(ListRowDelegate::GlyphRole).toString());
        return list;
    }
    QString message() const
    {
        FloatingMessage *bar = FloatingMessage::of(directory.data());
        // Empty when no message bar is showing, which lets a test wait for the text to become
        // non-empty.
        return bar && bar->isShowing() ? bar->text() : QString();
    }

    // Starts from the production functions; a test overwrites single entries before open() hands
    // the set to the dialog.
    DoctorDirectoryDialog::Deps deps = DoctorDirectoryDialog::Deps::production();
    QPointer<DoctorDirectoryDialog> directory;
};

TEST_F(DoctorDirectoryTest, ListsSearchesAndNumbersTheShownCards)
{
    addDoctor("d1", "Dr. Rao", "2", "MMC-1");
    addDoctor("d2", "Dr. Sen", "12");
    addDoctor("d3", "Dr. Iyer", nullptr);
    addDoctor("d4", "Dr. Das", nullptr, "REG-2");
    open();
    // Attached before the searches below, so the model's change signals are checked while rows
    // come and go.
    QAbstractItemModelTester tester(directory->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    // A doctor with a key shows that key. One without shows "#" and the position counted from 1,
    // so the third and fourth rows give "#3" and "#4".
    EXPECT_EQ(badges(),
        QStringList({ QStringLiteral("2"), QStringLiteral("12"), QStringLiteral("#3"), QStringLiteral("#4") }));
    EXPECT_EQ(DoctorListModel::chips(directory->model()->doctorAt(0)), QStringLiteral("Key: 2   Reg: MMC-1"));
    EXPECT_FALSE(directory->findChild<QPushButton *>(QStringLiteral("selectDoctorButton")));

    auto *search = directory->findChild<QLineEdit *>(QStringLiteral("doctorSearchLineEdit"));
    search->setText(QStringLiteral("2"));
    // Key 2 exactly (not 12), and the registration that contains "2"; positions follow.
    EXPECT_EQ(badges(), QStringList({ QStringLiteral("2"), QStringLiteral("#2") }));
    search->setText(QStringLiteral("  iyer "));
    // The position is counted within the search result: Dr. Iyer was "#3" in the full list and is
    // "#1" here.
    EXPECT_EQ(badges(), QStringList({ QStringLiteral("#1") }));
    search->setText(QStringLiteral(" nobody "));
    // The search itself ignores outer spaces, but the title quotes the text as it was typed,
    // spaces included.
    EXPECT_EQ(directory->findChild<QLabel *>(QStringLiteral("doctorsEmptyTitle"))->text(),
        QStringLiteral("No doctors matching \" nobody \""));
    saveScreenshot(directory->content(), QStringLiteral("doctor_directory_no_match"));
    search->clear();
    saveScreenshot(directory->content(), QStringLiteral("doctor_directory_filled"));
}

TEST_F(DoctorDirectoryTest, EmptyDirectoryInvitesTheFirstDoctor)
{
    open();
    EXPECT_EQ(directory->findChild<QLabel *>(QStringLiteral("doctorsEmptyTitle"))->text(),
        QStringLiteral("No Prescribing Doctors Added Yet"));
    EXPECT_EQ(directory->findChild<QLabel *>(QStringLiteral("doctorsEmptyHint"))->text(),
        QStringLiteral("Click \"+ Add Doctor\" to register your first doctor with a POS shortcut key."));
    saveScreenshot(directory->content(), QStringLiteral("doctor_directory_empty"));
}

TEST_F(DoctorDirectoryTest, NewDoctorGetsTheNextKeyAndBlankOptionalsAreStoredAsNull)
{
    addDoctor("d1", "Dr. Rao", "1");
    addDoctor("d2", "Dr. Sen", "2");
    addDoctor("d4", "Dr. Das", "4");
    open();
    directory->findChild<QPushButton *>(QStringLiteral("addDoctorButton"))->click();
    ASSERT_TRUE(doctorForm());
    // Keys 1, 2 and 4 are taken, so the form offers the gap, 3, and the tip names the same key.
    EXPECT_EQ(formField("shortcut_key")->text(), QStringLiteral("3"));
    EXPECT_TRUE(formLabel("doctorFormTipLabel").contains(QStringLiteral("[3]")));
    saveScreenshot(doctorForm()->content(), QStringLiteral("doctor_form"));
    // A blank name is refused under the field.
    doctorForm()->save();
    EXPECT_EQ(formLabel("nameErrorLabel"), QStringLiteral("Please enter doctor name"));
    formField("name")->setText(QStringLiteral(" Neel Sen "));
    // Spaces alone count as blank, so this field must be stored as NULL, just like the phone that
    // is never touched.
    formField("specialization")->setText(QStringLiteral("   "));
    formField("reg_no")->setText(QStringLiteral(" WBMC-9812 "));
    doctorForm()->save();
    // The save ends later than the call, so the test waits first for the form to close and then
    // for the message on the directory.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !doctorForm(); }));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !message().isEmpty(); }));
    EXPECT_EQ(message(), QStringLiteral("Doctor \"Dr. Neel Sen\" saved with Shortcut Key [3]!"));
    EXPECT_EQ(FloatingMessage::of(directory.data())->colour(), QColor::fromRgba(palette::accent::kTeal));
    const JsonMap row = *db::selectOne(*db(), QStringLiteral("SELECT * FROM doctors WHERE name = 'Dr. Neel Sen'"));
    EXPECT_EQ(row["shortcut_key"], "3");
    EXPECT_EQ(row["reg_no"], "WBMC-9812");
    EXPECT_EQ(row["user_id"], "local_default_user");
    EXPECT_TRUE(row["specialization"].is_null());
    EXPECT_TRUE(row["phone"].is_null());
    // The directory reloads after a save, so the three seeded doctors become four without
    // reopening it.
    EXPECT_TRUE(QTest::qWaitFor([this] { return directory->doctors().size() == 4; }));
}

TEST_F(DoctorDirectoryTest, EditingADoctorWithoutAKeyOffersAndStoresTheNextOne)
{
    addDoctor("d1", "Dr. Rao", "1");
    addDoctor("d2", "Dr. Iyer", nullptr);
    open();
    // Passing a doctor opens the form for editing. This one has no key, so the next free one, 2,
    // is filled in.
    directory->openForm(directory->doctors().at(1));
    EXPECT_EQ(formField("shortcut_key")->text(), QStringLiteral("2"));
    EXPECT_EQ(doctorForm()->findChild<QPushButton *>(QStringLiteral("saveDoctorButton"))->text(),
        QStringLiteral("Update Profile"));
    // Nothing was typed, so the stored key 2 can come from nowhere but the form's own offer.
    doctorForm()->save();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !doctorForm(); }));
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT shortcut_key FROM doctors WHERE id = 'd2'")).toString(),
        QStringLiteral("2"));
}

TEST_F(DoctorDirectoryTest, AKeyHeldByAnotherDoctorIsRefusedAndOldDuplicatesStillList)
{
    // Two rows on one key, as older data may hold them. Loading must list both; the one-key rule
    // is applied when a doctor is saved.
    addDoctor("d1", "Dr. Neel Sen", "3");
    addDoctor("d2", "Dr. Old Copy", "3");
    open();
    EXPECT_EQ(directory->doctors().size(), 2u);
    directory->openForm();
    formField("name")->setText(QStringLiteral("Asha Rao"));
    formField("shortcut_key")->setText(QStringLiteral("3"));
    doctorForm()->save();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !formLabel("shortcut_keyErrorLabel").isEmpty(); }));
    // Both seeded doctors hold key 3, and the message names the first of them.
    EXPECT_EQ(formLabel("shortcut_keyErrorLabel"), QStringLiteral("Key 3 is already used by Dr. Neel Sen."));
    // The refusal adds no row, and the form stays open with the typed name so the user can change
    // just the key.
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT COUNT(*) FROM doctors")).toInt(), 2);
    EXPECT_EQ(formField("name")->text(), QStringLiteral("Asha Rao"));
}

TEST_F(DoctorDirectoryTest, FailedSaveAndDeleteSayWhy)
{
    addDoctor("d1", "Dr. Rao", "1");
    // The two failures differ in type because the shown text depends on it: a plain runtime_error
    // reads "Exception: ...", a DatabaseStateError reads "Bad state: ...".
    deps.insertDoctor = [](const JsonMap &) { throw std::runtime_error("disk I/O error"); };
    deps.deleteDoctor = [](const QString &) { throw DatabaseStateError(QStringLiteral("database is locked")); };
    open();
    directory->openForm();
    formField("name")->setText(QStringLiteral("Asha Rao"));
    doctorForm()->save();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !formLabel("doctorFormErrorLabel").isEmpty(); }));
    EXPECT_EQ(
        formLabel("doctorFormErrorLabel"), QStringLiteral("Could not save the doctor: Exception: disk I/O error"));
    EXPECT_EQ(formField("name")->text(), QStringLiteral("Asha Rao"));
    doctorForm()->reject();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !doctorForm(); }));

    // There is one doctor, so the current row is Dr. Rao without any selection. The call returns
    // with the question still open, which is why the box can be found and clicked next.
    directory->deleteCurrent();
    auto *box = directory->findChild<QMessageBox *>(QStringLiteral("deleteDoctorConfirm"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(),
        QStringLiteral("Are you sure you want to delete Dr. Rao? Historical invoices will keep their recorded "
                       "prescriber snapshots."));
    box->findChild<QPushButton *>(QStringLiteral("confirmDeleteDoctorButton"))->click();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !message().isEmpty(); }));
    EXPECT_EQ(message(), QStringLiteral("Could not delete the doctor: Bad state: database is locked"));
    EXPECT_EQ(FloatingMessage::of(directory.data())->colour(), message_colours::error);
}

TEST_F(DoctorDirectoryTest, DeleteAsksFirst)
{
    addDoctor("d1", "Dr. Rao", "1");
    open();
    directory->deleteCurrent();
    auto *box = directory->findChild<QMessageBox *>(QStringLiteral("deleteDoctorConfirm"));
    box->findChild<QPushButton *>(QStringLiteral("cancelDeleteDoctorButton"))->click();
    // Gives an unwanted delete time to reach the database; counting at once could pass before it
    // ran.
    QTest::qWait(50);
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT COUNT(*) FROM doctors")).toInt(), 1);
    directory->deleteCurrent();
    // The second call asks again, so the box is looked up anew instead of using the pointer to the
    // cancelled one.
    box = directory->findChild<QMessageBox *>(QStringLiteral("deleteDoctorConfirm"));
    box->findChild<QPushButton *>(QStringLiteral("confirmDeleteDoctorButton"))->click();
    EXPECT_TRUE(QTest::qWaitFor([this] { return message() == QStringLiteral("Deleted Dr. Rao"); }));
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT COUNT(*) FROM doctors")).toInt(), 0);
}

TEST_F(DoctorDirectoryTest, KeyboardOnlyPickFromTheCounter)
{
    addDoctor("d1", "Dr. Rao", "1", "MMC-1");
    addDoctor("d2", "Dr. Iyer", "2", "MMC-2");
    std::optional<Doctor> picked;
    bool closedFirst = false;
    open([&](const Doctor &d) {
        picked = d;
        // Records whether the dialog is already hidden when the choice arrives, so the counter
        // gets the doctor with the directory out of the way. The dialog object must still exist at
        // that moment.
        closedFirst = directory && !directory->isVisible();
    });
    auto *search = directory->findChild<QLineEdit *>(QStringLiteral("doctorSearchLineEdit"));
    // The search field takes the focus by itself; the wait keeps the keys from being sent too
    // early.
    ASSERT_TRUE(QTest::qWaitFor([search] { return search->hasFocus(); }));
    QTest::keyClicks(search, QStringLiteral("iyer"));
    // One Tab leads from the search to the select button. The search has left Dr. Iyer as the one
    // match, so Return picks that doctor with no arrow keys.
    QTest::keyClick(search, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), directory->findChild<QPushButton *>(QStringLiteral("selectDoctorButton")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->name, QStringLiteral("Dr. Iyer"));
    EXPECT_EQ(picked->regNo, QStringLiteral("MMC-2"));
    EXPECT_TRUE(closedFirst);

    // The form closes on Escape without saving.
    open();
    directory->openForm();
    ASSERT_TRUE(doctorForm());
    QTest::keyClicks(formField("name"), QStringLiteral("Neel"));
    QTest::keyClick(formField("name"), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !doctorForm(); }));
    // Still the two seeded doctors: the half-typed "Neel" was not stored.
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT COUNT(*) FROM doctors")).toInt(), 2);
}

} // namespace
