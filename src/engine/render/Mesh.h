#pragma once
// engine::Mesh: the geometry renderers draw. Vertices with normals and texture
// coordinates, triangles per sub-mesh (a renderer's material i draws sub-mesh i),
// and for skinned meshes the bind poses of its bones.
//
//   auto cube = engine::Mesh::Primitive(engine::PrimitiveType::Cube);   // shared, do not change
//   auto mine = engine::Mesh::CreatePrimitive(engine::PrimitiveType::Sphere);  // a copy of one's own
//
// The primitives are the engine's usual ones, centred on the origin: a 1 x 1 x 1 cube,
// a sphere of diameter 1, a capsule of diameter 1 and height 2 along y, a 10 x 10 plane
// in x and z facing up (+y), and a 1 x 1 quad in x and y facing -z (toward a camera
// looking along +z).
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Asset.h"

namespace engine {

enum class PrimitiveType { Sphere = 0, Capsule = 1, Cylinder = 2, Cube = 3, Plane = 4, Quad = 5 };
// "Sphere", "Capsule", "Cylinder", "Cube", "Plane", "Quad".
const char* PrimitiveTypeName(PrimitiveType type);
// The primitive named so (case-sensitive), false when there is none.
bool PrimitiveTypeFromName(std::string_view name, PrimitiveType& out);

class Mesh final : public Asset {
  public:
    static std::shared_ptr<Mesh> Create(std::string_view name = {});
    // The engine's shared mesh of the primitive (one per process).
    static const std::shared_ptr<Mesh>& Primitive(PrimitiveType type);
    // A new mesh with the primitive's geometry.
    static std::shared_ptr<Mesh> CreatePrimitive(PrimitiveType type);
    static std::shared_ptr<Mesh> Copy(const Mesh& other);

    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uv;
    // For skinned meshes: the inverse of each bone's placement in the bind pose.
    std::vector<Matrix4x4> bindposes;

    int vertexCount() const { return static_cast<int>(vertices.size()); }
    int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    // The triangles (three vertex indices each) of a sub-mesh; empty past the last one.
    const std::vector<int>& GetTriangles(int subMesh = 0) const;
    // Sets a sub-mesh's triangles (adding sub-meshes up to it). Refused (false) when the
    // list is not whole triangles or names a vertex that does not exist.
    bool SetTriangles(std::vector<int> triangles, int subMesh = 0);
    // Every sub-mesh's triangles in one list.
    std::vector<int> triangles() const;

    // The box around the vertices, kept by RecalculateBounds (and by the primitives).
    const Bounds& bounds() const { return bounds_; }
    void RecalculateBounds();

    const char* TypeName() const override { return "Mesh"; }

  private:
    std::vector<std::vector<int>> subMeshes_;
    Bounds bounds_;
};

}  // namespace engine
