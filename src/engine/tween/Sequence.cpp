#include "engine/tween/Sequence.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/tween/TweenManager.h"

namespace engine::tween {

std::shared_ptr<Sequence> Sequence::Create() {
    auto sequence = std::make_shared<Sequence>(Key{});
    TweenManager::Current().Add(sequence);
    return sequence;
}

bool Sequence::Accept(const std::shared_ptr<Tween>& tween) {
    const char* why = nullptr;
    if (!tween) why = "no tween";
    else if (tween.get() == this) why = "a sequence cannot hold itself";
    else if (tween->killed_) why = "the tween was killed";
    else if (tween->owner_) why = "the tween is in a sequence already";
    else if (tween->started_) why = "the tween has run already";
    for (const Sequence* s = this; !why && s; s = s->owner_)
        if (s == tween.get()) why = "the sequence is inside that tween";
    if (why) {
        Log::Format(LogLevel::Warning, "Sequence: tween not added: {0}", why);
        return false;
    }
    tween->owner_ = this;  // the manager lets go of it at its next sweep
    if (tween->loops_ < 0) tween->loops_ = 1;
    return true;
}

double Sequence::SpanOf(const Tween& tween) { return tween.delay_ + tween.FullDuration(); }

void Sequence::Place(Item item) {
    auto at = std::upper_bound(items_.begin(), items_.end(), item.start,
                               [](double start, const Item& other) { return start < other.start; });
    items_.insert(at, std::move(item));
}

Sequence& Sequence::Append(const std::shared_ptr<Tween>& tween) {
    if (killed_ || !Accept(tween)) return *this;
    Item item{duration_, SpanOf(*tween), tween, nullptr};
    lastStart_ = item.start;
    duration_ += item.span;
    Place(std::move(item));
    return *this;
}

Sequence& Sequence::Join(const std::shared_ptr<Tween>& tween) {
    if (killed_ || !Accept(tween)) return *this;
    Item item{lastStart_, SpanOf(*tween), tween, nullptr};
    duration_ = std::max(duration_, item.start + item.span);
    Place(std::move(item));
    return *this;
}

Sequence& Sequence::Insert(float atSeconds, const std::shared_ptr<Tween>& tween) {
    if (killed_ || !Accept(tween)) return *this;
    Item item{atSeconds > 0 ? atSeconds : 0.0, SpanOf(*tween), tween, nullptr};
    duration_ = std::max(duration_, item.start + item.span);
    Place(std::move(item));
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    if (killed_) return *this;
    lastStart_ = duration_;
    if (seconds > 0) duration_ += seconds;
    return *this;
}

Sequence& Sequence::AppendCallback(Callback callback) {
    if (killed_ || !callback) return *this;
    Place(Item{duration_, 0, nullptr, std::move(callback)});
    return *this;
}

Sequence& Sequence::InsertCallback(float atSeconds, Callback callback) {
    if (killed_ || !callback) return *this;
    Item item{atSeconds > 0 ? atSeconds : 0.0, 0, nullptr, std::move(callback)};
    duration_ = std::max(duration_, item.start);
    Place(std::move(item));
    return *this;
}

bool Sequence::TargetsAlive() const { return Tween::TargetsAlive(); }

void Sequence::MoveChild(Tween& child, double local) {
    const double t = local - child.delay_;
    if (t < 0) {
        if (child.started_) child.MoveTo(0);  // back before it began: its start values
        return;
    }
    child.MoveTo(t);
}

void Sequence::Render(double local, int64_t /*increments*/, bool /*forward*/) {
    // The direction is the sequence's own: from where its playhead was.
    if (local >= playhead_)
        Forward(playhead_, local, fresh_);
    else
        Backward(playhead_, local);
    if (killed_) return;
    playhead_ = local;
    fresh_ = false;
}

// Items are visited by start time. Callbacks and children run by index, and
// everything is re-read after each call out: a callback may kill the sequence
// or add to it.
void Sequence::Forward(double from, double to, bool inclusive) {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (killed_) return;
        const double start = items_[i].start;
        if (start > to) break;
        if (items_[i].tween) {
            const double end = start + items_[i].span;
            if (inclusive ? from > end : from >= end) continue;  // done with it in this pass
            std::shared_ptr<Tween> child = items_[i].tween;
            if (!child->TargetsAlive()) {
                KillNow();  // its target went: the sequence cannot complete
                return;
            }
            MoveChild(*child, std::min(to, end) - start);
        } else if (items_[i].callback) {
            if (inclusive ? start < from : start <= from) continue;
            Callback callback = items_[i].callback;
            Invoke(callback);
        }
    }
}

// Going back puts the children that had run back towards their starts, the
// later ones first; callbacks do not run backwards.
void Sequence::Backward(double from, double to) {
    for (size_t i = items_.size(); i-- > 0;) {
        if (killed_) return;
        if (i >= items_.size() || !items_[i].tween) continue;
        const double start = items_[i].start;
        const double end = start + items_[i].span;
        std::shared_ptr<Tween> child = items_[i].tween;
        if (!child->started_ || start > from || to >= end) continue;
        if (!child->TargetsAlive()) {
            KillNow();
            return;
        }
        MoveChild(*child, std::max(0.0, to - start));
    }
}

void Sequence::OnPassBegins(bool restart) {
    if (restart) {
        // Every child back to its start before the pass runs again, the later ones
        // first, so that children sharing a target leave it at the first one's start.
        for (size_t i = items_.size(); i-- > 0;) {
            if (killed_) return;
            if (i >= items_.size() || !items_[i].tween) continue;
            std::shared_ptr<Tween> child = items_[i].tween;
            child->ResetToStart(true);
        }
        playhead_ = 0;
    }
    fresh_ = true;
}

// The sequence went back to 0 (its children were put back by Backward): reset their clocks.
void Sequence::OnRewound() {
    for (const Item& item : items_)
        if (item.tween) item.tween->ResetToStart(false);
    playhead_ = 0;
    fresh_ = true;
}

void Sequence::OnKilled() {
    for (Item& item : items_) {
        if (item.tween) item.tween->KillNow();
        item.callback = nullptr;
    }
}

}  // namespace engine::tween
