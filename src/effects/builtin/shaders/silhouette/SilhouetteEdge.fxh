// Which edges are drawn. This keeps to the subset that GLSL shares, so that the tests can run it.

float3 FaceNormal(float3 a, float3 b, float3 c) {
    return normalize(cross(b - a, c - a));
}

// The edge runs from `first` to `second` in a triangle whose third vertex is `opposite`; `neighbour` is the
// third vertex of the triangle across it. `view` points from the viewer towards the edge.
bool IsSilhouetteEdge(float3 first, float3 second, float3 opposite, float3 neighbour, float3 view,
                      bool drawBorders) {
    // A border is its own neighbour, seen from behind.
    bool isBorder = distance(neighbour, opposite) < 0.00001;
    return dot(FaceNormal(first, second, opposite), view) <= 0.0 && (drawBorders || !isBorder) &&
           dot(FaceNormal(first, neighbour, second), view) >= 0.0;
}
