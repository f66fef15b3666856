/*
 * Mirrors colliders into a Bullet collision world, which serves both the casts and the search for
 * touching pairs; no Bullet dynamics are run. Each added collider has an Entry holding its
 * collision object and shape, and the object's user pointer leads filters and results back to that
 * Entry. Step places the entries, runs detection, compares the touching pairs with the remembered
 * ones and then delivers the notifications. Casts use the placement left by the last Add, Step or
 * SyncTransforms. A collider's worldIndex_ must match its slot in entries_, which Add, Remove and
 * the destructor maintain.
 */
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <unordered_set>

#include "engine/core/EngineLocal.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }
Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }

// The smallest half size a shape gets, so that degenerate sizes stay valid shapes.
constexpr float kMinHalf = 1e-3f;
// Bullet's collision margin for hulls, meshes and boxes; Place lowers it for very thin boxes.
constexpr float kMargin = 0.01f;

// Sorts the two ids so that a pair has one key whichever side Bullet lists first: (7, 3) and (3,
// 7) both give 3 in the high half and 7 in the low half.
uint64_t PairKey(uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<uint64_t>(a) << 32) | b;
}

enum class ShapeKind { None, Box, Sphere, Capsule, Mesh, ConvexMesh };

}  // namespace

// Bullet keeps the address of `object`, and its user pointer is the address of the Entry, so an
// Entry must stay put on the heap while entries_ grows or is reordered. It has to leave the Bullet
// world before it is freed.
struct PhysicsWorld::Entry {
    Collider* collider = nullptr;
    Handle<Collider> handle;
    uint32_t id = 0;
    btCollisionObject object;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleMesh> mesh;
    std::unique_ptr<btBvhTriangleMeshShape> meshShape;  // unscaled; `shape` scales it
    ShapeKind kind = ShapeKind::None;
    // The meaning depends on `kind`: half sizes for a box, the radius for a sphere, radius,
    // cylinder length and axis for a capsule, the scale for meshes. Unused places stay 0, so that
    // all five can be compared blindly.
    float key[5] = {0, 0, 0, 0, 0};  // what the shape was built for
    uint64_t meshVersion = 0;
    bool inBullet = false;
    // An invalid mesh leaves `shape` null, which makes Place attempt a rebuild on each pass; this
    // flag keeps the warning from being repeated until a valid mesh has been built.
    bool invalidReported = false;
    // Pair rules, as decided at the last step.
    Handle<Rigidbody> body;
    bool hasBody = false;
    bool kinematic = false;
    // The value of bodyVersion_ when `body` was looked up; a difference means the lookup must be
    // done again.
    uint64_t bodyVersion = 0;
    bool trigger = false;
    int layer = 0;
    Bounds bounds;
};

namespace {

// Keeps pairs that can never report out of the narrow phase.
struct PairFilter final : btOverlapFilterCallback {
    const PhysicsWorld* world = nullptr;
    // Refuses pairs without a body, pairs within one body and pairs on ignored layers. A trigger
    // needs just some body, even a kinematic one, while solid pairs need a body that is not
    // kinematic: two solid kinematic colliders are refused. Bullet asks when a pair enters its
    // cache, not on each step, so a change to these inputs takes effect by removing the object and
    // adding it again.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const auto* a = static_cast<const PhysicsWorld::Entry*>(
            static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
        const auto* b = static_cast<const PhysicsWorld::Entry*>(
            static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
        if (!a || !b || a == b) return false;
        if (!a->hasBody && !b->hasBody) return false;
        if (a->hasBody && b->hasBody && a->body == b->body) return false;
        if (world->LayersIgnored(a->layer, b->layer)) return false;
        if (a->trigger || b->trigger) return true;
        return (a->hasBody && !a->kinematic) || (b->hasBody && !b->kinematic);
    }
};

// The handle is tested before the raw collider pointer is followed. Trigger flag and layer are
// read from the live collider, not from the Entry's copies, so a change counts for the next cast
// without a step. A layer outside 0 to 31 has no mask bit and is not hit.
bool AcceptForQuery(const PhysicsWorld::Entry* e, int32_t layerMask, bool triggers) {
    if (!e || !e->handle.get()) return false;
    if (!triggers && e->collider->isTrigger) return false;
    const int layer = e->collider->gameObject()->layer();
    return layer >= 0 && layer < 32 && (static_cast<uint32_t>(layerMask) & (1u << layer)) != 0;
}

// A Bullet result callback that only looks at colliders on the masked layers (and at
// triggers only when asked).
template <typename Base>
struct Filtered final : Base {
    template <typename... A>
    Filtered(int32_t mask, bool triggers, const A&... args) : Base(args...), mask_(mask), triggers_(triggers) {}
    // Replaces Bullet's own test of filter groups and masks, so those play no part in casts.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return AcceptForQuery(static_cast<const PhysicsWorld::Entry*>(
                                  static_cast<btCollisionObject*>(proxy->m_clientObject)->getUserPointer()),
                              mask_, triggers_);
    }
    int32_t mask_;
    bool triggers_;
};
using ClosestRay = Filtered<btCollisionWorld::ClosestRayResultCallback>;
using AllRay = Filtered<btCollisionWorld::AllHitsRayResultCallback>;
using ClosestSweep = Filtered<btCollisionWorld::ClosestConvexResultCallback>;

// The behaviours of `go` that take notifications, enabled now.
void CollectReceivers(GameObject* go, std::vector<Handle<Behaviour>>& out) {
    if (!go || go->IsDestroyPending()) return;
    for (size_t i = 0; i < go->componentCount(); ++i) {
        Component* c = go->componentAt(i);
        if (!c || !c->IsBehaviour() || c->IsDestroyPending()) continue;
        auto* b = static_cast<Behaviour*>(c);
        // The receiver interface is not a base of Behaviour, hence the dynamic_cast across the
        // object. Handles are collected because an earlier receiver may destroy a later one.
        if (b->isActiveAndEnabled() && dynamic_cast<PhysicsMessageReceiver*>(b)) out.emplace_back(b);
    }
}

}  // namespace

struct PhysicsWorld::Impl {
    // The order of the members matters: the dispatcher points to config, and the world points to
    // the dispatcher, broadphase and config. Destruction runs in reverse, so the world goes before
    // the things it uses.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    PairFilter filter;
};

namespace {
EngineLocal<std::unique_ptr<PhysicsWorld>>& Slot() {
    static EngineLocal<std::unique_ptr<PhysicsWorld>> slot;
    return slot;
}
}  // namespace

// Creates the world on first demand, which also registers its step hook; gives null when there is
// no current engine.
PhysicsWorld* PhysicsWorld::Get() {
    Engine* e = Engine::Current();
    if (!e) return nullptr;
    auto& world = Slot().get();
    if (!world) world.reset(new PhysicsWorld(*e));
    return world.get();
}

// For callers that must not bring a world into being just by asking: the result is null until Get
// has made one.
PhysicsWorld* PhysicsWorld::GetIfExists() {
    if (!Engine::Current()) return nullptr;
    return Slot().get().get();
}

PhysicsWorld::PhysicsWorld(Engine& engine) : serial_(engine.serial()), impl_(std::make_unique<Impl>()) {
    impl_->filter.world = this;
    // Installed before any collider is added, since the pair cache consults the filter as pairs
    // form.
    impl_->broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&impl_->filter);
    hook_ = engine.AddFrameHook(FramePhase::Physics, [this] { Step(); });
}

// The hook goes first so that no step can start on a world being torn down. Objects leave Bullet
// before their entries are freed, and surviving colliders get index -1, which makes a later Remove
// return at once.
PhysicsWorld::~PhysicsWorld() {
    hook_.Reset();
    for (auto& e : entries_) {
        if (e->inBullet) impl_->world.removeCollisionObject(&e->object);
        if (Collider* c = e->handle.get()) c->worldIndex_ = -1;
    }
    entries_.clear();
}

// Does nothing for null or for a collider already present. The collider is placed at once, so
// casts can hit it before the next step.
void PhysicsWorld::Add(Collider* collider) {
    if (!collider || collider->worldIndex_ >= 0) return;
    auto entry = std::make_unique<Entry>();
    entry->collider = collider;
    entry->handle = Handle<Collider>(collider);
    entry->id = nextEntryId_++;
    // The user pointer and the body must be set before Place: adding the object to Bullet can
    // already call PairFilter, which refuses objects with no Entry and pairs with no body.
    entry->object.setUserPointer(entry.get());
    collider->worldIndex_ = static_cast<int32_t>(entries_.size());
    entries_.push_back(std::move(entry));
    Entry& e = *entries_.back();
    RefreshBody(e);
    Place(e);
    if (e.inBullet) impl_->world.updateSingleAabb(&e.object);
}

// Takes constant time by moving the last entry into the gap: removing index 1 of 5 puts entry 4 at
// index 1 and corrects its collider's worldIndex_. The order in entries_ therefore means nothing.
void PhysicsWorld::Remove(Collider* collider) {
    if (!collider || collider->worldIndex_ < 0) return;
    const size_t index = static_cast<size_t>(collider->worldIndex_);
    if (index >= entries_.size() || entries_[index]->collider != collider) return;
    Entry& e = *entries_[index];
    if (e.inBullet) impl_->world.removeCollisionObject(&e.object);
    collider->worldIndex_ = -1;
    // The pairs it was in end at the next step (exit notifications then).
    if (index + 1 != entries_.size()) {
        // This assignment frees the removed Entry, so `e` is dangling from here on and its object
        // must have left Bullet above.
        entries_[index] = std::move(entries_.back());
        entries_[index]->collider->worldIndex_ = static_cast<int32_t>(index);
    }
    entries_.pop_back();
}

// Caches the attached body, so that the lookup is repeated only after bodyVersion_ has moved on.
void PhysicsWorld::RefreshBody(Entry& e) {
    Rigidbody* body = e.collider->attachedRigidbody();
    e.body = Handle<Rigidbody>(body);
    e.hasBody = body != nullptr;
    e.bodyVersion = bodyVersion_;
}

// Brings one Entry in line with its collider: shape, pair rules, transform and bounds. For an
// object already in Bullet it does not refresh the broadphase box; the callers do that afterwards,
// one by one or for the whole world.
void PhysicsWorld::Place(Entry& e) {
    Collider* c = e.collider;
    const Transform* t = c->transform();
    const Vector3 position = t->position();
    const Quaternion rotation = t->rotation();
    const Vector3 s = t->lossyScale();
    // Sizes use the absolute scale, as a mirrored object is as large as an unmirrored one; the
    // signed scale is kept for the centre offset below.
    const Vector3 scale{std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};

    // The shape, rebuilt when what it was built for changed.
    ShapeKind kind = ShapeKind::None;
    float key[5] = {0, 0, 0, 0, 0};
    uint64_t meshVersion = 0;
    if (auto* box = dynamic_cast<BoxCollider*>(c)) {
        kind = ShapeKind::Box;
        const Vector3 half = Vector3::Scale(box->size, scale) * 0.5f;
        key[0] = std::max(std::fabs(half.x), kMinHalf);
        key[1] = std::max(std::fabs(half.y), kMinHalf);
        key[2] = std::max(std::fabs(half.z), kMinHalf);
    } else if (auto* sphere = dynamic_cast<SphereCollider*>(c)) {
        kind = ShapeKind::Sphere;
        // A sphere cannot be stretched, so the largest axis decides: radius 0.5 under scale (1, 3,
        // 2) becomes 1.5.
        key[0] = std::max(std::fabs(sphere->radius) * std::max({scale.x, scale.y, scale.z}), kMinHalf);
    } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(c)) {
        kind = ShapeKind::Capsule;
        const int axis = std::clamp(capsule->direction, 0, 2);
        const float along = scale[axis];
        const float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
        const float radius = std::max(std::fabs(capsule->radius) * across, kMinHalf);
        key[0] = radius;
        // Bullet's capsule height excludes the caps, while the collider's includes them: height 2
        // and radius 0.5 at scale 1 leave 1. A height below the diameter is clamped to 0, which
        // gives a ball.
        key[1] = std::max(std::fabs(capsule->height) * along - 2 * radius, 0.0f);
        key[2] = static_cast<float>(axis);
    } else if (auto* mesh = dynamic_cast<MeshCollider*>(c)) {
        kind = mesh->convex ? ShapeKind::ConvexMesh : ShapeKind::Mesh;
        // Mesh vertices stay unscaled and the scale is applied by the shape, so only the scale
        // goes into the key. The floor keeps a zero scale from flattening the mesh completely.
        key[0] = std::max(scale.x, kMinHalf);
        key[1] = std::max(scale.y, kMinHalf);
        key[2] = std::max(scale.z, kMinHalf);
        meshVersion = mesh->meshVersion_;
    }
    const bool trigger = c->isTrigger;
    const int layer = c->gameObject()->layer();
    bool rebuild = kind != e.kind || meshVersion != e.meshVersion || !e.shape;
    for (int i = 0; i < 5 && !rebuild; ++i) rebuild = key[i] != e.key[i];
    // A new shape or new pair rules: out of the world and in again, so that the pair
    // cache decides afresh (the pairs of this collider that still touch keep going).
    const Rigidbody* body = e.hasBody ? e.body.get() : nullptr;
    const bool kinematic = body && body->isKinematic;
    const bool refilter = rebuild || trigger != e.trigger || layer != e.layer || kinematic != e.kinematic;
    // The object must leave the world before its old shape is freed below. With inBullet false,
    // the end of this method adds it again if it has a shape.
    if (refilter && e.inBullet) {
        impl_->world.removeCollisionObject(&e.object);
        e.inBullet = false;
    }
    // Stored before the object is added again, because PairFilter reads these copies at that
    // moment.
    e.trigger = trigger;
    e.layer = layer;
    e.kinematic = kinematic;

    if (rebuild) {
        // Tells a changed mesh from a changed scale. Going from scale 1 to 2 keeps the costly
        // triangle tree and only replaces the scaling wrapper around it.
        const bool meshChanged = meshVersion != e.meshVersion || (kind != e.kind);
        e.kind = kind;
        std::copy(std::begin(key), std::end(key), std::begin(e.key));
        e.meshVersion = meshVersion;
        e.shape.reset();
        switch (kind) {
            case ShapeKind::Box: {
                auto box = std::make_unique<btBoxShape>(btVector3(key[0], key[1], key[2]));
                // The margin lies inside the box, so it may not use up a thin side: a half size of
                // 0.004 gets a margin of 0.002 instead of 0.01.
                box->setMargin(std::min({kMargin, key[0] * 0.5f, key[1] * 0.5f, key[2] * 0.5f}));
                e.shape = std::move(box);
                break;
            }
            case ShapeKind::Sphere: e.shape = std::make_unique<btSphereShape>(key[0]); break;
            case ShapeKind::Capsule:
                if (key[2] == 0) e.shape = std::make_unique<btCapsuleShapeX>(key[0], key[1]);
                else if (key[2] == 2) e.shape = std::make_unique<btCapsuleShapeZ>(key[0], key[1]);
                else e.shape = std::make_unique<btCapsuleShape>(key[0], key[1]);
                break;
            case ShapeKind::Mesh:
            case ShapeKind::ConvexMesh: {
                auto* mc = static_cast<MeshCollider*>(c);
                if (!mc->IsValidMesh()) {
                    if (!e.invalidReported)
                        Log::Format(LogLevel::Warning,
                                    "MeshCollider on '{0}': the mesh is empty or has an index outside its vertices; "
                                    "it collides with nothing",
                                    c->gameObject()->name());
                    e.invalidReported = true;
                    // Dropping the tree makes sure that a later valid mesh is built from its own
                    // triangles.
                    e.meshShape.reset();
                    e.mesh.reset();
                    break;
                }
                e.invalidReported = false;
                if (kind == ShapeKind::ConvexMesh) {
                    auto hull = std::make_unique<btConvexHullShape>();
                    // The hull is made from the vertices alone. Passing false puts off the bounds,
                    // which are computed once after the loop instead of for each point.
                    for (const Vector3& v : mc->vertices) hull->addPoint(ToBt(v), false);
                    hull->recalcLocalAabb();
                    hull->setMargin(kMargin);
                    hull->setLocalScaling(btVector3(key[0], key[1], key[2]));
                    e.shape = std::move(hull);
                } else {
                    if (meshChanged || !e.meshShape) {
                        // The flags ask for 32-bit indices and three-component vertices. The loop
                        // takes whole triples, so 7 indices would yield 2 triangles.
                        e.mesh = std::make_unique<btTriangleMesh>(true, false);
                        for (size_t i = 0; i + 2 < mc->triangles.size(); i += 3)
                            e.mesh->addTriangle(ToBt(mc->vertices[static_cast<size_t>(mc->triangles[i])]),
                                                ToBt(mc->vertices[static_cast<size_t>(mc->triangles[i + 1])]),
                                                ToBt(mc->vertices[static_cast<size_t>(mc->triangles[i + 2])]));
                        // The tree shape refers to e.mesh and the scaled shape refers to
                        // e.meshShape without owning them; the Entry has to keep both alive as
                        // long as `shape` is in use.
                        e.meshShape = std::make_unique<btBvhTriangleMeshShape>(e.mesh.get(), true);
                        e.meshShape->setMargin(kMargin);
                    }
                    e.shape = std::make_unique<btScaledBvhTriangleMeshShape>(e.meshShape.get(),
                                                                            btVector3(key[0], key[1], key[2]));
                }
                break;
            }
            case ShapeKind::None: break;
        }
        // Without a shape the object stays out of the Bullet world, so the pointer to the freed
        // shape is not used there.
        if (e.shape) e.object.setCollisionShape(e.shape.get());
    }

    // The signed scale mirrors the offset too: centre (1, 0, 0) under scale (-2, 1, 1) lies at -2
    // along the object's x axis.
    const Vector3 origin = position + rotation * Vector3::Scale(c->center, s);
    btTransform placement(ToBt(rotation), ToBt(origin));
    e.object.setWorldTransform(placement);
    if (e.shape) {
        btVector3 mn, mx;
        e.shape->getAabb(placement, mn, mx);
        e.bounds.SetMinMax(FromBt(mn), FromBt(mx));
        // Comes after the transform is set, since Bullet computes the object's first broadphase
        // box from it on adding.
        if (!e.inBullet) {
            impl_->world.addCollisionObject(&e.object);
            e.inBullet = true;
        }
    } else {
        e.bounds = Bounds(origin, Vector3::Zero());
    }
}

// Refreshes outdated bodies, places each entry and then updates Bullet's boxes, which casts depend
// on. It sends no notifications.
void PhysicsWorld::SyncTransforms() {
    for (auto& e : entries_) {
        if (e->bodyVersion != bodyVersion_) RefreshBody(*e);
        Place(*e);
    }
    impl_->world.updateAabbs();
}

// Works in phases: place the entries, detect, gather enters from touching manifolds, gather exits
// from pairs not seen, deliver. Receivers run only in the last phase, which walks local lists, so
// they may add or remove colliders without upsetting a loop over entries_ or pairs_.
void PhysicsWorld::Step() {
    if (stepping_) return;  // a receiver asked for a step: the running one is enough
    stepping_ = true;
    ++stepCount_;
    for (auto& e : entries_) {
        if (e->bodyVersion != bodyVersion_) {
            const bool had = e->hasBody;
            const Handle<Rigidbody> before = e->body;
            RefreshBody(*e);
            // Place compares trigger, layer and kinematic state but not which body is attached, so
            // a changed body is handled here: taking the object out makes Place add it again and
            // the filter judge its pairs anew.
            if ((had != e->hasBody || !(before == e->body)) && e->inBullet) {
                impl_->world.removeCollisionObject(&e->object);
                e->inBullet = false;
            }
        }
        Place(*e);
    }
    // Also updates the broadphase boxes, so no separate updateAabbs call is needed after the
    // placing loop.
    impl_->world.performDiscreteCollisionDetection();

    // Holds handles rather than pointers, as receivers of earlier events may destroy what later
    // events mention.
    struct Event {
        bool trigger;
        bool enter;
        Handle<Collider> self[2];
        Collision about[2];  // about[i]: the other side as seen by self[i]
    };
    std::vector<Event> events;

    auto describe = [](const Entry* other) {
        Collision c;
        c.colliderHandle = other->handle;
        Rigidbody* body = other->hasBody ? other->body.get() : nullptr;
        c.rigidbodyHandle = Handle<Rigidbody>(body);
        GameObject* go = body ? body->gameObject() : other->collider->gameObject();
        c.gameObjectHandle = Handle<GameObject>(go);
        return c;
    };

    btDispatcher* dispatcher = impl_->world.getDispatcher();
    const int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const int n = m->getNumContacts();
        bool touching = false;
        // Bullet keeps contact points across small gaps, with a positive distance. Only a distance
        // of 0 or less counts as touching, so a pair 0.005 apart does not begin, and one that was
        // touching ends.
        for (int j = 0; j < n && !touching; ++j) touching = m->getContactPoint(j).getDistance() <= 0;
        if (!touching) continue;
        const auto* a = static_cast<const Entry*>(m->getBody0()->getUserPointer());
        const auto* b = static_cast<const Entry*>(m->getBody1()->getUserPointer());
        if (!a || !b || !a->handle.get() || !b->handle.get()) continue;
        const uint64_t key = PairKey(a->id, b->id);
        // A known pair only has its `seen` stamp renewed below. Should several manifolds belong to
        // one pair, the first inserts it and the rest send no second enter.
        auto [it, inserted] = pairs_.try_emplace(key);
        Pair& pair = it->second;
        if (inserted) {
            pair.a = a->handle;
            pair.b = b->handle;
            pair.idA = a->id;
            pair.idB = b->id;
            // Fixed when the pair begins, so its exit is of the same sort as its enter even if
            // isTrigger changes in between.
            pair.trigger = a->trigger || b->trigger;
            Event ev{pair.trigger, true, {a->handle, b->handle}, {describe(b), describe(a)}};
            if (!pair.trigger) {
                for (int j = 0; j < n; ++j) {
                    const btManifoldPoint& p = m->getContactPoint(j);
                    if (p.getDistance() > 0) continue;
                    // normalWorldOnB points from B toward A.
                    const Vector3 normal = FromBt(p.m_normalWorldOnB);
                    // Each side is given the point on the other collider's surface and a normal
                    // toward itself: a gets the normal from B to A as it stands, b gets it
                    // negated.
                    ev.about[0].contacts.push_back({FromBt(p.getPositionWorldOnB()), normal, p.getDistance()});
                    ev.about[1].contacts.push_back({FromBt(p.getPositionWorldOnA()), -normal, p.getDistance()});
                }
            }
            events.push_back(std::move(ev));
        }
        pair.seen = stepCount_;
    }

    // Pairs not seen this step ended: exits go first.
    std::vector<Event> exits;
    // A pair without the current stamp is reported and erased, whether it came apart or one
    // collider left the world. The exit is described from the state now; for a destroyed collider
    // the body and object handles stay empty.
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        if (it->second.seen == stepCount_) {
            ++it;
            continue;
        }
        const Pair& p = it->second;
        Event ev{p.trigger, false, {p.a, p.b}, {}};
        for (int side = 0; side < 2; ++side) {
            const Handle<Collider>& other = side == 0 ? p.b : p.a;
            ev.about[side].colliderHandle = other;
            if (Collider* oc = other.get()) {
                Rigidbody* body = oc->attachedRigidbody();
                ev.about[side].rigidbodyHandle = Handle<Rigidbody>(body);
                ev.about[side].gameObjectHandle = Handle<GameObject>(body ? body->gameObject() : oc->gameObject());
            }
        }
        exits.push_back(std::move(ev));
        it = pairs_.erase(it);
    }
    // Puts both sorts in one list: with 2 exits and 3 enters, the exits are delivered as items 0
    // and 1.
    exits.insert(exits.end(), std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));

    std::vector<Handle<Behaviour>> receivers;
    for (const Event& ev : exits) {
        for (int side = 0; side < 2; ++side) {
            Collider* self = ev.self[side].get();
            if (!self) continue;
            receivers.clear();
            CollectReceivers(self->gameObject(), receivers);
            // The body's object is added only when it differs from the collider's own, or its
            // receivers would be told twice.
            if (Rigidbody* body = self->attachedRigidbody(); body && body->gameObject() != self->gameObject())
                CollectReceivers(body->gameObject(), receivers);
            const Collision& about = ev.about[side];
            for (const Handle<Behaviour>& h : receivers) {
                Behaviour* b = h.get();
                // Checked again because a receiver called just before may have disabled or
                // destroyed this one.
                if (!b || !b->isActiveAndEnabled()) continue;
                auto* r = dynamic_cast<PhysicsMessageReceiver*>(b);
                // Nothing thrown by a receiver may leave this method: stepping_ would stay true
                // and each later Step would return at once.
                try {
                    if (ev.trigger) {
                        if (ev.enter) r->OnTriggerEnter(about.collider());
                        else r->OnTriggerExit(about.collider());
                    } else {
                        if (ev.enter) r->OnCollisionEnter(about);
                        else r->OnCollisionExit(about);
                    }
                } catch (const std::exception& ex) {
                    Log::Format(LogLevel::Exception, "{0} on '{1}': a physics notification threw: {2}", b->TypeName(),
                                b->gameObject()->name(), ex.what());
                } catch (...) {
                    Log::Format(LogLevel::Exception, "{0} on '{1}': a physics notification threw", b->TypeName(),
                                b->gameObject()->name());
                }
            }
        }
    }
    stepping_ = false;
}

bool PhysicsWorld::UseTriggers(QueryTriggerInteraction triggers) const {
    switch (triggers) {
        case QueryTriggerInteraction::Ignore: return false;
        case QueryTriggerInteraction::Collide: return true;
        case QueryTriggerInteraction::UseGlobal: break;
    }
    return queriesHitTriggers;
}

namespace {
// The cast's unit direction and finite length; false for a zero direction or no length.
bool CastSegment(Vector3 direction, float maxDistance, Vector3& dir, float& length) {
    // Accepts lengths above about 1e-12; the negated comparison also turns away NaN. Direction (0,
    // 0, 5) with distance 50 yields (0, 0, 1) and length 50.
    const float sqr = direction.SqrMagnitude();
    if (!(sqr > 1e-24f) || !std::isfinite(sqr)) return false;
    dir = direction / std::sqrt(sqr);
    // Infinity is cut to kMaxCastDistance, so that the end point stays finite. NaN becomes 0 and,
    // like a negative distance, means no cast.
    length = std::isnan(maxDistance) ? 0.0f : std::min(maxDistance, Physics::kMaxCastDistance);
    return length > 0;
}

RaycastHit MakeHit(const btCollisionObject* object, const btVector3& point, const btVector3& normal,
                   float distance) {
    RaycastHit hit;
    const auto* e = static_cast<const PhysicsWorld::Entry*>(object->getUserPointer());
    hit.colliderHandle = e->handle;
    hit.point = FromBt(point);
    // A zero normal is passed on as it is, since normalising it would divide by zero.
    hit.normal = FromBt(normal.length2() > 0 ? normal.normalized() : normal);
    hit.distance = distance;
    return hit;
}
}  // namespace

// Bullet reports how far along the segment the hit lies: fraction 0.2 of length 50 is distance 10.
// On a miss `hit` is left untouched.
bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int32_t layerMask,
                           QueryTriggerInteraction triggers) {
    Vector3 dir;
    float length = 0;
    if (!CastSegment(direction, maxDistance, dir, length)) return false;
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    ClosestRay cb(layerMask, UseTriggers(triggers), from, to);
    // Triangles struck from behind are skipped, so a ray leaving a mesh from the inside does not
    // hit it.
    cb.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
    impl_->world.rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    hit = MakeHit(cb.m_collisionObject, cb.m_hitPointWorld, cb.m_hitNormalWorld, cb.m_closestHitFraction * length);
    return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                                 int32_t layerMask, QueryTriggerInteraction triggers) {
    std::vector<RaycastHit> out;
    Vector3 dir;
    float length = 0;
    if (!CastSegment(direction, maxDistance, dir, length)) return out;
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    AllRay cb(layerMask, UseTriggers(triggers), from, to);
    cb.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
    impl_->world.rayTest(from, to, cb);
    // A mesh reports every triangle it is hit on: keep each collider's nearest hit.
    std::unordered_map<const btCollisionObject*, size_t> seen;
    for (int i = 0; i < cb.m_collisionObjects.size(); ++i) {
        const btCollisionObject* object = cb.m_collisionObjects[i];
        const float distance = cb.m_hitFractions[i] * length;
        // The map remembers each object's place in `out`. If a mesh reports 9 and then 4, the
        // first is stored and the second overwrites it in the same place.
        auto [it, inserted] = seen.try_emplace(object, out.size());
        RaycastHit hit = MakeHit(object, cb.m_hitPointWorld[i], cb.m_hitNormalWorld[i], distance);
        if (inserted) out.push_back(hit);
        else if (distance < out[it->second].distance) out[it->second] = hit;
    }
    // Bullet gives the hits in no order of distance. Hits at equal distance may come out in either
    // order.
    std::sort(out.begin(), out.end(), [](const RaycastHit& x, const RaycastHit& y) { return x.distance < y.distance; });
    return out;
}

bool PhysicsWorld::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                              int32_t layerMask, QueryTriggerInteraction triggers) {
    Vector3 dir;
    float length = 0;
    if (!CastSegment(direction, maxDistance, dir, length)) return false;
    // A zero, negative or NaN radius cannot form a sphere and is treated as a plain ray.
    if (!(radius > 0)) return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
    btSphereShape sphere(radius);
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    ClosestSweep cb(layerMask, UseTriggers(triggers), from, to);
    impl_->world.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                                 btTransform(btQuaternion::getIdentity(), to), cb);
    if (!cb.hasHit()) return false;
    // The distance is how far the sphere's centre travels, not how far away the touched point is:
    // radius 0.3 against a wall 5 ahead gives about 4.7.
    hit = MakeHit(cb.m_hitCollisionObject, cb.m_hitPointWorld, cb.m_hitNormalWorld, cb.m_closestHitFraction * length);
    return true;
}

// Gives the box from the last placement, or a default Bounds for a collider that is not in this
// world.
Bounds PhysicsWorld::BoundsOf(const Collider* collider) const {
    if (!collider || collider->worldIndex_ < 0 || static_cast<size_t>(collider->worldIndex_) >= entries_.size())
        return {};
    return entries_[static_cast<size_t>(collider->worldIndex_)]->bounds;
}

// Sets both directions, so (3, 5) marks bit 5 for layer 3 and bit 3 for layer 5; layers outside 0
// to 31 are ignored. Resetting each cached layer to -1 makes the next Place see a change, re-add
// the object and have its pairs filtered again.
void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return;
    if (ignore) {
        ignoredLayers_[a] |= 1u << b;
        ignoredLayers_[b] |= 1u << a;
    } else {
        ignoredLayers_[a] &= ~(1u << b);
        ignoredLayers_[b] &= ~(1u << a);
    }
    // Existing pairs of those layers end at the next step.
    for (auto& e : entries_) e->layer = -1;
}

// One lookup is enough because the table is kept symmetric. The range check also guards the shift,
// and covers the -1 that IgnoreLayerCollision leaves in entries.
bool PhysicsWorld::LayersIgnored(int a, int b) const {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
    return (ignoredLayers_[a] & (1u << b)) != 0;
}

}  // namespace engine
