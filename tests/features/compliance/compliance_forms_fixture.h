// A fixture for the compliance forms: the compliance service's seeded shop, a shown host
// window the forms open over, and helpers to find and drive the open form.
#pragma once

#include "compliance_service_fixture.h"
#include "features/compliance/presentation/compliance_fields_dialog.h"

#include <QtCore/QFuture>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <memory>

namespace tarvello::test {

class ComplianceFormsTest : public ComplianceServiceTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Stores the reviewed schedules of a product of the shop (an empty list: reviewed,
    // not scheduled).
    void classify(const QString &productId, const QStringList &schedules);
    // The licence profile with the pharmacist (or without one).
    void saveProfile(bool withPharmacist = true);
    // A recorded prescription for the invoice, as the posting stores it.
    void recordPrescription(const QString &invoiceId, const JsonMap &details);

    // The compliance form open over the host, or nothing.
    ComplianceFieldsDialog *form() const;
    // Waits for the future or for a form to show; true when a form shows.
    template<typename T> bool waitForFormOr(const QFuture<T> &future)
    {
        const bool settled = QTest::qWaitFor([&] { return future.isFinished() || form() != nullptr; }, 5000);
        EXPECT_TRUE(settled);
        return form() != nullptr;
    }
    template<typename T> void waitFinished(const QFuture<T> &future)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 5000));
    }

    QLineEdit *line(const char *key) const;
    QString text(const char *objectName) const; // a label's text in the form

    std::unique_ptr<QWidget> host;
};

} // namespace tarvello::test
