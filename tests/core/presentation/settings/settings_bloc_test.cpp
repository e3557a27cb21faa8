// The settings holder: read rules, preference fallback, writes and failures.
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "core/presentation/settings/settings_bloc.h"
#include "support/test_support.h"

#include <QtCore/QMutex>
#include <QtTest/QSignalSpy>

using namespace tarvello;

namespace {

// The settings table in memory, with the database service's write rule: an equal value
// is no write (and would raise no change signal).
class FakeStorage final : public SettingsStorage
{
public:
    // An absent key gives nullopt, while a stored empty string comes back as a value. ReadRules
    // needs that difference: the empty invoiceTitle row stays empty, but the absent invoiceTerms
    // row falls back to the default text.
    std::optional<QString> getSetting(const QString &key) override
    {
        // The lock covers the failure check and the lookup together. The tests read and change
        // rows, writes and failOn without it, so they must do so while the bloc is idle, after
        // run() has returned.
        QMutexLocker lock(&mutex);
        check(key);
        if (!rows.contains(key))
            return std::nullopt;
        return rows.value(key);
    }
    // The check comes before the table is touched, so a save that throws leaves both rows and
    // writes as they were.
    void saveSetting(const QString &key, const QString &value) override
    {
        QMutexLocker lock(&mutex);
        check(key);
        // contains() is needed beside the comparison: value() gives an empty QString for a missing
        // key, so without it the first save of an empty text would pass for an equal write and be
        // dropped.
        if (rows.contains(key) && rows.value(key) == value)
            return;
        rows.insert(key, value);
        writes.append(key);
    }
    // Just notes the call and leaves rows alone, so a test can still see what the bloc itself did
    // to the stored settings.
    void clearAllData() override { cleared = true; }

    // Throws for the one key named in failOn, on reads and saves alike; an empty failOn turns
    // failures off. The caller already holds the mutex, and QMutex is not recursive, so locking
    // again here would deadlock.
    void check(const QString &key)
    {
        if (!failOn.isEmpty() && key == failOn)
            throw std::runtime_error("disk I/O error");
    }

    QMutex mutex;
    QHash<QString, QString> rows;
    // Keys in the order they were saved, without the equal saves that were dropped. An empty list
    // therefore means that no row changed, not that no save was tried.
    QStringList writes;
    QString failOn;
    bool cleared = false;
};

// Gives each test a new table and a bloc on top of it. The test keeps its own pointer to the
// table, so it can prepare rows before an event and inspect them after it, or build a second bloc
// over the same rows.
class SettingsBlocTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        storage = std::make_shared<FakeStorage>();
        bloc = std::make_unique<SettingsBloc>(storage);
    }

    // Adds the event and waits until every handler has finished.
    void run(const SettingsEvent &event)
    {
        // The spy has to exist before the event is added, or an early idle signal would be missed.
        // wait() runs the event loop for up to five seconds; on a timeout the ASSERT records the
        // failure and leaves run(), not the calling test.
        QSignalSpy idle(bloc.get(), &SettingsBloc::idle);
        bloc->add(event);
        ASSERT_TRUE(idle.wait(5000));
    }

    PreferenceStore &prefs() { return platform::preferences(); }

    std::shared_ptr<FakeStorage> storage;
    std::unique_ptr<SettingsBloc> bloc;
};

// With an empty table, name and type come from the preferences. "medical" becomes "Pharmacy &
// Medical", and that text is written back to the businessType and businessCategory rows and to the
// businessCategory preference.
TEST_F(SettingsBlocTest, NewAccountFallsBackToPreferencesAndNormalises)
{
    prefs().setValue(QStringLiteral("businessName"), QStringLiteral("Sharma Medicos"));
    prefs().setValue(QStringLiteral("businessType"), QStringLiteral("medical"));
    run(LoadSettings {});
    EXPECT_EQ(bloc->state().businessName, QStringLiteral("Sharma Medicos"));
    EXPECT_EQ(bloc->state().businessType, QStringLiteral("Pharmacy & Medical"));
    EXPECT_TRUE(bloc->state().isPharmacy());
    EXPECT_EQ(storage->rows.value(QStringLiteral("businessType")), QStringLiteral("Pharmacy & Medical"));
    EXPECT_EQ(storage->rows.value(QStringLiteral("businessCategory")), QStringLiteral("Pharmacy & Medical"));
    EXPECT_EQ(prefs().getString(QStringLiteral("businessCategory"), QString()), QStringLiteral("Pharmacy & Medical"));
}

// Pins the order of the two writes as well as their number. The second load finds the normalised
// text in place, so no row changes again.
TEST_F(SettingsBlocTest, FirstLoadWritesTheDefaultTypeOnce)
{
    run(LoadSettings {});
    EXPECT_EQ(storage->writes, (QStringList { QStringLiteral("businessType"), QStringLiteral("businessCategory") }));
    EXPECT_EQ(storage->rows.value(QStringLiteral("businessType")), QStringLiteral("Retail & Grocery"));
    storage->writes.clear();
    run(LoadSettings {});
    EXPECT_TRUE(storage->writes.isEmpty());
}

// Feeds the load odd texts and checks what each one turns into: "system" counts as dark, and the
// unreadable tax "abc" gives 18.0.
TEST_F(SettingsBlocTest, ReadRules)
{
    storage->rows = { { QStringLiteral("themeMode"), QStringLiteral("system") },
        { QStringLiteral("taxPercentage"), QStringLiteral("abc") },
        { QStringLiteral("notificationsEnabled"), QStringLiteral("no") },
        { QStringLiteral("gstEnabled"), QStringLiteral("TRUE") }, { QStringLiteral("invoiceTitle"), QString() },
        { QStringLiteral("invoiceShowHsn"), QStringLiteral("false") },
        { QStringLiteral("invoiceShowLogo"), QStringLiteral("yes") },
        { QStringLiteral("currency"), QStringLiteral("$ US Dollar (USD)") } };
    run(LoadSettings {});
    const SettingsState &s = bloc->state();
    EXPECT_TRUE(s.isDark());
    EXPECT_EQ(s.taxPercentage, 18.0);
    // The switches do not share one reading rule. "no" leaves notifications on, while "TRUE" does
    // not turn GST on and "yes" does not turn the logo on. Changing them to one common parser
    // would break these lines.
    EXPECT_TRUE(s.notificationsEnabled);
    EXPECT_FALSE(s.gstEnabled);
    EXPECT_EQ(s.invoiceTitle, QString());
    EXPECT_FALSE(s.invoiceShowHsn);
    EXPECT_FALSE(s.invoiceShowLogo);
    // This key has no row, so the value is the default, not a reading.
    EXPECT_TRUE(s.invoiceShowDiscount);
    EXPECT_EQ(s.currencySymbol(), QStringLiteral("$"));
    EXPECT_EQ(s.invoiceTerms, SettingsState::defaultInvoiceTerms());

    // The same bloc loads again, which shows that the earlier fallbacks do not stick: "light" ends
    // the dark theme and "12.5" replaces 18.0.
    storage->rows.insert(QStringLiteral("themeMode"), QStringLiteral("light"));
    storage->rows.insert(QStringLiteral("taxPercentage"), QStringLiteral("12.5"));
    run(LoadSettings {});
    EXPECT_FALSE(bloc->state().isDark());
    EXPECT_EQ(bloc->state().taxPercentage, 12.5);
}

// A missing optional row does not clear the field, so a plain reload cannot be used to forget a
// value. That is why a change of account needs ResetForAccountChange before its load.
TEST_F(SettingsBlocTest, AbsentOptionalFieldKeepsTheEarlierValue)
{
    storage->rows.insert(QStringLiteral("upiId"), QStringLiteral("shop@upi"));
    run(LoadSettings {});
    storage->rows.remove(QStringLiteral("upiId"));
    run(LoadSettings {});
    EXPECT_EQ(bloc->state().upiId, QStringLiteral("shop@upi"));
}

// The bank name starts in the table, the other three values in the preferences. The reset has to
// clear the state and the stored preferences: if "old@upi" stayed in the preferences, the next
// load would fall back to it and show it to the new account.
TEST_F(SettingsBlocTest, AccountChangeForgetsThePreviousShopsPaymentDetails)
{
    storage->rows.insert(QStringLiteral("bankName"), QStringLiteral("SBI"));
    prefs().setValue(QStringLiteral("upiId"), QStringLiteral("old@upi"));
    prefs().setValue(QStringLiteral("authorizedSignatureBase64"), QStringLiteral("c2lnbg=="));
    prefs().setValue(QStringLiteral("invoiceTerms"), QStringLiteral("Old terms"));
    run(LoadSettings {});
    ASSERT_EQ(bloc->state().upiId, QStringLiteral("old@upi"));

    // The next account's database has none of these.
    storage->rows.clear();
    // Both events are added before any waiting, so the load is already queued behind the reset.
    // run() would wait for idle between them.
    QSignalSpy idle(bloc.get(), &SettingsBloc::idle);
    bloc->add(ResetForAccountChange {});
    bloc->add(LoadSettings {});
    ASSERT_TRUE(idle.wait(5000));
    const SettingsState &s = bloc->state();
    EXPECT_FALSE(s.upiId.has_value());
    EXPECT_FALSE(s.bankName.has_value());
    EXPECT_FALSE(s.authorizedSignatureBase64.has_value());
    EXPECT_EQ(s.invoiceTerms, SettingsState::defaultInvoiceTerms());
    EXPECT_FALSE(prefs().contains(QStringLiteral("upiId")));
    EXPECT_FALSE(prefs().contains(QStringLiteral("authorizedSignatureBase64")));
}

// The load first stores the default type. "Kirana Store" then normalises to that same "Retail &
// Grocery", so the update is accepted without changing a row.
TEST_F(SettingsBlocTest, UpdateBusinessDetailsWithOnlyAType)
{
    run(LoadSettings {});
    storage->writes.clear();
    run(UpdateBusinessDetails { std::nullopt, std::nullopt, QStringLiteral("Kirana Store") });
    EXPECT_EQ(storage->rows.value(QStringLiteral("businessType")), QStringLiteral("Retail & Grocery"));
    EXPECT_EQ(storage->rows.value(QStringLiteral("businessCategory")), QStringLiteral("Retail & Grocery"));
    EXPECT_TRUE(storage->writes.isEmpty()); // both already held that text
    EXPECT_EQ(bloc->state().businessType, QStringLiteral("Retail & Grocery"));

    // The second update gives a type and a UPI ID and leaves the other fields unset. "Chemist"
    // normalises to the pharmacy type, and the UPI ID also goes to the preferences, where a later
    // load can fall back to it.
    UpdateBusinessDetails details;
    details.businessType = QStringLiteral("Chemist");
    details.upiId = QStringLiteral("new@upi");
    run(details);
    EXPECT_EQ(bloc->state().businessType, QStringLiteral("Pharmacy & Medical"));
    EXPECT_EQ(bloc->state().upiId, QStringLiteral("new@upi"));
    EXPECT_EQ(prefs().getString(QStringLiteral("upiId"), QString()), QStringLiteral("new@upi"));
}

// There is no load before the update, so the default type writes do not appear and the list holds
// exactly the one given key. The switch is stored as the text "false".
TEST_F(SettingsBlocTest, InvoiceCustomizationWritesOnlyGivenFields)
{
    UpdateInvoiceCustomization change;
    change.invoiceShowHsn = false;
    run(change);
    EXPECT_EQ(storage->writes, QStringList { QStringLiteral("invoiceShowHsn") });
    EXPECT_EQ(storage->rows.value(QStringLiteral("invoiceShowHsn")), QStringLiteral("false"));
    EXPECT_FALSE(bloc->state().invoiceShowHsn);
}

TEST_F(SettingsBlocTest, ToggleToTheSameThemeEmitsButWritesNothing)
{
    // The first toggle creates the themeMode row, so the second one meets an equal text. The list
    // is cleared and the spy made after it, which leaves just the second toggle to be counted.
    run(ToggleTheme { true });
    storage->writes.clear();
    QSignalSpy changed(bloc.get(), &SettingsBloc::stateChanged);
    run(ToggleTheme { true });
    // Publishing a state does not depend on whether a row changed; listeners hear of the repeated
    // toggle too.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(storage->writes.isEmpty());
    run(ToggleTheme { false });
    EXPECT_EQ(storage->rows.value(QStringLiteral("themeMode")), QStringLiteral("light"));
    EXPECT_FALSE(bloc->state().isDark());
}

TEST_F(SettingsBlocTest, DatabaseErrorEmitsNoState)
{
    // Sets a known currency before failures are switched on, so the test can tell "kept the old
    // value" from "fell back to the default". The spies come later and do not count this change.
    run(ChangeCurrency { QStringLiteral("€ Euro") });
    storage->failOn = QStringLiteral("currency");
    QSignalSpy changed(bloc.get(), &SettingsBloc::stateChanged);
    QSignalSpy errors(bloc.get(), &SettingsBloc::errorOccurred);
    run(ChangeCurrency { QStringLiteral("$ Dollar") });
    EXPECT_EQ(changed.count(), 0);
    ASSERT_EQ(errors.count(), 1);
    // The message is the handler's own prefix followed by the exception's what() text.
    EXPECT_EQ(errors.at(0).at(0).toString(), QStringLiteral("Failed to change currency: disk I/O error"));
    EXPECT_EQ(bloc->state().currency, QStringLiteral("€ Euro"));
    // failOn is still set, so reading the currency throws. The load publishes nothing at all, not
    // a state made of the settings read before the failure.
    run(LoadSettings {}); // a failing read ends the load too
    EXPECT_EQ(changed.count(), 0);
}

// The shown state returns to the defaults while the currency row keeps "€ Euro". As the fake
// leaves its rows alone on clearAllData(), this proves that the bloc does not write the defaults
// over them.
TEST_F(SettingsBlocTest, ResetAllDataShowsDefaultsAndKeepsStoredSettings)
{
    run(ChangeCurrency { QStringLiteral("€ Euro") });
    run(ResetAllData {});
    EXPECT_TRUE(storage->cleared);
    // Compares with a newly built state, so the test holds whatever the default currency is.
    EXPECT_EQ(bloc->state().currency, SettingsState().currency);
    EXPECT_EQ(storage->rows.value(QStringLiteral("currency")), QStringLiteral("€ Euro"));
}

TEST_F(SettingsBlocTest, BackendProfileRefreshUpdatesTypeAndName)
{
    SettingsBloc::ProfileSync sync;
    // Plays the backend by writing its answers into the table during the load, through
    // saveSetting() so that the mutex is taken. The load has to read the rows after this call to
    // show "Fab Fashions", and "Apparel" still goes through the normalising step.
    sync.fetchCreatorProfile = [storage = storage] {
        storage->saveSetting(QStringLiteral("businessType"), QStringLiteral("Apparel"));
        storage->saveSetting(QStringLiteral("businessCategory"), QStringLiteral(""));
        storage->saveSetting(QStringLiteral("businessName"), QStringLiteral("Fab Fashions"));
        return true;
    };
    // Replaces the fixture's bloc before it has received an event; the new one works on the same
    // table.
    bloc = std::make_unique<SettingsBloc>(storage, sync);
    run(LoadSettings {});
    EXPECT_EQ(bloc->state().businessType, QStringLiteral("Apparel & Garments"));
    EXPECT_EQ(bloc->state().businessName, QStringLiteral("Fab Fashions"));
}

TEST_F(SettingsBlocTest, FailingBackendRefreshKeepsTheLoad)
{
    SettingsBloc::ProfileSync sync;
    // The return type is spelled out because a body that just throws would be deduced as void,
    // which does not fit a callback returning bool.
    sync.fetchCreatorProfile = []() -> bool { throw std::runtime_error("offline"); };
    bloc = std::make_unique<SettingsBloc>(storage, sync);
    QSignalSpy errors(bloc.get(), &SettingsBloc::errorOccurred);
    storage->rows.insert(QStringLiteral("businessName"), QStringLiteral("Kumar Store"));
    run(LoadSettings {});
    // A failing refresh is not reported as an error: the load goes on with the stored rows and
    // still shows "Kumar Store".
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(bloc->state().businessName, QStringLiteral("Kumar Store"));
}

} // namespace
