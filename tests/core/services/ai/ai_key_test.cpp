// The user's Gemini key: the secure store first, a preference copy moved there, kept once found.
#include "ai_test_support.h"

using namespace tarvello;
using namespace tarvello::test;

namespace {

class CountingSecureStore final : public SecureStore
{
public:
    std::optional<QString> read(const QString &key) override
    {
        ++reads;
        if (failReads)
            throw std::runtime_error("keyring locked");
        return _store.read(key);
    }
    bool write(const QString &key, const QString &value) override
    {
        ++writes;
        return refuseWrites ? false : _store.write(key, value);
    }
    bool remove(const QString &key) override { return _store.remove(key); }

    int reads = 0;
    int writes = 0;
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

    mutable int reads = 0;

private:
    MemoryPreferenceStore _store;
};

class AiKeyTest : public AiServiceTest
{
protected:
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
    EXPECT_EQ(prefs->reads, 0);
    EXPECT_EQ(prefs->getString(name), q("old-copy"));
}

TEST_F(AiKeyTest, APreferenceCopyIsMovedIntoTheSecureStore)
{
    prefs->setValue(name, q(" pref-key "));
    EXPECT_EQ(await(service->getApiKey()), q("pref-key"));
    EXPECT_EQ(counting->read(name), q("pref-key"));
    EXPECT_FALSE(prefs->contains(name));
}

TEST_F(AiKeyTest, ARefusedMoveKeepsThePreferenceCopy)
{
    counting->refuseWrites = true;
    prefs->setValue(name, q("only-copy"));
    EXPECT_EQ(await(service->getApiKey()), q("only-copy"));
    EXPECT_EQ(prefs->getString(name), q("only-copy"));
}

TEST_F(AiKeyTest, BlanksAreNoKey)
{
    counting->write(name, q("   "));
    prefs->setValue(name, q("\t "));
    EXPECT_EQ(await(service->getApiKey()), std::nullopt);
    EXPECT_EQ(failureOf(service->getProvider()), q("GEMINI_API_KEY_REQUIRED"));
    EXPECT_TRUE(prefs->contains(name));
}

TEST_F(AiKeyTest, AFailingSecureReadCountsAsNoValue)
{
    counting->failReads = true;
    EXPECT_EQ(await(service->getApiKey()), std::nullopt);
    prefs->setValue(name, q("pref-key"));
    EXPECT_EQ(await(service->getApiKey()), q("pref-key"));
}

TEST_F(AiKeyTest, OnceFoundNoStoreIsReadAgain)
{
    counting->write(name, q("secure-key"));
    EXPECT_EQ(await(service->getApiKey()), q("secure-key"));
    const int secureReads = counting->reads;
    counting->remove(name);
    EXPECT_EQ(await(service->getApiKey()), q("secure-key"));
    EXPECT_EQ(await(service->getProvider())->apiKey(), q("secure-key"));
    EXPECT_EQ(counting->reads, secureReads);
    EXPECT_EQ(prefs->reads, 0);
}

TEST_F(AiKeyTest, NoKeyMeansNoCache)
{
    EXPECT_EQ(await(service->getApiKey()), std::nullopt);
    counting->write(name, q("added-later"));
    EXPECT_EQ(await(service->getApiKey()), q("added-later"));
}

} // namespace
