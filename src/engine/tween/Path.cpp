/*
 * Builds a curve through waypoints and finds points on it by distance travelled. The constructor
 * walks the segments in small steps and stores the running length at each sample; PointAt searches
 * that table, turns the distance into a segment and a parameter, and lets SegmentPoint compute the
 * position. The table's layout and `resolution_` must agree, since PointAt derives the segment
 * from the sample index.
 */
#include "engine/tween/Path.h"

#include <algorithm>
#include <cmath>

namespace engine::tween {

Path::Path(std::vector<Vector3> waypoints, PathType type, bool closed, int resolution)
    : points_(std::move(waypoints)), type_(type), resolution_(std::max(1, resolution)) {
    const int n = static_cast<int>(points_.size());
    // Closing needs at least three points. Four points give 3 segments when open and 4 when
    // closed.
    closed_ = closed && n > 2;
    segments_ = n < 2 ? 0 : (closed_ ? n : n - 1);
    lengths_.assign(1, 0.0f);
    if (segments_ == 0) return;
    // A straight segment is measured exactly with one sample.
    const int samples = type_ == PathType::Linear ? 1 : resolution_;
    // Stored back because PointAt divides by it: with one sample per segment, the table index is
    // the segment number.
    resolution_ = samples;
    lengths_.reserve(static_cast<size_t>(segments_ * samples) + 1);
    float total = 0;
    for (int s = 0; s < segments_; ++s) {
        Vector3 previous = SegmentPoint(s, 0);
        for (int i = 1; i <= samples; ++i) {
            const Vector3 p = SegmentPoint(s, static_cast<float>(i) / static_cast<float>(samples));
            total += Vector3::Distance(previous, p);
            lengths_.push_back(total);
            previous = p;
        }
    }
}

Vector3 Path::Control(int index) const {
    const int n = static_cast<int>(points_.size());
    // The second modulo handles negative indexes: with n = 4, -1 gives (-1 + 4) % 4 = 3, the last
    // point.
    if (closed_) return points_[static_cast<size_t>(((index % n) + n) % n)];
    if (index < 0) return points_[0] * 2.0f - points_[1];
    if (index >= n) return points_[static_cast<size_t>(n - 1)] * 2.0f - points_[static_cast<size_t>(n - 2)];
    return points_[static_cast<size_t>(index)];
}

Vector3 Path::SegmentPoint(int segment, float t) const {
    if (points_.empty()) return {};
    if (segments_ == 0) return points_.front();
    segment = std::clamp(segment, 0, segments_ - 1);
    const Vector3 p1 = Control(segment);
    const Vector3 p2 = Control(segment + 1);
    if (type_ == PathType::Linear) return Vector3::LerpUnclamped(p1, p2, t);
    const Vector3 p0 = Control(segment - 1);
    const Vector3 p3 = Control(segment + 2);
    const float t2 = t * t;
    const float t3 = t2 * t;
    // At t = 0 this leaves p1; at t = 1 the p0, p1 and p3 terms cancel and 2 * p2 * 0.5 = p2
    // remains, so neighbouring segments meet at the waypoint.
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
           0.5f;
}

Vector3 Path::PointAt(float fraction) const {
    if (points_.empty()) return {};
    if (segments_ == 0) return points_.front();
    if (closed_) {
        // 1.25 becomes 0.25 and -0.25 becomes 0.75; exactly 1 becomes 0, which is the same point
        // on a closed path.
        fraction -= std::floor(fraction);
    } else {
        fraction = math::Clamp01(fraction);
    }
    const float total = Length();
    if (total <= 0) return points_.front();
    const float distance = fraction * total;
    // The first sample at or past the distance, and the one before it.
    auto it = std::lower_bound(lengths_.begin(), lengths_.end(), distance);
    size_t i = static_cast<size_t>(it - lengths_.begin());
    if (i == 0) return SegmentPoint(0, 0);
    if (i >= lengths_.size()) i = lengths_.size() - 1;
    const float a = lengths_[i - 1];
    const float b = lengths_[i];
    // Repeated waypoints give samples of equal length; the test avoids dividing by zero.
    const float within = b > a ? (distance - a) / (b - a) : 0.0f;
    const size_t sample = i - 1;  // sample index from the path's start
    const int segment = static_cast<int>(sample / static_cast<size_t>(resolution_));
    const float step = static_cast<float>(sample % static_cast<size_t>(resolution_));
    // With resolution 10, i = 14 and within = 0.5: sample 13 lies in segment 1 at step 3, so t =
    // 3.5 / 10 = 0.35.
    const float t = (step + within) / static_cast<float>(resolution_);
    return SegmentPoint(segment, t);
}

}  // namespace engine::tween
