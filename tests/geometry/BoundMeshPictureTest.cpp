/*
 * Checks that a second draw of a mesh notices what changed since the first. Each case makes a
 * mesh, changes the mesh, its buffer or the device's bindings between a red and a blue draw, and
 * names the triangles that the blue one must cover. The expected picture comes from new meshes
 * drawn with the same states.
 */
#include "support/PictureTest.h"
#include "support/StockEffects.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/system/caches/CacheAccess.h"

#include <functional>

namespace Vyr::Test {
namespace {

using namespace Devices;
using enum EPrimitiveType;

constexpr EVertexFormat kFormat = EVertexFormat::Position;
// Three vertices of three floats each, so the left triangle is words 0 to 8 and the right one
// starts at word 9.
constexpr int kWordsPerTriangle = 9;

/// A triangle on the left, then one on the right.
const std::vector<float> kTwoTriangles{-0.9f, -0.9f, 0.5f, -0.1f, -0.9f, 0.5f, -0.5f, 0.9f, 0.5f,
                                       0.1f,  -0.9f, 0.5f, 0.9f,  -0.9f, 0.5f, 0.5f,  0.9f, 0.5f};

/// Draws the first three vertices of its buffer, as the left triangle.
const std::vector<std::uint32_t> kFirstTriangle{0, 1, 2};

using BoundMeshes = PictureTest;

// A mesh drawn red and then blue, with a change in between, covers in blue what a new mesh made as the change
// left it would: what the device held from the first draw is bound again where anything changed.
TEST_F(BoundMeshes, DrawAgainWhatChangedSinceTheLastDraw) {
    // The cases refer to these vectors and don't copy them, so both must outlive the table.
    const std::vector<float> left(kTwoTriangles.begin(), kTwoTriangles.begin() + kWordsPerTriangle);
    const std::vector<float> right(kTwoTriangles.begin() + kWordsPerTriangle, kTwoTriangles.end());
    const struct {
        const char* name;
        std::function<AutoPtr<SimpleMesh>()> make;
        std::function<void(SimpleMesh&)> change;
        const std::vector<float>& after;
    } cases[] = {
        {"the same stream bound by the host at an offset",
         [&] { return MakeMesh(TriangleList, kFormat, kTwoTriangles, kFirstTriangle); },
         [&](SimpleMesh& mesh) {
             // The offset skips the left triangle's words, so a draw that kept this binding would
             // paint the right triangle blue instead of the left.
             AVertexBuffer* const stream = mesh.VertexBuffer();
             const unsigned offset = kWordsPerTriangle;
             mContext->VirtualDevice().SetVertexBuffers(1, &stream, &offset);
         },
         left},
        {"another format bound by the host", [&] { return MakeMesh(TriangleList, kFormat, left); },
         [&](SimpleMesh&) {
             mContext->VirtualDevice().SetVertexFormat(AcquireFormat(mDevice, EVertexFormat::Normal));
         },
         left},
        {"indices bound by the host for a mesh without",
         [&] { return MakeMesh(TriangleList, kFormat, kTwoTriangles); },
         [&](SimpleMesh&) {
             // Six indices match the six vertices of the mesh under test, which has none. A draw
             // that still used them would paint the left triangle twice and leave the right one
             // out.
             const AutoPtr<SimpleMesh> indexed = MakeMesh(TriangleList, kFormat, left, {0, 1, 2, 0, 1, 2});
             mContext->VirtualDevice().SetIndexBuffer(indexed->IndexBuffer());
         },
         kTwoTriangles},
        {"new data in the same buffer", [&] { return MakeMesh(TriangleList, kFormat, left); },
         [&](SimpleMesh& mesh) {
             // The buffer object stays the same and only its contents differ, so comparing buffers
             // would not reveal this change.
             AVertexBuffer* const stream = mesh.VertexBuffer();
             float* const words = stream->Map(0, EAccessFlags::Write);
             // A failure returns from this lambda only: the case is marked as failed, but its
             // second draw still runs.
             ASSERT_NE(words, nullptr);
             std::ranges::copy(right, words);
             stream->UnMap(0);
         },
         right},
        {"another buffer", [&] { return MakeMesh(TriangleList, kFormat, left); },
         [&](SimpleMesh& mesh) {
             const AutoPtr<SimpleMesh> other = MakeMesh(TriangleList, kFormat, right);
             mesh.VertexBuffer(other->VertexBuffer());
         },
         right},
    };
    // Where `after` is the right triangle, the left stays red in both pictures, so a blue draw of
    // the old data shows up on both sides.
    for (const auto& [name, make, change, after] : cases) {
        SCOPED_TRACE(name);
        // Captured as a named reference because not every compiler lets a lambda capture a
        // structured binding by `[&]` alone.
        const Image expected = Render([&, &after = after] {
            UseState("FillNoCull");
            // Both triangles lie at depth 0.5, so with depth testing on, whether blue replaces red
            // would hang on how equal depths compare.
            UseState("ZOff");
            Draw(MakeMesh(TriangleList, kFormat, left), NewSolid(mDevice, kRed));
            Draw(MakeMesh(TriangleList, kFormat, after), NewSolid(mDevice, kBlue));
        });
        // Without this, two pictures that both lack the blue draw would match and the case would
        // prove nothing.
        ASSERT_GT(expected.Count(kBlue), 0);

        const AutoPtr<SimpleMesh> mesh = make();
        // Both draws and the change share one `Render` call and one mesh, so the second draw meets
        // the bindings that the first draw and the change have left.
        const Image drawn = Render([&, &change = change] {
            UseState("FillNoCull");
            UseState("ZOff");
            Draw(mesh, NewSolid(mDevice, kRed));
            change(*mesh);
            Draw(mesh, NewSolid(mDevice, kBlue));
        });
        EXPECT_THAT(drawn, SamePixels(expected));
    }
}

} // namespace
} // namespace Vyr::Test
