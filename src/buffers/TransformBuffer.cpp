// Transforms whole ranges of vertices in place, in parallel.

#include "vyr/buffers/VertexFormat.h"
#include "vyr/foundation/TransformHelper.h"
#include "vyr/objects/math/DevMatrix.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

#ifdef __SSE__
#include <xmmintrin.h>
#endif

namespace Vyr::Utilities {
namespace {

using Devices::EVertexFieldUsage;
using Lanes = VectorizedMatrix::Row;

// A blocked_range splits only while it is larger than this, so 50000 vertices or fewer stay in one
// piece on one thread.
constexpr int kGrainSize = 50000;
/// So many vertices stay in the cache from their first field to their last.
constexpr int kBatchSize = 128;

/// The product of (x, y, z, 0) and a matrix.
Lanes Product(const vec3<float>& v, const VectorizedMatrix& m) {
    // Vectors are rows here, so row 3 holds the translation. It is left out, and the position
    // tasks add it themselves.
    return v.x * m.rows[0] + v.y * m.rows[1] + v.z * m.rows[2];
}

Lanes ToLanes(const vec3<float>& v) {
    return Lanes{v.x, v.y, v.z, 0};
}

// Right only for a matrix that passes IsTranslationOnlyMatrix, since rows 0 to 2 are ignored.
Lanes TranslatePositionTask(const vec3<float>& p, const VectorizedMatrix& matrix) {
    return ToLanes(p) + matrix.rows[3];
}

Lanes TransformPositionTask(const vec3<float>& p, const VectorizedMatrix& matrix) {
    const Lanes result = Product(p, matrix) + matrix.rows[3];
    // A projective matrix needs the division by w: (2, 4, 6, 2) becomes (1, 2, 3, 1). With w = 0
    // there is nothing to divide by, and the result stays as it is.
    return result[3] == 1 || result[3] == 0 ? result : result / result[3];
}

Lanes TransformNormalTask(const vec3<float>& n, const VectorizedMatrix& inverseTranspose) {
    const Lanes result = Product(n, inverseTranspose);
    const Lanes squares = result * result;
    // Lane 3 stays out of the sum: the inverse transpose carries the inverse's translation in its
    // last column, which would otherwise distort the length.
    const float length = std::sqrt(squares[0] + squares[1] + squares[2]);
    // A singular matrix gives no finite length, and no direction either.
    return length > 0 && length <= std::numeric_limits<float>::max() ? result / length : ToLanes(n);
}

// Tangents lie in the surface and follow the forward matrix. They are not normalized, so a scale
// by 2 doubles their length.
Lanes TransformTangentTask(const vec3<float>& t, const VectorizedMatrix& matrix) {
    return Product(t, matrix);
}

using Task = Lanes (*)(const vec3<float>&, const VectorizedMatrix&);
constexpr Task TransformBitangentTask = TransformTangentTask;

using Loop = void (*)(float* field, int stride, int count, const VectorizedMatrix& matrix);

/// Runs a task over a field of so many floats; those that it lacks count as 0.
template <Task task, int kComponents>
void RunTask(float* field, int stride, int count, const VectorizedMatrix& shared) {
    const VectorizedMatrix matrix = shared; // A copy that no vertex can alias stays in registers.
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        float* v = field + i * stride;
        const Lanes result = task({v[0], kComponents > 1 ? v[1] : 0, kComponents > 2 ? v[2] : 0}, matrix);
        // Only the components that the field has are written back, since the next float may
        // already belong to another field.
        for (int component = 0; component < kComponents; ++component) {
            v[component] = result[component];
        }
    }
}

/// Four vertices of three components, a lane each: the same operations as on one vertex, in the same order,
/// with a quarter of the instructions.
struct FourVertices {
    Lanes x, y, z;
};

// Spelled out lane by lane and inlined, so that the lanes stay in registers.
[[gnu::always_inline]] inline FourVertices LoadFour(const float* v, std::ptrdiff_t stride) {
    // Three floats are read from each vertex and no fourth, so a field at the very end of a buffer
    // is not overrun.
    const float* const a = v;
    const float* const b = v + stride;
    const float* const c = v + 2 * stride;
    const float* const d = v + 3 * stride;
    return {Lanes{a[0], b[0], c[0], d[0]}, Lanes{a[1], b[1], c[1], d[1]}, Lanes{a[2], b[2], c[2], d[2]}};
}

[[gnu::always_inline]] inline void StoreVertex(float* vertex, const FourVertices& four, int lane) {
    vertex[0] = four.x[lane];
    vertex[1] = four.y[lane];
    vertex[2] = four.z[lane];
}

[[gnu::always_inline]] inline void StoreFour(float* v, std::ptrdiff_t stride, const FourVertices& four) {
    StoreVertex(v, four, 0);
    StoreVertex(v + stride, four, 1);
    StoreVertex(v + 2 * stride, four, 2);
    StoreVertex(v + 3 * stride, four, 3);
}

[[gnu::always_inline]] inline Lanes SquareRoot(const Lanes& squares) {
#ifdef __SSE__
    return _mm_sqrt_ps(squares);
#else
    return Lanes{std::sqrt(squares[0]), std::sqrt(squares[1]), std::sqrt(squares[2]), std::sqrt(squares[3])};
#endif
}

using LaneMask = decltype(Lanes{} == Lanes{});

[[gnu::always_inline]] inline bool AllLanes(const LaneMask& mask) {
#ifdef __SSE__
    // A comparison sets all bits of a true lane, and movemask gathers the four sign bits, so 0xf
    // means that all four lanes are true.
    return _mm_movemask_ps(reinterpret_cast<__m128>(mask)) == 0xf;
#else
    return mask[0] && mask[1] && mask[2] && mask[3];
#endif
}

/// Column `column` of the product of each (x, y, z, 0) and a matrix.
[[gnu::always_inline]] inline Lanes ProductColumn(const FourVertices& v, const VectorizedMatrix& m,
                                                  int column) {
    return v.x * m.rows[0][column] + v.y * m.rows[1][column] + v.z * m.rows[2][column];
}

[[gnu::always_inline]] inline FourVertices TransformFourPositions(const FourVertices& p,
                                                                  const VectorizedMatrix& m) {
    const FourVertices result{ProductColumn(p, m, 0) + m.rows[3][0], ProductColumn(p, m, 1) + m.rows[3][1],
                              ProductColumn(p, m, 2) + m.rows[3][2]};
    const Lanes w = ProductColumn(p, m, 3) + m.rows[3][3];
    const auto keep = w == 1 || w == 0;
    // Affine matrices give every lane w = 1: the divisions, most of the work, would only be thrown away.
    if (AllLanes(keep)) {
        return result;
    }
    // Both sides are computed and then chosen lane by lane. A lane with w = 0 does divide by zero,
    // but its quotient is thrown away.
    return {keep ? result.x : result.x / w, keep ? result.y : result.y / w, keep ? result.z : result.z / w};
}

[[gnu::always_inline]] inline FourVertices TransformFourNormals(const FourVertices& n,
                                                                const VectorizedMatrix& m) {
    const FourVertices result{ProductColumn(n, m, 0), ProductColumn(n, m, 1), ProductColumn(n, m, 2)};
    const Lanes squares = result.x * result.x + result.y * result.y + result.z * result.z;
    const Lanes length = SquareRoot(squares);
    // NaN fails both comparisons, infinity the second and zero the first; such lanes keep the
    // normal that came in, as in TransformNormalTask.
    const auto finite = length > 0 && length <= std::numeric_limits<float>::max();
    return {finite ? result.x / length : n.x, finite ? result.y / length : n.y,
            finite ? result.z / length : n.z};
}

using FourTask = FourVertices (*)(const FourVertices&, const VectorizedMatrix&);

/// Runs a task on vertices of three components four at a time, and on the last few one by one.
template <Task task, FourTask fourTask>
void RunTaskByFours(float* field, int stride, int count, const VectorizedMatrix& shared) {
    const VectorizedMatrix matrix = shared;
    std::ptrdiff_t i = 0;
    // For a count of 10, groups start at 0 and 4, and RunTask gets vertices 8 and 9. Below 4 it
    // gets them all.
    for (; i + 4 <= count; i += 4) {
        float* const v = field + i * stride;
        StoreFour(v, stride, fourTask(LoadFour(v, stride), matrix));
    }
    RunTask<task, 3>(field + i * stride, stride, static_cast<int>(count - i), matrix);
}

template <Task task>
Loop LoopOf(int components) {
    // Any count other than 1 or 2 gets the loop for three components, which leaves a fourth one
    // untouched.
    return components == 1 ? RunTask<task, 1> : components == 2 ? RunTask<task, 2> : RunTask<task, 3>;
}

template <Task task, FourTask fourTask>
Loop LoopOf(int components) {
    return components == 3 ? RunTaskByFours<task, fourTask> : LoopOf<task>(components);
}

/// Null for a field that the matrix leaves alone.
Loop LoopFor(EVertexFieldUsage usage, int components, bool translationOnly) {
    // Directions have no place, so a pure translation changes positions alone, and they need
    // neither a product nor a division.
    if (translationOnly) {
        return usage == EVertexFieldUsage::Position ? LoopOf<TranslatePositionTask>(components) : nullptr;
    }
    switch (usage) {
        case EVertexFieldUsage::Position:
            return LoopOf<TransformPositionTask, TransformFourPositions>(components);
        case EVertexFieldUsage::Normal: return LoopOf<TransformNormalTask, TransformFourNormals>(components);
        case EVertexFieldUsage::Tangent: return LoopOf<TransformTangentTask>(components);
        case EVertexFieldUsage::Binormal: return LoopOf<TransformBitangentTask>(components);
        default: return nullptr;
    }
}

// One field to transform, resolved before the parallel loop so that the threads need not consult
// the format. The matrix belongs to TransformBuffer, which waits for the loop to finish and so
// outlives its use.
struct FieldJob {
    Loop loop;
    float* field; // Of vertex 0.
    int stride;
    const VectorizedMatrix* matrix;
};

/// The streams that the jobs touch, each once, so that the next batch can be fetched while this one is
/// worked on: one core alone waits on memory otherwise.
class StreamFetcher {
public:
    void Add(const float* vertices, int stride) {
        for (std::size_t i = 0; i < mCount; ++i) {
            // Fields that are interleaved in one stream come with the same base pointer, and
            // fetching it once is enough.
            if (mStreams[i].vertices == vertices) {
                return;
            }
        }
        mStreams[mCount++] = {vertices, stride};
    }

    /// Asks the cache for vertices `first` up to `end`.
    void Fetch(std::ptrdiff_t first, std::ptrdiff_t end) const {
        constexpr std::ptrdiff_t kLine = 64 / sizeof(float);
        for (const Stream& stream : std::span(mStreams).first(mCount)) {
            const float* const last = stream.vertices + end * stream.stride;
            for (const float* at = stream.vertices + first * stream.stride; at < last; at += kLine) {
                // The 1 announces a write, as the loops store into the same cache lines that they
                // read.
                __builtin_prefetch(at, 1);
            }
        }
    }

private:
    struct Stream {
        const float* vertices;
        std::ptrdiff_t stride;
    };
    std::array<Stream, Devices::AVertexFormat::kMaxFields> mStreams;
    std::size_t mCount = 0;
};

VectorizedMatrix Vectorize(const mat4<float>& matrix) {
    VectorizedMatrix result;
    // Copying the bytes relies on both types keeping the same floats in the same row order.
    std::memcpy(result.rows, matrix.m, sizeof result.rows);
    return result;
}

mat4<float> ToMat4(const VectorizedMatrix& matrix) {
    mat4<float> result;
    std::memcpy(result.m, matrix.rows, sizeof matrix.rows);
    return result;
}

} // namespace

// The inverse is finished in a temporary before it is stored, so `source` and `inverse` may be the
// same matrix.
void TransformHelper::InverseMatrix(const VectorizedMatrix* source, VectorizedMatrix* inverse) {
    *inverse = Vectorize(Inverse(ToMat4(*source)));
}

// The comparison is exact: a matrix that rounding has moved off the identity takes the general
// path. The first three elements of row 3, the translation, may have any value.
bool TransformHelper::IsTranslationOnlyMatrix(const VectorizedMatrix* matrix) {
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            if (matrix->rows[row][column] != (row == column ? 1 : 0)) {
                return false;
            }
        }
    }
    return matrix->rows[3][3] == 1;
}

// Returns false only when an argument is missing; an empty range or an identity matrix counts as
// done. The caller must make sure that `first` and `count` stay within each stream, because the
// streams come without their lengths.
bool TransformHelper::TransformBuffer(float* const* streams, const Devices::AVertexFormat* format, int first,
                                      int count, const ADevMatrix* matrix) {
    if (!streams || !format || !matrix) {
        return false;
    }
    if (count <= 0 || matrix->IsIdentity()) {
        return true;
    }

    const VectorizedMatrix forward = Vectorize(matrix->ToMat4());
    const bool translationOnly = IsTranslationOnlyMatrix(&forward);
    VectorizedMatrix inverse;
    InverseMatrix(&forward, &inverse);
    // Normals need the inverse transpose to stay perpendicular. When x is scaled by 2, the tangent
    // (1, -1, 0) becomes (2, -1, 0) and the normal (1, 1, 0) becomes (0.5, 1, 0) before
    // normalizing: their dot product is still 0.
    const VectorizedMatrix forNormals = Vectorize(Transpose(ToMat4(inverse)));

    std::array<FieldJob, Devices::AVertexFormat::kMaxFields> jobs;
    std::size_t jobCount = 0;
    StreamFetcher fetcher;
    for (const Devices::VertexField& field : format->Fields()) {
        const int stride = format->Stride(field.StreamIndex());
        const int components = Devices::FloatComponents(field.FieldType());
        // Offsets and strides count floats here. Three components at offset 6 would end at 9,
        // beyond a stride of 8, and write into the next vertex, which another thread may be
        // working on.
        if (components == 0 || field.Offset() < 0 || field.Offset() + components > stride) {
            continue;
        }
        float* vertices = streams[field.StreamIndex()];
        const Loop loop = LoopFor(field.FieldUsage(), components, translationOnly);
        const bool isNormal = field.FieldUsage() == EVertexFieldUsage::Normal;
        // A stream that the caller passes as null is skipped, and the fields of the others are
        // still transformed.
        if (vertices && loop) {
            jobs[jobCount++] = {loop, vertices + field.Offset(), stride, isNormal ? &forNormals : &forward};
            fetcher.Add(vertices, stride);
        }
    }

    tbb::parallel_for(
        tbb::blocked_range<int>(0, count, kGrainSize), [&](const tbb::blocked_range<int>& range) {
            for (std::ptrdiff_t start = range.begin(); start < range.end(); start += kBatchSize) {
                // A range of 300 vertices is worked on as 128, 128 and 44.
                const int batch = int(std::min<std::ptrdiff_t>(kBatchSize, range.end() - start));
                // Asks for the batch after this one. In the last batch of a range both ends are
                // equal and nothing is fetched.
                fetcher.Fetch(first + start + batch,
                              first + std::min<std::ptrdiff_t>(start + batch + kBatchSize, range.end()));
                // All fields of one batch are done before the next batch starts, so the vertices
                // are still cached when their later fields are reached.
                for (const FieldJob& job : std::span(jobs).first(jobCount)) {
                    job.loop(job.field + (first + start) * job.stride, job.stride, batch, *job.matrix);
                }
            }
        });
    return true;
}

} // namespace Vyr::Utilities
