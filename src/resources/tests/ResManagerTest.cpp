// ResManager: queued shared loads, owners, release, the pump, atlases, legacy records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/CoroutineController.h"
#include "content/SpriteAtlasManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "scripting/LuaEnv.h"
#include "resources/tests/ResourcesFixture.h"

using namespace restest;
using content::AsyncOperationHandle;
using content::AsyncOperationStatus;

namespace {

class ResManagerTest : public ResourcesTest {};

// Records what each callback got, in order.
struct Served {
    // OnHandle appends to order, handles and statuses together, so one index describes the same
    // call in all three. OnObject fills only order and objects, so a test should use one kind per
    // Served if it compares indices.
    std::vector<std::string> order;
    std::vector<AsyncOperationHandle> handles;
    // Copied while the callback runs, because a handle may be released right afterwards and can
    // then no longer be asked for the status it had.
    std::vector<AsyncOperationStatus> statuses;  // as seen by the callback
    std::vector<engine::Handle<engine::Object>> objects;
    ResManager::HandleCallback OnHandle(std::string tag) {
        // The lambda keeps a pointer to this Served, which must therefore stay in place until the
        // last callback has run. The tag is copied, so a temporary string may be passed.
        return [this, tag](const AsyncOperationHandle& h) {
            order.push_back(tag);
            handles.push_back(h);
            statuses.push_back(h.Status());
        };
    }
    ResManager::ObjectCallback OnObject(std::string tag) {
        return [this, tag](engine::Object* o) {
            order.push_back(tag);
            objects.emplace_back(o);
        };
    }
};

}  // namespace

TEST_F(ResManagerTest, OneRecordForTwoOwnersIsLoadedOnceAndReleasedWithTheLastOwner) {
    Served served;
    const std::string ownerA = "view.a";
    engine::GameObject* ownerB = engine::GameObject::Create("OwnerB");
    res->LuaAPI_ALoadSync(kText, ownerA, served.OnHandle("a"));
    res->LuaAPI_ALoadSync(kText, ownerB, served.OnHandle("b"));

    // Holding the shared pointer keeps the record alive after it leaves the table, so the checks
    // at the end can still use it as an owner key.
    auto record = res->GetAddressedAssetInfo(kText);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(res->AddressedAssetInfoCount(), 1u);
    EXPECT_EQ(record->RefCount(), 2);
    EXPECT_EQ(res->WaitPoolCount(), 1u);  // queued once, not once per request

    // StepUntil only runs engine frames, so the condition itself calls the pump that starts queued
    // records.
    ASSERT_TRUE(StepUntil([&] {
        res->OnUpdate();
        return served.order.size() == 2;
    }));
    EXPECT_EQ(served.order, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(served.handles[0] == served.handles[1]);
    // This copy does not keep the load alive. It is there to show when the load is released: valid
    // while one owner remains, invalid after the second AUnload.
    AsyncOperationHandle handle = served.handles[0];
    ASSERT_EQ(handle.Status(), AsyncOperationStatus::Succeeded);
    ASSERT_NE(handle.ResultObjectAs<content::TextAsset>(), nullptr);

    res->AUnload(std::string("view.a"));  // the same text is the same owner
    EXPECT_TRUE(handle.IsValid());
    EXPECT_EQ(res->GetAddressedAssetInfo(kText), record);
    EXPECT_EQ(record->RefCount(), 1);

    res->AUnload(ownerB);
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(res->GetAddressedAssetInfo(kText), nullptr);
    // The load is registered with the record itself as its owner, so a released record must have
    // no asset left under its key.
    EXPECT_EQ(res->ObjectAssetCount(AssetOwner(record.get())), 0u);
}

TEST_F(ResManagerTest, AnOwnerHoldsOneEntryPerRequest) {
    // A null callback is accepted and the request still counts. Each round adds one entry to the
    // owner and one to the record's count.
    for (int i = 0; i < 3; ++i) res->LuaAPI_ALoadSync(kText, 7, nullptr);
    auto record = res->GetAddressedAssetInfo(kText);
    EXPECT_EQ(res->ReferAssetInfoCount(7.0), 3u);  // 7 and 7.0 are one owner
    EXPECT_EQ(record->RefCount(), 3);
    ASSERT_TRUE(StepUntil([&] {
        res->OnUpdate();
        return record->IsDone();
    }));
    // One AUnload drops all three entries of the owner, so the count goes from 3 to 0 in a single
    // call and the finished load is released with it.
    res->AUnload(7);
    EXPECT_EQ(record->RefCount(), 0);
    EXPECT_FALSE(record->IsDone());
    EXPECT_EQ(res->AddressedAssetInfoCount(), 0u);
}

TEST_F(ResManagerTest, AnUnloadedOwnerIsLetGoOfAndNothingOfItReachesTheNextOwner) {
    Framework::Lua::LuaEnv env;
    // weakOwner holds the table by a weak value, so it can show later whether the table was
    // collected without keeping it alive. The script's local ends with the chunk, which leaves
    // this C++ value as the test's own strong reference.
    Framework::Lua::LuaValue owner =
        env.DoString("local owner = {} weakOwner = setmetatable({owner}, {__mode = 'v'}) return owner").value()[0];
    // repeats of the last record, another record, then the first again
    for (const char* path : {kText, kText, kPrefab, kText}) res->LuaAPI_ALoadSync(path, owner, nullptr);
    auto text = res->GetAddressedAssetInfo(kText);
    // Four requests give four entries for the owner: three for the text record, which is why its
    // count is 3, and one for the prefab. The entries for one record are not adjacent, and AUnload
    // must still take back every one of them.
    EXPECT_EQ(res->ReferAssetInfoCount(owner), 4u);
    EXPECT_EQ(text->RefCount(), 3);
    res->AUnload(owner);
    EXPECT_EQ(res->ReferAssetInfoCount(owner), 0u);
    EXPECT_EQ(text->RefCount(), 0);
    EXPECT_EQ(res->AddressedAssetInfoCount(), 0u);

    // the manager holds nothing of the unloaded table: the script lets go, it is collected
    owner = Framework::Lua::LuaValue();
    EXPECT_TRUE(env.DoString("collectgarbage() collectgarbage() return weakOwner[1] == nil").value()[0].AsBool());
    // and a new owner starts from nothing
    res->LuaAPI_ALoadSync(kText, "next", nullptr);
    EXPECT_EQ(res->ReferAssetInfoCount("next"), 1u);
    EXPECT_EQ(res->GetAddressedAssetInfo(kText)->RefCount(), 1);
}

TEST_F(ResManagerTest, ARequestForAFinishedRecordIsServedBeforeTheCallReturns) {
    Served served;
    res->LuaAPI_ALoadSync(kText, "first", served.OnHandle("first"));
    ASSERT_TRUE(StepUntil([&] {
        res->OnUpdate();
        return !served.order.empty();
    }));
    // No pump or frame runs between this call and the check below, so the callback must have come
    // from inside the request. A finished record is not queued again either.
    res->LuaAPI_ALoadSync(kText, "second", served.OnHandle("second"));
    ASSERT_EQ(served.order.size(), 2u);
    EXPECT_TRUE(served.handles[0] == served.handles[1]);
    EXPECT_EQ(res->WaitPoolCount(), 0u);
}

TEST_F(ResManagerTest, ThePumpStartsAtMostOneHundredRecordsPerCall) {
    Served served;
    // The addresses all differ, since equal ones would share a record and take only one place in
    // the queue. The tag is the loop index, which lets the last loop check that records start in
    // the order they were queued.
    for (int i = 0; i < 150; ++i)
        res->LuaAPI_ALoadSync("Assets/Missing/" + std::to_string(i) + ".txt", "burst",
                              served.OnHandle(std::to_string(i)));
    EXPECT_EQ(res->WaitPoolCount(), 150u);
    res->OnUpdate();  // missing addresses fail at once, so each started record is served now
    // Of 150 queued records the first call starts 100 and leaves 50, and the second call starts
    // those 50.
    EXPECT_EQ(served.order.size(), 100u);
    EXPECT_EQ(res->WaitPoolCount(), 50u);
    res->OnUpdate();
    ASSERT_EQ(served.order.size(), 150u);
    for (int i = 0; i < 150; ++i) EXPECT_EQ(served.order[i], std::to_string(i));
    // A failed load still serves its callbacks; the status tells.
    EXPECT_EQ(served.handles.back().Status(), AsyncOperationStatus::Failed);
}

TEST_F(ResManagerTest, RecordsQueuedDuringThePumpAreStartedInTheSamePassWithinTheLimit) {
    Served served;
    // The owner "o" holds both records here, so the AUnload drops the inner one before it has
    // started. Its callback must still run, and within the same OnUpdate.
    res->LuaAPI_ALoadSync(kMissing, "o", [&](const AsyncOperationHandle&) {
        served.order.push_back("outer");
        res->LuaAPI_ALoadSync("Assets/Missing/inner.txt", "o", served.OnHandle("inner"));
        res->AUnload("o");  // unloading inside the pump is fine too
    });
    // One call is enough for both, because two started records are far below the limit of 100.
    res->OnUpdate();
    EXPECT_EQ(served.order, (std::vector<std::string>{"outer", "inner"}));
    EXPECT_EQ(res->WaitPoolCount(), 0u);
}

TEST_F(ResManagerTest, ResetDropsTheQueueAndANewRequestServesTheEarlierCallbacksToo) {
    Served served;
    res->LuaAPI_ALoadSync(kText, "o", served.OnHandle("before"));
    res->LuaAPI_ALoadSync(kPrefab, "o", served.OnHandle("other"));
    // Reset empties the queue but leaves the records in the table with their callbacks. The pump
    // and the five frames that follow show that nothing is still on its way.
    res->Reset();
    EXPECT_EQ(res->WaitPoolCount(), 0u);
    res->OnUpdate();
    Step(5);
    EXPECT_TRUE(served.order.empty());
    EXPECT_FALSE(res->GetAddressedAssetInfo(kText)->IsLoading());

    // The request finds the old record, which is no longer loading, and queues it again. Finishing
    // it serves "before" and then "after", while "other" stays unserved because nobody asks for
    // the prefab again.
    res->LuaAPI_ALoadSync(kText, "o", served.OnHandle("after"));
    EXPECT_EQ(res->WaitPoolCount(), 1u);
    ASSERT_TRUE(StepUntil([&] {
        res->OnUpdate();
        return served.order.size() == 2;
    }));
    EXPECT_EQ(served.order, (std::vector<std::string>{"before", "after"}));
}

TEST_F(ResManagerTest, TheEmptyAddress) {
    // The direct calls return early on an empty path: the handle is invalid, the callback is not
    // run, and nothing is registered under the owner or in the table.
    EXPECT_FALSE(res->ALoadAsync("", "o").IsValid());
    res->ALoadAsync("", "o", [](const AsyncOperationHandle&) { FAIL() << "an empty path does nothing"; });
    res->AInstantiateAsync("", "o", nullptr);
    EXPECT_EQ(res->ObjectAssetCount("o"), 0u);
    EXPECT_EQ(res->AddressedAssetInfoCount(), 0u);

    // The queued family itself takes it like any address: it fails, and the callback says so.
    Served served;
    res->LuaAPI_ALoadSync("", "o", served.OnHandle("empty"));
    res->OnUpdate();
    // This must stop the test on failure, since the next line indexes the first handle.
    ASSERT_EQ(served.handles.size(), 1u);
    EXPECT_EQ(served.handles[0].Status(), AsyncOperationStatus::Failed);
}

TEST_F(ResManagerTest, ThreeInstantiateWaitersGetThreeDistinctCopiesInOrder) {
    Served served;
    for (const char* tag : {"1", "2", "3"})
        res->LuaAPI_AInstantiateObjectASync(kPrefab, "o", served.OnObject(tag));
    // Three requests for one address share a record and take one place in the queue. Only the
    // copies are made per waiter.
    EXPECT_EQ(res->WaitPoolCount(), 1u);
    ASSERT_TRUE(StepUntil([&] {
        res->OnUpdate();
        return served.order.size() == 3;
    }));
    EXPECT_EQ(served.order, (std::vector<std::string>{"1", "2", "3"}));
    // All three are checked for a live object first, because otherwise one null and two real
    // objects could pass the comparisons. Each pair is then compared, since 1 differing from 2 and
    // 2 from 3 does not rule out that 1 equals 3.
    ASSERT_TRUE(served.objects[0] && served.objects[1] && served.objects[2]);
    EXPECT_NE(served.objects[0].get(), served.objects[1].get());
    EXPECT_NE(served.objects[1].get(), served.objects[2].get());
    EXPECT_NE(served.objects[0].get(), served.objects[2].get());
    EXPECT_NE(dynamic_cast<engine::GameObject*>(served.objects[0].get()), nullptr);
}

TEST_F(ResManagerTest, InstantiateRequestsShareOneOperationAndOneInstance) {
    Served served;
    // Unlike LuaAPI_AInstantiateObjectASync, which gives each waiter its own copy, this call makes
    // the instance part of the shared operation, so its lifetime follows the handle.
    for (const char* tag : {"1", "2", "3"}) res->LuaAPI_AInstantiateSync(kPrefab, "o", served.OnHandle(tag));
    ASSERT_TRUE(StepUntil([&] {
        res->OnUpdate();
        return served.order.size() == 3;
    }));
    // One operation: every waiter has the same handle, and the scene one instance.
    EXPECT_TRUE(served.handles[0] == served.handles[2]);
    auto* instance = served.handles[0].ResultObjectAs<engine::GameObject>();
    ASSERT_NE(instance, nullptr);
    size_t copies = 0;
    // Only objects without a parent are counted, so a child that happens to have the same name as
    // the instance is not taken for a second copy.
    for (auto* t : engine::GameObject::FindObjectsOfType<engine::Transform>())
        if (t->gameObject()->name() == instance->name() && !t->parent()) ++copies;
    EXPECT_EQ(copies, 1u);
    // A later request gets the same handle, and so the same instance.
    res->LuaAPI_AInstantiateSync(kPrefab, "late", served.OnHandle("late"));
    ASSERT_EQ(served.handles.size(), 4u);
    EXPECT_EQ(served.handles[3].ResultObject(), instance);
    // Releasing every owner destroys the instance with the handle.
    engine::Handle<engine::GameObject> kept(instance);
    // The three requests of "o" go at once, but the one from "late" still holds the operation, so
    // the instance has to survive this call and go only with the next AUnload.
    res->AUnload("o");
    EXPECT_TRUE(kept);
    res->AUnload("late");
    // A frame is run before the last check so that the destruction can take effect.
    Step();
    EXPECT_FALSE(kept);
}

TEST_F(ResManagerTest, ARecordWhoseLastOwnerLeavesDuringItsLoadIsReleasedOnceServed) {
    Served served;
    // Taken before the first request, so the final comparison covers only operations started by
    // this test and not those the package already had running.
    const size_t baseline = LiveOperations();
    res->LuaAPI_ALoadSync(kText, "o", served.OnHandle("cb"));
    auto record = res->GetAddressedAssetInfo(kText);
    // Pumping once without an engine frame leaves the load started but unfinished, which is the
    // state this test needs when the owner leaves.
    res->OnUpdate();
    ASSERT_TRUE(record->IsLoading());  // the bundle is read on a worker thread
    res->AUnload("o");
    // The record leaves the table as soon as its count is 0, even though the load is still running
    // and its callback has yet to be served.
    EXPECT_EQ(res->GetAddressedAssetInfo(kText), nullptr);
    EXPECT_EQ(record->RefCount(), 0);
    record.reset();  // nobody holds the record any more but its running load
    ASSERT_TRUE(StepUntil([&] { return !served.order.empty(); }));
    EXPECT_EQ(served.statuses[0], AsyncOperationStatus::Succeeded) << "the waiter is still served";
    EXPECT_FALSE(served.handles[0].IsValid()) << "and the load is released right after";
    Step();
    EXPECT_EQ(LiveOperations(), baseline);
}

TEST_F(ResManagerTest, ACallbackThatUnloadsItsOwnerAtOnceLeavesNothingBehind) {
    const size_t baseline = LiveOperations();
    bool called = false;
    // A missing address fails inside the pump, so the callback runs there.
    res->LuaAPI_ALoadSync(kMissing, "o", [&](const AsyncOperationHandle&) {
        called = true;
        res->AUnload("o");
    });
    // Fetched before the pump, because the callback's AUnload takes the record out of the table
    // and a later lookup would not find it.
    auto record = res->GetAddressedAssetInfo(kMissing);
    res->OnUpdate();
    ASSERT_TRUE(called);
    // The owner left while the load was still serving its callback, so the release has to work
    // from inside that call. The handler must be invalid, nothing may stay registered under the
    // record, and the operation count must return to its baseline.
    EXPECT_FALSE(record->handler.IsValid());
    EXPECT_EQ(res->ObjectAssetCount(AssetOwner(record.get())), 0u);
    EXPECT_EQ(LiveOperations(), baseline);
}

TEST_F(ResManagerTest, AUnloadRemovesOnlyItsOwnRecordFromTheTable) {
    // The old record leaves the table while owner "a" still lists it.
    res->LuaAPI_ALoadSync(kText, "a", nullptr);
    res->LuaAPI_ALoadSync(kText, "e", nullptr);
    auto old = res->GetAddressedAssetInfo(kText);
    // Two owners give a count of 2. This extra decrement makes it 1, so unloading "e" brings it to
    // 0 and removes the record although "a" still has an entry for it.
    old->DecrRefCount();
    res->AUnload("e");
    ASSERT_EQ(res->GetAddressedAssetInfo(kText), nullptr);
    // A newer record at the same address, held by nobody yet.
    res->LuaAPI_ALoadSync(kText, nullptr, nullptr);
    auto newer = res->GetAddressedAssetInfo(kText);
    // Holding old keeps its memory in use, so a new record cannot get the same address and the
    // pointer comparison means what it says.
    ASSERT_NE(newer, old);
    // The entry of "a" refers to the old record, but the table now has the newer one at that
    // address. Removal must compare the record and not just the address, or the newer one would be
    // lost here.
    res->AUnload("a");
    EXPECT_EQ(res->GetAddressedAssetInfo(kText), newer);
}

TEST_F(ResManagerTest, AUnloadAllReleasesEveryHandleAndTheNextRequestLoadsAgain) {
    Served served;
    res->LuaAPI_ALoadSync(kText, "o", served.OnHandle("1"));
    AsyncOperationHandle direct = res->ALoadAsync(kPrefab, nullptr);  // a global handle
    ASSERT_TRUE(StepUntil([&] {
        res->OnUpdate();
        return !served.order.empty() && direct.IsDone();
    }));
    auto record = res->GetAddressedAssetInfo(kText);
    // Both kinds of holding are covered: the record's load, registered under the record, and the
    // direct handle, which is in the global list because it has no owner.
    res->AUnloadAll();
    EXPECT_FALSE(direct.IsValid());
    EXPECT_FALSE(record->IsDone());
    EXPECT_EQ(res->GlobalAssetCount(), 0u);
    EXPECT_EQ(res->GetAddressedAssetInfo(kText), record);  // the table and counts stay

    res->LuaAPI_ALoadSync(kText, "o", served.OnHandle("2"));
    // The record stayed in the table but is no longer done, so the request is queued instead of
    // being served at once with the released handle.
    EXPECT_EQ(res->WaitPoolCount(), 1u);
    ASSERT_TRUE(StepUntil([&] {
        res->OnUpdate();
        return served.order.size() == 2;
    }));
    EXPECT_FALSE(served.handles[0] == served.handles[1]);
    EXPECT_EQ(served.handles[1].Status(), AsyncOperationStatus::Succeeded);
}

TEST_F(ResManagerTest, AFailedInstantiateServesEveryWaiterWithNothingAndLogs) {
    engine::LogCapture log;
    std::vector<engine::Object*> got;
    // The callback must be called even on failure, with null, so that a waiter is not left
    // hanging. Three requests give three nulls.
    for (int i = 0; i < 3; ++i)
        res->LuaAPI_AInstantiateObjectASync(kMissing, "o", [&](engine::Object* o) { got.push_back(o); });
    res->OnUpdate();
    EXPECT_EQ(got, (std::vector<engine::Object*>{nullptr, nullptr, nullptr}));
    // The text contains the value of kMissing, so the two must be changed together.
    EXPECT_TRUE(log.Contains("Instantiate Assets/Nothing/Here.txt failed"));
}

TEST_F(ResManagerTest, AThrowingCallbackDoesNotDropTheOthers) {
    engine::LogCapture log;
    std::vector<int> got;
    res->LuaAPI_ALoadSync(kMissing, "o", [&](const AsyncOperationHandle&) { got.push_back(1); });
    // The exception must be caught around each single callback: the third one still runs after it,
    // and the message reaches the log instead of leaving OnUpdate.
    res->LuaAPI_ALoadSync(kMissing, "o",
                          [&](const AsyncOperationHandle&) { throw std::runtime_error("boom"); });
    res->LuaAPI_ALoadSync(kMissing, "o", [&](const AsyncOperationHandle&) { got.push_back(3); });
    res->OnUpdate();
    EXPECT_EQ(got, (std::vector<int>{1, 3}));
    EXPECT_TRUE(log.Contains("boom"));
}

TEST_F(ResManagerTest, OwnersAreComparedAsScriptValues) {
    Framework::Lua::LuaEnv env;
    // The first table is a global, so a later chunk can return the same one. The second is just as
    // empty but a separate table, which shows that tables are compared by identity and not by
    // content.
    auto table = env.DoString("t = {} return t, {}");
    ASSERT_TRUE(table) << table.error();
    const Framework::Lua::LuaValue t1 = (*table)[0];
    const Framework::Lua::LuaValue t2 = (*table)[1];
    const Framework::Lua::LuaValue tAgain = env.DoString("return t").value()[0];
    engine::GameObject* go = engine::GameObject::Create("Owner");

    // A request is made under registered and the entries are then looked up under asked. same
    // tells whether that lookup must find the one entry.
    struct Case {
        const char* what;
        AssetOwner registered;
        AssetOwner asked;
        bool same;
    };
    const std::vector<Case> cases = {
        {"same text", std::string("a"), "a", true},
        {"other text", "a", "b", false},
        {"1 and 1.0", 1, 1.0, true},
        {"bool", true, true, true},
        {"bool and number", true, 1, false},
        {"the same table", t1, tAgain, true},
        {"two tables", t1, t2, false},
        {"an object from C++ and as a script value", go, Framework::Lua::LuaValue(go), true},
    };
    for (const auto& c : cases) {
        res->LuaAPI_ALoadSync(kMissing, c.registered, nullptr);
        EXPECT_EQ(res->ReferAssetInfoCount(c.asked) == 1, c.same) << c.what;
        // Unloading after each case keeps the cases apart. The text "a" is registered by the first
        // two, so an entry left behind would add to the next count.
        res->AUnload(c.registered);
        EXPECT_EQ(res->ReferAssetInfoCount(c.registered), 0u) << c.what;
    }
    // Nil owns nothing: a handle without an owner goes to the global list.
    res->LuaAPI_ALoadSync(kMissing, nullptr, nullptr);
    EXPECT_EQ(res->ReferAssetInfoCount(nullptr), 0u);
    res->ALoadAsync(kMissing, nullptr);
    // Only the direct load adds to the global list. The queued request without an owner just above
    // leaves it alone, so the count is 1 and not 2.
    EXPECT_EQ(res->GlobalAssetCount(), 1u);
}

TEST_F(ResManagerTest, RecordsAreOwnersByIdNotByAddress) {
    auto a = std::make_shared<AddressedAssetInfo>("x", AddressedAssetInfo::HandleCallback{});
    const uint64_t firstId = a->Id();
    // Loaded through the package and not the manager, so the manager knows this handle only by the
    // reference made on the next line.
    AsyncOperationHandle held = package->LoadAssetAsync(std::string(kText));
    res->CreateReference(held, AssetOwner(a.get()));
    EXPECT_EQ(res->ObjectAssetCount(AssetOwner(a.get())), 1u);
    a.reset();  // nothing else could release what was registered under it
    EXPECT_FALSE(held.IsValid());
    auto b = std::make_shared<AddressedAssetInfo>(
        "x", AddressedAssetInfo::HandleCallback{});  // may reuse the memory
    // A key made from the pointer could match again once the memory is reused, and the new record
    // would then inherit the old one's assets. The id differs even in that case.
    EXPECT_NE(b->Id(), firstId);
    EXPECT_EQ(res->ObjectAssetCount(AssetOwner(b.get())), 0u);
    EXPECT_FALSE(AssetOwner(b.get()) == AssetOwner::ForRecord(firstId));
}

TEST_F(ResManagerTest, DecrRefCountAtZeroReleasesADoneRecordAgainHarmlessly) {
    res->LuaAPI_ALoadSync(kText, nullptr, nullptr);  // no owner: count 0
    auto record = res->GetAddressedAssetInfo(kText);
    ASSERT_TRUE(StepUntil([&] {
        res->OnUpdate();
        return record->IsDone();
    }));
    // The count is already 0 and must not go below it, yet the call still releases the finished
    // load, so IsDone turns false.
    record->DecrRefCount();
    EXPECT_EQ(record->RefCount(), 0);
    EXPECT_FALSE(record->IsDone());
    record->DecrRefCount();  // nothing registered any more
    EXPECT_EQ(record->RefCount(), 0);
}

TEST_F(ResManagerTest, ExecuteCallbackBeforeTheLoadLeavesEveryCallbackWaiting) {
    res->LuaAPI_ALoadSync(kText, "o", nullptr);
    res->LuaAPI_ALoadSync(kText, "o", nullptr);
    auto record = res->GetAddressedAssetInfo(kText);
    // Nothing has been pumped, so there is no result to hand out. The call must neither serve nor
    // drop the waiting callbacks, and null ones are kept in the list like any others, which gives
    // 2.
    record->ExecuteCallback();
    EXPECT_EQ(record->CallBacks.size(), 2u);
}

TEST_F(ResManagerTest, ASynchronousRecordServesBeforeExecuteLoadReturns) {
    bool served = false;
    size_t registered = 0;
    // Declared before it is assigned because the callback captures it by reference and reads it
    // only during ExecuteLoad, when it is already set.
    AddressedAssetInfoPtr record;
    record = std::make_shared<AddressedAssetInfo>(
        kText, AddressedAssetInfo::HandleCallback([&](const AsyncOperationHandle& h) {
            served = h.IsDone();
            registered = res->ObjectAssetCount(AssetOwner(record.get()));
        }),
        AssetOwner(), true);
    // With the last constructor argument true, the load and its callback finish inside this call,
    // with no pump and no frame.
    record->ExecuteLoad();
    EXPECT_TRUE(served);
    // Already registered while served: unloading the record from a callback releases it.
    EXPECT_EQ(registered, 1u);
    record->Release();
    EXPECT_FALSE(record->handler.IsValid());
}

// ---- routines, scenes, atlases ----

TEST_F(ResManagerTest, RoutinesLoadInstantiateAndCopy) {
    engine::Handle<engine::Object> loaded, instance, copy;
    auto runner = Common::Utils::CoroutineController::Instance();
    runner->StartCoroutine(res->ALoadSync(
        kText, [&](engine::Object* o) { loaded = o; }, "routine"));
    runner->StartCoroutine(res->AInstantiateSync(
        kPrefab, [&](engine::Object* o) { instance = o; }, "routine"));
    // No owner is passed here, so the copy belongs to the caller. The two routines above register
    // their loads under "routine".
    runner->StartCoroutine(res->AInstantiateObjectSync(kPrefab, [&](engine::Object* o) { copy = o; }));
    ASSERT_TRUE(StepUntil([&] { return loaded && instance && copy; }));
    EXPECT_NE(dynamic_cast<content::TextAsset*>(loaded.get()), nullptr);
    EXPECT_NE(instance.get(), copy.get());
    EXPECT_EQ(res->ObjectAssetCount("routine"), 2u);  // the copy's load is not kept
    // This destroys the instance, which is tied to its handle, while the copy has no such tie and
    // must outlive the call.
    res->AUnload("routine");
    Step();
    EXPECT_FALSE(instance);
    EXPECT_TRUE(copy);
}

TEST_F(ResManagerTest, SceneLoadsLogTheirPath) {
    engine::LogCapture log;
    auto h = res->ALoadSceneAsync("Assets/Res/Scenes/Lobby.scene", content::LoadSceneMode::Additive);
    EXPECT_TRUE(log.Contains("Resources Async Load Scene Asset Path :Assets/Res/Scenes/Lobby.scene"));
    ASSERT_TRUE(StepUntil([&] { return h.IsDone(); }));
    ASSERT_EQ(h.Status(), AsyncOperationStatus::Succeeded) << h.OperationException();
    EXPECT_NE(engine::GameObject::Find("LobbyFloor"), nullptr);
    auto unload = res->UnloadSceneAsync(h);
    // Read without running a frame, so the unload is expected to be complete when the call
    // returns.
    EXPECT_EQ(unload.Status(), AsyncOperationStatus::Succeeded);
}

TEST_F(ResManagerTest, TheEngineGetsAtlasesWithinTheRequestWhenSync) {
    engine::LogCapture log;
    content::SpriteAtlas* got = nullptr;
    EXPECT_TRUE(
        content::SpriteAtlasManager::RequestAtlas("Common", [&](content::SpriteAtlas* a) { got = a; }));
    // No frame and no pump has run since the request, so the atlas must have been loaded in a
    // blocking way inside it. The test does not set Sync and relies on it being true by default.
    ASSERT_NE(got, nullptr);
    EXPECT_GT(got->spriteCount(), 0u);
    EXPECT_TRUE(log.Contains("Resources Request Load Altas Name :Common"));
    const std::string address = "Assets/Res/SpriteAltas/Common.spriteatlas";
    EXPECT_EQ(res->ObjectAssetCount(address), 1u);  // held under its address

    // A blocking load that fails inside the hook is caught and logged; the engine gets nothing.
    bool called = false;
    content::SpriteAtlasManager::RequestAtlas("Nope", [&](content::SpriteAtlas*) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_TRUE(log.Contains("Sync LoadAsset has null result Assets/Res/SpriteAltas/Nope.spriteatlas"));
}

TEST_F(ResManagerTest, AtlasesGoThroughTheQueueWhenNotSyncAndStayHeldByName) {
    // The manager is created anew for each test, so the changed flag does not reach the next one.
    res->Sync = false;
    content::SpriteAtlas* got = nullptr;
    // Kept apart from got, so that a callback that brings null can be told from one that has not
    // come yet.
    bool called = false;
    content::SpriteAtlasManager::RequestAtlas("Common", [&](content::SpriteAtlas* a) {
        called = true;
        got = a;
    });
    EXPECT_FALSE(called);
    ASSERT_TRUE(StepUntil([&] {
        res->OnUpdate();
        return called;
    }));
    EXPECT_NE(got, nullptr);
    EXPECT_EQ(res->ReferAssetInfoCount("Common"), 1u);

    Common::Utils::CoroutineController::Instance()->StartCoroutine(res->PreloadSpriteAltas("Common"));
    // The preload adds its own entry under the same name, already in the routine's first step
    // since no frame runs in between. The single AUnload below then removes both.
    EXPECT_EQ(res->ReferAssetInfoCount("Common"), 2u);
    res->AUnload("Common");
    EXPECT_EQ(res->AddressedAssetInfoCount(), 0u);
}

TEST_F(ResManagerTest, AUnloadUnusedAsksTheEngine) {
    // The counter is read through a static call and may already have been raised, so only the
    // difference is checked.
    const uint64_t before = engine::Resources::UnloadUnusedAssetsRequests();
    res->AUnloadUnused();
    EXPECT_EQ(engine::Resources::UnloadUnusedAssetsRequests(), before + 1);
}

// ---- legacy per-path records ----

TEST_F(ResManagerTest, GetAssetInfoWithAnEmptyPathLogsAndGivesNothing) {
    engine::LogCapture log;
    bool called = false;
    // A value that is not null and is never dereferenced. Only a callback that really passes null
    // can change it to what is expected below.
    engine::Object* got = reinterpret_cast<engine::Object*>(1);
    EXPECT_EQ(res->GetAssetInfo("",
                                [&](engine::Object* o) {
                                    called = true;
                                    got = o;
                                }),
              nullptr);
    EXPECT_TRUE(called);
    EXPECT_EQ(got, nullptr);
    EXPECT_TRUE(log.Contains("[GetAssetInfo Error]null _path name!!!"));
}

TEST_F(ResManagerTest, ABuiltInResourcesPathLoadsWithoutTheFolderAndKeepsItsRecord) {
    ASSERT_TRUE(engine::Resources::AddBuiltin("UI/LegacyPanel", R"({"name": "LegacyPanel"})"));
    std::shared_ptr<AssetInfo> info;
    engine::Object* first = res->Load("Resources/UI/LegacyPanel", info);
    ASSERT_NE(first, nullptr);
    // The leading "Resources/" is cut off, so the record is kept under "UI/LegacyPanel". The
    // second Load with the long path must find it there, which raises the count from 1 to 2.
    EXPECT_EQ(info->Path(), "UI/LegacyPanel");
    EXPECT_EQ(res->Load("Resources/UI/LegacyPanel"), first);  // found under the path it was made with
    EXPECT_EQ(info->RefCount(), 2);

    engine::Object* copy = res->LoadInstantiate("Resources/UI/LegacyPanel");
    ASSERT_NE(dynamic_cast<engine::GameObject*>(copy), nullptr);

    bool asyncCalled = false;
    res->LoadAsync("Resources/UI/LegacyPanel", [&](engine::Object* o) {
        asyncCalled = true;
        EXPECT_EQ(o, first);
    });
    EXPECT_TRUE(asyncCalled) << "an asset already loaded is handed over in the routine's first step";
    // Built-in assets are added through a static call, so the test takes its own out again to
    // leave nothing for later tests.
    engine::Resources::RemoveBuiltin("UI/LegacyPanel");
}

TEST_F(ResManagerTest, LegacyLoadsAskTheBundleSideFirst) {
    ASSERT_TRUE(engine::Resources::AddBuiltin("Legacy/Door", R"({"name": "BuiltInDoor"})"));
    // Stands for a bundle side that has no assets: it notes each question and answers null, which
    // makes the manager fall back to the built-in Resources.
    struct Source : IAssetBundleSource {
        std::vector<std::string> asked;
        engine::Object* LoadAssetSync(const std::string& path) override {
            asked.push_back("sync " + path);
            return nullptr;
        }
        void LoadAssetAsync(const std::string& path, Loaded loaded, Progress progress) override {
            asked.push_back("async " + path);
            if (progress) progress(0.5f);
            loaded(nullptr);  // no bundle has it
        }
    };
    auto source = std::make_shared<Source>();
    res->SetAssetBundleSource(source);
    engine::Object* got = nullptr;
    std::vector<float> progress;
    res->LoadAsync(
        "Legacy/Door", [&](engine::Object* o) { got = o; }, [&](float p) { progress.push_back(p); });
    ASSERT_TRUE(StepUntil([&] { return got != nullptr; }));
    // An asynchronous load asks only the asynchronous side, and asks it once.
    EXPECT_EQ(source->asked, (std::vector<std::string>{"async Legacy/Door"}));
    // The source stopped at 0.5, so the closing 1.0 has to come from the fallback.
    EXPECT_EQ(progress.back(), 1.0f);
    EXPECT_NE(res->Load("Legacy/Door"), nullptr);
    engine::Resources::RemoveBuiltin("Legacy/Door");
}

TEST_F(ResManagerTest, InstantiateReportsBadInput) {
    engine::LogCapture log;
    EXPECT_EQ(ResManager::Instantiate<engine::GameObject>(nullptr), nullptr);
    EXPECT_TRUE(log.Contains("Error: null Instantiate _obj"));
    content::TextAsset text("t", "x");
    bool called = false;
    EXPECT_EQ(ResManager::Instantiate<engine::GameObject>(&text, [&](engine::GameObject*) { called = true; }),
              nullptr);
    EXPECT_TRUE(log.Contains("Error: null Instantiate _retObj"));
    // A failed Instantiate does not run its callback, unlike GetAssetInfo with an empty path,
    // which calls back with null.
    EXPECT_FALSE(called);
}
