#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/UpdateManager.h"
#include "engine/core/Engine.h"

namespace {

using ::testing::ElementsAre;

struct Entry : IUpdateable {
    std::string name;
    std::vector<std::string>* calls = nullptr;
    std::function<void()> during;
    Entry(std::string n, std::vector<std::string>* c) : name(std::move(n)), calls(c) {}
    void OnUpdate() override {
        calls->push_back(name);
        if (during) during();
    }
};

class UpdateManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
        engine_ = std::make_unique<engine::Engine>();
        manager_ = UpdateManager::Instance();
    }
    void TearDown() override {
        engine_.reset();
        engine::Log::SetConsoleEnabled(true);
    }
    std::vector<std::string> Frame() {
        calls_.clear();
        engine_->Step();
        return calls_;
    }
    std::unique_ptr<engine::Engine> engine_;
    UpdateManager* manager_ = nullptr;
    std::vector<std::string> calls_;
};

TEST_F(UpdateManagerTest, LastRegisteredFirst) {
    Entry a("A", &calls_), b("B", &calls_), c("C", &calls_);
    for (Entry* e : {&a, &b, &c}) manager_->RegUpdate(e);
    EXPECT_THAT(Frame(), ElementsAre("C", "B", "A"));
    EXPECT_THAT(Frame(), ElementsAre("C", "B", "A"));
}

// Who removes whom during the walk over A, B, C, D (called D, C, B, A).
struct RemovalCase {
    const char* what;
    std::string remover;
    std::vector<std::string> removed;
    std::vector<std::string> firstFrame;
    std::vector<std::string> secondFrame;
};

TEST_F(UpdateManagerTest, RemovalsDuringTheWalkSkipNobodyAndRepeatNobody) {
    const std::vector<RemovalCase> cases = {
        {"itself", "C", {"C"}, {"D", "C", "B", "A"}, {"D", "B", "A"}},
        {"one not yet called", "C", {"A"}, {"D", "C", "B"}, {"D", "C", "B"}},
        {"one already called", "B", {"D"}, {"D", "C", "B", "A"}, {"C", "B", "A"}},
        {"itself and the next", "C", {"C", "B"}, {"D", "C", "A"}, {"D", "A"}},
        {"all but itself", "D", {"A", "B", "C"}, {"D"}, {"D"}},
        {"everyone", "D", {"A", "B", "C", "D"}, {"D"}, {}},
    };
    for (const RemovalCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<Entry>> entries;
        for (const char* n : {"A", "B", "C", "D"}) {
            entries.push_back(std::make_unique<Entry>(n, &calls_));
            manager_->RegUpdate(entries.back().get());
        }
        auto byName = [&](const std::string& n) {
            for (auto& e : entries)
                if (e->name == n) return e.get();
            return static_cast<Entry*>(nullptr);
        };
        Entry* remover = byName(c.remover);
        remover->during = [&, remover] {
            for (const auto& n : c.removed) manager_->UnRegUpdate(byName(n));
            remover->during = nullptr;
        };
        EXPECT_EQ(Frame(), c.firstFrame);
        EXPECT_EQ(Frame(), c.secondFrame);
        for (auto& e : entries) manager_->UnRegAll(e.get());
        EXPECT_EQ(manager_->Count(), 0u);
    }
}

TEST_F(UpdateManagerTest, RegisteredDuringTheWalkStartsNextFrame) {
    Entry a("A", &calls_), b("B", &calls_), late("New", &calls_);
    manager_->RegUpdate(&a);
    manager_->RegUpdate(&b);
    b.during = [&] {
        manager_->RegUpdate(&late);
        b.during = nullptr;
    };
    EXPECT_THAT(Frame(), ElementsAre("B", "A"));
    EXPECT_THAT(Frame(), ElementsAre("New", "B", "A"));
}

TEST_F(UpdateManagerTest, UnRegUpdateRemovesTheFirstOccurrenceOnly) {
    Entry a("A", &calls_), b("B", &calls_);
    manager_->RegUpdate(&a);
    manager_->RegUpdate(&b);
    manager_->RegUpdate(&a);
    EXPECT_THAT(Frame(), ElementsAre("A", "B", "A"));
    manager_->UnRegUpdate(&a);
    EXPECT_THAT(manager_->UpdateActionList(), ElementsAre(&b, &a));
    EXPECT_THAT(Frame(), ElementsAre("A", "B"));
}

TEST_F(UpdateManagerTest, DestroyedEntryLeavesTheList) {
    Entry a("A", &calls_);
    auto gone = std::make_unique<Entry>("Gone", &calls_);
    manager_->RegUpdate(&a);
    manager_->RegUpdate(gone.get());
    // an entry deleting another during the walk
    a.during = [&] { gone.reset(); };
    EXPECT_THAT(Frame(), ElementsAre("Gone", "A"));
    EXPECT_THAT(Frame(), ElementsAre("A"));
    EXPECT_EQ(manager_->Count(), 1u);
}

}  // namespace
