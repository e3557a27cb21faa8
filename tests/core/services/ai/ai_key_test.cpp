// The user's Gemini key: the secure store first, a preference copy moved there, kept once found.
#include "ai_test_support.h"

#include "core/services/ai/ai_answer_reader.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include <atomic>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Wraps the in-memory store to count calls, note the thread of each read and fail on request. A
// test's own calls pass through the same counters, so counts and the thread flag have to be
// checked before the test reads the store itself.
class CountingSecureStore final : public SecureStore
{
public:
    std::optional<QString> read(const QString &key) override
    {
        ++reads;
        // The flag is only ever raised, so a single read on the UI thread is enough to leave a
        // trace, however many others ran elsewhere.
        if (QThread::currentThread() == qApp->thread())
            readOnUiThread = true;
        // The throw comes after counting, so a failed read still counts as an attempt.
        if (failReads)
            throw std::runtime_error("keyring locked");
        return _store.read(key);
    }
    bool write(const QString &key, const QString &value) override
    {
        ++writes;
        // A refused write leaves the wrapped store as it was and reports false instead of
        // throwing; the reason is then fetched through lastError.
        return refuseWrites ? false : _store.write(key, value);
    }
    bool remove(const QString &key) override { return _store.remove(key); }
    QString lastError() const override { return refuseWrites ? QStringLiteral("The keyring is locked.") : QString(); }

    // These are written by the service's reads away from the UI thread and checked by the test on
    // it, hence atomics.
    std::atomic<int> reads = 0;
    std::atomic<int> writes = 0;
    std::atomic<bool> readOnUiThread = false;
    bool refuseWrites = false;
    bool failReads = false;

private:
    MemorySecureStore _store;
};

class CountingPreferences final : public PreferenceStore
{
public:
    std::optional<QVariant> value(const QString &key) const override
    {
        ++reads;
        return _store.value(key);
    }
    void setValue(const QString &key, const QVariant &value) override { _store.setValue(key, value); }
    void remove(const QString &key) override { _store.remove(key); }
    QStringList keys() const override { return _store.keys(); }

    // Mutable because value() is const in the interface yet has to count.
    mutable int reads = 0;

private:
    MemoryPreferenceStore _store;
};

class AiKeyTest : public AiServiceTest
{
protected:
    // The base SetUp has already built the service on plain stores. Swapping them here works only
    // because the service asks the platform for its stores when it needs them; caching them in its
    // constructor would bypass the counters.
    void SetUp() override
    {
        AiServiceTest::SetUp();
        counting = std::make_shared<CountingSecureStore>();
        platform::setSecureStore(counting);
        prefs = std::make_shared<CountingPreferences>();
        platform::setPreferences(prefs);
    }
    std::shared_ptr<CountingSecureStore> counting;
    std::shared_ptr<CountingPreferences> prefs;
    const QString name = AIService::kGeminiKeyName;
};

TEST_F(AiKeyTest, TheSecureStoreComesFirst)
{
    counting->write(name, q("  secure-key  "));
    prefs->setValue(name, q("old-copy"));
    EXPECT_EQ(await(service->getApiKey()), q("secure-key"));
    // Checked before the test reads the preference itself. A key in the secure store ends the
    // search, so the old copy is neither read nor removed.
    EXPECT_EQ(prefs->reads, 0);
    EXPECT_EQ(prefs->getString(name), q("old-copy"));
}

TEST_F(AiKeyTest, APreferenceCopyIsMovedIntoTheSecureStore)
{
    // The key is trimmed before it is moved, so the secure store receives "pref-key" without the
    // spaces, and the preference goes away once the write has succeeded.
    prefs->setValue(name, q(" pref-key "));
    EXPECT_EQ(await(service->getApiKey()), q("pref-key"));
    EXPECT_EQ(counting->read(name), q("pref-key"));
    EXPECT_FALSE(prefs->contains(name));
}

TEST_F(AiKeyTest, ARefusedMoveKeepsThePreferenceCopy)
{
    // Removal must depend on the write: with the secure store refusing, deleting the preference
    // would lose the user's only copy. The key is still handed out for use.
    counting->refuseWrites = true;
    prefs->setValue(name, q("only-copy"));
    EXPECT_EQ(await(service->getApiKey()), q("only-copy"));
    EXPECT_EQ(prefs->getString(name), q("only-copy"));
}

TEST_F(AiKeyTest, BlanksAreNoKey)
{
    // Text made of blanks counts as no key in both stores, and it is left where it is rather than
    // moved or deleted.
    counting->write(name, q("   "));
    prefs->setValue(name, q("\t "));
    EXPECT_EQ(await(service->getApiKey()), std::nullopt);
    EXPECT_EQ(failureOf(service->getProvider()), q("GEMINI_API_KEY_REQUIRED"));
    EXPECT_TRUE(prefs->contains(name));
}

TEST_F(AiKeyTest, AFailingSecureReadCountsAsNoValue)
{
    // An exception from the secure store is taken as "nothing there" and the search goes on to the
    // preferences. That empty result is not final either: a preference set afterwards is found by
    // the next call.
    counting->failReads = true;
    EXPECT_EQ(await(service->getApiKey()), std::nullopt);
    prefs->setValue(name, q("pref-key"));
    EXPECT_EQ(await(service->getApiKey()), q("pref-key"));
}

TEST_F(AiKeyTest, OnceFoundNoStoreIsReadAgain)
{
    counting->write(name, q("secure-key"));
    EXPECT_EQ(await(service->getApiKey()), q("secure-key"));
    // The count is taken after the first lookup; the later calls must not raise it. The key still
    // comes back after its removal from the store, so it is served from the service's memory, to
    // getProvider as well.
    const int secureReads = counting->reads;
    counting->remove(name);
    EXPECT_EQ(await(service->getApiKey()), q("secure-key"));
    EXPECT_EQ(await(service->getProvider())->apiKey(), q("secure-key"));
    EXPECT_EQ(counting->reads, secureReads);
    EXPECT_EQ(prefs->reads, 0);
}

TEST_F(AiKeyTest, NoKeyIsReadOnceOffTheUiThreadUntilOneIsSaved)
{
    // Having no key is remembered too: three lookups cause one read, so uploads without a key do
    // not query the keyring each time.
    for (int upload = 0; upload < 3; ++upload)
        EXPECT_EQ(await(service->getApiKey()), std::nullopt);
    EXPECT_EQ(counting->reads, 1);
    EXPECT_FALSE(counting->readOnUiThread);

    // Saving replaces the remembered "no key", otherwise the lookup after it would still come back
    // empty. The key is trimmed on the way in.
    await(service->saveApiKey(q("  saved-here ")));
    EXPECT_EQ(await(service->getApiKey()), q("saved-here"));
    EXPECT_EQ(counting->read(name), q("saved-here"));
}

TEST_F(AiKeyTest, ARefusedSaveSaysWhyAndKeepsTheKeyNowhere)
{
    // A failed save must leave nothing behind: no fallback copy in the preferences, and no key
    // held in memory as if it had been stored. The store's lastError supplies the second half of
    // the sentence.
    counting->refuseWrites = true;
    EXPECT_EQ(failureOf(service->saveApiKey(q("secret-123"))), q("The key could not be saved: The keyring is locked."));
    EXPECT_FALSE(prefs->contains(name));
    EXPECT_EQ(await(service->getApiKey()), std::nullopt);
    // The blank check runs before the store is tried: writes are still refused here, yet the
    // message is about the missing key.
    EXPECT_EQ(failureOf(service->saveApiKey(q("   "))), q("Enter a Gemini API key first."));
}

TEST_F(AiKeyTest, RemoveForgetsTheKeyInBothStores)
{
    await(service->saveApiKey(q("secure-key")));
    // An old copy is planted after the save because removal has to clear both stores and the
    // remembered key. If the preference survived, the next lookup would find it and move it back
    // into the secure store.
    prefs->setValue(name, q("old-copy"));
    await(service->removeApiKey());
    EXPECT_EQ(counting->read(name), std::nullopt);
    EXPECT_FALSE(prefs->contains(name));
    EXPECT_EQ(await(service->getApiKey()), std::nullopt);
    EXPECT_EQ(failureOf(service->getProvider()), q("GEMINI_API_KEY_REQUIRED"));
}

class AiKeyCheckTest : public AiServiceTest
{
};

TEST_F(AiKeyCheckTest, SaysWhetherGeminiTookTheKeySentInItsHeader)
{
    // The key to check is passed in and trimmed, so nothing needs to be stored first.
    const GeminiKeyCheck accepted = await(service->checkApiKey(q(" AIza-good ")));
    EXPECT_TRUE(accepted.accepted);
    EXPECT_EQ(accepted.message, q("Gemini accepted the key."));
    // The check asks for the model's own address and not for a generated answer. Exactly one
    // request goes out, with the key in the header and no trace of it in the query.
    const auto seen = services->requests("/v1beta/models/" + ai::kGeminiModel.toStdString());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].apiKeyHeader, "AIza-good");
    EXPECT_EQ(seen[0].query.find("AIza"), std::string::npos);
}

TEST_F(AiKeyCheckTest, RefusalsAndSilenceAreSaidWithoutTheKey)
{
    const std::string path = "/v1beta/models/" + ai::kGeminiModel.toStdString();
    // The scripted refusal quotes the key on purpose. The caller gets a fixed sentence instead of
    // the service's text, so the key cannot come back that way.
    services->script(
        path, { .status = 400, .body = R"({"error":{"message":"API key AIza-bad not valid"}})", .times = 1 });
    const GeminiKeyCheck refused = await(service->checkApiKey(q("AIza-bad")));
    EXPECT_FALSE(refused.accepted);
    EXPECT_EQ(refused.message, q("Gemini did not accept this key. Check that it was copied whole."));

    // A time-out of the check is a result with accepted false, not an exception; await would
    // rethrow one and end the test here. The 200 ms limit appears in the sentence as 0.2 seconds.
    config::setOverride(QStringLiteral("gemini.key-check-timeout-ms"), QStringLiteral("200"));
    services->script(path, { .body = "{}", .delayMs = 2000, .times = 1 });
    const GeminiKeyCheck silent = await(service->checkApiKey(q("AIza-slow")));
    EXPECT_FALSE(silent.accepted);
    EXPECT_EQ(silent.message, q("Gemini did not answer within 0.2 seconds, so the key could not be checked."));
    EXPECT_FALSE(silent.message.contains(q("AIza")));
}

} // namespace
