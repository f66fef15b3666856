#pragma once
// engine::tween::Path: a curve through waypoints, walked by distance.
//
// A Catmull-Rom curve (uniform) passes through every waypoint; the tangent at a
// waypoint is half the difference of its neighbours. An open curve's ends get
// mirrored neighbours (2 P0 - P1 before the first point, and the same after the
// last), so it starts and ends heading along its first and last segments; a
// closed curve also runs from the last point back to the first. A linear path
// joins the waypoints with straight segments.
//
// Each segment is sampled `resolution` times to measure its length, so
// PointAt(fraction) moves at an even speed along the whole curve; a higher
// resolution follows the speed more closely (at a cost on building only).
#include <vector>

#include "engine/core/Math.h"

namespace engine::tween {

enum class PathType : uint8_t { CatmullRom, Linear };

class Path {
public:
    Path() = default;
    Path(std::vector<Vector3> waypoints, PathType type, bool closed, int resolution);

    // The point at `fraction` (0..1, clamped; a closed path wraps) of the length.
    Vector3 PointAt(float fraction) const;
    float Length() const { return lengths_.empty() ? 0.0f : lengths_.back(); }
    const std::vector<Vector3>& waypoints() const { return points_; }
    int segmentCount() const { return segments_; }
    bool closed() const { return closed_; }

    // The curve's point at parameter t (0..1) of segment `segment`.
    Vector3 SegmentPoint(int segment, float t) const;

private:
    Vector3 Control(int index) const;

    std::vector<Vector3> points_;
    PathType type_ = PathType::CatmullRom;
    bool closed_ = false;
    int resolution_ = 1;
    int segments_ = 0;
    std::vector<float> lengths_;  // cumulative, at each sample (segments * resolution + 1)
};

}  // namespace engine::tween
