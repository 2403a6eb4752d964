// The builder's access to single fields of its vertices.

#include "vyr/buffers/VertexBufferBuilder.h"
#include "vyr/objects/math/Box.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace Vyr::Devices {
namespace {

using Float2 = vec2<float>;
using Float3 = vec3<float>;
using Float4 = vec4<float>;

// Size of a T in 32-bit words, the unit of a field's `words`. A float and a std::uint32_t both
// count as 1, which lets packed colours pass through the same Read and Write as floats.
template <class T>
constexpr int kWords = sizeof(T) / sizeof(float);

// Read fills its result with this before copying, so a component that the field does not hold
// comes back as -1, not 0.
constexpr float kAbsent = -1;
constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFF;

// Alpha goes in the top byte, then red, green and blue: r=1, g=2, b=3, a=4 gives 0x04010203. Each
// channel is widened before its shift, so an alpha of 128 or more does not run into the sign bit
// of an int.
std::uint32_t PackColor(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return std::uint32_t(a) << 24 | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b;
}

// The pairs of Packed and Unpacked overloads, each with one that returns its argument unchanged,
// let WriteColors take either colour type without asking which one it has.
std::uint32_t Packed(std::uint32_t color) {
    return color;
}

std::uint32_t Packed(const Float4& color) {
    // Truncates and wraps rather than rounds and clamps: stored colours depend on it.
    const auto byte = [](float channel) {
        // For example 0.5 gives 127.5 and is stored as 127, while 2.0 gives 510, which wraps to
        // 254.
        const float scaled = channel * 255;
        // Converting a float outside the range of int is undefined, so such values become 0. A NaN
        // fails the comparison too and ends up as 0 as well.
        return std::abs(scaled) < 0x1p31f ? std::uint8_t(int(scaled)) : std::uint8_t(0);
    };
    return PackColor(byte(color.x), byte(color.y), byte(color.z), byte(color.w));
}

Float4 Unpacked(const Float4& color) {
    return color;
}

Float4 Unpacked(std::uint32_t color) {
    // The shift binds tighter than the mask, so this takes one byte and maps 0..255 to 0..1.
    const auto channel = [&](int shift) { return float(color >> shift & 0xFF) / 255; };
    return {channel(16), channel(8), channel(0), channel(24)};
}

/// The field of a numbered set, provided that it has exactly the size of a `T`.
template <class T, class Sets>
typename Sets::value_type SetOf(const Sets& sets, int set) {
    // The bounds are tested before the set is indexed. The size must match exactly: a two-word
    // texture coordinate is found for a Float2, but not for a float or a Float3.
    const bool found = set >= 0 && set < kMaxUsageSets && sets[set].words == kWords<T>;
    return found ? sets[set] : typename Sets::value_type{};
}

// Lets AddVertices accept null for the arrays that the caller does not have. An array that is
// given must hold an element for each vertex.
template <class T>
T ElementOrZero(const T* array, int index) {
    return array ? array[index] : T{};
}

} // namespace

/// The field of vertex `first`; null when there is no such field, or no room for `count` vertices.
float* VertexBufferBuilder::Address(const Locator& field, int first, int count) const {
    // The count is compared with the room that is left instead of adding it to `first`, as that
    // sum could overflow. With a capacity of 10 and `first` 8, a count of 2 passes and 3 fails.
    // The limit is the capacity, not the vertex count, because appending writes beyond the current
    // count.
    if (field.words == 0 || first < 0 || count < 1 || count > mLayout.capacity - first) {
        return nullptr;
    }
    return mLayout.Vertex(field.stream, first) + field.offset;
}

// A field that is narrower than a `T` has only the first components.

template <class T>
T VertexBufferBuilder::Read(const Locator& field) const {
    // Starting from kAbsent makes a two-word field read as a Float3 come out as (x, y, -1). A
    // missing field or an invalid current vertex gives -1 in each float.
    std::array<float, kWords<T>> value;
    value.fill(kAbsent);
    if (const float* words = Address(field, mLayout.current)) {
        std::copy_n(words, std::min(field.words, kWords<T>), value.begin());
    }
    return std::bit_cast<T>(value);
}

template <class T>
void VertexBufferBuilder::Write(const Locator& field, int first, int count, const T* values) {
    // The whole range is checked once, before the loop: if it does not fit, no vertex is written
    // at all.
    float* words = values ? Address(field, first, count) : nullptr;
    if (!words) {
        return;
    }
    // The stride counts floats, as `words` is a float pointer. The wide type keeps `i * stride`
    // from overflowing an int in large buffers.
    const std::ptrdiff_t stride = mLayout.strides[field.stream];
    for (int i = 0; i < count; ++i) {
        // A field wider than T keeps its remaining components: a Float3 written to a four-word
        // field leaves the fourth word as it was. memcpy is used because T may be an integer as
        // well as floats.
        if (field.words >= kWords<T>) {
            std::memcpy(words + i * stride, values + i, sizeof(T));
        } else if (field.words > 0) {
            // Copies just the leading components, so that the neighbouring field is not
            // overwritten. Address rejects only a word count of zero; the test above keeps a
            // negative one from becoming a huge size here.
            std::memcpy(words + i * stride, values + i, std::size_t(field.words) * sizeof(float));
        }
    }
}

// CheckSet comes last in the condition, so an absent field, a null array or an empty range never
// reaches it. It has to come before Write, which measures the range against the layout as it then
// stands.
template <class T>
void VertexBufferBuilder::WriteGrowing(const Locator& field, int first, int count, const T* values) {
    if (field.words > 0 && values && count > 0 && CheckSet(first, count)) {
        Write(field, first, count, values);
    }
}

// Appending

template <class PositionAt>
void VertexBufferBuilder::AppendPositions(int count, PositionAt positionAt) {
    // Without a position field nothing is appended and Appended is not called.
    if (!CheckSize(count) || mLayout.fields.position.words == 0) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        // The explicit conversion narrows positions given in double precision. The index is
        // widened so that `3 * i` in the callbacks is not computed as an int.
        const Float3 position(positionAt(std::ptrdiff_t(i)));
        Write(mLayout.fields.position, mLayout.count + i, 1, &position);
    }
    // Called once, after the loop, because the loop uses mLayout.count as the index of the first
    // new vertex.
    Appended(count);
}

void VertexBufferBuilder::AddPosition(const Float3& position) {
    AppendPositions(1, [position](std::ptrdiff_t) { return position; });
}

// The floats are tightly packed triples: vertex 2 starts at xyz[6].
void VertexBufferBuilder::AddPositions(int count, const float* xyz) {
    if (xyz) {
        AppendPositions(count, [&](std::ptrdiff_t i) { return Float3::Load(xyz + 3 * i); });
    }
}

void VertexBufferBuilder::AddPositions(int count, const double* xyz) {
    if (xyz) {
        AppendPositions(count, [&](std::ptrdiff_t i) { return vec3<double>::Load(xyz + 3 * i); });
    }
}

void VertexBufferBuilder::AddPositions(int count, const Float3* positions) {
    if (positions) {
        AppendPositions(count, [&](std::ptrdiff_t i) { return positions[i]; });
    }
}

void VertexBufferBuilder::AddPositions(int count, const vec3<double>* positions) {
    if (positions) {
        AppendPositions(count, [&](std::ptrdiff_t i) { return positions[i]; });
    }
}

void VertexBufferBuilder::AddVertex(const Float3& position, const Float3& normal, const Float3& tangent,
                                    const Float3& bitangent, const Float4& color, const Float2& uv0,
                                    const Float2& uv1, const Float2& uv2, const Float2& uv3) {
    if (!CheckSize(1)) {
        return;
    }
    // Must come before the setters below, which write to mLayout.current and would otherwise
    // change the previous vertex. A setter whose field is missing from the layout writes nothing.
    Appended(1);
    Position(position);
    Normal(normal);
    Tangent(tangent);
    Bitangent(bitangent);
    Color(color);
    TexCoord2D(0, uv0);
    TexCoord2D(1, uv1);
    TexCoord2D(2, uv2);
    TexCoord2D(3, uv3);
}

void VertexBufferBuilder::AddVertex(const Float3& position, const Float3& normal, const Float4& color,
                                    const Float2& uv0) {
    // The longer AddVertex makes this check too, but returns nothing. Without it here, a refused
    // append would let DrawOrderZ and ObjectID overwrite the vertex that was current before.
    if (!CheckSize(1)) {
        return;
    }
    AddVertex(position, normal, {}, {}, color, uv0, {}, {}, {});
    DrawOrderZ(1);
    ObjectID(0);
}

void VertexBufferBuilder::AddVertices(int count, const Float3* positions, const Float3* normals,
                                      const Float3* tangents, const Float3* bitangents, const Float4* colors,
                                      const Float2* uv0, const Float2* uv1, const Float2* uv2,
                                      const Float2* uv3) {
    // Checking the full count up front means that a refused request adds no vertices, instead of
    // as many as happen to fit.
    if (!CheckSize(count)) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        AddVertex(ElementOrZero(positions, i), ElementOrZero(normals, i), ElementOrZero(tangents, i),
                  ElementOrZero(bitangents, i), ElementOrZero(colors, i), ElementOrZero(uv0, i),
                  ElementOrZero(uv1, i), ElementOrZero(uv2, i), ElementOrZero(uv3, i));
    }
}

// The standard fields

// clang-format off
#define VYR_FIELD_ACCESSORS(Name, SetRange, Type, Argument, locator)                                   \
    void VertexBufferBuilder::Name(Argument value) {                                                   \
        Write(mLayout.fields.locator, mLayout.current, 1, &value);                                     \
    }                                                                                                  \
    Type VertexBufferBuilder::Name() const { return Read<Type>(mLayout.fields.locator); }              \
    void VertexBufferBuilder::SetRange(int first, int count, const Type* values) {                     \
        WriteGrowing(mLayout.fields.locator, first, count, values);                                    \
    }

// Each line defines a setter and a getter for the current vertex and a setter for a range. The
// single setter goes straight to Write, so it needs a valid current vertex, while the range goes
// through WriteGrowing and its CheckSet.
VYR_FIELD_ACCESSORS(Position,        SetPositions,         Float3, const Float3&, position)
VYR_FIELD_ACCESSORS(Normal,          SetNormals,           Float3, const Float3&, normal)
VYR_FIELD_ACCESSORS(Tangent,         SetTangents,          Float3, const Float3&, tangent)
VYR_FIELD_ACCESSORS(Bitangent,       SetBitangents,        Float3, const Float3&, bitangent)
VYR_FIELD_ACCESSORS(DrawOrderZ,      SetDrawOrderZs,       float,  float,         drawOrderZ)
VYR_FIELD_ACCESSORS(ObjectID,        SetObjectIDs,         float,  float,         objectID)
VYR_FIELD_ACCESSORS(EdgeNormalIndex, SetEdgeNormalIndices, float,  float,         edgeNormalIndex)
#undef VYR_FIELD_ACCESSORS

// The fields that come in sets

#define VYR_TEXCOORD_ACCESSORS(Name, SetRange, Type, Argument)                                         \
    void VertexBufferBuilder::Name(int set, Argument value) { SetRange(set, mLayout.current, 1, &value); } \
    Type VertexBufferBuilder::Name(int set) const {                                                    \
        return Read<Type>(SetOf<Type>(mLayout.fields.texCoords, set));                                 \
    }                                                                                                  \
    void VertexBufferBuilder::SetRange(int set, int first, int count, const Type* values) {            \
        Write(SetOf<Type>(mLayout.fields.texCoords, set), first, count, values);                       \
    }

VYR_TEXCOORD_ACCESSORS(TexCoord1D, SetTexCoord1D, float,  float)
VYR_TEXCOORD_ACCESSORS(TexCoord2D, SetTexCoord2D, Float2, const Float2&)
VYR_TEXCOORD_ACCESSORS(TexCoord3D, SetTexCoord3D, Float3, const Float3&)
#undef VYR_TEXCOORD_ACCESSORS
// clang-format on

Float4 VertexBufferBuilder::TexCoord4D(int set) const {
    // Only a set of exactly four words matches. A narrower one is not padded out, although Read
    // could do so.
    return Read<Float4>(SetOf<Float4>(mLayout.fields.texCoords, set));
}

void VertexBufferBuilder::PointSize(int set, float size) {
    SetPointSize(set, mLayout.current, 1, &size);
}

// Uses Write and not WriteGrowing, as the texture coordinates do: CheckSet is not called, so the
// range must already lie within the capacity or nothing is written.
void VertexBufferBuilder::SetPointSize(int set, int first, int count, const float* sizes) {
    Write(SetOf<float>(mLayout.fields.pointSizes, set), first, count, sizes);
}

// Colours: a field of one word is packed, one of three or four holds floats.

template <class T>
void VertexBufferBuilder::WriteColors(int first, int count, const T* colors) {
    // Colours are converted and written one vertex at a time, since the field's format may differ
    // from the caller's. A field of two words matches neither branch and is left alone.
    const Locator& field = mLayout.fields.color;
    for (int i = 0; i < count; ++i) {
        if (field.words == 1) {
            const std::uint32_t packed = Packed(colors[i]);
            Write(field, first + i, 1, &packed);
        } else if (field.words >= kWords<Float3>) {
            const Float4 floats = Unpacked(colors[i]);
            // Passing all four floats is right for a three-word field too: Write copies only the
            // first three and alpha is dropped.
            Write(field, first + i, 1, &floats);
        }
    }
}

void VertexBufferBuilder::Color(std::uint32_t packed) {
    WriteColors(mLayout.current, 1, &packed);
}

void VertexBufferBuilder::Color(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    Color(PackColor(r, g, b, a));
}

void VertexBufferBuilder::Color(const Float4& color) {
    WriteColors(mLayout.current, 1, &color);
}

void VertexBufferBuilder::SetColors(int first, int count, const std::uint32_t* packed) {
    // The same conditions as in WriteGrowing, repeated because the values must go through the
    // conversion in WriteColors.
    if (mLayout.fields.color.words > 0 && packed && count > 0 && CheckSet(first, count)) {
        WriteColors(first, count, packed);
    }
}

void VertexBufferBuilder::SetColors(int first, int count, const Float4* colors) {
    if (mLayout.fields.color.words > 0 && colors && count > 0 && CheckSet(first, count)) {
        WriteColors(first, count, colors);
    }
}

Float4 VertexBufferBuilder::Color() const {
    const Locator& field = mLayout.fields.color;
    // The address is tested first because Read would answer -1 components for an invalid current
    // vertex; here that case takes the default branch instead.
    switch (Address(field, mLayout.current) ? field.words : 0) {
        case 1: return Unpacked(Read<std::uint32_t>(field));
        // Three words hold no alpha, so the colour is taken as opaque.
        case 3: return {Read<Float3>(field), 1};
        case 4: return Read<Float4>(field);
        default: return {};
    }
}

std::uint32_t VertexBufferBuilder::ColorAsDWORD() const {
    const Locator& field = mLayout.fields.color;
    switch (Address(field, mLayout.current) ? field.words : 0) {
        case 1: return Read<std::uint32_t>(field);
        case 3:
        // Converts by way of the float colour. For three words its alpha of 1 becomes 255.
        case 4: return Packed(Color());
        default: return kOpaqueWhite;
    }
}

void VertexBufferBuilder::ComputeBoundingBox(Box3& box, int first, int last) const {
    const Locator& field = mLayout.fields.position;
    // `last` is inclusive. A range that reaches past the vertices is refused as a whole, not
    // clamped: with 10 vertices, a `last` of 10 leaves the box untouched. The box is not cleared
    // first, so calls can accumulate.
    if (first < 0 || last >= mLayout.count || field.words == 0) {
        return;
    }
    for (int vertex = first; vertex <= last; ++vertex) {
        Float3 position;
        std::copy_n(Address(field, vertex), std::min(field.words, kWords<Float3>), position.Data());
        box.Extend(position);
    }
}

} // namespace Vyr::Devices
