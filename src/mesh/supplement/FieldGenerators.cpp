#include "foundation/RadixSort.h"
#include "vyr/geometry/MeshSupplement.h"
#include "vyr/mesh/FaceWrapper.h"
#include "vyr/objects/Memory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/math/Plane.h"
#include "vyr/objects/math/Vector.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Vyr::Devices {
namespace {

using enum EVertexFieldUsage;
using Vector = vec3<float>;
using Corners = std::array<Vector, 3>;
using Triangle = std::array<int, 3>;

/// Maps the stream of one field for writing, and any other stream that is asked for only for reading.
template <class T>
class FieldEditor {
public:
    FieldEditor(AVertexBuffer* buffer, EVertexFieldUsage usage)
        : mBuffer(buffer),
          mStreamIndex(buffer ? buffer->StreamIndex(usage) : -1),
          mStream(buffer, mStreamIndex, EAccessFlags::ReadWrite),
          mOthers(buffer),
          mOutput(mStream.Field<T>(usage)) {}

    FieldView<T> Output() const { return mOutput; }

    /// Empty unless there is an output, and an input for each of its vertices.
    template <class Input = Vector>
    FieldView<const Input> Read(EVertexFieldUsage usage) {
        if (!mOutput) {
            return {};
        }
        const bool sameStream = mBuffer->StreamIndex(usage) == mStreamIndex;
        const auto input = sameStream ? mStream.Field<const Input>(usage) : mOthers.Field<const Input>(usage);
        return input.Count() >= mOutput.Count() ? input : FieldView<const Input>();
    }

private:
    AVertexBuffer* mBuffer;
    int mStreamIndex;
    MappedStream mStream;
    MappedVertices mOthers;
    FieldView<T> mOutput;
};

/// The vertices in drawing order. Whether the caller means lines or triangles, the type says only list or
/// strip.
class Elements {
public:
    Elements(AIndexBuffer* indices, EPrimitiveType type, int vertexCount)
        : mFaces(indices),
          mType(type),
          mCount(indices ? indices->ElementCount() : vertexCount),
          mVertexCount(vertexCount) {}

    bool IsList() const { return mType == EPrimitiveType::LineList || mType == EPrimitiveType::TriangleList; }
    bool IsStrip() const {
        return mType == EPrimitiveType::LineStrip || mType == EPrimitiveType::TriangleStrip;
    }
    explicit operator bool() const { return mFaces && (IsList() || IsStrip()); }

    int Count() const { return mCount; }
    int operator[](int element) const { return mFaces[element]; }

    /// Whether all these elements name a vertex.
    bool Exist(std::initializer_list<int> elements) const {
        return std::ranges::all_of(elements, [&](int element) { return Names(mFaces[element]); });
    }

    /// Triangles are numbered in drawing order, those with a corner that names no vertex too.
    int TriangleCount() const { return mCount < 3 ? 0 : IsList() ? mCount / 3 : mCount - 2; }
    /// False for a triangle with a corner that names no vertex. Inlined: it runs once per face.
    [[gnu::always_inline]] bool TriangleAt(int number, Triangle& triangle) const {
        const int i = IsList() ? 3 * number : number;
        if (!(Names(mFaces[i]) && Names(mFaces[i + 1]) && Names(mFaces[i + 2]))) {
            return false;
        }
        const int swap = IsStrip() ? i % 2 : 0;
        triangle = {mFaces[i + swap], mFaces[i + 1 - swap], mFaces[i + 2]};
        return true;
    }

    template <class Visit>
    void ForEachTriangle(Visit visit) const {
        for (int number = 0; number < TriangleCount(); ++number) {
            if (Triangle triangle; TriangleAt(number, triangle)) {
                visit(triangle);
            }
        }
    }

private:
    bool Names(int vertex) const { return vertex >= 0 && vertex < mVertexCount; }

    FaceWrapper mFaces;
    EPrimitiveType mType;
    int mCount;
    int mVertexCount;
};

template <class T>
void Fill(FieldView<T> field, const T& value) {
    for (T& element : field) {
        element = value;
    }
}

Corners CornersOf(const Triangle& triangle, FieldView<const Vector> positions) {
    return {positions[triangle[0]], positions[triangle[1]], positions[triangle[2]]};
}

Corners UnitEdges(const Corners& p) {
    return {Normalize(p[1] - p[0]), Normalize(p[2] - p[1]), Normalize(p[0] - p[2])};
}

/// A face normal and the angles at the corners, by which it is added to the corners' vertices.
struct WeightedNormal {
    Vector normal;
    std::array<float, 3> angles;
    bool counts;
};

float CornerAngle(const Corners& unitEdges, int corner) {
    const float cosine = -Dot(unitEdges[corner], unitEdges[PreviousEdge(corner)]);
    return std::acos(Clamp(cosine, -1.0f, 1.0f));
}

/// Weighting by angle makes the sum independent of how a surface is cut (Thürmer and Wüthrich, 1998).
void AddByCornerAngle(const Triangle& triangle, const Corners& unitEdges, const Vector& value,
                      FieldView<Vector> sums) {
    for (int corner = 0; corner < 3; ++corner) {
        sums[triangle[corner]] += value * CornerAngle(unitEdges, corner);
    }
}

/// Whether (p1 - p0) x (p2 - p1) points to the front of a triangle p0, p1, p2. Seen from where that product
/// points, the corners run clockwise in a left-handed world and counter-clockwise in a right-handed one.
bool CrossFacesFront() {
    return Objects::GlobalPrimitiveSetting::mIsLeftHanded != ObjModel::mFrontIsCCW;
}

/// A face without area or with a corner twice counts for nothing. The normal points to the front.
[[gnu::flatten]] WeightedNormal WeighFace(const Corners& corners, bool crossFacesFront) {
    const Corners edges = UnitEdges(corners);
    // Swapping the factors negates the product exactly.
    const Vector normal = Normalize(crossFacesFront ? Cross(edges[0], edges[1]) : Cross(edges[1], edges[0]));
    if (!(LengthSquared(normal) > 0 && LengthSquared(edges[2]) > 0)) {
        return {normal, {}, false};
    }
    return {normal, {CornerAngle(edges, 0), CornerAngle(edges, 1), CornerAngle(edges, 2)}, true};
}

constexpr int kVerticesPerTask = 16384;

[[gnu::always_inline]] inline void AddWeightedNormal(const Triangle& triangle, const WeightedNormal& face,
                                                     FieldView<Vector> normals) {
    if (face.counts) {
        for (int corner = 0; corner < 3; ++corner) {
            normals[triangle[corner]] += face.normal * face.angles[corner];
        }
    }
}

/// Sums at each vertex the normals of its faces, each weighted by the angle of its corner there. The threads
/// weigh the faces a batch at a time, and one thread adds them in the order of the faces, so that every sum
/// is what one thread alone would add.
void AddWeightedFaceNormals(const Elements& elements, FieldView<const Vector> positions,
                            FieldView<Vector> normals) {
    const bool crossFacesFront = CrossFacesFront();
    constexpr int kTrianglesPerBatch = 16384;
    constexpr int kTrianglesPerTask = 1024;
    const auto addInOneGo = [&] {
        elements.ForEachTriangle([&](const Triangle& triangle) {
            AddWeightedNormal(triangle, WeighFace(CornersOf(triangle, positions), crossFacesFront), normals);
        });
    };
    // One thread alone would only store each face's weights in a batch and read them back.
    if (OnOneThread()) {
        addInOneGo();
        return;
    }
    const std::unique_ptr<WeightedNormal[], VyrDeleter> batches[] = {
        std::unique_ptr<WeightedNormal[], VyrDeleter>(VyrAllocateArray<WeightedNormal>(kTrianglesPerBatch)),
        std::unique_ptr<WeightedNormal[], VyrDeleter>(VyrAllocateArray<WeightedNormal>(kTrianglesPerBatch))};
    if (!batches[0] || !batches[1]) {
        addInOneGo();
        return;
    }
    const int count = elements.TriangleCount();
    const auto endOf = [&](int first) { return std::min(first + kTrianglesPerBatch, count); };
    const auto weigh = [&](int first, WeightedNormal* faces) {
        tbb::parallel_for(tbb::blocked_range<int>(first, endOf(first), kTrianglesPerTask),
                          [&](const tbb::blocked_range<int>& numbers) {
                              for (int number = numbers.begin(); number != numbers.end(); ++number) {
                                  Triangle triangle;
                                  faces[number - first] =
                                      elements.TriangleAt(number, triangle)
                                          ? WeighFace(CornersOf(triangle, positions), crossFacesFront)
                                          : WeightedNormal{};
                              }
                          });
    };
    const auto add = [&](int first, const WeightedNormal* faces) {
        for (int number = first; number < endOf(first); ++number) {
            if (Triangle triangle; elements.TriangleAt(number, triangle)) {
                AddWeightedNormal(triangle, faces[number - first], normals);
            }
        }
    };
    // While one thread adds a batch, the others weigh the next.
    weigh(0, batches[0].get());
    for (int first = 0, batch = 0; first < count; first += kTrianglesPerBatch, batch ^= 1) {
        tbb::parallel_invoke([&] { add(first, batches[batch].get()); },
                             [&] {
                                 if (const int next = first + kTrianglesPerBatch; next < count) {
                                     weigh(next, batches[batch ^ 1].get());
                                 }
                             });
    }
}

/// Gives all vertices of each chain the sum of their values, unless its squared length is below the minimum.
void SumOverChains(const MeshSupplement& supplement, FieldView<Vector> values, float minimumSquaredLength) {
    const MeshBoundVertex* bound = supplement.BoundVertex();
    const MeshBinding* binding = supplement.VertexBinding(Normal);
    if (!bound || !binding || binding->Trivial() || !values.InRange((*bound)[bound->Count() - 1])) {
        return;
    }
    BitArray visited(bound->Count());
    if (visited.Length() != bound->Count()) {
        ObjModel::HandleOutOfMemory();
        return;
    }
    for (int first = 0; first < bound->Count(); ++first) {
        if (visited[first]) {
            continue;
        }
        Vector sum(0.0f);
        binding->ForEachInChain(first, [&](int member) {
            visited.Set(member);
            sum += values[(*bound)[member]];
        });
        if (!(LengthSquared(sum) < minimumSquaredLength)) {
            binding->ForEachInChain(first, [&](int member) { values[(*bound)[member]] = sum; });
        }
    }
}

/// Averages tangents and makes them unit vectors at right angles to the normals. A squared length within
/// `slack` of 0 or 1 is left as it is.
void FinishTangents(const MeshSupplement& supplement, FieldView<Vector> tangents,
                    FieldView<const Vector> normals, float slack) {
    // Mirrored coordinates give tangents that cancel; each side then keeps its own.
    constexpr float kCancelled = 1e-8f;
    SumOverChains(supplement, tangents, kCancelled);
    for (int vertex = 0; vertex < tangents.Count(); ++vertex) {
        const Vector tangent = tangents[vertex] - normals[vertex] * Dot(normals[vertex], tangents[vertex]);
        const float squared = LengthSquared(tangent);
        tangents[vertex] = squared < slack || std::abs(squared - 1) < slack ? tangent : Normalize(tangent);
    }
}

/// The unit direction in a triangle along which a scalar grows fastest; zero for a triangle without area.
Vector GetFaceScalarTangent(const std::array<float, 3>& s, const Corners& p) {
    const float a = s[1] - s[2];
    const float b = s[2] - s[0];
    const Vector level = a == 0 && b == 0 ? p[0] - p[1] : (p[0] - p[2]) * a + (p[1] - p[2]) * b;
    const Vector tangent = Normalize(Cross(Normalize(Cross(p[1] - p[0], p[2] - p[0])), level));
    const auto [growth, along] =
        std::abs(a) > std::abs(b) ? std::pair(a, p[1] - p[2]) : std::pair(b, p[2] - p[0]);
    return Sign(growth) == Sign(Dot(tangent, along)) ? tangent : -tangent;
}

void CreateSegmentTangents(const Elements& line, FieldView<const Vector> positions,
                           FieldView<Vector> tangents) {
    for (int i = 0; i + 1 < line.Count(); i += 2) {
        if (line.Exist({i, i + 1})) {
            tangents[line[i]] = tangents[line[i + 1]] =
                Normalize(positions[line[i + 1]] - positions[line[i]]);
        }
    }
}

void CreateStripTangents(const Elements& line, FieldView<const Vector> positions,
                         FieldView<Vector> tangents) {
    const int last = line.Count() - 1;
    const bool closed =
        line.Count() > 3 && line.Exist({0, last}) && positions[line[0]] == positions[line[last]];
    for (int i = 0; i <= last; ++i) {
        const int before = i > 0 ? i - 1 : closed ? last - 1 : 0;
        const int after = i < last ? i + 1 : closed ? 1 : last;
        if (!line.Exist({before, i, after})) {
            continue;
        }
        const Vector arriving = Normalize(positions[line[i]] - positions[line[before]]);
        const Vector leaving = Normalize(positions[line[after]] - positions[line[i]]);
        if (LengthSquared(arriving) != 0 || LengthSquared(leaving) != 0) {
            tangents[line[i]] = Normalize(arriving + leaving);
        }
    }
}

Vector StripPlaneNormal(const Elements& line, FieldView<const Vector> positions) {
    Vector sum(0.0f);
    for (int i = 2; i < line.Count(); ++i) {
        if (line.Exist({i - 2, i - 1, i})) {
            const Corners p = CornersOf({line[i - 2], line[i - 1], line[i]}, positions);
            sum += Cross(p[1] - p[0], p[2] - p[1]);
        }
    }
    return LengthSquared(sum) != 0 ? Normalize(sum) : Vector(0.0f, 1.0f, 0.0f);
}

/// Turns a direction by a right angle about the axis along which it reaches least.
Vector Perpendicular(const Vector& v) {
    const float x = std::abs(v.x);
    const float y = std::abs(v.y);
    if (std::abs(v.z) < std::min(x, y)) {
        return {-v.y, v.x, 0.0f};
    }
    return x <= y ? Vector(0.0f, -v.z, v.y) : Vector(v.z, 0.0f, -v.x);
}

void ProjectOnAxes(FieldView<const Vector> positions, FieldView<vec2<float>> coordinates, const Vector& uAxis,
                   const Vector& vAxis, const Vector& origin) {
    const auto reciprocal = [](const Vector& axis) {
        return LengthSquared(axis) > 0 ? axis / LengthSquared(axis) : axis;
    };
    const Vector u = reciprocal(uAxis);
    const Vector v = reciprocal(vAxis);
    for (int vertex = 0; vertex < std::min(positions.Count(), coordinates.Count()); ++vertex) {
        coordinates[vertex] = {Dot(positions[vertex] - origin, u), Dot(positions[vertex] - origin, v)};
    }
}

bool IsTexCoordSet(int set) {
    return set >= 0 && set < MAX_TEXCOORD_SETS;
}

} // namespace

void MeshSupplement::CreateTriangleNormals(AVertexBuffer* vertices, AIndexBuffer* indices,
                                           EPrimitiveType type) const {
    FieldEditor<Vector> editor(vertices, Normal);
    const auto normals = editor.Output();
    const auto positions = editor.Read(Position);
    const Elements elements(indices, type, normals.Count());
    if (!positions || !elements) {
        return;
    }
    Fill(normals, Vector(0.0f));
    // Isolated: the caller holds the mesh's lock, which unrelated tasks, run here while this thread waits,
    // may need.
    tbb::this_task_arena::isolate([&] {
        AddWeightedFaceNormals(elements, positions, normals);
        SumOverChains(*this, normals, 0);
        tbb::parallel_for(tbb::blocked_range<int>(0, normals.Count(), kVerticesPerTask),
                          [&](const tbb::blocked_range<int>& vertices) {
                              for (int vertex = vertices.begin(); vertex != vertices.end(); ++vertex) {
                                  normals[vertex] = Normalize(normals[vertex]);
                              }
                          });
    });
}

void MeshSupplement::CreateTriangleTangents(AVertexBuffer* vertices, AIndexBuffer* indices,
                                            EPrimitiveType type, int set) const {
    if (!IsTexCoordSet(set)) {
        return;
    }
    FieldEditor<Vector> editor(vertices, Tangent);
    const auto tangents = editor.Output();
    const auto positions = editor.Read(Position);
    const auto normals = editor.Read(Normal);
    const auto u = editor.Read<float>(TexCoordUsage(set));
    const Elements elements(indices, type, tangents.Count());
    if (!positions || !normals || !u || !elements) {
        return;
    }
    Fill(tangents, Vector(0.0f));
    elements.ForEachTriangle([&](const Triangle& triangle) {
        const Corners corners = CornersOf(triangle, positions);
        const Vector tangent =
            GetFaceScalarTangent({u[triangle[0]], u[triangle[1]], u[triangle[2]]}, corners);
        if (LengthSquared(tangent) > 0) {
            AddByCornerAngle(triangle, UnitEdges(corners), tangent, tangents);
        }
    });
    constexpr float kSlack = 1e-5f;
    FinishTangents(*this, tangents, normals, kSlack);
}

void MeshSupplement::CombineTriangleTangents(AVertexBuffer* vertices) const {
    FieldEditor<Vector> editor(vertices, Tangent);
    if (const auto normals = editor.Read(Normal)) {
        FinishTangents(*this, editor.Output(), normals, 0);
    }
}

void MeshSupplement::CreateBitangents(AVertexBuffer* vertices, bool normalize) const {
    FieldEditor<Vector> editor(vertices, Binormal);
    const auto binormals = editor.Output();
    const auto normals = editor.Read(Normal);
    const auto tangents = editor.Read(Tangent);
    for (int vertex = 0; normals && tangents && vertex < binormals.Count(); ++vertex) {
        const Vector binormal = Cross(normals[vertex], tangents[vertex]);
        binormals[vertex] = normalize ? Normalize(binormal) : binormal;
    }
}

void MeshSupplement::CreateLineTangents(AVertexBuffer* vertices, AIndexBuffer* indices,
                                        EPrimitiveType type) const {
    FieldEditor<Vector> editor(vertices, Tangent);
    const auto positions = editor.Read(Position);
    const Elements line(indices, type, editor.Output().Count());
    if (positions && line) {
        Fill(editor.Output(), Vector(0.0f));
        (line.IsList() ? CreateSegmentTangents : CreateStripTangents)(line, positions, editor.Output());
    }
}

void MeshSupplement::CreateLineNormals(AVertexBuffer* vertices, AIndexBuffer* indices,
                                       EPrimitiveType type) const {
    FieldEditor<Vector> editor(vertices, Normal);
    const auto normals = editor.Output();
    const auto positions = editor.Read(Position);
    const auto tangents = editor.Read(Tangent);
    const Elements line(indices, type, normals.Count());
    if (!positions || !tangents || !line) {
        return;
    }
    Fill(normals, Vector(0.0f));
    const Vector plane = line.IsStrip() ? StripPlaneNormal(line, positions) : Vector(0.0f);
    for (int i = 0; i < line.Count(); ++i) {
        if (line.Exist({i})) {
            const Vector& tangent = tangents[line[i]];
            normals[line[i]] =
                Normalize(line.IsStrip() ? plane - tangent * Dot(plane, tangent) : Perpendicular(tangent));
        }
    }
}

void MeshSupplement::CreatePlanarUV(AVertexBuffer* target, const Vector& uAxis, const Vector& vAxis,
                                    const Vector& origin, int set, AVertexBuffer* source) const {
    const AVertexFormat* format = target && IsTexCoordSet(set) ? target->VertexFormat() : nullptr;
    const int field = format ? format->IndexOf(TexCoordUsage(set)) : -1;
    if (field < 0 || format->Field(field).FieldType() != EVertexFieldType::Float2) {
        return;
    }
    FieldEditor<vec2<float>> editor(target, TexCoordUsage(set));
    if (source && source != target) {
        ProjectOnAxes(MappedField<const Vector>(source, Position), editor.Output(), uAxis, vAxis, origin);
    } else {
        ProjectOnAxes(editor.Read(Position), editor.Output(), uAxis, vAxis, origin);
    }
}

void MeshSupplement::CreateDrawOrderZ(AVertexBuffer* vertices) const {
    Fill<float>(MappedField<float>(vertices, DrawOrderZ), 1.0f);
}

void MeshSupplement::CreateEdgeNormalIndices(AVertexBuffer* vertices) const {
    Fill<float>(MappedField<float>(vertices, EdgeNormalIndex), -1.0f);
}

} // namespace Vyr::Devices
