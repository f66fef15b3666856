/*
 * Appends vertices and index triples to the two lists of a mesh and expands them back into a plain
 * triangle list. The bulk methods add their vertices first and then pass each triple through
 * AddTriangle, whose bounds check would drop triangles added earlier.
 */
#include "engine/ui/Mesh.h"

namespace engine {

void VertexHelper::PopulateUIVertex(UIVertex& out, int i) const {
    if (i < 0 || i >= currentVertCount()) return;
    out = vertices_[static_cast<size_t>(i)];
}

void VertexHelper::SetUIVertex(const UIVertex& v, int i) {
    if (i < 0 || i >= currentVertCount()) return;
    vertices_[static_cast<size_t>(i)] = v;
}

void VertexHelper::AddVert(Vector3 position, Color32 color, Vector2 uv0) {
    // The normal, tangent and other uv channels keep the UIVertex defaults.
    UIVertex v;
    v.position = position;
    v.color = color;
    v.uv0 = uv0;
    vertices_.push_back(v);
}

void VertexHelper::AddTriangle(int a, int b, int c) {
    const int n = currentVertCount();
    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) return;
    indices_.push_back(a);
    indices_.push_back(b);
    indices_.push_back(c);
}

void VertexHelper::AddUIVertexQuad(const UIVertex quad[4]) {
    const int start = currentVertCount();
    for (int i = 0; i < 4; ++i) vertices_.push_back(quad[i]);
    // The triangles share a diagonal: with 4 vertices already present they are 4, 5, 6 and 6, 7,
    // 4.
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
}

void VertexHelper::AddUIVertexStream(const std::vector<UIVertex>& vertices, const std::vector<int>& indices) {
    const int start = currentVertCount();
    vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
    // Incoming indices count from the stream's own first vertex, so start shifts them; one or two
    // leftover indices are ignored.
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
        AddTriangle(start + indices[i], start + indices[i + 1], start + indices[i + 2]);
}

void VertexHelper::AddUIVertexTriangleStream(const std::vector<UIVertex>& vertices) {
    const int start = currentVertCount();
    vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
    const int n = static_cast<int>(vertices.size());
    for (int k = 0; k + 2 < n; k += 3) AddTriangle(start + k, start + k + 1, start + k + 2);
}

void VertexHelper::GetUIVertexStream(std::vector<UIVertex>& out) const {
    out.clear();
    out.reserve(indices_.size());
    // Unchecked lookup: indices copied from a UIMesh by the constructor must already be in range.
    // A quad's 4 vertices become 6 here.
    for (int i : indices_) out.push_back(vertices_[static_cast<size_t>(i)]);
}

}  // namespace engine
