#pragma once
// The collision world of the current engine (one per engine, made on first use):
// the Bullet collision world holding the enabled colliders, the pairs that touched at
// the last step, and the frame hook that runs the step in FramePhase::Physics. The
// public faces are Physics.h and Collider.h; this header is for the module itself
// and its tests.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

namespace engine {

class PhysicsWorld {
public:
    // The current engine's world (created on first use); null without an engine.
    static PhysicsWorld* Get();
    // The current engine's world if one was made.
    static PhysicsWorld* GetIfExists();
    ~PhysicsWorld();

    void Add(Collider* collider);
    void Remove(Collider* collider);
    // A body was added or removed: colliders look for their body again at the next step.
    void BodiesChanged() { ++bodyVersion_; }

    void SyncTransforms();
    void Step();

    bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int32_t layerMask,
                 QueryTriggerInteraction triggers);
    std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask,
                                       QueryTriggerInteraction triggers);
    bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                    int32_t layerMask, QueryTriggerInteraction triggers);
    Bounds BoundsOf(const Collider* collider) const;

    bool queriesHitTriggers = true;
    void IgnoreLayerCollision(int a, int b, bool ignore);
    bool LayersIgnored(int a, int b) const;

    size_t colliderCount() const { return entries_.size(); }
    // Pairs that touched at the last step.
    size_t pairCount() const { return pairs_.size(); }

    struct Entry;
    struct Impl;

private:
    explicit PhysicsWorld(Engine& engine);
    void Place(Entry& e);
    void RefreshBody(Entry& e);
    bool UseTriggers(QueryTriggerInteraction triggers) const;

    uint64_t serial_ = 0;
    FrameHook hook_;
    std::unique_ptr<Impl> impl_;
    std::vector<std::unique_ptr<Entry>> entries_;
    struct Pair {
        Handle<Collider> a, b;
        uint32_t idA = 0, idB = 0;
        bool trigger = false;
        uint64_t seen = 0;
    };
    std::unordered_map<uint64_t, Pair> pairs_;
    uint64_t stepCount_ = 0;
    uint64_t bodyVersion_ = 1;
    uint32_t nextEntryId_ = 1;
    uint32_t ignoredLayers_[32] = {};
    bool stepping_ = false;
};

}  // namespace engine
