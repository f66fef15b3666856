/*
 * Checks two things about engine objects: that a Handle goes empty when its object dies, and that
 * ObjectCast finds the same base or interface as dynamic_cast. The small types below exist to
 * place an interface at different offsets from the Object part, because a cast that returned the
 * address unadjusted would still pass for simpler layouts.
 */
#include "engine/core/Object.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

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
    // The slot number is kept aside because first is gone by the time it is compared.
    uint32_t slot = first->slot();
    first.reset();
    auto second = std::make_unique<Thing>();
    EXPECT_EQ(second->slot(), slot);  // the slot is reused ...
    EXPECT_EQ(stale.get(), nullptr);  // ... but the old handle stays dead
    EXPECT_EQ(engine::Handle<Thing>(second.get()).get(), second.get());
}

// Interfaces at different places in the object: first base (before the Object part),
// second base, and not at all.
struct IShape {
    virtual ~IShape() = default;
    virtual int Sides() const = 0;
};
struct ILabel {
    virtual ~ILabel() = default;
    virtual const char* Label() const = 0;
};
struct Square : IShape, engine::Object {
    int Sides() const override { return 4; }
};
struct Tag : engine::Object, ILabel {
    const char* Label() const override { return "tag"; }
};
// IShape comes after the whole of Tag here but before Object in Square, so one fixed offset from
// Object to IShape cannot serve both.
struct LabelledTriangle : Tag, IShape {
    int Sides() const override { return 3; }
};

TEST(ObjectCast, AnswersAsDynamicCastDoesForRecordedAndUnrecordedObjects) {
    Square square;
    Tag tag;
    LabelledTriangle triangle;
    Thing thing;
    std::vector<engine::Object*> objects{&square, &tag, &triangle, &thing};
    for (int recorded = 0; recorded < 2; ++recorded) {
        SCOPED_TRACE(recorded ? "recorded" : "not recorded");
        // The same objects go through both passes, so the casts have to agree before and after
        // their type is recorded.
        if (recorded)
            for (engine::Object* o : objects) o->RecordDynamicType();
        for (int round = 0; round < 2; ++round) {  // the second round is answered from the tables
            for (engine::Object* o : objects) {
                SCOPED_TRACE(o->TypeName());
                EXPECT_EQ(engine::ObjectCast<IShape>(o), dynamic_cast<IShape*>(o));
                EXPECT_EQ(engine::ObjectCast<ILabel>(o), dynamic_cast<ILabel*>(o));
                EXPECT_EQ(engine::ObjectCast<Tag>(o), dynamic_cast<Tag*>(o));
                EXPECT_EQ(engine::ObjectCast<const Thing>(static_cast<const engine::Object*>(o)),
                          dynamic_cast<const Thing*>(o));
                EXPECT_EQ(engine::ObjectCast<engine::Object>(o), o);
            }
        }
    }
    EXPECT_EQ(engine::ObjectCast<IShape>(&triangle)->Sides(), 3);
    EXPECT_STREQ(engine::ObjectCast<ILabel>(&triangle)->Label(), "tag");
    // The null needs a static_cast to Object* so that the template can deduce the source type.
    EXPECT_EQ(engine::ObjectCast<IShape>(static_cast<engine::Object*>(nullptr)), nullptr);
    EXPECT_NE(square.dynamicTypeId(), triangle.dynamicTypeId());
}

TEST(Handle, AsChecksTheDynamicType) {
    Thing thing;
    engine::Handle<engine::Object> any(&thing);
    EXPECT_EQ(any.As<Thing>().get(), &thing);
    // A mismatch yields an empty handle, not one that points at the object under the wrong type.
    EXPECT_TRUE(any.As<Other>().empty());
}

}  // namespace
