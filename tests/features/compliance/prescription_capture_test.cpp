// Prescription capture: the decision over schedules, doctor, recorded prescription and
// review, the reads it makes, the form it fills, and a captured sale through the posting
// into the registers.
#include "compliance_forms_fixture.h"

#include "core/database/database_errors.h"
#include "core/theme/palette.h"
#include "features/billing/presentation/counter_compliance.h"
#include "features/compliance/presentation/compliance_forms.h"
#include "support/screenshots.h"

#include <QtCore/QPromise>
#include <QtCore/QThread>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionButton>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Runs the capture over the real service with one medicine for each schedule, while "para" stays
// unscheduled. A test starts a capture, waits until the form appears or the future finishes, works
// the form and then waits for the result.
class PrescriptionCaptureTest : public ComplianceFormsTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, as the classifications below are written through it.
        ComplianceFormsTest::SetUp();
        classify(QStringLiteral("amox"), { QStringLiteral("H") });
        classify(QStringLiteral("tram"), { QStringLiteral("H1") });
        classify(QStringLiteral("alpr"), { QStringLiteral("X") });
    }

    // The real service's reads, counted by name in the order made.
    PrescriptionSources countedSources()
    {
        // Each wrapper notes its name before passing the call on, so a read that throws is noted
        // too. The real sources are captured by value, since the wrappers outlive this function.
        PrescriptionSources real = PrescriptionSources::of(service);
        PrescriptionSources counted;
        counted.medicineRules = [this, real](const QStringList &ids, const std::optional<QString> &invoiceId) {
            reads.append(QStringLiteral("rules"));
            return real.medicineRules(ids, invoiceId);
        };
        counted.existingPrescription = [this, real](const QString &invoiceId) {
            reads.append(QStringLiteral("existing"));
            return real.existingPrescription(invoiceId);
        };
        counted.licenceProfile = [this, real] {
            reads.append(QStringLiteral("profile"));
            return real.licenceProfile();
        };
        return counted;
    }

    QFuture<PrescriptionCaptureResult> capture(
        PrescriptionCaptureRequest request, ComplianceFieldsDialog::OnSave onSave = {})
    {
        // Uses the fixture's host as the screen and the counted reads. Without an onSave, a
        // completed form ends the capture directly; with one, the form waits for what it returns.
        return capturePrescriptionForSale(host.get(), std::move(request), std::move(onSave), countedSources());
    }

    // With no doctor the three prescriber fields stay unset. With one, registration and address
    // are fixed values, so a test that wants a gap has to clear it itself.
    static PrescriptionCaptureRequest sale(QStringList products, const char *doctor = nullptr)
    {
        PrescriptionCaptureRequest request;
        request.productIds = std::move(products);
        if (doctor) {
            request.prescriberName = QString::fromUtf8(doctor);
            request.prescriberRegNo = QStringLiteral("MMC-4411");
            request.doctorAddress = QStringLiteral("12 MG Road, Pune");
        }
        return request;
    }

    // The address is a multi-line editor, so line() does not serve for it. It is null when the
    // form does not ask for an address, as for Schedule H, and the form itself must be open.
    QPlainTextEdit *addressField() const
    {
        return form()->findChild<QPlainTextEdit *>(QStringLiteral("prescriber_addressTextEdit"));
    }
    QCheckBox *tick() const { return form()->findChild<QCheckBox *>(QStringLiteral("prescriptionVerifiedCheckBox")); }
    void pressSave() const { form()->findChild<QPushButton *>(QStringLiteral("complianceFieldsSaveButton"))->click(); }
    QString error() const { return text("complianceFieldsErrorLabel"); }

    // Collects the names in call order over the whole test; a test with several captures clears it
    // between them.
    QStringList reads;
};

// A record with two special entries: "ward", which the form does not show and must pass on, and an
// old correction reason, which must not be offered again.
JsonMap recordedDetails()
{
    return JsonMap::parse(R"({"patient_name": "Ravi Kumar", "prescriber_name": "Dr. Meera Iyer",
        "prescriber_address": "Pune", "prescriber_reg_no": "MMC-1", "correction_reason": "Typed later",
        "prescription_verified": true, "ward": "B2"})");
}

struct DecisionCase
{
    const char *product; // para: none, amox: H, tram: H1, alpr: X
    bool doctor;
    bool recorded;
    bool retrospective;
};

TEST_F(PrescriptionCaptureTest, DecisionTableOverSchedulesDoctorRecordAndReview)
{
    saveProfile();
    // One recorded prescription serves the whole table. The id "inv-new" used below has none, so
    // the read for it finds nothing.
    recordPrescription(QStringLiteral("inv-rec"), recordedDetails());
    // NoDetails ends with neither details nor a cancel, Quiet returns details without asking, and
    // Form opens the dialog, which each such row then cancels.
    enum class Outcome { NoDetails, Quiet, Form };
    int row = 0;
    // Four products with three yes/no conditions give 32 rows, numbered in the trace so a failure
    // can be found.
    for (const char *product : { "para", "amox", "tram", "alpr" }) {
        for (const bool doctor : { false, true }) {
            for (const bool recorded : { false, true }) {
                for (const bool retrospective : { false, true }) {
                    SCOPED_TRACE(testing::Message() << "row " << row++ << ": " << product << " doctor=" << doctor
                                                    << " recorded=" << recorded << " review=" << retrospective);
                    // Cleared for each row, or the reads of earlier rows would add up.
                    reads.clear();
                    PrescriptionCaptureRequest request
                        = sale({ QString::fromUtf8(product) }, doctor ? "Dr. Rao" : nullptr);
                    request.retrospective = retrospective;
                    // A recorded case needs its invoice id. A review without a record still names
                    // an invoice, while a fresh sale carries no id and so skips the read for an
                    // existing prescription.
                    if (recorded)
                        request.invoiceId = QStringLiteral("inv-rec");
                    else if (retrospective)
                        request.invoiceId = QStringLiteral("inv-new");

                    const bool scheduled = QLatin1String(product) != QLatin1String("para");
                    const bool nothing = !scheduled && !doctor && !recorded;
                    // The empty case is tested first. "para" under review with no doctor and no
                    // record gives NoDetails, although a review otherwise opens the form; "para"
                    // with a doctor gives Quiet, and adding the review turns that into Form.
                    const Outcome expected = nothing   ? Outcome::NoDetails
                        : (scheduled || retrospective) ? Outcome::Form
                                                       : Outcome::Quiet;
                    QStringList expectedReads { QStringLiteral("rules") };
                    // The existing prescription is read whenever there is an invoice id, even if
                    // none is found. The licence profile is read last, and not at all when there
                    // is nothing to record.
                    if (request.invoiceId)
                        expectedReads.append(QStringLiteral("existing"));
                    if (!nothing)
                        expectedReads.append(QStringLiteral("profile"));

                    QFuture<PrescriptionCaptureResult> future = capture(request);
                    // True means the form opened, false that the capture ended without it. Waiting
                    // for either keeps the quiet rows from running into a timeout.
                    const bool shown = waitForFormOr(future);
                    EXPECT_EQ(shown, expected == Outcome::Form);
                    if (shown)
                        QTest::keyClick(form(), Qt::Key_Escape);
                    waitFinished(future);
                    const PrescriptionCaptureResult result = future.result();
                    // Form rows count as cancelled because of the Escape above, so details can be
                    // present in the Quiet rows alone.
                    EXPECT_EQ(result.cancelled, expected == Outcome::Form);
                    EXPECT_EQ(result.details.has_value(), expected == Outcome::Quiet);
                    EXPECT_EQ(reads, expectedReads);
                }
            }
        }
    }
}

TEST_F(PrescriptionCaptureTest, UnscheduledSaleWithADoctorRecordsThePrescriberWithoutInventedEvidence)
{
    saveProfile();
    QFuture<PrescriptionCaptureResult> future = capture(sale({ QStringLiteral("para") }, " Dr. Rao "));
    EXPECT_FALSE(waitForFormOr(future));
    waitFinished(future);
    const PrescriptionCaptureResult result = future.result();
    ASSERT_TRUE(result.details);
    EXPECT_FALSE(result.cancelled);
    // What was not asked is not made up: the patient stays blank and the prescription unverified.
    // The doctor's name is trimmed, the pharmacist comes from the profile, and the reason is a
    // fixed text.
    EXPECT_EQ(*result.details, JsonMap::parse(R"({"patient_name": "", "prescriber_name": "Dr. Rao",
        "prescriber_address": "12 MG Road, Pune", "prescriber_reg_no": "MMC-4411", "pharmacist_name": "Sunil Shah",
        "pharmacist_reg_no": "PH-778", "prescription_verified": false, "correction_reason": "Updated during billing"})"));
}

TEST_F(PrescriptionCaptureTest, ScheduleHWithoutADoctorAsksInsteadOfBeingRefusedAtPosting)
{
    saveProfile();
    QFuture<PrescriptionCaptureResult> future = capture(sale({ QStringLiteral("amox") }));
    ASSERT_TRUE(waitForFormOr(future));
    EXPECT_EQ(text("patient_nameLabel"), QStringLiteral("Patient name *"));
    EXPECT_EQ(text("prescriber_nameLabel"), QStringLiteral("Prescriber name *"));
    // Schedule H asks for no prescriber address, so the field is missing from the form, not just
    // optional.
    EXPECT_FALSE(addressField());
    EXPECT_EQ(text("complianceScheduleLabel"), QStringLiteral("Schedule: H Controlled Supply"));
    // A new sale starts unticked; the user has to confirm having seen the prescription.
    EXPECT_FALSE(tick()->isChecked());
    QTest::keyClick(form(), Qt::Key_Escape);
    waitFinished(future);
    EXPECT_TRUE(future.result().cancelled);
}

TEST_F(PrescriptionCaptureTest, H1FormMarksPatientAndPrescriberAndListsWhatIsMissing)
{
    saveProfile();
    // One H1 line is enough to bring up the form, even next to an unscheduled one.
    PrescriptionCaptureRequest request = sale({ QStringLiteral("para"), QStringLiteral("tram") }, "Dr. Rao");
    // Cleared so that the address is among the missing details when saving.
    request.doctorAddress = QString();
    QFuture<PrescriptionCaptureResult> future = capture(request);
    ASSERT_TRUE(waitForFormOr(future));
    EXPECT_EQ(form()->windowTitle(), QStringLiteral("Prescription supply details"));
    EXPECT_EQ(text("patient_nameLabel"), QStringLiteral("Patient name *"));
    EXPECT_EQ(text("prescriber_nameLabel"), QStringLiteral("Prescriber name *"));
    // The address has no star, yet H1 needs it: it is checked in the second step of saving, not
    // under its own field.
    EXPECT_EQ(text("prescriber_addressLabel"), QStringLiteral("Prescriber address"));
    EXPECT_EQ(line("prescriber_name")->text(), QStringLiteral("Dr. Rao"));
    EXPECT_FALSE(line("prescription_reference"));
    ASSERT_TRUE(addressField());
    // An address takes two lines, every other field one.
    EXPECT_GT(addressField()->height(), line("patient_name")->height());

    // A patient of spaces is refused under its field, and nothing else is checked yet.
    line("patient_name")->setText(QStringLiteral("   "));
    pressSave();
    EXPECT_EQ(text("patient_nameErrorLabel"), QStringLiteral("Required"));
    EXPECT_TRUE(error().isEmpty());

    line("patient_name")->setText(QStringLiteral("  Asha Patil "));
    pressSave();
    EXPECT_TRUE(text("patient_nameErrorLabel").isEmpty());
    // Saving checks in two steps. Blank starred fields are marked first and stop it; once they are
    // filled, the schedule's other needs are listed together in one message.
    EXPECT_EQ(error(), QStringLiteral("Required: Prescriber address, Prescription verification"));
    addressField()->setPlainText(QStringLiteral(" Station Road "));
    tick()->setChecked(true);
    pressSave();
    waitFinished(future);
    const PrescriptionCaptureResult result = future.result();
    ASSERT_TRUE(result.details);
    // Typed values are trimmed, and what was not typed comes from the sale's doctor and the
    // licence profile.
    EXPECT_EQ((*result.details)["patient_name"], "Asha Patil");
    EXPECT_EQ((*result.details)["prescriber_address"], "Station Road");
    EXPECT_EQ((*result.details)["prescriber_reg_no"], "MMC-4411");
    EXPECT_EQ((*result.details)["pharmacist_name"], "Sunil Shah");
    EXPECT_EQ((*result.details)["prescription_verified"], true);
}

TEST_F(PrescriptionCaptureTest, ScheduleXAsksForTheEvidenceAndAProfileWithoutPharmacistIsReported)
{
    // This profile has no pharmacist, which Schedule X needs.
    saveProfile(false);
    QFuture<PrescriptionCaptureResult> future = capture(sale({ QStringLiteral("alpr") }, "Dr. Rao"));
    ASSERT_TRUE(waitForFormOr(future));
    EXPECT_EQ(text("prescription_referenceLabel"), QStringLiteral("Prescription copy / evidence reference"));
    line("patient_name")->setText(QStringLiteral("Asha"));
    tick()->setChecked(true);
    pressSave();
    // The gaps from the profile and from the form are reported in one message. The tick is set, so
    // verification is not among them.
    EXPECT_EQ(error(),
        QStringLiteral("Required: Dispensing pharmacist, Pharmacist registration, Prescription evidence reference"));
    EXPECT_TRUE(form()->isVisible());
    QTest::keyClick(form(), Qt::Key_Escape);
    waitFinished(future);
}

TEST_F(PrescriptionCaptureTest, CancelCloseAndEscapeAllCancel)
{
    saveProfile();
    // The first two entries are the object names of the buttons to click; "escape" stands for the
    // key and is handled apart.
    for (const char *how : { "complianceFieldsCancelButton", "complianceFieldsCloseButton", "escape" }) {
        SCOPED_TRACE(how);
        QFuture<PrescriptionCaptureResult> future = capture(sale({ QStringLiteral("tram") }, "Dr. Rao"));
        ASSERT_TRUE(waitForFormOr(future));
        // Something is typed first, so the test shows that a started form is dropped and returns
        // no details.
        line("patient_name")->setText(QStringLiteral("Asha"));
        if (QLatin1String(how) == QLatin1String("escape"))
            QTest::keyClick(form(), Qt::Key_Escape);
        else
            form()->findChild<QPushButton *>(QLatin1String(how))->click();
        waitFinished(future);
        EXPECT_TRUE(future.result().cancelled);
        EXPECT_FALSE(future.result().details);
    }
}

TEST_F(PrescriptionCaptureTest, AVanishedScreenCancelsWithoutAsking)
{
    saveProfile();
    PrescriptionSources slow = countedSources();
    // Copied out before the member is replaced, so the slow version still calls the counting read.
    auto rules = slow.medicineRules;
    slow.medicineRules = [rules](const QStringList &ids, const std::optional<QString> &invoiceId) {
        // Holds the first read long enough for the screen to be deleted while it is still running.
        QThread::msleep(150);
        return rules(ids, invoiceId);
    };
    auto screen = std::make_unique<QWidget>(host.get());
    QFuture<PrescriptionCaptureResult> future
        = capturePrescriptionForSale(screen.get(), sale({ QStringLiteral("tram") }, "Dr. Rao"), {}, slow);
    // Destroys the parent in the middle of the capture, as when the user leaves the page.
    screen.reset();
    waitFinished(future);
    EXPECT_TRUE(future.result().cancelled);
    EXPECT_FALSE(form());
    // The capture stops after the read that was under way: the profile is not read and no form
    // opens.
    EXPECT_EQ(reads, QStringList { QStringLiteral("rules") });
}

TEST_F(PrescriptionCaptureTest, ReadFailuresReachTheCallerWithTheirKind)
{
    PrescriptionSources failing = countedSources();
    // The return type is spelled out because the body only throws; it would otherwise be deduced
    // as void and not fit the function's signature.
    failing.medicineRules = [](const QStringList &, const std::optional<QString> &) -> QMap<QString, QStringList> {
        throw DatabaseStateError(QStringLiteral("Shop changed. Reopen this report for the current shop."));
    };
    QFuture<PrescriptionCaptureResult> future
        = capturePrescriptionForSale(host.get(), sale({ QStringLiteral("tram") }), {}, failing);
    waitFinished(future);
    // The exception is kept in the future and thrown again by result() with its own type, so the
    // caller can tell a state error from others.
    EXPECT_THROW(future.result(), DatabaseStateError);
}

TEST_F(PrescriptionCaptureTest, RetrospectiveReviewRequiresAReasonAndAwaitsTheSave)
{
    saveProfile();
    recordPrescription(QStringLiteral("inv-rec"), recordedDetails());
    PrescriptionCaptureRequest request = sale({ QStringLiteral("tram") });
    request.invoiceId = QStringLiteral("inv-rec");
    request.retrospective = true;
    // The test holds this promise, so it decides when the third save ends and can look at the form
    // while it waits.
    auto pending = std::make_shared<QPromise<void>>();
    QList<JsonMap> handed;
    int attempt = 0;
    // Three saves in turn: the first two throw straight from the callback, the third returns a
    // future that is still running. Each attempt is noted before its outcome, so failed ones count
    // as well.
    QFuture<PrescriptionCaptureResult> future = capture(request, [&](const JsonMap &map) {
        handed.append(map);
        if (++attempt == 1)
            throw DatabaseFormatError(QStringLiteral("Enter the review reason."));
        if (attempt == 2)
            throw DatabaseStateError(QStringLiteral("Document not found in this shop."));
        pending->start();
        return pending->future();
    });
    ASSERT_TRUE(waitForFormOr(future));
    EXPECT_EQ(form()->windowTitle(), QStringLiteral("Historical prescription review"));
    EXPECT_EQ(text("correction_reasonLabel"), QStringLiteral("Review / correction reason *"));
    // The recorded patient is offered again, the recorded reason never.
    EXPECT_EQ(line("patient_name")->text(), QStringLiteral("Ravi Kumar"));
    EXPECT_EQ(line("correction_reason")->text(), QString());
    // Unlike a new sale, a review takes over the tick from the record.
    EXPECT_TRUE(tick()->isChecked());
    pressSave();
    EXPECT_EQ(text("correction_reasonErrorLabel"), QStringLiteral("Required"));
    // The missing reason stops the save inside the form, before the callback is reached.
    EXPECT_TRUE(handed.isEmpty());

    line("correction_reason")->setText(QStringLiteral("Patient name misspelt"));
    line("patient_name")->setText(QStringLiteral("Ravi Kumar Rao"));
    pressSave();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !error().isEmpty(); }));
    // The error's type shows in the text: a format error reads "FormatException: ...", a state
    // error "Bad state: ...".
    EXPECT_EQ(error(), QStringLiteral("FormatException: Enter the review reason."));
    EXPECT_EQ(line("patient_name")->text(), QStringLiteral("Ravi Kumar Rao"));
    // After a failure the form keeps what was typed and leaves its saving state, so the next press
    // can try again.
    EXPECT_FALSE(form()->isSaving());
    pressSave();
    // Waits for the new prefix, because the first error may still be showing and a non-empty text
    // would prove nothing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return error().startsWith(QLatin1String("Bad state")); }));
    EXPECT_EQ(error(), QStringLiteral("Bad state: Document not found in this shop."));

    pressSave();
    // The callback runs within the press itself, so the third set is there without waiting.
    ASSERT_EQ(handed.size(), 3);
    EXPECT_EQ(handed.last()["ward"], "B2"); // keys the form does not show travel along
    EXPECT_EQ(handed.last()["correction_reason"], "Patient name misspelt");
    // The form waits for the save; Escape does nothing meanwhile.
    EXPECT_TRUE(form()->isSaving());
    QTest::keyClick(form(), Qt::Key_Escape);
    // Leaves time for a wrong close to happen before the form is checked.
    QTest::qWait(50);
    ASSERT_TRUE(form());
    EXPECT_FALSE(future.isFinished());
    EXPECT_EQ(form()->findChild<QPushButton *>(QStringLiteral("complianceFieldsSaveButton"))->text(),
        QStringLiteral("Saving..."));
    // Ending the promise lets the form close and the capture finish with the details that were
    // handed over.
    pending->finish();
    waitFinished(future);
    ASSERT_TRUE(future.result().details);
    EXPECT_EQ((*future.result().details)["patient_name"], "Ravi Kumar Rao");
}

TEST_F(PrescriptionCaptureTest, KeyboardOnlyH1CaptureAndScreenshots)
{
    saveProfile();
    QFuture<PrescriptionCaptureResult> future = capture(sale({ QStringLiteral("tram") }, "Dr. Rao"));
    ASSERT_TRUE(waitForFormOr(future));
    ComplianceFieldsDialog *dialog = form();
    // The patient field takes the focus by itself. From here on the keys go to whichever widget
    // has it, so the test follows the real Tab order.
    ASSERT_TRUE(QTest::qWaitFor([&] { return line("patient_name")->hasFocus(); }));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Asha Patil"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), line("prescriber_name"));
    // Tab must also leave the multi-line address that comes next instead of typing a tab into it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), addressField());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), tick());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(tick()->isChecked());
    saveScreenshot(dialog->content(), QStringLiteral("prescription_capture_h1"));
    // Return saves while the focus is still on the tick box, so no Tab to the button is needed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    waitFinished(future);
    ASSERT_TRUE(future.result().details);
    EXPECT_EQ((*future.result().details)["patient_name"], "Asha Patil");
    // The address was passed through by keyboard without a change, so the chosen doctor's address
    // is what comes back.
    EXPECT_EQ((*future.result().details)["prescriber_address"], "12 MG Road, Pune");

    QFuture<PrescriptionCaptureResult> controlled = capture(sale({ QStringLiteral("alpr") }, "Dr. Rao"));
    ASSERT_TRUE(waitForFormOr(controlled));
    line("patient_name")->setText(QStringLiteral("Asha Patil"));
    // The tick and the evidence reference are missing, so the save is refused and the screenshot
    // shows the form with its error.
    pressSave();
    saveScreenshot(form()->content(), QStringLiteral("prescription_capture_x"));
    QTest::keyClick(form(), Qt::Key_Escape);
    waitFinished(controlled);
    EXPECT_TRUE(controlled.result().cancelled);
}

// The largest difference of one channel between two colours.
int colourDistance(const QColor &a, const QColor &b)
{
    // For (10, 20, 30) and (12, 20, 25) the differences are 2, 0 and 5, so the result is 5. A
    // limit on it therefore holds for each channel.
    return std::max({ std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()) });
}

// The tick box draws the theme's own box, not the style's: an edge in the faint text colour
// around the field fill, all accent once ticked, in both themes.
TEST_F(PrescriptionCaptureTest, TheVerifiedTickWearsTheThemesBoxInBothThemes)
{
    saveProfile();
    for (const bool dark : { false, true }) {
        // Set before the form is created and kept until the end of the loop body, so the whole
        // life of the form falls under one theme.
        ScopedAppTheme theme(dark);
        const palette::Colours &c = palette::colours(dark);
        QFuture<PrescriptionCaptureResult> future = capture(sale({ QStringLiteral("tram") }, "Dr. Rao"));
        ASSERT_TRUE(waitForFormOr(future));
        QCheckBox *box = tick();
        ASSERT_NE(box, nullptr);
        for (const bool ticked : { false, true }) {
            box->setChecked(ticked);
            // Runs the pending layout requests, so the box has its final geometry before it is
            // measured and grabbed.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QStyleOptionButton option;
            // Takes over the box's size, state and font, from which the style works out where the
            // indicator lies.
            option.initFrom(box);
            const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
            const QImage shot = box->grab().toImage();
            const auto at = [&](int x) {
                // The rectangle is in logical pixels and the image in device pixels. At a ratio of
                // 2, the point (4, 10) is read at (8, 20).
                return QColor(shot.pixel(QPoint(x, indicator.center().y()) * shot.devicePixelRatio()));
            };
            // Both samples lie on the middle row, away from the corners: one pixel in from the
            // left for the edge, three for the fill.
            const QColor edge = at(indicator.left() + 1);
            const QColor inside = at(indicator.left() + 3);
            // Once ticked, edge and fill share the accent, so both samples expect the same colour.
            const QColor wantEdge(ticked ? palette::brand::kAccent : c.faintText);
            const QColor wantInside(ticked ? palette::brand::kAccent : c.inputFill);
            const char *name = dark ? (ticked ? "dark ticked" : "dark") : (ticked ? "light ticked" : "light");
            // A little slack for smoothed edges; an exact match would depend on how the box is
            // rasterised.
            EXPECT_LE(colourDistance(edge, wantEdge), 12) << name << " edge " << edge.name().toStdString();
            EXPECT_LE(colourDistance(inside, wantInside), 12) << name << " fill " << inside.name().toStdString();
        }
        // Closes the form, so the next theme starts with a new one.
        QTest::keyClick(form(), Qt::Key_Escape);
        waitFinished(future);
    }
}

// A sale as the counter posts it: one line of `product`.
JsonMap counterSale(const char *id)
{
    // An invoice paid in full, whose total of 100 matches the single line below. The id is left to
    // the caller, so one test can post two sales.
    JsonMap invoice = JsonMap::parse(R"({"invoice_number": "INV-7", "date": "2026-03-10T11:00:00.000",
        "customer_name": "Walk-in Customer", "subtotal": 100.0, "tax_amount": 0.0, "total_amount": 100.0,
        "paid_amount": 100.0, "status": "paid", "created_at": "2026-03-10T11:00:00.000"})");
    invoice["id"] = id;
    return invoice;
}

// Name and price are fixed whatever the product; the product id is what ties the line to its
// classified medicine.
std::vector<JsonMap> counterLines(const char *product)
{
    JsonMap line = JsonMap::parse(R"({"item_name_snapshot": "Tramadol 50", "quantity": 1, "unit": "strip",
        "unit_price": 100.0, "total": 100.0})");
    line["product_id"] = product;
    return { line };
}

TEST_F(PrescriptionCaptureTest, CapturedH1SaleIsPostedIntoTheH1Register)
{
    saveProfile();
    QFuture<PrescriptionCaptureResult> future = capture(sale({ QStringLiteral("tram") }, "Dr. Rao"));
    ASSERT_TRUE(waitForFormOr(future));
    line("patient_name")->setText(QStringLiteral("Asha Patil"));
    // Without the tick the form refuses to save.
    pressSave();
    // Registration and address come with the doctor and the pharmacist with the profile, so the
    // tick is the one thing missing.
    EXPECT_EQ(error(), QStringLiteral("Required: Prescription verification"));
    tick()->setChecked(true);
    pressSave();
    waitFinished(future);
    const PrescriptionCaptureResult result = future.result();
    ASSERT_TRUE(result.details);

    // The captured details go into the posting unchanged, which shows that the form's output is
    // what the posting accepts.
    helper().insertInvoice(counterSale("s-h1"), counterLines("tram"), result.details);
    PrescriptionRegister h1;
    h1.h1Only = true;
    const ComplianceReportsService::Rows rows = service->getPrescriptionSalesRows(std::nullopt, std::nullopt, h1);
    ASSERT_EQ(rows.size(), 1u);
    // Looks through the row's values for the patient, so the test does not depend on a column
    // name. The type is checked first because reading a number as a string would throw.
    bool found = false;
    for (auto it = rows[0].begin(); it != rows[0].end(); ++it)
        found = found || (it->is_string() && it->get<std::string>() == "Asha Patil");
    EXPECT_TRUE(found) << rows[0].dump();

    // The posting refuses a set without the tick inside the sale's transaction.
    JsonMap unticked = *result.details;
    // The same details that were just accepted, with the tick alone taken back, so nothing else
    // can be the reason for the refusal.
    unticked["prescription_verified"] = false;
    EXPECT_THROW(helper().insertInvoice(counterSale("s-h1-b"), counterLines("tram"), unticked), DatabaseFormatError);
    // The failed posting must leave no invoice row behind.
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT COUNT(*) FROM invoices WHERE id = 's-h1-b'")).toInt(), 0);
}

} // namespace

namespace {

// Each field is settled on its own, so the name may come from the captured details while the
// number comes from the chosen doctor.
TEST(CounterPrescriberTest, DetailsThenChosenDoctorThenTypedFieldsAndBlankIsAbsent)
{
    Doctor chosen;
    chosen.name = QStringLiteral("Dr. Iyer");
    chosen.regNo = QStringLiteral("MMC-2");
    PrescriptionCaptureResult captured;
    // The name has spaces around it and the number is blank, which exercises both trimming and the
    // fallback.
    captured.details = JsonMap::parse(R"({"prescriber_name": " Dr. Rao ", "prescriber_reg_no": ""})");

    // All three sources offer a name here, and the captured one wins over "Dr. Iyer" and "typed".
    CounterPrescriber fromDetails = counterPrescriber(captured, chosen, QStringLiteral("typed"), QString());
    EXPECT_EQ(fromDetails.name, QStringLiteral("Dr. Rao"));
    EXPECT_EQ(fromDetails.regNo, QStringLiteral("MMC-2")); // a blank captured number falls back

    // With no details and no chosen doctor, the typed fields are what remains.
    const CounterPrescriber fromTyped = counterPrescriber(
        PrescriptionCaptureResult {}, std::nullopt, QStringLiteral(" Dr. Sen "), QStringLiteral(" "));
    EXPECT_EQ(fromTyped.name, QStringLiteral("Dr. Sen"));
    // A number of spaces becomes an absent value, not an empty string.
    EXPECT_FALSE(fromTyped.regNo);
}

} // namespace
