/*
 * Checks that a Handle reads as empty once its object dies, even when a new object takes over the
 * slot, and that As gives an empty handle for the wrong dynamic type.
 */
#include "engine/core/Object.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Thing : engine::Object {
    const char* TypeName() const override { return "Thing"; }
};
struct Other : engine::Object {};

TEST(Handle, BecomesEmptyWhenObjectDies) {
    auto thing = std::make_unique<Thing>();
    engine::Handle<Thing> handle(thing.get());
    EXPECT_EQ(handle.get(), thing.get());
    thing.reset();
    EXPECT_EQ(handle.get(), nullptr);
    EXPECT_FALSE(handle);
}

TEST(Handle, ReusedSlotDoesNotRevive) {
    auto first = std::make_unique<Thing>();
    engine::Handle<Thing> stale(first.get());
    uint32_t slot = first->slot();
    // Must die before second is created, or its slot would still be taken and the reuse below
    // could not happen.
    first.reset();
    auto second = std::make_unique<Thing>();
    EXPECT_EQ(second->slot(), slot);  // the slot is reused ...
    EXPECT_EQ(stale.get(), nullptr);  // ... but the old handle stays dead
    EXPECT_EQ(engine::Handle<Thing>(second.get()).get(), second.get());
}

TEST(Handle, AsChecksTheDynamicType) {
    Thing thing;
    engine::Handle<engine::Object> any(&thing);
    EXPECT_EQ(any.As<Thing>().get(), &thing);
    EXPECT_TRUE(any.As<Other>().empty());
}

}  // namespace
