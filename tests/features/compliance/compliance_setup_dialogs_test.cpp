// The licence profile form and the supplier-licence and classification dialogs on a real
// temporary database: what each shows, what it saves, what it refuses, and a choice read
// that returns late.
#include "compliance_forms_fixture.h"

#include "core/database/database_errors.h"
#include "core/database/database_rows.h"
#include "features/compliance/presentation/compliance_forms.h"
#include "features/compliance/presentation/compliance_setup_dialogs.h"
#include "support/screenshots.h"

#include <QtCore/QThread>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <nlohmann/json.hpp>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Runs the licence profile form, the supplier and medicine set-up dialog, and the searchable list
// behind that dialog. The tests fill in widgets, save, and then read the stored values back
// through the service, so both the refusal texts and the written data are checked. The dialogs get
// their service from a function rather than as an object, which lets a test put a slow one in its
// place. Saves and reads finish later than the call that starts them, so results are waited for.
class LicenceProfileTest : public ComplianceFormsTest
{
protected:
    QFuture<void> openProfile(bool gstOnly)
    {
        QFuture<void> future = PharmacyLicenceSetupDialog::show(host.get(), gstOnly, [this] { return service; });
        EXPECT_TRUE(waitForFormOr(future));
        return future;
    }
    void save() { form()->findChild<QPushButton *>(QStringLiteral("complianceFieldsSaveButton"))->click(); }
    QString error() const { return text("complianceFieldsErrorLabel"); }
};

TEST_F(LicenceProfileTest, GstOnlyFormShowsFourFieldsAndKeepsTheLicenceValues)
{
    // A full profile is stored first, so that there are licence and pharmacist values which the
    // shorter form could lose.
    saveProfile();
    QFuture<void> future = openProfile(true);
    EXPECT_EQ(form()->windowTitle(), QStringLiteral("Business & GST Profile"));
    // Single-line and multi-line editors are counted together, as the form uses both kinds of
    // field.
    EXPECT_EQ(form()->findChildren<QLineEdit *>().size() + form()->findChildren<QPlainTextEdit *>().size(), 4);
    saveScreenshot(form()->content(), QStringLiteral("licence_profile_gst_only"));
    line("business_gstin")->setText(QStringLiteral("27AAAPA1111B1Z3"));
    save();
    waitFinished(future);
    const JsonMap profile = service->getPharmacyLicenceProfile();
    EXPECT_EQ(profile["business_gstin"], "27AAAPA1111B1Z3");
    // These values have no field in the short form and must survive its save.
    EXPECT_EQ(profile["dl_retail"], "20-MH-PN-1001");
    EXPECT_EQ(profile["pharmacist_name"], "Sunil Shah");
    EXPECT_EQ(profile["pharmacist_reg_no"], "PH-778");
}

// One form goes through two refusals and then a successful save: a pharmacist name without a
// registration, a date that does not exist, and then valid data. A refusal leaves the form open
// with what was typed, so the test goes on with the same fields.
TEST_F(LicenceProfileTest, FullFormRefusalsKeepTheFormAndValidDatesPass)
{
    QFuture<void> future = openProfile(false);
    EXPECT_EQ(form()->windowTitle(), QStringLiteral("Shop licence & pharmacist"));
    saveScreenshot(form()->content(), QStringLiteral("licence_profile_full"));
    line("pharmacist_name")->setText(QStringLiteral("Sunil Shah"));
    save();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !error().isEmpty(); }));
    EXPECT_EQ(error(), QStringLiteral("FormatException: Pharmacist registration is required."));
    EXPECT_EQ(line("pharmacist_name")->text(), QStringLiteral("Sunil Shah"));
    line("pharmacist_reg_no")->setText(QStringLiteral("PH-778"));
    line("tax_profile")->setText(QStringLiteral("COMPOSITION"));

    // Has the right shape but is no calendar day, since February never has 31 days.
    line("validity")->setText(QStringLiteral("31/02/2025"));
    save();
    // Waits for the wording of the date refusal, because the earlier pharmacist message may still
    // be showing and a check for any text could pass too soon.
    ASSERT_TRUE(QTest::qWaitFor([this] { return error().contains(QLatin1String("licence date")); }));
    EXPECT_EQ(error(), QStringLiteral("FormatException: Enter a valid licence date (DD/MM/YYYY or YYYY-MM-DD)."));
    line("validity")->setText(QStringLiteral("28/02/2025"));
    save();
    waitFinished(future);
    EXPECT_EQ(service->getPharmacyLicenceProfile()["tax_profile"], "COMPOSITION");

    // The ISO form and an empty date are both accepted, and each is stored exactly as typed.
    for (const char *validity : { "2025-02-28", "" }) {
        QFuture<void> again = openProfile(false);
        line("validity")->setText(QString::fromUtf8(validity));
        save();
        waitFinished(again);
        EXPECT_EQ(service->getPharmacyLicenceProfile()["validity"], validity);
    }
}

class EntitySetupTest : public ComplianceFormsTest
{
protected:
    void TearDown() override
    {
        // The dialog's function refers to this fixture, so a dialog still open is deleted before
        // the base tears down. The guarded pointer is null if it has already closed itself.
        if (dialog)
            delete dialog.data();
        ComplianceFormsTest::TearDown();
    }
    ComplianceEntitySetupDialog *open(bool supplierMode)
    {
        // The member is looked up when the dialog asks for its service, so a test can replace the
        // factory before opening.
        dialog = ComplianceEntitySetupDialog::show(host.get(), supplierMode, [this] { return factory(); });
        // Waits until the list of entities has been read, as choosing one depends on it.
        EXPECT_TRUE(QTest::qWaitFor([this] { return dialog && dialog->isLoaded(); }));
        return dialog.data();
    }
    QString error() const { return dialog->errorText(); }
    QLineEdit *entry() const { return dialog->findChild<QLineEdit *>(QStringLiteral("complianceEntityLineEdit")); }
    QCheckBox *box(const char *code) const
    {
        return dialog->findChild<QCheckBox *>(
            QStringLiteral("schedule") + QLatin1String(code) + QStringLiteral("CheckBox"));
    }
    void saveAndWait()
    {
        dialog->save();
        // Ends on either outcome: the dialog is gone after a successful save, or it is still there
        // and no longer saving after a refusal. Read error() only in the second case, since it
        // goes through the dialog.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !dialog || !dialog->isSaving(); }));
    }

    std::function<std::shared_ptr<ComplianceReportsService>()> factory = [this] { return service; };
    QPointer<ComplianceEntitySetupDialog> dialog;
};

TEST_F(EntitySetupTest, SavingWithNothingChosenAsksForAnExistingOne)
{
    open(true);
    EXPECT_EQ(dialog->entities()->entityCount(), 2); // the shop's two vendors
    saveAndWait();
    EXPECT_EQ(error(), QStringLiteral("Select an existing supplier."));
    // The member is about to point to the next dialog, and the tear-down deletes only the one it
    // points to then.
    delete dialog.data();
    open(false);
    saveAndWait();
    EXPECT_EQ(error(), QStringLiteral("Select an existing product."));
    // The refused save must not have left a rule behind.
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT COUNT(*) FROM compliance_product_rules")).toInt(), 0);
}

TEST_F(EntitySetupTest, SupplierLicenceOfSpacesIsRefusedAndAValidOneSaved)
{
    open(true);
    saveScreenshot(dialog->content(), QStringLiteral("supplier_licence_setup"));
    QSignalSpy read(dialog.data(), &ComplianceEntitySetupDialog::setupLoaded);
    dialog->choose(QStringLiteral("v1"));
    // The count is checked first because the signal may already have come, in which case wait()
    // would look for another one and time out.
    ASSERT_TRUE(read.count() > 0 || read.wait(2000));
    entry()->setText(QStringLiteral("   "));
    saveAndWait();
    EXPECT_EQ(error(), QStringLiteral("FormatException: Enter the supplier drug licence."));
    // The refused text stays as typed, spaces included, so that the user can correct it.
    EXPECT_EQ(entry()->text(), QStringLiteral("   "));
    entry()->setText(QStringLiteral("MH-PUNE-20B-1234"));
    dialog->save();
    // A successful save closes and deletes the dialog, which clears the guarded pointer.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !dialog; }));
    EXPECT_EQ(service->entitySetup(QStringLiteral("v1"), true)["licence"], "MH-PUNE-20B-1234");
}

TEST_F(EntitySetupTest, ClassifiedProductTicksItsCodesAndALateReadIsDropped)
{
    service->saveMedicineRules(
        QStringLiteral("alpr"), { QStringLiteral("X"), QStringLiteral("H1") }, QStringLiteral("CDSCO list"));
    open(false);
    dialog->choose(QStringLiteral("alpr"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return entry()->text() == QStringLiteral("CDSCO list"); }));
    // The codes come back in the order they were saved, X before H1.
    EXPECT_EQ(dialog->tickedSchedules(), QStringList({ QStringLiteral("X"), QStringLiteral("H1") }));
    EXPECT_TRUE(box("X")->isChecked());
    EXPECT_FALSE(box("H")->isChecked());
    saveScreenshot(dialog->content(), QStringLiteral("medicine_classification_setup"));

    // The read for the first choice returns after the second choice was made: dropped.
    delete dialog.data();
    // Each database access now takes at least 80 ms, so the read for the first choice is still
    // under way when the second choice is made.
    factory = [] {
        return std::make_shared<ComplianceReportsService>(
            [] {
                QThread::msleep(80);
                return DatabaseHelper::instance().database();
            },
            [] { return kShop; }, [] {});
    };
    open(false);
    QSignalSpy reads(dialog.data(), &ComplianceEntitySetupDialog::setupLoaded);
    dialog->choose(QStringLiteral("alpr"));
    dialog->choose(QStringLiteral("para"));
    ASSERT_TRUE(reads.wait(2000) || reads.count() > 0);
    // Leaves time for the read of "alpr" to come in after that of "para", so a wrongly applied
    // late answer would show in the checks below.
    QTest::qWait(100);
    EXPECT_EQ(dialog->selectedId(), QStringLiteral("para"));
    // "para" has no stored rules here, so any tick or text could only come from the read of
    // "alpr".
    EXPECT_TRUE(dialog->tickedSchedules().isEmpty());
    EXPECT_EQ(entry()->text(), QString());
    // Each signal carries the id it was read for; one for "alpr" would mean the outdated read was
    // not dropped.
    for (const QList<QVariant> &signal : reads)
        EXPECT_EQ(signal.at(0).toString(), QStringLiteral("para"));
}

TEST_F(EntitySetupTest, EmptySchedulesRecordANonScheduledProductThatCaptureThenSkips)
{
    open(false);
    dialog->choose(QStringLiteral("para"));
    // Ticked and unticked again, so that the save sees an emptied list rather than boxes never
    // touched.
    box("H1")->setChecked(true);
    box("H1")->setChecked(false);
    entry()->setText(QStringLiteral("Pharmacist review 2026"));
    dialog->save();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !dialog; }));
    // An empty array records that the product was reviewed and found not scheduled, which differs
    // from having no rule at all.
    EXPECT_EQ(service->entitySetup(QStringLiteral("para"), false)["schedules_json"], "[]");

    PrescriptionCaptureRequest request;
    request.productIds = { QStringLiteral("para") };
    QFuture<PrescriptionCaptureResult> future = capturePrescriptionForSale(host.get(), request);
    // A sale of this product alone needs no prescription, so the future finishes without a form.
    // The result has no details and does not count as cancelled, so the sale can go on.
    EXPECT_FALSE(waitForFormOr(future));
    waitFinished(future);
    EXPECT_FALSE(future.result().details);
    EXPECT_FALSE(future.result().cancelled);
}

TEST_F(EntitySetupTest, KeyboardSearchChoosesFromTheDropDown)
{
    open(false);
    auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("complianceEntityComboBox"));
    // Key events are sent only once the field has focus, which the dialog gives it on its own.
    ASSERT_TRUE(QTest::qWaitFor([combo] { return combo->lineEdit()->hasFocus(); }));
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("alpra"));
    // Typing narrows the list as it goes: "alpra" leaves a single entry.
    EXPECT_EQ(dialog->entities()->rowCount(), 1);
    QAbstractItemView *popup = combo->completer()->popup();
    ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->isVisible(); }));
    // The keys go to the drop-down, not the field: Down marks the entry and Return takes it.
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_EQ(dialog->selectedId(), QStringLiteral("alpr"));
    // Escape is sent to whichever widget holds the focus after the choice, and must close the
    // dialog.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !dialog; }));
}

// The filter matches the shown label "name · id" anywhere, ignoring case, across the
// separator too; the combo's model shares the list and keeps every entry.
TEST(ComplianceEntityModelTest, FilterMatchesTheLabelIgnoringCase)
{
    ComplianceEntityModel model;
    model.setEntities(std::vector<OwnedEntity> { { QStringLiteral("p1"), QStringLiteral("Paracetamol 500") },
        { QStringLiteral("ALP-9"), QStringLiteral("alprazolam") },
        { QStringLiteral("x"), QStringLiteral("Ätna Salz") } });
    ComplianceEntityModel all;
    // Filled from the other model, to show further down that filtering one leaves the rows of the
    // other alone.
    all.setEntities(model);
    struct Case
    {
        const char *text;
        std::initializer_list<const char *> ids;
    };
    // Outer spaces of the filter are ignored, an empty filter keeps every entry, and no match
    // gives no rows. "500 · P1" matches the label "Paracetamol 500 · p1", which neither the name
    // nor the id would do alone.
    const Case cases[] = {
        { "", { "p1", "ALP-9", "x" } },
        { "  PARA ", { "p1" } },
        { "alp", { "ALP-9" } }, // the name and the id both hold it: listed once
        { "500 · P1", { "p1" } }, // across the separator
        { "·", { "p1", "ALP-9", "x" } },
        { "ätna", { "x" } },
        { "zz", {} },
    };
    for (const Case &c : cases) {
        // Names the filter text in a failure, since the cases share the same check.
        SCOPED_TRACE(c.text);
        // Decoded as UTF-8 because the cases hold a middle dot and an umlaut.
        model.setFilter(QString::fromUtf8(c.text));
        QStringList ids;
        for (int row = 0; row < model.rowCount(); ++row)
            ids.append(model.idAt(row));
        EXPECT_EQ(ids, texts(c.ids));
    }
    model.setFilter(QStringLiteral("alp"));
    EXPECT_EQ(model.index(0).data().toString(), QStringLiteral("alprazolam · ALP-9"));
    EXPECT_EQ(model.index(0).data(ComplianceEntityModel::IdRole).toString(), QStringLiteral("ALP-9"));
    // The filter "alp" leaves one row in the first model, yet the second still shows three. The
    // entity count is that of the whole list, so it stays at 3 under a filter, unlike the row
    // count.
    EXPECT_EQ(all.rowCount(), 3);
    EXPECT_EQ(model.entityCount(), 3);
}

} // namespace
