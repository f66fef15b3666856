// A reference field that holds at most one load of the asset it names.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "content/AssetReference.h"
#include "content/Assets.h"
#include "content/tests/TestContent.h"
#include "engine/core/Log.h"
#include "engine/core/Value.h"

using namespace content;
using namespace content::testing;

namespace {

constexpr const char* kText = "Assets/Res/Text/English.txt";

// Gives each test its own package over a sample pack in a temporary folder. `dir` is declared
// before `package`, so the files outlive the package even without the explicit reset in TearDown.
class AssetReferenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
        PackSample(dir.path() / "out");
        package = std::make_unique<Package>(PackageOptions{dir.path() / "out" / "aa", dir.path() / "persistent"});
        auto init = package->InitializeAsync();
        ASSERT_TRUE(PumpUntilDone(*package, init));
        init.Release();
    }
    void TearDown() override {
        package.reset();
        engine::Log::SetConsoleEnabled(true);
    }
    // Tests compare this count before and after to show that no load was left behind.
    size_t Live() const { return package->ResourceManager().LiveOperationCount(); }

    TempDir dir;
    std::unique_ptr<Package> package;
};

TEST_F(AssetReferenceTest, HoldsOneLoadUntilReleased) {
    const size_t before = Live();
    AssetReference ref(kText);
    EXPECT_TRUE(ref.RuntimeKeyIsValid());
    auto h = ref.LoadAssetAsync(types::TextAsset);
    ASSERT_TRUE(PumpUntilDone(*package, h));
    auto* text = dynamic_cast<TextAsset*>(ref.Asset());
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text->text().find("keys"), std::string::npos);
    // a second load while one is held hands back the same load
    EXPECT_EQ(ref.LoadAssetAsync(types::TextAsset), h);
    // The repeated call added no reference, so the single ReleaseAsset below is enough to end the
    // load.
    EXPECT_EQ(h.ReferenceCount(), 1);

    // a copy names the asset but holds nothing; a move takes the load along
    AssetReference copy = ref;
    EXPECT_EQ(copy, ref);
    EXPECT_FALSE(copy.IsValid());
    AssetReference moved = std::move(ref);
    EXPECT_FALSE(ref.IsValid());
    EXPECT_TRUE(moved.IsValid());

    moved.ReleaseAsset();
    // This handle was only watching: it turns invalid once the reference field lets go.
    EXPECT_FALSE(h.IsValid());
    EXPECT_EQ(moved.Asset(), nullptr);
    EXPECT_EQ(Live(), before);
}

TEST_F(AssetReferenceTest, DestroyingOrRenamingReleasesTheLoad) {
    const size_t before = Live();
    AsyncOperationHandle h;
    {
        std::vector<AssetReference> refs;
        refs.emplace_back(kText);
        h = refs[0].LoadAssetAsync();
        refs.emplace_back("Assets/Scripts/Main.txt");  // the vector grows: the load moves along
        ASSERT_TRUE(PumpUntilDone(*package, h));
        EXPECT_TRUE(refs[0].IsValid());
    }
    // Leaving the block destroyed the vector and, with it, the reference that held the load.
    EXPECT_FALSE(h.IsValid());
    AssetReference ref(kText);
    h = ref.LoadAssetAsync();
    // The package has not been updated since the load was requested, so renaming must also drop a
    // load that has not been seen to finish.
    ref.SetAssetId("Assets/Scripts/Main.txt");
    EXPECT_FALSE(h.IsValid());
    // Pumped instead of compared at once, because a load dropped midway may need further updates
    // before it is gone from the count.
    ASSERT_TRUE(PumpUntil(*package, [&] { return Live() == before; }));
}

TEST_F(AssetReferenceTest, BlankKeysAndAMissingPackageLoadNothing) {
    engine::LogCapture log;
    EXPECT_FALSE(AssetReference().LoadAssetAsync().IsValid());
    AssetReference blank("  ");
    EXPECT_FALSE(blank.RuntimeKeyIsValid());
    EXPECT_FALSE(blank.LoadAssetAsync().IsValid());
    // One message comes from the default-constructed reference and one from the key of two spaces;
    // RuntimeKeyIsValid logs none.
    EXPECT_EQ(log.Count("no asset named"), 2u);
    package.reset();
    AssetReference ref(kText);
    // The key is the valid one from the other tests, so the missing package is the only reason for
    // the failure.
    EXPECT_FALSE(ref.LoadAssetAsync().IsValid());
    EXPECT_TRUE(log.Contains("no content package"));
}

TEST_F(AssetReferenceTest, ReadFromATemplateField) {
    AssetReference ref;
    engine::FieldLoadContext context;
    engine::Value v = engine::Value::MakeObject();
    // The codec's stored form is an object with an "assetId" member, which the Save check below
    // reads back.
    v.Set("assetId", engine::Value(std::string(kText)));
    ASSERT_TRUE(engine::FieldCodec<AssetReference>::Load(v, ref, context));
    EXPECT_EQ(ref.AssetId(), kText);
    EXPECT_EQ(engine::FieldCodec<AssetReference>::Save(ref).Find("assetId")->AsString(), kText);
}

}  // namespace
