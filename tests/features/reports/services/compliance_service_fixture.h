// A fixture for the compliance service: a signed-in shop with a small seeded business
// database, a spy on the change signal, and reads of the compliance tables.
#pragma once

#include "database_test_support.h"
#include "features/reports/services/compliance_reports_service.h"

#include <QtTest/QSignalSpy>

#include <memory>

namespace tarvello::test {

inline const QString kShop = QStringLiteral("shop-a");
inline const QString kOtherShop = QStringLiteral("shop-b");

// Texts as a list (the build forbids the implicit conversion from char strings).
inline QStringList texts(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list.append(QString::fromUtf8(item));
    return list;
}

// Runs `call` and expects it to throw exactly an `Error` (or a subclass) with `message`,
// and, when given, that text form.
template<typename Error, typename Call>
void expectError(const QString &message, Call call, const std::optional<QString> &textForm = std::nullopt)
{
    try {
        call();
        ADD_FAILURE() << "expected the error " << message.toStdString();
    } catch (const Error &error) {
        EXPECT_EQ(error.message(), message);
        if (textForm) {
            EXPECT_EQ(error.textForm(), *textForm);
        }
    }
}

class ComplianceServiceTest : public DatabaseTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An invoice row of `owner`; a null status stores SQL NULL where the schema allows it.
    void addInvoice(
        const QString &id, const QString &status, const QString &owner = kShop, const QString &deletedAt = {});
    void addLine(const QString &invoiceId, const QString &productId, const QString &name);

    std::vector<JsonMap> auditRows();
    JsonMap auditRow(); // the only audit row (fails the test when there is not exactly one)
    JsonMap snapshot(const QString &invoiceId); // the compliance record row, or an empty map
    static JsonMap parse(const JsonMap &text); // JSON text of a stored column

    std::shared_ptr<ComplianceReportsService> service;
    std::unique_ptr<QSignalSpy> changes; // on DatabaseHelper::mutationNotifier()
};

} // namespace tarvello::test
