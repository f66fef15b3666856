#pragma once
// engine::tween::Sequence: tweens, pauses and callbacks placed on one timeline
// and played as one tween.
//
//   auto s = engine::tween::NewSequence();
//   s->Append(engine::tween::LocalMoveY(t, 100, 0.5f))   // 0 .. 0.5
//     .Join(engine::tween::Fade(label, 0, 1.0f))        // 0 .. 1.0, with the one before
//     .AppendInterval(0.2f)                              // 1.0 .. 1.2
//     .AppendCallback([] { ... });                       // at 1.2
//
// A tween put into a sequence leaves the manager: the sequence steps it, and it
// takes no orders of its own (Play, Kill ... on it are ignored with a warning).
// Its own delay and loops count in its span on the timeline (an endless one runs
// once). Only a tween that has not run yet and is in no other sequence can be
// added. Callbacks run when the sequence's time passes theirs going forward; the
// sequence's own completion comes after everything on it. Sequences run on their
// timeline linearly (their ease is not used). A sequence whose running tween lost
// its target is killed without completing.
#include <memory>
#include <vector>

#include "engine/tween/Tween.h"

namespace engine::tween {

class Sequence final : public Tween {
    struct Key {
        explicit Key() = default;
    };

public:
    explicit Sequence(Key) : Tween(0) {}
    // A new empty sequence, playing, in the current engine's manager.
    static std::shared_ptr<Sequence> Create();

    // Each returns the sequence. A tween that cannot be added (null, running,
    // killed, already in a sequence, this sequence) is refused with a warning.
    Sequence& Append(const std::shared_ptr<Tween>& tween);
    // At the start of the tween (or interval) appended last.
    Sequence& Join(const std::shared_ptr<Tween>& tween);
    Sequence& Insert(float atSeconds, const std::shared_ptr<Tween>& tween);
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(Callback callback);
    Sequence& InsertCallback(float atSeconds, Callback callback);

    size_t itemCount() const { return items_.size(); }

protected:
    bool Startup() override { return true; }
    void Render(double local, int64_t increments, bool forward) override;
    bool TargetsAlive() const override;
    void OnPassBegins(bool restart) override;
    void OnRewound() override;
    void OnKilled() override;

private:
    struct Item {
        double start = 0;
        double span = 0;
        std::shared_ptr<Tween> tween;  // or:
        Callback callback;
    };
    bool Accept(const std::shared_ptr<Tween>& tween);
    void Place(Item item);
    static double SpanOf(const Tween& tween);
    // Puts a child at `local` seconds into its span.
    static void MoveChild(Tween& child, double local);
    void Forward(double from, double to, bool inclusive);
    void Backward(double from, double to);

    std::vector<Item> items_;  // by start time, then in the order added
    double lastStart_ = 0;     // where Join places
    double playhead_ = 0;      // the last rendered time of the current pass
    bool fresh_ = true;        // nothing rendered yet in this pass: items at the playhead are due
};

inline std::shared_ptr<Sequence> NewSequence() { return Sequence::Create(); }

}  // namespace engine::tween
