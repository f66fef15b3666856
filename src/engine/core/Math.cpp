/*
 * Implements the heavier math for rotations, colors, matrices and smoothed motion. Quaternions
 * turn angles and directions into rotations and back, and TRS expands one into a matrix for column
 * vectors, with the translation in the last column. Angles are in degrees at the interface and
 * radians inside. Degenerate input such as a zero axis, a near-zero quaternion or a singular
 * matrix gives the identity instead of a division by zero. The functions keep no state between
 * calls; the SmoothDamp family hands its velocity back to the caller, who must pass it in again on
 * the next step.
 */
#include "engine/core/Math.h"

#include <fmt/format.h>

#include <array>
#include <cctype>
#include <utility>

namespace engine {

// A quaternion stores the sine and cosine of half the angle. Euler(0, 90, 0) uses 45 degrees,
// which gives y = w = 0.7071.
Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    const float hx = xDeg * math::kDeg2Rad * 0.5f;
    const float hy = yDeg * math::kDeg2Rad * 0.5f;
    const float hz = zDeg * math::kDeg2Rad * 0.5f;
    const Quaternion qx{std::sin(hx), 0, 0, std::cos(hx)};
    const Quaternion qy{0, std::sin(hy), 0, std::cos(hy)};
    const Quaternion qz{0, 0, std::sin(hz), std::cos(hz)};
    return qy * qx * qz;  // applied to a vector: z, then x, then y
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    Vector3 n = axis.Normalized();
    if (n == Vector3::Zero()) return Identity();
    const float h = degrees * math::kDeg2Rad * 0.5f;
    const float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

// Builds three perpendicular unit axes, right, up and forward, and converts that matrix to a
// quaternion. The up argument is only a hint: the final up axis is recomputed to be perpendicular
// to forward.
Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = forward.Normalized();
    if (f == Vector3::Zero()) return Identity();
    Vector3 r = Vector3::Cross(up, f).Normalized();
    if (r == Vector3::Zero()) {
        // forward is parallel to up: pick any perpendicular right axis
        r = Vector3::Cross(std::fabs(f.y) < 0.99f ? Vector3::Up() : Vector3::Right(), f).Normalized();
    }
    // Already of unit length, because f and r are perpendicular unit vectors.
    Vector3 u = Vector3::Cross(f, r);
    // Rotation matrix with columns r, u, f.
    const float m00 = r.x, m01 = u.x, m02 = f.x;
    const float m10 = r.y, m11 = u.y, m12 = f.y;
    const float m20 = r.z, m21 = u.z, m22 = f.z;
    Quaternion q;
    const float trace = m00 + m11 + m22;
    // Each branch divides by four times a component that is large enough, which keeps the division
    // accurate. Here it is w: no rotation has trace 3, so s = 4 and w = 1. A half turn about y has
    // diagonal -1, 1, -1 and trace -1, so the m11 branch takes y = 1 instead.
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

// Dividing the conjugate by the squared length also inverts a quaternion that isn't normalized: w
// = 2 alone gives n = 4 and w = 0.5.
Quaternion Quaternion::Inverse(Quaternion q) {
    const float n = Dot(q, q);
    if (n < 1e-12f) return Identity();
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Quaternion Quaternion::Normalized() const {
    const float n = std::sqrt(Dot(*this, *this));
    if (n < 1e-12f) return Identity();
    return {x / n, y / n, z / n, w / n};
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    return SlerpUnclamped(a, b, math::Clamp01(t));
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    float d = Dot(a, b);
    // q and -q are the same rotation. Flipping one when the dot product is negative takes the
    // shorter way round.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Nearly equal rotations make sin(theta) approach zero, so blend linearly and normalize
    // instead of dividing by it.
    if (d > 0.9995f) {
        Quaternion r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
        return r.Normalized();
    }
    const float theta = std::acos(d);
    const float s = std::sin(theta);
    // The weights move along the arc at a constant rate. With theta at 60 degrees and t = 0.5,
    // both are 0.5 / 0.866 = 0.577.
    const float wa = std::sin((1 - t) * theta) / s;
    const float wb = std::sin(t * theta) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

// Cheaper than Slerp and follows the same arc, but the turning speed varies along the way.
Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
    t = math::Clamp01(t);
    if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
        .Normalized();
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
    const float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    // Steps by a share of the remaining angle: 90 degrees apart with a limit of 30 gives t = 1/3.
    // The cap at 1 prevents overshoot, while a negative limit turns away from the target.
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegreesDelta / angle));
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    // The absolute value treats q and -q as equal, and the cap at 1 keeps rounding from pushing
    // acos out of its domain.
    const float d = std::min(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.0f);
    // The dot product is the cosine of half the angle, hence the factor 2. Differences below about
    // 0.16 degrees count as 0, which makes RotateTowards land exactly on its target.
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * math::kRad2Deg;
}

namespace {
// Maps to 0 up to but not including 360: fmod keeps the sign, so -90 becomes 270. Values just
// under 360 snap to 0, so rounding noise around zero doesn't read as a full turn.
float Wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f - 1e-4f) r = 0.0f;
    return r;
}
}  // namespace

// Reverses Euler, with each angle from 0 to 360. The angles may differ from those passed in while
// describing the same rotation.
Vector3 Quaternion::EulerAngles() const {
    const Quaternion q = Normalized();
    // Rotation matrix terms of R = Ry * Rx * Rz.
    const float sinX = 2.0f * (q.w * q.x - q.y * q.z);
    float ex, ey, ez;
    // With x at 90 degrees up or down, y and z turn about the same axis and can't be told apart.
    // All of the turn goes to y: Euler(90, 30, 10) reads back as (90, 20, 0). The limit also keeps
    // asin within its domain.
    if (std::fabs(sinX) > 0.99999f) {
        ex = std::copysign(90.0f, sinX);
        ey = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z)) * math::kRad2Deg;
        ez = 0.0f;
    } else {
        ex = std::asin(sinX) * math::kRad2Deg;
        ey = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y)) * math::kRad2Deg;
        ez = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z)) * math::kRad2Deg;
    }
    return {Wrap360(ex), Wrap360(ey), Wrap360(ez)};
}

// Accepts a color name in any case, or "#" followed by 3, 4, 6 or 8 hex digits. On failure out is
// left unchanged.
bool Color::TryParseHtml(std::string_view text, Color& out) {
    // Names in both tables must be lower case, since the input is lowered before the comparison.
    static const std::array<std::pair<const char*, Color>, 12> kNames{{
        {"red", {1, 0, 0, 1}},
        {"cyan", {0, 1, 1, 1}},
        {"blue", {0, 0, 1, 1}},
        {"darkblue", {0, 0, 160.0f / 255, 1}},
        {"lightblue", {173.0f / 255, 216.0f / 255, 230.0f / 255, 1}},
        {"purple", {128.0f / 255, 0, 128.0f / 255, 1}},
        {"yellow", {1, 1, 0, 1}},
        {"lime", {0, 1, 0, 1}},
        {"fuchsia", {1, 0, 1, 1}},
        {"white", {1, 1, 1, 1}},
        {"silver", {192.0f / 255, 192.0f / 255, 192.0f / 255, 1}},
        {"grey", {128.0f / 255, 128.0f / 255, 128.0f / 255, 1}},
    }};
    static const std::array<std::pair<const char*, Color>, 8> kMoreNames{{
        {"gray", {128.0f / 255, 128.0f / 255, 128.0f / 255, 1}},
        {"black", {0, 0, 0, 1}},
        {"orange", {1, 165.0f / 255, 0, 1}},
        {"brown", {165.0f / 255, 42.0f / 255, 42.0f / 255, 1}},
        {"maroon", {128.0f / 255, 0, 0, 1}},
        {"green", {0, 128.0f / 255, 0, 1}},
        {"olive", {128.0f / 255, 128.0f / 255, 0, 1}},
        {"navy", {0, 0, 128.0f / 255, 1}},
    }};
    if (text.empty()) return false;
    if (text[0] != '#') {
        std::string lower;
        for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const auto& [name, color] : kNames)
            if (lower == name) return out = color, true;
        for (const auto& [name, color] : kMoreNames)
            if (lower == name) return out = color, true;
        return false;
    }
    std::string_view hex = text.substr(1);
    if (hex.size() != 3 && hex.size() != 4 && hex.size() != 6 && hex.size() != 8) return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    int v[8] = {0, 0, 0, 0, 0, 0, 15, 15};
    for (size_t i = 0; i < hex.size(); ++i) {
        v[i] = nibble(hex[i]);
        if (v[i] < 0) return false;
    }
    // Alpha stays 1 when the text has only 3 or 6 digits.
    float c[4] = {0, 0, 0, 1};
    if (hex.size() <= 4) {
        // A short digit stands for itself doubled, and v * 16 + v is v * 17: "#f80" gives 255, 136
        // and 0.
        for (size_t i = 0; i < hex.size(); ++i) c[i] = static_cast<float>(v[i] * 17) / 255.0f;
    } else {
        for (size_t i = 0; i < hex.size() / 2; ++i) c[i] = static_cast<float>(v[2 * i] * 16 + v[2 * i + 1]) / 255.0f;
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

// Scales first, then rotates, then translates: each rotation column is multiplied by one scale
// factor. The formulas hold only for a unit quaternion, hence the normalizing.
Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion r, Vector3 s) {
    const Quaternion q = r.Normalized();
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Matrix4x4 out;
    out.m[0][0] = (1 - 2 * (yy + zz)) * s.x;
    out.m[0][1] = (2 * (xy - wz)) * s.y;
    out.m[0][2] = (2 * (xz + wy)) * s.z;
    out.m[0][3] = t.x;
    out.m[1][0] = (2 * (xy + wz)) * s.x;
    out.m[1][1] = (1 - 2 * (xx + zz)) * s.y;
    out.m[1][2] = (2 * (yz - wx)) * s.z;
    out.m[1][3] = t.y;
    out.m[2][0] = (2 * (xz - wy)) * s.x;
    out.m[2][1] = (2 * (yz + wx)) * s.y;
    out.m[2][2] = (1 - 2 * (xx + yy)) * s.z;
    out.m[2][3] = t.z;
    out.m[3][0] = out.m[3][1] = out.m[3][2] = 0;
    out.m[3][3] = 1;
    return out;
}

// The right operand acts first on a vector: (A * B) applied to p equals A applied to B * p.
Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    Matrix4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += m[i][k] * o.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    Vector3 r = MultiplyPoint3x4(p);
    float w = m[3][0] * p.x + m[3][1] * p.y + m[3][2] * p.z + m[3][3];
    // The divide matters for projection matrices. A w near zero has no finite result, so the point
    // is returned undivided.
    if (std::fabs(w) > 1e-12f && w != 1.0f) r = r / w;
    return r;
}

// Skips the bottom row, so it is exact only when that row is 0, 0, 0, 1, as TRS makes it.
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

// Leaves out the translation column, as a direction has no position; rotation and scale still
// apply.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

Matrix4x4 Matrix4x4::Inverse() const {
    // Gauss-Jordan elimination with partial pivoting, in double precision.
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            a[i][j] = m[i][j];
            // The right half starts as the identity. The row steps that turn the left half into
            // the identity turn this half into the inverse.
            a[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        // No usable pivot means the matrix is singular, or so small in scale that it counts as
        // such. The caller gets the identity, with no other sign of failure.
        if (std::fabs(a[pivot][c]) < 1e-12) return Identity();
        if (pivot != c)
            for (int j = 0; j < 8; ++j) std::swap(a[c][j], a[pivot][j]);
        // Copied first because the loop overwrites a[c][c] on its way; f below is copied for the
        // same reason.
        const double d = a[c][c];
        for (int j = 0; j < 8; ++j) a[c][j] /= d;
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            const double f = a[r][c];
            if (f == 0.0) continue;
            for (int j = 0; j < 8; ++j) a[r][j] -= f * a[c][j];
        }
    }
    Matrix4x4 out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out.m[i][j] = static_cast<float>(a[i][j + 4]);
    return out;
}

namespace math {
// Follows the target like a critically damped spring. currentVelocity is both input and output and
// must be kept between calls, one variable for each value being smoothed.
float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                 float deltaTime) {
    // A step of no time changes nothing (and must not divide by it below).
    if (!(deltaTime > 0.0f)) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // Approximates exp(-x): x = 1 gives 1 / 2.715 = 0.368.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    const float originalTarget = target;
    const float maxChange = maxSpeed * smoothTime;
    // Limits the speed by limiting the gap: maxSpeed 10 and smoothTime 0.3 allow at most 3. The
    // working target moves with it, so the real one is kept for the check at the end.
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    const float temp = (currentVelocity + omega * change) * deltaTime;
    currentVelocity = (currentVelocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // Never past the target: land on it and stop.
    if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
        // Rising from 0 to 10, an output of 10.2 makes both comparisons true; falling from 10 to
        // 0, an output of -0.1 makes both false. Either way the target was passed.
        output = originalTarget;
        currentVelocity = (output - originalTarget) / deltaTime;
    }
    return output;
}
}  // namespace math

Vector2 Vector2::SmoothDamp(Vector2 current, Vector2 target, Vector2& currentVelocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
    // Each axis is smoothed on its own, so maxSpeed limits x and y separately and not the length
    // of the movement, unlike the Vector3 version.
    return {math::SmoothDamp(current.x, target.x, currentVelocity.x, smoothTime, maxSpeed, deltaTime),
            math::SmoothDamp(current.y, target.y, currentVelocity.y, smoothTime, maxSpeed, deltaTime)};
}

Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t) {
    t = math::Clamp01(t);
    const float la = a.Magnitude(), lb = b.Magnitude();
    // A zero vector has no direction to turn from, so a straight blend is used.
    if (la < 1e-12f || lb < 1e-12f) return LerpUnclamped(a, b, t);
    const Vector3 ua = a / la, ub = b / lb;
    const float cosTheta = math::Clamp(Dot(ua, ub), -1.0f, 1.0f);
    const float theta = std::acos(cosTheta);
    const float length = la + (lb - la) * t;
    if (theta < 1e-5f) return LerpUnclamped(ua, ub, t).Normalized() * length;
    if (math::kPi - theta < 1e-5f) return LerpUnclamped(a, b, t);  // opposite: no single great circle
    const float s = std::sin(theta);
    const Vector3 dir = ua * (std::sin((1 - t) * theta) / s) + ub * (std::sin(t * theta) / s);
    return dir * length;
}

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
    if (!(deltaTime > 0.0f)) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vector3 change = current - target;
    const Vector3 originalTarget = target;
    const float maxChange = maxSpeed * smoothTime;
    const float sqrLen = change.SqrMagnitude();
    // Shortens the whole vector instead of each axis, so the limit holds for the total speed and
    // the direction is kept.
    if (sqrLen > maxChange * maxChange) change = change / std::sqrt(sqrLen) * maxChange;
    target = current - change;
    const Vector3 temp = (currentVelocity + change * omega) * deltaTime;
    currentVelocity = (currentVelocity - temp * omega) * decay;
    Vector3 output = target + (change + temp) * decay;
    const Vector3 toOriginal = originalTarget - current;
    const Vector3 outToOriginal = output - originalTarget;
    // A positive dot product means the output lies beyond the target in the direction of travel.
    if (Dot(toOriginal, outToOriginal) > 0.0f) {
        output = originalTarget;
        currentVelocity = (output - originalTarget) / deltaTime;
    }
    return output;
}

// fmt ignores the locale with these formats, so the decimal separator is a dot on every system.
std::string ToString(Vector2 v) { return fmt::format("({:.2f}, {:.2f})", v.x, v.y); }
std::string ToString(Vector3 v) { return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z); }
std::string ToString(Quaternion q) { return fmt::format("({:.5f}, {:.5f}, {:.5f}, {:.5f})", q.x, q.y, q.z, q.w); }
std::string ToString(const Rect& r) {
    return fmt::format("(x:{:.2f}, y:{:.2f}, width:{:.2f}, height:{:.2f})", r.x, r.y, r.width, r.height);
}

}  // namespace engine
