#pragma once
// The mesh data of UI graphics: vertices with all their channels, and the
// VertexHelper through which a graphic fills its mesh and mesh effects change it.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct UIVertex {
    Vector3 position;
    Vector3 normal{0, 0, -1};
    Vector4 tangent{1, 0, 0, -1};
    Color32 color{255, 255, 255, 255};
    Vector2 uv0, uv1, uv2, uv3;

    friend bool operator==(const UIVertex& a, const UIVertex& b) {
        return a.position == b.position && a.normal == b.normal && a.tangent == b.tangent &&
               a.color == b.color && a.uv0 == b.uv0 && a.uv1 == b.uv1 && a.uv2 == b.uv2 && a.uv3 == b.uv3;
    }
};

// The finished mesh of a graphic: vertices and a triangle list of indices.
struct UIMesh {
    std::vector<UIVertex> vertices;
    std::vector<int> indices;
};

class VertexHelper {
  public:
    VertexHelper() = default;
    explicit VertexHelper(const UIMesh& mesh) : vertices_(mesh.vertices), indices_(mesh.indices) {}

    void Clear() {
        vertices_.clear();
        indices_.clear();
    }
    int currentVertCount() const { return static_cast<int>(vertices_.size()); }
    int currentIndexCount() const { return static_cast<int>(indices_.size()); }

    // Reads / replaces vertex i (out of range: nothing happens, `out` is left alone).
    void PopulateUIVertex(UIVertex& out, int i) const;
    void SetUIVertex(const UIVertex& v, int i);

    void AddVert(const UIVertex& v) { vertices_.push_back(v); }
    void AddVert(Vector3 position, Color32 color, Vector2 uv0);
    // Indices refer to vertices added so far; a triangle naming a missing vertex is dropped.
    void AddTriangle(int a, int b, int c);
    // Four vertices (lower-left, upper-left, upper-right, lower-right) as two triangles.
    void AddUIVertexQuad(const UIVertex quad[4]);
    void AddUIVertexStream(const std::vector<UIVertex>& vertices, const std::vector<int>& indices);
    // A triangle list: vertices 3k, 3k+1, 3k+2 form triangle k (a trailing partial
    // triangle is kept as vertices without indices).
    void AddUIVertexTriangleStream(const std::vector<UIVertex>& vertices);
    // The mesh expanded into a triangle list (one vertex per triangle corner).
    void GetUIVertexStream(std::vector<UIVertex>& out) const;

    const std::vector<UIVertex>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }
    void FillMesh(UIMesh& mesh) const {
        mesh.vertices = vertices_;
        mesh.indices = indices_;
    }

  private:
    std::vector<UIVertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace engine
