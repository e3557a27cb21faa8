// The compliance forms fixture.
#include "compliance_forms_fixture.h"

#include "core/database/database_rows.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <nlohmann/json.hpp>

namespace tarvello::test {

// Prepares a shop with extra products and a visible host window, and gives the tests shortcuts for
// storing rules, profiles and prescriptions and for reading the open form. The base set-up comes
// first because the database and the service used here are its own, and the tear-down runs the
// other way round. The lookups start from the form visible under the host and return null or an
// empty text when there is none.
void ComplianceFormsTest::SetUp()
{
    ComplianceServiceTest::SetUp();
    // The update touches "para" and "alpr", which are not inserted here, so it counts on the base
    // set-up having stored them.
    db()->exec(
        QStringLiteral("INSERT INTO products (id, user_id, name, hsn_code, current_stock, unit, created_at) VALUES "
                       " ('amox', 'shop-a', 'Amoxicillin 500', '3004', 100, 'strip', 'x'),"
                       " ('tram', 'shop-a', 'Tramadol 50', '3004', 100, 'strip', 'x'),"
                       " ('codn', 'shop-a', 'Codeine syrup', '3004', 100, 'bottle', 'x');"
                       "UPDATE products SET current_stock = 100, unit = 'strip' WHERE id IN ('para', 'alpr');"));
    host = std::make_unique<QWidget>();
    host->setObjectName(QStringLiteral("counterHost"));
    host->resize(900, 760);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    // The result is dropped on purpose: a platform that does not activate the window within a
    // second does not fail the set-up.
    static_cast<void>(QTest::qWaitForWindowActive(host.get(), 1000));
}

void ComplianceFormsTest::TearDown()
{
    // The host goes first and takes its child dialogs with it, while the service they may use
    // still exists.
    host.reset();
    ComplianceServiceTest::TearDown();
}

void ComplianceFormsTest::classify(const QString &productId, const QStringList &schedules)
{
    service->saveMedicineRules(productId, schedules, QStringLiteral("Label review"));
}

void ComplianceFormsTest::saveProfile(bool withPharmacist)
{
    PharmacyLicenceProfileInput profile;
    profile.businessName = QStringLiteral("Asha Medicals");
    profile.taxProfile = QStringLiteral("Regular");
    profile.dlRetail = QStringLiteral("20-MH-PN-1001");
    if (withPharmacist) {
        profile.pharmacistName = QStringLiteral("Sunil Shah");
        profile.pharmacistRegNo = QStringLiteral("PH-778");
    }
    service->savePharmacyLicenceProfile(profile);
}

void ComplianceFormsTest::recordPrescription(const QString &invoiceId, const JsonMap &details)
{
    // Written straight to the table, bypassing the service; the lines stay an empty array and the
    // tax an empty object.
    JsonMap prescription = JsonMap::object();
    prescription["details"] = details;
    prescription["lines"] = JsonMap::array();
    db()->execute(QStringLiteral("INSERT INTO compliance_invoice_records (user_id, invoice_id, tax_json, "
                                 "prescription_json, captured_at, updated_at) VALUES (?, ?, '{}', ?, 'x', 'x')"),
        { kShop, invoiceId, fromStdString(prescription.dump()) });
}

ComplianceFieldsDialog *ComplianceFormsTest::form() const
{
    for (ComplianceFieldsDialog *dialog : host->findChildren<ComplianceFieldsDialog *>())
        if (dialog->isVisible())
            return dialog;
    return nullptr;
}

QLineEdit *ComplianceFormsTest::line(const char *key) const
{
    // The key "period" finds "periodLineEdit". The result is null without a form or such a field,
    // so check for the form before using it.
    return form() ? form()->findChild<QLineEdit *>(QLatin1String(key) + QStringLiteral("LineEdit")) : nullptr;
}

QString ComplianceFormsTest::text(const char *objectName) const
{
    const QLabel *label = form() ? form()->findChild<QLabel *>(QLatin1String(objectName)) : nullptr;
    // A hidden label reads as empty, just like a missing one, so an error label left hidden means
    // no error.
    return label && !label->isHidden() ? label->text() : QString();
}

} // namespace tarvello::test
