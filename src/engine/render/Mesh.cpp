/*
 * Builds the six primitive shapes and implements the mesh's triangle lists, copying and bounds.
 * Build fills a Builder with vertices and triangles for one shape, and Builder::Finish corrects
 * the winding and moves the data into a Mesh. Primitive does this once for all six shapes and
 * hands out the shared results, while CreatePrimitive returns a separate copy. Triangles are kept
 * as one index list per submesh, all pointing into the same vertex array.
 */
#include "engine/render/Mesh.h"

#include <array>
#include <cmath>
#include <utility>

namespace engine {

namespace {

// Serves name lookup in both directions and also drives the building in Mesh::Primitive, which
// uses the enum values as indices into an array of six.
constexpr std::array<std::pair<PrimitiveType, const char*>, 6> kPrimitiveNames{{
    {PrimitiveType::Sphere, "Sphere"},
    {PrimitiveType::Capsule, "Capsule"},
    {PrimitiveType::Cylinder, "Cylinder"},
    {PrimitiveType::Cube, "Cube"},
    {PrimitiveType::Plane, "Plane"},
    {PrimitiveType::Quad, "Quad"},
}};

// GetTriangles returns a reference, so its empty result needs an object that outlives the call.
const std::vector<int>& NoTriangles() {
    static const std::vector<int> none;
    return none;
}

// Builds vertices and triangles; Finish() turns every triangle to face along its
// vertices' normals (clockwise seen from the front, the engine's convention).
struct Builder {
    // Parallel arrays: entry i of each belongs to vertex i, which is why Add pushes to all three.
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<int> tris;

    int Add(Vector3 position, Vector3 normal, Vector2 coord) {
        v.push_back(position);
        n.push_back(normal.Normalized());
        uv.push_back(coord);
        return static_cast<int>(v.size()) - 1;
    }
    void Quad(int bl, int tl, int tr, int br) {
        // Two triangles sharing the diagonal from bl to tr; the corners run around the edge in
        // order.
        tris.insert(tris.end(), {bl, tl, tr, tr, br, bl});
    }
    // A flat square face of half-size h around c whose front looks along `normal`.
    void Face(Vector3 c, Vector3 normal, float halfWidth, float halfHeight) {
        const Vector3 d = -normal;
        // The hint must not be parallel to the normal, or the cross product below would be zero.
        // Faces looking up or down therefore use Forward.
        const Vector3 hint = std::fabs(normal.y) > 0.5f ? Vector3::Forward() : Vector3::Up();
        // r and u are right and up for someone looking at the front. For a normal of (0, 0, -1), d
        // is (0, 0, 1), r is (1, 0, 0) and u is (0, 1, 0).
        const Vector3 r = Vector3::Cross(hint, d).Normalized();
        const Vector3 u = Vector3::Cross(d, r);
        const int bl = Add(c - r * halfWidth - u * halfHeight, normal, {0, 0});
        const int tl = Add(c - r * halfWidth + u * halfHeight, normal, {0, 1});
        const int tr = Add(c + r * halfWidth + u * halfHeight, normal, {1, 1});
        const int br = Add(c + r * halfWidth - u * halfHeight, normal, {1, 0});
        Quad(bl, tl, tr, br);
    }
    std::shared_ptr<Mesh> Finish(PrimitiveType type) {
        for (size_t t = 0; t + 2 < tris.size(); t += 3) {
            const Vector3 a = v[tris[t]], b = v[tris[t + 1]], c = v[tris[t + 2]];
            const Vector3 facing = Vector3::Cross(b - a, c - a);
            const Vector3 wanted = n[tris[t]] + n[tris[t + 1]] + n[tris[t + 2]];
            // Swapping two corners reverses the winding. Shapes can thus list triangles in either
            // order, provided their vertex normals point outwards.
            if (Vector3::Dot(facing, wanted) < 0) std::swap(tris[t + 1], tris[t + 2]);
        }
        auto mesh = Mesh::Create(PrimitiveTypeName(type));
        // The vertices go in before SetTriangles, which rejects indices outside the vertex count.
        // The moves empty the builder, so Finish is for one use.
        mesh->vertices = std::move(v);
        mesh->normals = std::move(n);
        mesh->uv = std::move(uv);
        (void)mesh->SetTriangles(std::move(tris));
        mesh->RecalculateBounds();
        return mesh;
    }
};

// Rings of a sphere of radius 0.5 from the top (ring 0) to the bottom (ring `rings`):
// ring l lies at polar angle thetaOf(l) and is lifted by liftOf(l) (the capsule's halves).
template <typename Theta, typename Lift>
void SphereRings(Builder& b, int rings, int segments, Theta thetaOf, Lift liftOf) {
    std::vector<std::vector<int>> ids(static_cast<size_t>(rings) + 1);
    for (int l = 0; l <= rings; ++l) {
        const float theta = thetaOf(l);
        const float lift = liftOf(l);
        // Runs to k == segments on purpose: the seam column is stored twice, with u = 0 and u = 1,
        // so the texture does not run backwards across the last segment.
        for (int k = 0; k <= segments; ++k) {
            const float phi = 2.0f * math::kPi * static_cast<float>(k) / static_cast<float>(segments);
            const Vector3 dir{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            ids[l].push_back(b.Add(dir * 0.5f + Vector3{0, lift, 0}, dir,
                                   {static_cast<float>(k) / static_cast<float>(segments),
                                    1.0f - static_cast<float>(l) / static_cast<float>(rings)}));
        }
    }
    for (int l = 0; l < rings; ++l)
        for (int k = 0; k < segments; ++k) {
            const int a = ids[l][k], c = ids[l][k + 1], d = ids[l + 1][k], e = ids[l + 1][k + 1];
            // In the first band a and c both sit on the top pole, and in the last band d and e on
            // the bottom one. Skipping those zero-area triangles leaves the sphere 16 * 24 * 2 -
            // 48 = 720.
            if (l > 0) b.tris.insert(b.tris.end(), {a, c, d});
            if (l < rings - 1) b.tris.insert(b.tris.end(), {c, e, d});
        }
}

std::shared_ptr<Mesh> Build(PrimitiveType type) {
    Builder b;
    switch (type) {
        case PrimitiveType::Cube:
            for (Vector3 n : {Vector3::Right(), Vector3::Left(), Vector3::Up(), Vector3::Down(), Vector3::Forward(),
                              Vector3::Back()})
                b.Face(n * 0.5f, n, 0.5f, 0.5f);
            break;
        case PrimitiveType::Quad:
            b.Face({0, 0, 0}, Vector3::Back(), 0.5f, 0.5f);
            break;
        case PrimitiveType::Plane: {
            constexpr int kCells = 10;
            for (int j = 0; j <= kCells; ++j)
                for (int i = 0; i <= kCells; ++i)
                    b.Add({-5.0f + static_cast<float>(i), 0, -5.0f + static_cast<float>(j)}, Vector3::Up(),
                          {static_cast<float>(i) / kCells, static_cast<float>(j) / kCells});
            for (int j = 0; j < kCells; ++j)
                for (int i = 0; i < kCells; ++i) {
                    // Each row holds 11 vertices, so adding kCells + 1 moves one row towards +z.
                    const int bl = j * (kCells + 1) + i;
                    b.Quad(bl, bl + kCells + 1, bl + kCells + 2, bl + 1);
                }
            break;
        }
        case PrimitiveType::Sphere:
            SphereRings(
                b, 16, 24, [](int l) { return math::kPi * static_cast<float>(l) / 16.0f; }, [](int) { return 0.0f; });
            break;
        case PrimitiveType::Capsule: {
            // Two half spheres 1 apart; the duplicated equator rings make the straight part.
            constexpr int kHalf = 8;
            SphereRings(
                b, 2 * kHalf + 1, 24,
                [](int l) {
                    // Ring 8 and ring 9 both lie at a quarter turn, but are lifted to y = 0.5 and
                    // y = -0.5; the band between them is the straight wall. Ring 17 ends at the
                    // bottom pole, y = -1.
                    const float quarter = math::kPi * 0.5f;
                    return l <= kHalf ? quarter * static_cast<float>(l) / kHalf
                                      : quarter + quarter * static_cast<float>(l - kHalf - 1) / kHalf;
                },
                [](int l) { return l <= kHalf ? 0.5f : -0.5f; });
            break;
        }
        case PrimitiveType::Cylinder: {
            constexpr int kSegments = 24;
            std::vector<int> lower, upper;
            for (int k = 0; k <= kSegments; ++k) {
                const float phi = 2.0f * math::kPi * static_cast<float>(k) / kSegments;
                const Vector3 dir{std::cos(phi), 0, std::sin(phi)};
                const float u = static_cast<float>(k) / kSegments;
                lower.push_back(b.Add(dir * 0.5f + Vector3{0, -1, 0}, dir, {u, 0}));
                upper.push_back(b.Add(dir * 0.5f + Vector3{0, 1, 0}, dir, {u, 1}));
            }
            for (int k = 0; k < kSegments; ++k) b.Quad(lower[k], upper[k], upper[k + 1], lower[k + 1]);
            // The caps get their own rim vertices because their normals point along y, while those
            // of the wall point outwards.
            for (float y : {1.0f, -1.0f}) {
                const Vector3 normal{0, y, 0};
                const int centre = b.Add({0, y, 0}, normal, {0.5f, 0.5f});
                std::vector<int> rim;
                for (int k = 0; k <= kSegments; ++k) {
                    const float phi = 2.0f * math::kPi * static_cast<float>(k) / kSegments;
                    rim.push_back(b.Add({std::cos(phi) * 0.5f, y, std::sin(phi) * 0.5f}, normal,
                                        {0.5f + std::cos(phi) * 0.5f, 0.5f + std::sin(phi) * 0.5f}));
                }
                // Both caps list the fan in the same order; Finish flips the one that faces
                // inwards.
                for (int k = 0; k < kSegments; ++k) b.tris.insert(b.tris.end(), {centre, rim[k], rim[k + 1]});
            }
            break;
        }
    }
    return b.Finish(type);
}

}  // namespace

const char* PrimitiveTypeName(PrimitiveType type) {
    for (const auto& [t, name] : kPrimitiveNames)
        if (t == type) return name;
    return "Mesh";
}

// The match is exact, including case; out is left untouched when nothing matches.
bool PrimitiveTypeFromName(std::string_view name, PrimitiveType& out) {
    for (const auto& [t, n] : kPrimitiveNames)
        if (name == n) return out = t, true;
    return false;
}

std::shared_ptr<Mesh> Mesh::Create(std::string_view name) {
    auto mesh = std::make_shared<Mesh>();
    mesh->SetName(name);
    return mesh;
}

const std::shared_ptr<Mesh>& Mesh::Primitive(PrimitiveType type) {
    // Built on the first call and kept for the rest of the program. Callers share these objects,
    // so a change to one shows everywhere it is used; CreatePrimitive is the way to get an
    // editable mesh.
    static const std::array<std::shared_ptr<Mesh>, 6> shared = [] {
        std::array<std::shared_ptr<Mesh>, 6> all;
        for (const auto& [t, name] : kPrimitiveNames) all[static_cast<size_t>(t)] = Build(t);
        return all;
    }();
    return shared[static_cast<size_t>(type)];
}

std::shared_ptr<Mesh> Mesh::CreatePrimitive(PrimitiveType type) {
    return Copy(*Primitive(type));
}

// Members are copied one by one, so a new data member needs its own line here. Bounds are taken
// over as they are, not recomputed.
std::shared_ptr<Mesh> Mesh::Copy(const Mesh& other) {
    auto mesh = Create(other.name());
    mesh->vertices = other.vertices;
    mesh->normals = other.normals;
    mesh->uv = other.uv;
    mesh->bindposes = other.bindposes;
    mesh->subMeshes_ = other.subMeshes_;
    mesh->bounds_ = other.bounds_;
    return mesh;
}

const std::vector<int>& Mesh::GetTriangles(int subMesh) const {
    if (subMesh < 0 || subMesh >= subMeshCount()) return NoTriangles();
    return subMeshes_[static_cast<size_t>(subMesh)];
}

// Everything is checked before anything is stored, so a false return leaves the mesh as it was.
// Set the vertices first. A successful call can invalidate references obtained from GetTriangles.
bool Mesh::SetTriangles(std::vector<int> triangles, int subMesh) {
    if (subMesh < 0 || triangles.size() % 3 != 0) return false;
    for (int i : triangles)
        if (i < 0 || i >= vertexCount()) return false;
    // Skipped submeshes become empty lists: setting submesh 3 on a mesh with one creates 1 and 2
    // without triangles.
    if (subMesh >= subMeshCount()) subMeshes_.resize(static_cast<size_t>(subMesh) + 1);
    subMeshes_[static_cast<size_t>(subMesh)] = std::move(triangles);
    return true;
}

// Joins the submeshes in order into a new vector; the boundaries between them are lost.
std::vector<int> Mesh::triangles() const {
    std::vector<int> all;
    for (const auto& s : subMeshes_) all.insert(all.end(), s.begin(), s.end());
    return all;
}

// Covers all vertices, whether or not a triangle uses them. SetTriangles does not call it, so call
// it after changing vertices.
void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds_ = {};
        return;
    }
    // Starting from a real vertex rather than zero keeps the origin out of the box when the mesh
    // lies away from it.
    Vector3 mn = vertices[0], mx = vertices[0];
    for (const Vector3& p : vertices) {
        mn = Vector3::Min(mn, p);
        mx = Vector3::Max(mx, p);
    }
    bounds_.SetMinMax(mn, mx);
}

}  // namespace engine
