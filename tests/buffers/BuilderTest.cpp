/*
 * Checks the builders that collect indices and vertices and turn them into device buffers, and the
 * helper that transforms vertex streams in place. A test fills a builder, resizes, copies, merges
 * or edits it, and compares the outcome with a plain vector that serves as the model. Index tests
 * read through the builder itself, while the parameterised vertex tests go through a finished
 * buffer and run once per stream layout. Editing an existing buffer is a bracket: EditBuffer lends
 * the builder the buffer's memory at a fixed size, and EndEdit hands the buffer back and returns
 * the builder to its own storage. A mapping that a test still holds makes such an edit fail, so
 * the lifetime of the mapped readers matters here. The last tests call the transform helper
 * directly on raw float arrays.
 */
#include "buffers/BufferFixture.h"
#include "support/TestAllocator.h"
#include "vyr/buffers/IndexBufferBuilder.h"
#include "vyr/buffers/VertexBufferBuilder.h"
#include "vyr/foundation/TransformHelper.h"
#include "vyr/objects/math/Box.h"
#include "vyr/objects/math/DevMatrix.h"

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <random>

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::ElementsAre;
using Bits = EVertexFormat;
using Float3 = vec3<float>;
using Utilities::TransformHelper;

// Reads index by index up to Count, not from the storage pointer, so it serves a builder with its
// own storage and one that edits a buffer alike.
std::vector<int> IndicesOf(const IndexBufferBuilder& builder) {
    std::vector<int> indices;
    for (int i = 0; i < builder.Count(); ++i) {
        indices.push_back(builder.GetAt(i));
    }
    return indices;
}

using IndexBuilder = BufferTest;

// Follows one capacity through the whole test: several expectations further down hold only because
// the builder was cut to room for 10 here and its copy inherits that.
TEST_F(IndexBuilder, GrowsAndShrinks) {
    IndexBufferBuilder builder;
    const auto ramp = Ramp<std::uint32_t>(64);
    // The arguments are a value added to each index, the number of indices, the source, and where
    // to start in it. The 64 indices leave no spare room, so the next one forces growth.
    builder.AddIndices(0, 64, ramp.data(), 0);
    builder.AddIndex(64);
    // The 65th index grows the storage to twice what is needed: 2 * 65 = 130.
    EXPECT_EQ(builder.Capacity(), 130);
    // Shrinking below the count drops the indices at the end, leaving 0 to 9.
    builder.SetCapacity(10);
    EXPECT_EQ(IndicesOf(builder), Ramp<int>(10));
    // Writes at position 1, reading two values from position 5 and adding 100: 5 and 6 become 105
    // and 106. The count falls from 10 to 3, because the indices end where the set ends.
    builder.SetIndices(1, 5, 2, ramp.data(), 100);
    EXPECT_THAT(IndicesOf(builder), ElementsAre(0, 105, 106));
    EXPECT_TRUE(builder.AddIndices(7, 1, ramp.data(), 1));
    EXPECT_THAT(IndicesOf(builder), ElementsAre(0, 105, 106, 8));
    builder.SetCount(3);
    builder.SetPrimitiveType(EPrimitiveType::LineStrip);

    IndexBufferBuilder copy = builder;
    EXPECT_EQ(copy.PrimitiveType(), EPrimitiveType::LineStrip);
    // Inserting a builder into itself must read the source as it was before the tail moved: 0,
    // 105, 106 goes in after the leading 0 and gives six indices.
    copy.InsertIndexBufferBuilder(copy, 1);
    // Appending does not grow the storage: 6 + 6 = 12 exceeds the 10 places, so nothing is added.
    // The 3 indices of the next call fit and make 9.
    copy.AppendIndexBufferBuilder(copy); // No room.
    copy.AppendIndexBufferBuilder(builder);
    EXPECT_THAT(IndicesOf(copy), ElementsAre(0, 0, 105, 106, 105, 106, 0, 105, 106));

    // Short indices are taken from where they start; a set ends the indices where it ends. The copy of a
    // builder has them all.
    IndexBufferBuilder shortened = builder;
    // The value 65535 is there for the sum: with 1 added it must become 65536 in the builder, not
    // wrap to 0 as it would in 16 bits.
    const std::uint16_t shorts[] = {9, 65535, 1, 2};
    EXPECT_TRUE(shortened.AddIndices(1, 2, shorts, 1));
    EXPECT_THAT(IndicesOf(shortened), ElementsAre(0, 105, 106, 65536, 2));
    // Here the two values are read from position 2 of the shorts: 1 + 3 = 4 and 2 + 3 = 5. The two
    // indices that stood after them are cut off.
    EXPECT_TRUE(shortened.SetIndices(1, 2, 2, shorts, 3));
    const IndexBufferBuilder pointed(&shortened);
    EXPECT_THAT(IndicesOf(pointed), ElementsAre(0, 4, 5));
    EXPECT_EQ(IndexBufferBuilder(static_cast<const IndexBufferBuilder*>(nullptr)).Count(), 0);

    // The smallest case of moving storage, where an error of one in the number of indices copied
    // would lose everything.
    IndexBufferBuilder one;
    one.AddIndex(7);
    EXPECT_TRUE(one.SetCapacity(10));
    EXPECT_THAT(IndicesOf(one), ElementsAre(7)) << "a single index moves with the storage";
    // An assignment leaves nothing of the indices that were there, not even past the count.
    IndexBufferBuilder assigned;
    assigned.AddTriangle(1, 2, 3);
    assigned = one;
    // Raising the count uncovers the second place. It must read 0; the 2 of the old triangle there
    // would mean that the assignment copied only as far as the count.
    EXPECT_TRUE(assigned.SetCount(2));
    EXPECT_THAT(IndicesOf(assigned), ElementsAre(7, 0));
    EXPECT_TRUE(one.SetCapacity(0));
    EXPECT_EQ(one.Indices(), nullptr) << "no room keeps no storage";
    // Storage has to come back after it was given up entirely, so the null pointer must not be
    // taken for a failure.
    EXPECT_TRUE(one.SetCapacity(10));

    // The copy holds 9 indices in 10 places, so a triangle needs 12 and must allocate. With the
    // allocator failing, the call has to return false and keep the count at 9. The result is
    // stored first so that the allocator works again before the expectations run.
    TestAllocator allocator;
    allocator.Fail(true);
    const bool added = copy.AddTriangle(1, 2, 3);
    allocator.Fail(false);
    EXPECT_FALSE(added);
    EXPECT_EQ(copy.Count(), 9);
}

// Each index that comes out is the source index plus the buffer's own offset of 4 plus the 6
// passed in, so 0 becomes 10.
TEST_F(IndexBuilder, TurnsStripsIntoLists) {
    const auto source = MakeIndices({0, 1, 2, 3, 4}, EBufferState::Disk, EElementFormat::Index16);
    source->VertexIndexOffset(4);
    const auto listOf = [&](EPrimitiveType type) {
        // Starting without room makes the conversion reserve space for the list, which is longer
        // than the strip: 5 strip indices give 9 for triangles and 8 for lines.
        IndexBufferBuilder builder(0);
        EXPECT_TRUE(builder.AddIndices(source, 6, type));
        return IndicesOf(builder);
    };
    // The second triangle comes out as 13, 12, 11 and not 11, 12, 13, since every other triangle
    // of a strip is wound the other way and a list needs one winding throughout.
    EXPECT_THAT(listOf(EPrimitiveType::TriangleStrip), ElementsAre(10, 11, 12, 13, 12, 11, 12, 13, 14));
    EXPECT_THAT(listOf(EPrimitiveType::LineStrip), ElementsAre(10, 11, 11, 12, 12, 13, 13, 14));
    EXPECT_THAT(listOf(EPrimitiveType::TriangleList), ElementsAre(10, 11, 12, 13, 14));
    // The list ends where the strip does, and the room after it stays as it was.
    for (const EPrimitiveType strip : {EPrimitiveType::TriangleStrip, EPrimitiveType::LineStrip}) {
        IndexBufferBuilder builder(0);
        builder.AddIndices(source, 6, strip);
        const int count = builder.Count();
        // One more index uncovers the place behind the list. A stray write there would show, as
        // the converted indices are all 10 or more.
        EXPECT_TRUE(builder.SetCount(count + 1));
        EXPECT_EQ(builder.GetAt(count), 0);
    }
    // A strip of n indices holds n - 2 triangles, which is -1 for a single index. The result must
    // be an empty list, and the call still counts as a success.
    source->ElementCount(1);
    EXPECT_THAT(listOf(EPrimitiveType::TriangleStrip), ElementsAre());

    // No source, or no room in a buffer edited in place, adds nothing and says so.
    IndexBufferBuilder empty(0);
    EXPECT_FALSE(empty.AddIndices(nullptr, 0, EPrimitiveType::TriangleList));
    EXPECT_EQ(empty.Count(), 0);
    // The full count is restored so that the refusal below comes from the lack of room and not
    // from an empty source.
    source->ElementCount(5);
    IndexBufferBuilder inPlace(MakeIndices({1, 2, 3}, EBufferState::Device, EElementFormat::Index16).Get());
    EXPECT_FALSE(inPlace.AddIndices(source, 0, EPrimitiveType::TriangleList));
    EXPECT_THAT(IndicesOf(inPlace), ElementsAre(1, 2, 3));
}

// Without a device nothing is checked, and 70000 is cut to its low 16 bits: 70000 - 65536 = 4464.
// A device with short indices gets no buffer at all as long as one index is too large.
TEST_F(IndexBuilder, ChecksTheWidthOnlyForADeviceWithShortIndices) {
    IndexBufferBuilder builder;
    builder.AddTriangle(1, 65535, 70000);
    EXPECT_THAT(Contents(AutoPtr<AIndexBuffer>(builder.ToIndexBuffer(nullptr, true))),
                ElementsAre(1, 65535, 4464));

    DiagnosticSetup setup;
    setup.caps.features.ShortIndex = true;
    AVirtualDevice* device = CreateDiagDevice(setup);
    EXPECT_EQ(builder.ToIndexBuffer(device, false), nullptr);
    // Dropping the 70000 leaves 65535 as the largest index, the last value that fits into 16 bits.
    builder.SetCount(2);
    EXPECT_TRUE(AutoPtr<AIndexBuffer>(builder.ToIndexBuffer(device, false))->HasShortIndex());
}

TEST_F(IndexBuilder, EditsABufferInPlace) {
    IndexBufferBuilder builder(MakeIndices({1, 2, 3}, EBufferState::Device, EElementFormat::Index16).Get());
    builder.SetAt(1, 9);
    // The second call runs only if the first returns false, so the expectation covers both
    // refusals.
    EXPECT_FALSE(builder.AddIndex(4) || builder.SetCapacity(10));
    EXPECT_THAT(Messages(), ElementsAre("can't change size of existing buffer"));
    {
        // A copy made during the edit works on the same indices.
        IndexBufferBuilder copy = builder;
        EXPECT_THAT(IndicesOf(copy), ElementsAre(1, 9, 3));
        copy.SetAt(2, 8);
        EXPECT_EQ(builder.GetAt(2), 8);
        copy.SetAt(2, 3);
    }

    const AutoPtr<AIndexBuffer> buffer = builder.EndEdit();
    EXPECT_THAT(Contents(buffer), ElementsAre(1, 9, 3));
    // With the edit over, the builder is on its own storage again: it is empty, may grow, and
    // takes an index that the 16-bit buffer could not hold.
    EXPECT_TRUE(builder.AddIndex(70000));
    EXPECT_THAT(IndicesOf(builder), ElementsAre(70000));

    // Editing nothing ends the edit there was, with no buffer to hand back.
    builder.EditBuffer(buffer);
    builder.EditBuffer(nullptr);
    EXPECT_FALSE(builder.IsFixedCapacity());
    EXPECT_EQ(builder.EndEdit(), nullptr);

    // The reader keeps the buffer mapped until the test ends, so the edit gets no memory and the
    // capacity is 0. The builder still has the buffer attached, and ToIndexBuffer returns that one
    // instead of making another.
    const MappedIndices reader(buffer);
    builder.EditBuffer(buffer);
    EXPECT_EQ(builder.Capacity(), 0);
    EXPECT_EQ(builder.ToIndexBuffer(mDevice, false), buffer);
}

/// The parameter says whether each field has a stream of its own.
class VertexBuilder : public BufferTest, public testing::WithParamInterface<bool> {
protected:
    // The model of one vertex, 11 floats in all. Comparison is exact, which suits values that are
    // copied and never computed; the transform test uses a tolerance instead.
    struct Vertex {
        Float3 position, normal, tangent;
        vec2<float> uv;

        bool operator==(const Vertex&) const = default;
    };

    static constexpr Bits kBits = Bits::Position | Bits::Normal | Bits::Tangent | Bits::TexCoord0;

    // The format is changed here, before a test body creates a builder with it, so that builders
    // and buffers agree on the layout.
    VertexBuilder() {
        if (GetParam()) {
            mFormat->ToMultiStream();
        }
    }

    // Appends random vertices and returns them as the model. The engine is shared by the calls
    // within a test, so two fills give different vertices. Normals are made unit length because
    // the transform test compares them with normalised ones. The empty arguments belong to fields
    // that the format lacks.
    std::vector<Vertex> Fill(VertexBufferBuilder& builder, int count) {
        std::uniform_real_distribution<float> real(-1, 1);
        const auto any = [&] { return Float3(real(mRandom), real(mRandom), real(mRandom)); };
        std::vector<Vertex> vertices;
        for (int i = 0; i < count; ++i) {
            const Vertex& v = vertices.emplace_back(Vertex{any(), Normalize(any()), any(), any().xy()});
            builder.AddVertex(v.position, v.normal, v.tangent, {}, {}, v.uv, {}, {}, {});
        }
        return vertices;
    }

    /// By way of a buffer, so that the builder's getters are not their own witness.
    std::vector<Vertex> VerticesOf(VertexBufferBuilder& builder) const {
        const AutoPtr<AVertexBuffer> buffer = builder.ToVertexBuffer(mDevice);
        // Declared after the buffer, so the mapping is released before the reference to the buffer
        // is.
        MappedVertices mapped(buffer);
        // Fields are looked up by usage, so the same code reads one interleaved stream or several
        // separate ones.
        const auto field = [&](EVertexFieldUsage usage) { return mapped.Field<const Float3>(usage); };
        std::vector<Vertex> vertices;
        for (int i = 0; i < buffer->VertexCount(); ++i) {
            vertices.push_back({field(EVertexFieldUsage::Position)[i], field(EVertexFieldUsage::Normal)[i],
                                field(EVertexFieldUsage::Tangent)[i],
                                mapped.Field<const vec2<float>>(EVertexFieldUsage::TexCoord)[i]});
        }
        return vertices;
    }

    AutoPtr<AVertexFormat> mFormat = new VertexFormat(kBits);
    // The fixed seed repeats the same engine sequence in each run, so a failure can be reproduced.
    std::mt19937 mRandom{7};
};

// The generated names replace the plain numbers 0 and 1 in the test names, so a failure tells
// which layout it concerns.
INSTANTIATE_TEST_SUITE_P(Layouts, VertexBuilder, testing::Bool(),
                         [](const auto& info) { return info.param ? "MultiStream" : "Interleaved"; });

TEST_P(VertexBuilder, KeepsItsVerticesThroughGrowthCopiesAndMerges) {
    VertexBufferBuilder builder(10, mFormat), other(0, mFormat);
    auto expected = Fill(builder, 11);
    // Growth goes to one and a half times the vertices needed, rounded down: 11 gives 16.
    EXPECT_EQ(builder.VertexCapacity(), 16);
    const auto more = Fill(other, 2);

    // Taken before the builder shrinks. The copy has to keep all 11 vertices and the capacity of
    // 16, or the merges below would come out differently.
    VertexBufferBuilder copy = builder;
    builder.SetVertexCapacity(5);
    EXPECT_EQ(VerticesOf(builder), std::vector(expected.begin(), expected.begin() + 5));
    VertexBufferBuilder front = other;
    // Exactly enough for the 2 vertices present and the 5 inserted before them, since merging does
    // not grow the storage.
    front.SetVertexCapacity(7);
    front.InsertVertexBufferBuilder(builder, 0);
    auto fronted = VerticesOf(builder);
    fronted.insert(fronted.end(), more.begin(), more.end());
    EXPECT_EQ(VerticesOf(front), fronted);

    // The count goes from 11 to 13 and then 15. The second append would need 17 places of 16, so
    // it must leave everything unchanged.
    copy.InsertVertexBufferBuilder(other, 3);
    copy.AppendVertexBufferBuilder(other);
    copy.AppendVertexBufferBuilder(other); // No room.
    expected.insert(expected.begin() + 3, more.begin(), more.end());
    expected.insert(expected.end(), more.begin(), more.end());
    EXPECT_EQ(VerticesOf(copy), expected);
    // The current vertex follows the last one appended, and the getter without an index reads that
    // one.
    EXPECT_EQ(copy.Position(), more.back().position);

    Box3 box;
    // Both ends of the range are included, so 3 to 3 is the single vertex more[0] inserted above.
    // In the next call the end equals the vertex count and is one too far, so the box must stay as
    // it was.
    copy.ComputeBoundingBox(box, 3, 3);
    copy.ComputeBoundingBox(box, 0, copy.VertexCount());
    EXPECT_EQ(box, Box3(more[0].position, more[0].position));
    Box3 all, model;
    copy.ComputeBoundingBox(all, 0, copy.VertexCount() - 1);
    for (const Vertex& v : expected) {
        model.Extend(v.position);
    }
    EXPECT_EQ(all, model);
}

// Fields given as arrays are added vertex by vertex, and a missing array gives zeros.
TEST_P(VertexBuilder, AddsArraysOfFieldsWithZerosForThoseMissing) {
    VertexBufferBuilder source(0, mFormat);
    auto expected = Fill(source, 3);
    std::vector<Float3> positions, tangents;
    std::vector<vec2<float>> uvs;
    for (Vertex& v : expected) {
        positions.push_back(v.position);
        tangents.push_back(v.tangent);
        uvs.push_back(v.uv);
        // The normals are left out of the call below, so the model takes zeros for them.
        v.normal = Float3(0);
    }
    VertexBufferBuilder builder(0, mFormat);
    builder.AddVertices(3, positions.data(), nullptr, tangents.data(), nullptr, nullptr, uvs.data(), nullptr,
                        nullptr, nullptr);
    // Adding several vertices makes the last of them current.
    EXPECT_EQ(builder.CurrentVertex(), 2);
    EXPECT_EQ(VerticesOf(builder), expected);
}

TEST_P(VertexBuilder, RangesStayWithinTheirStream) {
    VertexBufferBuilder builder(4, mFormat);
    const auto expected = Fill(builder, 4);
    const std::vector<vec2<float>> uvs(3, vec2<float>(9));
    // Vertices 2 to 4 do not fit into 4 places, and the whole call is dropped, including the part
    // that would fit. The next two calls name a coordinate set that does not exist, and three
    // coordinates for a field of two, whose third would land in the following word.
    builder.SetTexCoord2D(0, 2, 3, uvs.data());
    builder.SetTexCoord2D(16, 0, 3, uvs.data());
    builder.TexCoord3D(0, 9, 9, 9);
    EXPECT_EQ(VerticesOf(builder), expected);

    const std::vector<Float3> normals(3, Float3(9));
    // Normals, unlike the coordinates above, may extend the vertices. Starting at 4, three of them
    // need 7 vertices, and the capacity becomes 10, which is 7 * 1.5 rounded down.
    builder.SetNormals(4, 3, normals.data());
    EXPECT_EQ(builder.VertexCapacity(), 10);
    EXPECT_EQ(VerticesOf(builder).at(6).normal, Float3(9));
}

TEST_P(VertexBuilder, TransformsTheVerticesThatItAddsFromABuffer) {
    VertexBufferBuilder source(0, mFormat);
    const auto given = Fill(source, 600);
    const AutoPtr<AVertexBuffer> buffer = source.ToVertexBuffer(mDevice, {}, {}, EBufferState::Disk);
    // The four matrices are a plain translation, one whose w of 2 halves the positions, a general
    // affine one, and a projective one. For the last, w is 0.1x + 0.2z + 2, which stays between
    // 1.7 and 2.3 for coordinates within -1 to 1, so the division never comes near zero.
    const ADevMatrix matrices[] = {
        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, -6, 7, 1},
        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2},
        {2, 1, 0, 0, -1, 3, 0.5f, 0, 0, 0.25f, 0.5f, 0, 1, 2, 3, 1},
        {2, 1, 0, 0.1f, -1, 3, 0.5f, 0, 0, 0.25f, 0.5f, 0.2f, 1, 2, 3, 2},
    };
    // The reference is computed in double precision, so that its own rounding stays far below the
    // tolerance of 1e-5.
    const auto wide = [](const Float3& v) { return glm::dvec3(v.x, v.y, v.z); };
    for (const ADevMatrix& matrix : matrices) {
        VertexBufferBuilder builder(0, mFormat);
        // The result is the index of the last vertex, not a count. These two are added without a
        // matrix, so that the check of result[1] can show that the transformed range leaves
        // earlier vertices alone.
        EXPECT_EQ(builder.AddVertexBuffer(buffer, 0, 2, nullptr), 1);
        EXPECT_EQ(builder.AppendVertexBuffer(buffer, 2, 598, &matrix), 599);
        const auto result = VerticesOf(builder);
        EXPECT_EQ(result[1], given[1]);

        // The matrix keeps its translation in elements 12 to 14 and multiplies row vectors. glm
        // reads the same 16 floats column by column, which amounts to a transpose, so m * p with a
        // column vector gives the same result.
        const glm::dmat4 m(glm::make_mat4(matrix.Data()));
        // Normals need the inverse transpose to stay perpendicular to a surface under shear or
        // uneven scaling. Tangents lie in the surface and take the matrix itself, without being
        // normalised.
        const glm::dmat3 forNormals(glm::transpose(glm::inverse(m)));
        for (std::size_t i = 2; i < given.size(); ++i) {
            const glm::dvec4 p = m * glm::dvec4(wide(given[i].position), 1);
            // An assertion, not an expectation, so that a wrong transform stops at its first
            // vertex instead of reporting hundreds.
            ASSERT_LT(distance(wide(result[i].position), glm::dvec3(p) / p.w), 1e-5);
            ASSERT_LT(distance(wide(result[i].normal), normalize(forNormals * wide(given[i].normal))), 1e-5);
            ASSERT_LT(distance(wide(result[i].tangent), glm::dmat3(m) * wide(given[i].tangent)), 1e-5);
            ASSERT_EQ(result[i].uv, given[i].uv);
        }
    }
}

TEST_P(VertexBuilder, AddsNothingFromABufferThatItCannotRead) {
    VertexBufferBuilder builder(0, mFormat);
    Fill(builder, 3);
    const AutoPtr<AVertexBuffer> buffer = builder.ToVertexBuffer(mDevice);
    // The range would end at 2 + 2 = 4 but the buffer has 3 vertices, so the whole range is
    // refused.
    EXPECT_EQ(builder.AddVertexBuffer(buffer, 2, 2, nullptr), -1);
    EXPECT_EQ(builder.AddVertexBuffer(buffer, 1, 0, nullptr), 2) << "none added: the last vertex";
    // Blocks the last stream. With several streams the ones before it can still be mapped, so the
    // builder must find out about the failure before it has added vertices.
    const MappedStream writer(buffer, buffer->StreamCount() - 1, EAccessFlags::Write);
    EXPECT_EQ(builder.AddVertexBuffer(buffer), -1);
    EXPECT_EQ(builder.VertexCount(), 3);
}

TEST_P(VertexBuilder, EditsABufferAndThenGoesOnWithItsOwnVertices) {
    VertexBufferBuilder builder(0, mFormat);
    const auto own = Fill(builder, 3);
    // The builder keeps its own three vertices during the edit; the check against them after
    // EndEdit depends on that.
    const AutoPtr<AVertexBuffer> source = builder.ToVertexBuffer(mDevice, {}, {}, EBufferState::Disk);
    builder.EditBuffer(EAccessFlags::ReadWrite, source);
    EXPECT_EQ(builder.EditBuffer(), source);
    EXPECT_EQ(builder.VertexCount(), 3) << "the edit starts with the buffer's vertices";
    EXPECT_EQ(builder.Clone(), nullptr);
    builder.AddPosition(1, 2, 3); // No room.
    EXPECT_EQ(builder.VertexCount(), 3);
    builder.CurrentVertex(1);
    builder.Normal(7, 8, 9);
    // An edited buffer can lose vertices but not gain them. Both refusals must leave the count at
    // 3, and the last accepted call sets it to 2.
    EXPECT_FALSE(builder.SetVertexCount(4) || builder.SetVertexCount(-1));
    EXPECT_TRUE(builder.SetVertexCount(3) && builder.SetVertexCount(2));

    const AutoPtr<AVertexBuffer> edited = builder.EndEdit();
    EXPECT_EQ(builder.EditBuffer(), nullptr);
    // The storage keeps its size for three vertices although only two count now: 3 * 11 = 33
    // floats interleaved, or 3 * 3 = 9 for a first stream of positions alone.
    EXPECT_THAT(Contents(edited).size(), GetParam() ? 9 : 33);
    const MappedField<const Float3> normals(edited, EVertexFieldUsage::Normal);
    EXPECT_EQ(std::vector<Float3>(normals.begin(), normals.end()),
              (std::vector{own[0].normal, Float3(7, 8, 9)}));
    EXPECT_EQ(VerticesOf(builder), own);

    // The edit is refused, and must leave the buffer as it is.
    builder.EditBuffer(EAccessFlags::Write, edited);
    builder.Normal(0, 0, 0);
    EXPECT_EQ(builder.EndEdit()->VertexCount(), 2);
}

using VertexFields = BufferTest;

// Add copies the leading words of each vertex, so the source must be at least as wide: 5 words
// cannot fill 8, but 8 can fill 3. Append matches fields by usage, so a field missing in the
// source becomes zero, while a source field without a place in the builder is refused.
TEST_F(VertexFields, AreCopiedByPositionOrByUsage) {
    const auto small = MakeVertices({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, EBufferState::System,
                                    new VertexFormat(Bits::Position | Bits::TexCoord0));
    VertexBufferBuilder wide(0, new VertexFormat(Bits::Position | Bits::Normal | Bits::TexCoord0));
    EXPECT_EQ(wide.AddVertexBuffer(small), -1);
    EXPECT_EQ(wide.AppendVertexBuffer(small), 1);
    const AutoPtr<AVertexBuffer> large = wide.ToVertexBuffer(mDevice);
    EXPECT_THAT(Contents(large), ElementsAre(1, 2, 3, 0, 0, 0, 4, 5, 6, 7, 8, 0, 0, 0, 9, 10));

    VertexBufferBuilder narrow(0, new VertexFormat(Bits::Position));
    EXPECT_EQ(narrow.AppendVertexBuffer(large), -1);
    EXPECT_EQ(narrow.AddVertexBuffer(large), 1);
    // The current vertex is the second one, whose first three words are the position. The normal,
    // which this format lacks, gives the getter's default.
    EXPECT_EQ(narrow.Position(), Float3(6, 7, 8));
    EXPECT_EQ(narrow.Normal(), Float3(-1));
}

// The long form of a vertex gives each of its values to its own field.
TEST_F(VertexFields, TheLongFormFillsEveryField) {
    const Bits bits = Bits::Position | Bits::Normal | Bits::Tangent | Bits::Binormal | Bits::FloatColor |
                      TexCoordBit(0) | TexCoordBit(1) | TexCoordBit(2) | TexCoordBit(3);
    VertexBufferBuilder builder(0, new VertexFormat(bits));
    // No two sets share a value, so exchanged sets would show up.
    const vec2<float> uvs[] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    builder.AddVertex({1, 2, 3}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0.25f, 0.5f, 0.75f, 1}, uvs[0], uvs[1],
                      uvs[2], uvs[3]);
    EXPECT_EQ(builder.Position(), vec3<float>(1, 2, 3));
    EXPECT_EQ(builder.Normal(), vec3<float>(0, 1, 0));
    EXPECT_EQ(builder.Tangent(), vec3<float>(1, 0, 0));
    EXPECT_EQ(builder.Bitangent(), vec3<float>(0, 0, 1));
    EXPECT_EQ(builder.Color(), vec4<float>(0.25f, 0.5f, 0.75f, 1));
    for (int set = 0; set < 4; ++set) {
        EXPECT_EQ(builder.TexCoord2D(set), uvs[set]) << set;
    }
}

// The colour 1, 0.5, 0.25 with alpha 0.5 packs as alpha, red, green, blue, each part times 255 and
// cut down: 127.5 gives 0x7F and 63.75 gives 0x3F. Reading alpha back gives 127/255 from a packed
// field, exactly 0.5 from four floats, and 1 where only three are stored.
TEST_F(VertexFields, ConvertColours) {
    const struct {
        EVertexFieldType type;
        std::uint32_t packed;
        float alpha;
    } cases[] = {{EVertexFieldType::PackedColor, 0x7FFF7F3F, 127 / 255.0f},
                 {EVertexFieldType::Float3, 0xFFFF7F3F, 1},
                 {EVertexFieldType::Float4, 0x7FFF7F3F, 0.5f}};
    for (const auto& c : cases) {
        auto* format = new VertexFormat(Bits::DrawOrderZ);
        format->AddField({EVertexFieldUsage::Color, c.type, 1});
        VertexBufferBuilder builder;
        builder.SetVertexFormat(format);
        // The room exists before the format does, so the number of vertices follows from the
        // stride, rounded down.
        EXPECT_EQ(builder.VertexCapacity(), 1024 / format->Stride());
        builder.AddVertex({}, {}, {1, 0.5f, 0.25f, 0.5f}, {});
        EXPECT_EQ(builder.ColorAsDWORD(), c.packed);
        EXPECT_EQ(builder.Color().w, c.alpha);
        EXPECT_EQ(builder.DrawOrderZ(), 1);
        // Unpacking divides by 255: the blue byte 0x33 is 51, and 51/255 = 0.2.
        builder.Color(0x80FF0033u);
        EXPECT_EQ(builder.Color().xyz(), Float3(1, 0, 0.2f));
    }
}

// Each way of adding vertices or setting a field writes the vertex that it names, and only that.
TEST_F(VertexFields, EachSetterWritesTheVerticesItNames) {
    using enum EVertexFieldUsage;
    using enum EVertexFieldType;
    auto* const format = new VertexFormat;
    for (const VertexField& field :
         {VertexField(Position, EVertexFieldType::Float3), VertexField(Color, PackedColor),
          VertexField(EdgeNormalIndex, Float1), VertexField(PointSize, Float1),
          VertexField(UsageOfSet(TexCoord, 1), Float4)}) {
        format->AddField(field);
    }
    // Called after all the fields are in, as the offsets depend on them. A vertex then has 3 + 1 +
    // 1 + 1 + 4 = 10 words, the length of the raw vertex used below.
    format->SetStdOffsets();
    VertexBufferBuilder builder(0, format);
    const float floats[] = {1, 2, 3, 4, 5, 6};
    const double doubles[] = {0.1, 0.2, 0.3};
    // The type is spelled out because Float3 inside this function means the enumerator brought in
    // by using enum, which hides the alias.
    const vec3<float> single(7, 8, 9);
    const vec3<double> wide(-1, -2, -3);
    builder.AddPositions(2, floats);
    builder.AddPositions(1, doubles);
    builder.AddPositions(1, &single);
    builder.AddPositions(1, &wide);
    // A null array adds no vertex, unlike a missing array in AddVertices, so the count stays at 2
    // + 1 + 1 + 1 = 5.
    builder.AddPositions(1, static_cast<const float*>(nullptr));
    EXPECT_EQ(builder.VertexCount(), 5);
    EXPECT_EQ(builder.CurrentVertex(), 4);

    // This and the next two calls write the current vertex, number 4. The bytes are red, green,
    // blue, alpha and are stored as 0x40102030. The 0 given to PointSize is a set and not a
    // vertex.
    builder.Color(std::uint8_t{0x10}, std::uint8_t{0x20}, std::uint8_t{0x30}, std::uint8_t{0x40});
    builder.EdgeNormalIndex(6);
    builder.PointSize(0, 2.5f);
    const std::uint32_t packed[] = {0x11223344, 0x55667788};
    builder.SetColors(1, 2, packed);
    builder.SetColors(0, 1, &packed[1]); // one vertex alone
    const vec4<float> red(1, 0, 0, 1);
    builder.SetColors(5, 1, &red); // grows by one vertex
    const float indices[] = {3, 4};
    builder.SetEdgeNormalIndices(0, 2, indices);
    // The arguments are the set, the first vertex, the count and the source, so vertex 1 gets the
    // point size 4.
    builder.SetPointSize(0, 1, 1, &indices[1]);
    builder.CurrentVertex(2);
    // The two edge indices set above belong to vertices 0 and 1, so vertex 2 must still have 0.
    EXPECT_EQ(builder.EdgeNormalIndex(), 0);
    EXPECT_EQ(builder.VertexCount(), 6);

    // Whole vertices, as the format lays them out.
    const float raw[] = {9, 9, 9, 0, 0, 0, 0.5f, 0.25f, 0.125f, 2};
    builder.AddVertices(1, raw);
    EXPECT_EQ(builder.TexCoord4D(1), vec4<float>(0.5f, 0.25f, 0.125f, 2));
    // Replaces vertex 3, the one at 7, 8, 9, and makes it current. The call after it names no
    // vertices, so it must neither write vertex 0 nor make it current.
    builder.SetVertices(3, 1, raw);
    builder.SetVertices(0, 0, raw);
    EXPECT_EQ(builder.CurrentVertex(), 3);
    using Words = std::vector<float>;
    // The buffer is read back as floats, so a packed colour is put into the model as the float
    // with the same bits.
    const auto bits = [](std::uint32_t value) { return std::bit_cast<float>(value); };
    const AutoPtr<AVertexBuffer> buffer = builder.ToVertexBuffer(mDevice);
    std::vector<float> expected;
    for (const Words& vertex :
         {Words({1, 2, 3, bits(0x55667788), 3, 0, 0, 0, 0, 0}),
          Words({4, 5, 6, bits(0x11223344), 4, 4, 0, 0, 0, 0}),
          Words({0.1f, 0.2f, 0.3f, bits(0x55667788), 0, 0, 0, 0, 0, 0}),
          Words(std::begin(raw), std::end(raw)), Words({-1, -2, -3, bits(0x40102030), 6, 2.5f, 0, 0, 0, 0}),
          Words({0, 0, 0, bits(0xFFFF0000), 0, 0, 0, 0, 0, 0}), Words(std::begin(raw), std::end(raw))}) {
        expected.insert(expected.end(), vertex.begin(), vertex.end());
    }
    // Compared bit for bit: a packed colour may be no number.
    const auto asBits = [](const std::vector<float>& values, std::size_t count) {
        std::vector<std::uint32_t> result;
        // The contents may run on past the vertices in use, so they are cut to the length of the
        // model. The minimum avoids reading beyond contents that are too short, which then fail by
        // their size.
        std::ranges::transform(
            values.begin(), values.begin() + std::ptrdiff_t(std::min(count, values.size())),
            std::back_inserter(result), [](float v) { return std::bit_cast<std::uint32_t>(v); });
        return result;
    };
    // The colour 0xFFFF0000 is a NaN when read as a float and would not even equal itself.
    EXPECT_EQ(asBits(Contents(buffer), expected.size()), asBits(expected, expected.size()));

    builder.Clear();
    EXPECT_EQ(builder.VertexCount(), 0);
    // Clearing leaves no current vertex, which -1 stands for.
    EXPECT_EQ(builder.CurrentVertex(), -1);

    // Two fields of one word each keep their own values.
    VertexBufferBuilder ids(0, new VertexFormat(Bits::Position | Bits::ObjectID | Bits::DrawOrderZ));
    ids.AddPosition(0, 0, 0);
    ids.ObjectID(5);
    ids.DrawOrderZ(0.5f);
    EXPECT_EQ(ids.ObjectID(), 5);
    EXPECT_EQ(ids.DrawOrderZ(), 0.5f);
    // The short form has no arguments for these two fields and gives them 0 and 1, whatever the
    // previous vertex had.
    ids.AddVertex({1, 1, 1}, {}, {}, {});
    EXPECT_EQ(ids.Position(), vec3<float>(1, 1, 1));
    EXPECT_EQ(ids.ObjectID(), 0) << "the short form gives a new vertex object 0";
    EXPECT_EQ(ids.DrawOrderZ(), 1);
    ids.CurrentVertex(0);
    ids.CurrentVertex(ids.VertexCapacity());
    ids.CurrentVertex(-1);
    EXPECT_EQ(ids.CurrentVertex(), 0) << "only a vertex within the capacity can be current";
    // Stream -1 asks for the words of a whole vertex: 3 + 1 + 1 = 5. With a single stream this
    // equals Stride(0), and a stream that does not exist gives -1.
    EXPECT_EQ(ids.Stride(-1), 5);

    // Room for one vertex of one word is room all the same.
    VertexBufferBuilder one(1, new VertexFormat(Bits::ObjectID));
    EXPECT_EQ(one.VertexCapacity(), 1);
    one.AddPosition(1, 2, 3);
    EXPECT_EQ(one.VertexCount(), 0) << "a position is no vertex where the format has none";
    // The copy keeps the room even though there is no vertex in it to copy.
    const VertexBufferBuilder copied = one;
    EXPECT_EQ(copied.VertexCapacity(), 1);
    // Without a format the room is counted in words, which a format given later lays out.
    VertexBufferBuilder unformatted(12, nullptr);
    // A position takes three words, so the 12 words become room for 4 vertices.
    unformatted.SetVertexFormat(new VertexFormat(Bits::Position));
    EXPECT_EQ(unformatted.VertexCapacity(), 4);
    EXPECT_EQ(ids.Stride(0), 5);
    EXPECT_EQ(ids.Stride(1), -1);
}

// A getter without the field gives its default.
TEST_F(VertexFields, GettersGiveTheirDefaultsWhereThereIsNothingToRead) {
    const VertexBufferBuilder empty;
    VertexBufferBuilder bare(4, new VertexFormat(Bits::Position));
    bare.AddPosition(1, 2, 3);
    // The cast gives both pointers the same type, without which the braced list has no element
    // type to deduce.
    for (const VertexBufferBuilder* builder : {&empty, static_cast<const VertexBufferBuilder*>(&bare)}) {
        SCOPED_TRACE(builder == &empty ? "no format" : "no field");
        EXPECT_EQ(builder->Position(), builder == &empty ? Float3(-1) : Float3(1, 2, 3));
        EXPECT_EQ(builder->Normal(), Float3(-1));
        EXPECT_EQ(builder->Tangent(), Float3(-1));
        EXPECT_EQ(builder->Bitangent(), Float3(-1));
        // The two colour getters have separate defaults: transparent black as floats, but all bits
        // set in packed form.
        EXPECT_EQ(builder->Color(), vec4<float>(0, 0, 0, 0));
        EXPECT_EQ(builder->ColorAsDWORD(), 0xFFFFFFFFu);
        EXPECT_EQ(builder->DrawOrderZ(), -1);
        EXPECT_EQ(builder->ObjectID(), -1);
        EXPECT_EQ(builder->EdgeNormalIndex(), -1);
        EXPECT_EQ(builder->TexCoord1D(0), -1);
        EXPECT_EQ(builder->TexCoord2D(0), vec2<float>(-1, -1));
        EXPECT_EQ(builder->TexCoord3D(0), Float3(-1));
        EXPECT_EQ(builder->TexCoord4D(0), vec4<float>(-1, -1, -1, -1));
    }
}

TEST_F(VertexFields, AreTransformedOnlyInTheirFloatComponents) {
    // A vertex here is 2 + 1 + 4 = 7 words, of which the packed normal and the fourth tangent
    // component must come through unchanged.
    VertexFormat format;
    format.AddField({EVertexFieldUsage::Position, EVertexFieldType::Float2});
    format.AddField({EVertexFieldUsage::Normal, EVertexFieldType::UByte4});
    format.AddField({EVertexFieldUsage::Tangent, EVertexFieldType::Float4});
    format.SetStdOffsets();
    const ADevMatrix twice(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1);

    // Enough vertices for the work to be split.
    constexpr int kCount = 110'000;
    std::vector<float> words(7 * kCount, 1);
    // The helper takes an array with one pointer per stream; for a single stream, the address of
    // one pointer is enough.
    float* const stream = words.data();
    EXPECT_FALSE(TransformHelper::TransformBuffer(&stream, &format, 0, 1, nullptr));
    EXPECT_TRUE(TransformHelper::TransformBuffer(&stream, &format, 1, kCount - 2, &twice));
    // Starts at the last word of vertex 0, which lies outside the range and stays 1. Then comes
    // vertex 1: two position words doubled, the packed normal kept, three tangent words doubled
    // and the fourth kept.
    EXPECT_THAT(std::vector(stream + 6, stream + 14), ElementsAre(1, 2, 2, 1, 2, 2, 2, 1));
    // Every word starts as 1, and each of the 109,998 transformed vertices adds 1 in five words:
    // 770,000 + 549,990 = 1,319,990. A vertex left out or done twice where the work is divided
    // would change the sum.
    EXPECT_EQ(std::accumulate(stream, stream + words.size(), 0.0), 7 * kCount + 5 * (kCount - 2));

    // A bitangent turns without moving; the identity and an empty range change nothing.
    VertexFormat frame;
    frame.AddField({EVertexFieldUsage::Binormal, EVertexFieldType::Float3});
    frame.AddField({EVertexFieldUsage::Position, EVertexFieldType::Float3});
    frame.SetStdOffsets();
    std::array<float, 6> vertex = {1, 2, 3, 1, 2, 3};
    float* const frameStream = vertex.data();
    // A quarter turn about z with a move by 5, 6, 7. The vector 1, 2, 3 turns into -2, 1, 3, and
    // the position then moves on to 3, 7, 10.
    const ADevMatrix turn(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1);
    EXPECT_TRUE(TransformHelper::TransformBuffer(&frameStream, &frame, 0, 0, &turn));
    EXPECT_TRUE(TransformHelper::TransformBuffer(&frameStream, &frame, 0, 1, &ADevMatrix::Identity()));
    EXPECT_THAT(vertex, ElementsAre(1, 2, 3, 1, 2, 3));
    EXPECT_TRUE(TransformHelper::TransformBuffer(&frameStream, &frame, 0, 1, &turn));
    EXPECT_THAT(vertex, ElementsAre(-2, 1, 3, 3, 7, 10));

    // A position of one coordinate moves along x alone, and leaves the words behind it.
    VertexFormat line;
    line.AddField({EVertexFieldUsage::Position, EVertexFieldType::Float1});
    line.AddField({EVertexFieldUsage::TexCoord, EVertexFieldType::Float2});
    line.SetStdOffsets();
    std::array<float, 3> onLine = {1, 5, 6};
    float* const lineStream = onLine.data();
    const ADevMatrix moved(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 3, 4, 5, 1);
    EXPECT_TRUE(TransformHelper::TransformBuffer(&lineStream, &line, 0, 1, &moved));
    // The position becomes 2 * 1 + 3 = 5. Writing y and z as well would overwrite the texture
    // coordinates 5 and 6.
    EXPECT_THAT(onLine, ElementsAre(5, 5, 6));
}

// Each vertex of a long run must come out as it does alone.
void ExpectAlikeInRunsAndAlone(const VertexFormat& format, const ADevMatrix& matrix) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-3, 3);
    // Eleven vertices of six words make two groups of four and a rest of three, so both the
    // grouped and the single path are used within one run.
    std::vector<float> words(6 * 11);
    for (float& word : words) {
        word = coordinate(random);
    }
    // The first four positions a projective matrix takes to w = 1 or 0, and the next four to some other w,
    // to 0, to NaN and to infinity, which an affine matrix takes to NaN; then a normal of no length.
    for (const int vertex : {0, 1, 2, 3, 5}) {
        std::ranges::copy(std::array{0.0f, 0.0f, vertex % 2 ? 2.0f : 0.0f}, words.begin() + 6 * vertex);
    }
    words[6 * 6] = std::numeric_limits<float>::quiet_NaN();
    words[6 * 7 + 2] = std::numeric_limits<float>::infinity();
    // Words 21 to 23 are the normal of vertex 3. Dividing it by its length would give NaN, and the
    // last check wants zeros.
    std::ranges::copy(std::array{0.0f, 0.0f, 0.0f}, words.begin() + 21);

    // The copy has to be taken before the run below, since the transform overwrites its input.
    std::vector<float> alone = words;
    for (int i = 0; i < 11; ++i) {
        float* const vertex = alone.data() + 6 * i;
        TransformHelper::TransformBuffer(&vertex, &format, 0, 1, &matrix);
    }
    float* const stream = words.data();
    TransformHelper::TransformBuffer(&stream, &format, 0, 11, &matrix);
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Comparing bits lets equal NaNs match and tells 0 from -0, neither of which a float
        // comparison does.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(words[i]), std::bit_cast<std::uint32_t>(alone[i])) << i;
    }
    EXPECT_THAT(std::vector(alone.begin() + 21, alone.begin() + 24), ElementsAre(0, 0, 0));
}

// Long runs are transformed several vertices at a time.
TEST_F(VertexFields, TransformAlikeInRunsAndAlone) {
    const VertexFormat format(Bits::Position | Bits::Normal);
    // A group of four whose w all stay skips the division by w; in another, the lanes that keep theirs
    // and those divided must come out alike.
    for (const ADevMatrix& matrix :
         {ADevMatrix(0.6f, 0.8f, 0, 0.25f, -0.8f, 0.6f, 0, 0, 0, 0.3f, 1, -0.5f, 1, 2, 3, 1),
          ADevMatrix(0.6f, 0.8f, 0, 0, -0.8f, 0.6f, 0, 0, 0, 0.3f, 2, 0, 1, 2, 3, 1)}) {
        ExpectAlikeInRunsAndAlone(format, matrix);
    }
}

TEST(VectorizedMatrices, AreTranslationsOnlyWithAnIdentityAboveTheTranslation) {
    const auto vectorized = [](const ADevMatrix& m) {
        Utilities::VectorizedMatrix v;
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                v.rows[row][column] = m.m[4 * row + column];
            }
        }
        return v;
    };
    // The rejected matrices each depart from a translation in one place: a scale, a shear, a term
    // in the w column, and a corner of 2, which would halve the result on division by w.
    const std::pair<ADevMatrix, bool> cases[] = {
        {ADevMatrix::Identity(), true},
        {ADevMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, -2, 3, 1), true},
        {ADevMatrix(2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1), false},
        {ADevMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0.5f, 1, 0, 0, 0, 0, 1), false},
        {ADevMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0.5f, 0, 0, 0, 1), false},
        {ADevMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 2), false},
    };
    for (const auto& [matrix, translates] : cases) {
        const Utilities::VectorizedMatrix v = vectorized(matrix);
        EXPECT_EQ(TransformHelper::IsTranslationOnlyMatrix(&v), translates) << &matrix - &cases[0].first;
    }

    // The inverse of a translation moves back.
    const Utilities::VectorizedMatrix moved = vectorized(cases[1].first);
    Utilities::VectorizedMatrix back;
    TransformHelper::InverseMatrix(&moved, &back);
    EXPECT_THAT((std::array{back.rows[3][0], back.rows[3][1], back.rows[3][2], back.rows[3][3]}),
                ElementsAre(-5, 2, -3, 1));
}

TEST_F(VertexFields, SurviveADegenerateMatrix) {
    const VertexFormat format(Bits::Position | Bits::Normal);
    float words[] = {1, 2, 3, 0, 0, 2};
    float* const stream = words;
    // The last two rows are zero, so the matrix has no inverse for the normals, and w comes out as
    // 0. The position must become 1, 2, 0 without a division, and the normal stays 0, 0, 2, not
    // even brought to unit length.
    const ADevMatrix flatten(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    TransformHelper::TransformBuffer(&stream, &format, 0, 1, &flatten);
    EXPECT_THAT(words, ElementsAre(1, 2, 0, 0, 0, 2));
}

} // namespace
} // namespace Vyr::Test
