/*
 * Checks the two singleton templates: the plain one, whose constructor records the instance, and
 * the engine-bound one, which lives as a component on a shared scene object. Both keep their state
 * in statics that outlast a single test, so the fixtures clean up between tests: one destroys the
 * owned Manager, the other replaces the engine and zeroes the Scheduler counters. The last test
 * runs a routine on CoroutineController through a scene load.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "common/CoroutineController.h"
#include "common/Singleton.h"
#include "common/UGlobalSingleton.h"
#include "engine/core/Engine.h"

namespace singletontest {

using Common::Template::Singleton;
using Common::Template::SingletonException;
using Common::Template::UGlobalSingleton;

class Manager : public Singleton<Manager> {
public:
    int inits = 0;

protected:
    void Init() override {
        ++inits;
        // The base version writes the "init" log line that the first test counts, so it has to be
        // called from the override.
        Singleton::Init();
    }
};

class PlainSingleton : public ::testing::Test {
protected:
    void SetUp() override { engine::Log::SetConsoleEnabled(false); }
    void TearDown() override {
        // Frees only an instance made by Instance(); without this, the next test would start with
        // a recorded Manager and its constructions would throw.
        Manager::DestroyInstance();
        engine::Log::SetConsoleEnabled(true);
    }
};

TEST_F(PlainSingleton, InstanceIsCreatedOnceWithInit) {
    engine::LogCapture capture;
    Manager* a = Manager::Instance();
    Manager* b = Manager::Instance();
    EXPECT_EQ(a, b);
    // The second Instance() call finds the recorded pointer and returns before reaching Init().
    EXPECT_EQ(a->inits, 1);
    EXPECT_EQ(capture.Count("init"), 1u);
}

TEST_F(PlainSingleton, SecondConstructionThrowsWithTheTypeName) {
    Manager::Instance();
    try {
        Manager second;
        FAIL() << "expected SingletonException";
    } catch (const SingletonException& e) {
        // The parts are joined without spaces, and the "::" of the C++ name has become ".".
        EXPECT_EQ(e.Message(), "Thissingletontest.ManagerSingleton Instance is not null !!!!!");
    }
}

TEST_F(PlainSingleton, DirectConstructionIsRecordedSoTheCheckFires) {
    // The constructor stores the instance: a second one is refused even when neither came from Instance().
    auto first = std::make_unique<Manager>();
    // Instance() hands back the directly built object as it is, without taking ownership or
    // calling Init().
    EXPECT_EQ(Manager::Instance(), first.get());
    // The throw comes from inside the base constructor, so the base destructor does not run for
    // the failed object and the record still points to first.
    EXPECT_THROW(Manager(), SingletonException);
    first.reset();
    EXPECT_FALSE(Manager::HasInstance());  // a destroyed instance is forgotten
    // With the record empty again, Instance() builds an object of its own, which TearDown
    // destroys.
    EXPECT_NE(Manager::Instance(), nullptr);
}

// ---- UGlobalSingleton ---------------------------------------------------------------

class Scheduler : public UGlobalSingleton<Scheduler> {
    STOREY_COMPONENT(Scheduler)

public:
    static inline int inits = 0;
    // A non-null marker that is never dereferenced: only an assignment inside Init() can turn it
    // into the null the test expects.
    static inline Scheduler* seenInInit = reinterpret_cast<Scheduler*>(1);
    static inline bool askInInit = false;
    static inline int quits = 0;

protected:
    void Init() override {
        ++inits;
        // At this point the component is being added but not yet stored, so the call runs into the
        // _creating guard.
        if (askInInit) seenInInit = Instance();
    }
    void OnApplicationQuit() override {
        ++quits;
        // The override must pass the call on, since the base empties the instance and sets the
        // quit flag.
        UGlobalSingleton::OnApplicationQuit();
    }
};

// A second T with nothing of its own, used to show what is shared between types and what is kept
// per type.
class Audio : public UGlobalSingleton<Audio> {
    STOREY_COMPONENT(Audio)
};

class GlobalSingleton : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
        Scheduler::inits = 0;
        Scheduler::quits = 0;
        Scheduler::askInInit = false;
        engine_ = std::make_unique<engine::Engine>();
    }
    void TearDown() override {
        engine_.reset();
        engine::Log::SetConsoleEnabled(true);
    }
    std::unique_ptr<engine::Engine> engine_;
};

TEST_F(GlobalSingleton, LivesOnTheSharedPersistentObject) {
    Scheduler* s = Scheduler::Instance();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Scheduler::inits, 1);  // Init ran inside the creation
    EXPECT_EQ(Scheduler::Instance(), s);
    EXPECT_EQ(s->gameObject()->name(), "UGlobalGameObject");
    // Audio has its own statics, so it reaches the same object by looking up the name, not through
    // Scheduler's cached handle.
    EXPECT_EQ(Audio::Instance()->gameObject(), s->gameObject());  // one object for all T
    EXPECT_EQ(Scheduler::GlobalTransform(), s->transform());
    EXPECT_TRUE(s->gameObject()->scene()->IsDontDestroyOnLoad());

    ASSERT_TRUE(engine::SceneManager::LoadSceneFromJson(R"({"name": "Next", "objects": [{"name": "X"}]})"));
    engine_->Step();
    EXPECT_EQ(Scheduler::Instance(), s);  // survives scene loads
    EXPECT_EQ(Scheduler::inits, 1);
}

TEST_F(GlobalSingleton, FindsAnExistingGlobalObject) {
    engine::GameObject* existing = engine::GameObject::Create("UGlobalGameObject");
    // The lookup by name comes before creation, so the component is added to the object made by
    // hand and no second one appears.
    EXPECT_EQ(Scheduler::Instance()->gameObject(), existing);
}

TEST_F(GlobalSingleton, DestroyedComponentIsRecreated) {
    Scheduler* s = Scheduler::Instance();
    engine::Destroy(s);
    // The step lets the destruction finish; after it the stored handle is empty and Instance()
    // adds a new component.
    engine_->Step();
    Scheduler* again = Scheduler::Instance();
    ASSERT_NE(again, nullptr);
    // Init() calls are counted because a new component could reuse the old address, which makes
    // comparing pointers unreliable.
    EXPECT_EQ(Scheduler::inits, 2);
}

TEST_F(GlobalSingleton, InstanceInsideItsOwnInitGetsNullNotRecursion) {
    engine::LogCapture capture;
    Scheduler::askInInit = true;
    Scheduler* s = Scheduler::Instance();
    EXPECT_NE(s, nullptr);
    EXPECT_EQ(Scheduler::seenInInit, nullptr);
    EXPECT_EQ(Scheduler::inits, 1);
    EXPECT_TRUE(capture.Contains("inside its own Init"));
}

TEST_F(GlobalSingleton, NothingIsCreatedAfterQuit) {
    Scheduler::Instance();
    engine::Application::Quit();
    EXPECT_EQ(Scheduler::quits, 1);
    EXPECT_TRUE(Scheduler::IsGameQuiting());
    EXPECT_EQ(Scheduler::Instance(), nullptr);
    // No Audio component existed to receive the quit callback, so its own flag is still false and
    // the answer comes from Application::isQuitting().
    EXPECT_TRUE(Audio::IsGameQuiting());  // quitting holds for every T
    EXPECT_EQ(Audio::Instance(), nullptr);
}

TEST_F(GlobalSingleton, ANewEngineStartsClean) {
    Scheduler* first = Scheduler::Instance();
    // Unlike a raw pointer, the handle can still be asked after the engine is gone whether its
    // object exists.
    engine::Handle<Scheduler> old(first);
    engine::Application::Quit();
    EXPECT_TRUE(Scheduler::IsGameQuiting());
    engine_.reset();
    EXPECT_FALSE(old);
    EXPECT_EQ(Scheduler::Instance(), nullptr);  // no engine: nothing
    engine_ = std::make_unique<engine::Engine>();
    // The test resets nothing by hand: Refresh() clears the statics of T, quit flag included, once
    // the engine serial has changed.
    EXPECT_FALSE(Scheduler::IsGameQuiting());
    Scheduler* second = Scheduler::Instance();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(engine::GameObject::Find("UGlobalGameObject"), second->gameObject());
}

TEST_F(GlobalSingleton, CoroutineControllerRunsRoutinesAcrossSceneLoads) {
    int ticks = 0;
    // The counter's address is a parameter because the coroutine keeps its parameters across
    // suspensions, while a capture would stay in the lambda object.
    auto counter = [](int* ticks) -> engine::Routine {
        for (;;) {
            ++*ticks;
            co_await engine::NextFrame();
        }
    };
    Common::Utils::CoroutineController::Instance()->StartCoroutine(counter(&ticks));
    ASSERT_TRUE(engine::SceneManager::LoadSceneFromJson(R"({"name": "Other"})"));
    engine_->Step();
    engine_->Step();
    // One tick comes from the start, which runs up to the first co_await, and one from each of the
    // two steps after the load.
    EXPECT_EQ(ticks, 3);
}

}  // namespace singletontest
