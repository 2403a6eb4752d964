// Builds the buffers of a clipped mesh.

#include "vyr/foundation/Primitives.h"
#include "vyr/mesh/FaceWrapper.h"
#include "vyr/mesh/MeshClipping.h"
#include "vyr/system/caches/BufferCache.h"

#include <Imath/half.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Vyr::Devices {
namespace {

/// A new vertex as a weighted sum of two or three old ones.
struct Blend {
    // Points into a mapped vertex stream, so a Blend must not outlive that mapping.
    struct Term {
        const float* vertex;
        float weight;
    };

    std::span<const Term> Terms() const { return {terms.data(), count}; }

    /// The old vertex with the largest weight; the later one on a tie.
    const float* Nearest() const {
        const Term* nearest = terms.data();
        for (const Term& term : Terms()) {
            nearest = term.weight >= nearest->weight ? &term : nearest;
        }
        return nearest->vertex;
    }

    std::array<Term, 3> terms;
    std::size_t count;
};

/// Blends a field whose components are stored as `T`, which `decode` and `encode` convert.
template <class T, class Decode, class Encode>
void BlendComponents(const Blend& blend, const VertexField& field, float* out, Decode decode, Encode encode) {
    // The size is in bytes but the offset in floats, hence the byte steps from a float pointer. A
    // field of 8 bytes with a 2-byte `T` takes four passes. Copying with memcpy avoids reading
    // floats through a pointer of another type.
    for (std::size_t byte = 0; byte < static_cast<std::size_t>(field.SizeInMemory()); byte += sizeof(T)) {
        // Sums in the type that `decode` returns, not in `T`, so that integer components keep
        // their fractions until the end.
        decltype(decode(T())) sum = 0;
        for (const auto& [vertex, weight] : blend.Terms()) {
            T component;
            std::memcpy(&component, reinterpret_cast<const std::byte*>(vertex + field.Offset()) + byte,
                        sizeof(T));
            sum += decode(component) * weight;
        }
        const T blended = encode(sum);
        std::memcpy(reinterpret_cast<std::byte*>(out + field.Offset()) + byte, &blended, sizeof(T));
    }
}

template <class T>
void BlendIntegers(const Blend& blend, const VertexField& field, float* out) {
    using Limits = std::numeric_limits<T>;
    // A double holds every 32-bit integer exactly, which a float does not. Bytes 10 and 21 at
    // equal weights give 15.5 and are stored as 16. The limits catch sums that rounding in the
    // weights pushes past the range, where the cast would be undefined.
    BlendComponents<T>(
        blend, field, out, [](T value) { return static_cast<double>(value); },
        [](double sum) { return static_cast<T>(Clamp(std::round(sum), Limits::min(), Limits::max())); });
}

void BlendByType(const Blend& blend, const VertexField& field, float* out) {
    using enum EVertexFieldType;
    switch (field.FieldType()) {
        case PackedColor:
        // The four bytes are blended one by one, so their order within the word does not matter.
        case UByte4: return BlendIntegers<std::uint8_t>(blend, field, out);
        case Short2:
        case Short4: return BlendIntegers<std::int16_t>(blend, field, out);
        case Int1:
        case Int2:
        case Int3:
        case Int4: return BlendIntegers<std::int32_t>(blend, field, out);
        case Half2:
        case Half4:
            return BlendComponents<std::uint16_t>(blend, field, out, imath_half_to_float,
                                                  imath_float_to_half);
        // Whatever has no case above is treated as plain floats, so a type with another layout
        // needs its own case.
        default: return BlendComponents<float>(blend, field, out, std::identity(), std::identity());
    }
}

/// Blending shortens a direction; this gives it the geometric mean of the old lengths again.
void RestoreLength(const Blend& blend, int offset, float* out) {
    const auto lengthAt = [&](const float* vertex) {
        return Length(vec3<float>(vertex[offset], vertex[offset + 1], vertex[offset + 2]));
    };
    float product = 1;
    for (const Blend::Term& term : blend.Terms()) {
        product *= lengthAt(term.vertex);
    }
    // Two lengths take the square root, three the cube root: 2 and 8 give 4. Two unit vectors at a
    // right angle blend to a length of about 0.71 at the middle and are scaled back to 1.
    const float mean = blend.count == 3 ? std::cbrt(product) : std::sqrt(product);
    // A zero mean or a zero blend leaves the result as it is; the latter has no direction to scale
    // and would divide by zero.
    if (const float length = lengthAt(out); mean != 0 && length != 0) {
        std::ranges::for_each(out + offset, out + offset + 3,
                              [&](float& component) { component *= mean / length; });
    }
}

void BlendField(const Blend& blend, const VertexField& field, float* out) {
    using enum EVertexFieldUsage;
    const EVertexFieldUsage usage = field.FieldUsage();
    if (usage == BlendIndices || usage == ObjectID) {
        return; // Numbers that name something stay those of the nearest vertex.
    }
    BlendByType(blend, field, out);
    // RestoreLength reads and writes three floats, so directions in other formats keep the plain
    // blend. It measures the blended value and has to come after BlendByType.
    if ((usage == Normal || usage == Tangent || usage == Binormal) &&
        field.FieldType() == EVertexFieldType::Float3) {
        RestoreLength(blend, field.Offset(), out);
    }
}

void WriteBlend(const Blend& blend, const AVertexFormat& format, int stride, float* out) {
    // The whole nearest vertex goes in first, so that whatever is not blended afterwards,
    // including skipped fields and gaps between fields, still has a defined value.
    std::copy_n(blend.Nearest(), stride, out);
    for (const VertexField& field : format.Fields()) {
        // Offset, size and stride are all in words. A field that does not lie wholly within the
        // stride is passed over.
        if (field.Offset() >= 0 && field.Offset() + field.SizeInWords() <= stride) {
            BlendField(blend, field, out);
        }
    }
}

} // namespace

bool MeshClipping::Finish() {
    mOutputType = mPrimitiveType;
    mVertexOutput.Reset();
    mIndexOutput.Reset();
    // For an unchanged mesh this returns true with both outputs empty, so a caller must expect to
    // go on with its input. When nothing remains, it returns false.
    if (mUnchanged || mSourceVertex.Count() == 0) {
        return mUnchanged;
    }
    // The cut writes strips as separate segments or triangles, so the output type has to be the
    // matching list type.
    mOutputType = UnrolledType(mPrimitiveType);
    BufferCache* cache = BufferCache::Of(mVertexInput->VirtualDevice());
    if (cache && WriteVertices(*cache) && WriteIndices(*cache)) {
        return true;
    }
    // Vertices may have been written before the indices failed. Both are dropped so that no
    // half-finished mesh is left.
    mVertexOutput.Reset();
    mIndexOutput.Reset();
    return false;
}

bool MeshClipping::WriteVertices(BufferCache& cache) {
    AVertexFormat* format = mVertexInput->VertexFormat();
    mVertexOutput = cache.Acquire(format, mSourceVertex.Count(), mUsage, mAccess, mState,
                                  static_cast<const float* const*>(nullptr));
    // The buffer is requested without initial data, and each stream is then filled by itself from
    // the same source and kind tables.
    for (int stream = 0; stream < format->StreamCount(); ++stream) {
        if (!WriteStream(stream)) {
            return false;
        }
    }
    return true;
}

bool MeshClipping::WriteStream(int stream) {
    const FaceWrapper faces(mIndexInput);
    const MappedStream from(mVertexInput, stream);
    const MappedStream to(mVertexOutput, stream, EAccessFlags::Write);
    // Vertices are copied as whole strides, so input and output must agree on the stride, and the
    // input must hold as many vertices as the buffer declares.
    if (!faces || !from || !to || from.Stride() != to.Stride() ||
        from.VertexCount() < mVertexInput->VertexCount()) {
        return false;
    }
    const AVertexFormat& format = *(*mVertexInput)[stream]->VertexFormat();
    for (int vertex = 0; vertex < to.VertexCount(); ++vertex) {
        const int source = mSourceVertex[vertex];
        // Undoes the encoding made by AddVertex. Kind 2 reads edge entry 1; kind -3 reads the
        // weights at 2 and 3.
        if (const int kind = mVertexKind[vertex]; kind == 0) {
            std::copy_n(from.Vertex(source), from.Stride(), to.Vertex(vertex));
        } else if (kind > 0) {
            const float t = mEdgeParameter[kind - 1];
            // t runs from the start to the end, so at t = 0.25 the start counts for 0.75.
            const Blend edge{{{{from.Vertex(source), 1 - t}, {from.Vertex(mEdgeEndVertex[kind - 1]), t}}}, 2};
            WriteBlend(edge, format, to.Stride(), to.Vertex(vertex));
        } else {
            const auto [a, b, c] = CornersOf(faces, mPrimitiveType, source);
            const Objects::BaryPoint at(mFaceCoordinates[~kind], mFaceCoordinates[~kind + 1]);
            const Blend face{{{{from.Vertex(a), at.w0}, {from.Vertex(b), at.w1}, {from.Vertex(c), at.W2()}}},
                             3};
            WriteBlend(face, format, to.Stride(), to.Vertex(vertex));
        }
    }
    return true;
}

bool MeshClipping::WriteIndices(BufferCache& cache) {
    constexpr int kFewestLongIndices = 0xFF00;
    // Without indices the vertices alone form the output and mIndexOutput stays empty, as Finish
    // left it. The test must come first, because the maximum of an empty range is undefined.
    if (mIndexBuilder.Count() == 0) {
        return true;
    }
    // Both conditions are needed: a short list can still refer to a vertex above 65535, and a long
    // one may use only low numbers.
    const bool fitsShort =
        mIndexBuilder.Count() < kFewestLongIndices && std::ranges::max(mIndexBuilder) <= UINT16_MAX;
    mIndexOutput =
        cache.Acquire(mIndexBuilder.Count(), fitsShort ? EElementFormat::Index16 : EElementFormat::Index32,
                      false, mIndexBuilder.Data(), mUsage, mAccess, mState);
    return mIndexOutput != nullptr;
}

} // namespace Vyr::Devices
