/*
 * Splits a polygon, given as vertex indices, into count - 2 triangles that keep its winding.
 * TriangulatePolygon checks the input, copies a single triangle straight through and hands
 * anything larger to a Triangulator. That picks one of three routes, for quads, convex outlines
 * and the rest, and all of them emit through CutEar, which shrinks the ring held in mNext. Run is
 * meant for one call per object, as it uses up the ring.
 */
#include "foundation/Scratch.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/geometry/MeshSupplement.h"
#include "vyr/objects/math/Vector.h"

#include <algorithm>
#include <numeric>

namespace Vyr::Devices {
namespace {

using Vector = vec3<float>;

constexpr float kEpsilon = 1e-6f;

/// Cuts ears off a ring of places 0 to n - 1 on a polygon's outline.
class Triangulator {
public:
    Triangulator(std::span<const int> polygon, FieldView<const Vector> positions, int* triangles,
                 BitArray* edgeFlags)
        : mPolygon(polygon),
          mPositions(positions),
          mCount(static_cast<int>(polygon.size())),
          mNext(polygon.size()),
          mTriangles(triangles),
          mEdgeFlags(edgeFlags) {
        std::iota(mNext.begin(), mNext.end(), 1);
        mNext.back() = 0;
        // Summing the signed fan triangles gives the right direction for concave outlines too, as
        // the parts outside cancel. Turns are measured against this normal, so either winding
        // works.
        for (int place = 2; place < mCount; ++place) {
            mNormal += Cross(At(place - 1) - At(0), At(place) - At(0));
        }
        mNormal = Normalize(mNormal);
    }

    void Run() {
        if (mCount == 4) {
            // The diagonal must pass through a reflex or straight corner. With that corner at
            // place 3, the cut starts at 1 and gives 1, 2, 3 and 3, 0, 1.
            const int reflex = FirstTurnAtMost(0);
            EmitQuad(0, reflex < mCount ? reflex % 2 == 1 : PrefersSecondDiagonal(0));
        } else if (FirstTurnAtMost(kEpsilon) == mCount) {
            ConvexTriangulation();
        } else {
            ClipEars();
        }
    }

private:
    const Vector& At(int place) const { return mPositions[mPolygon[place]]; }

    /// The count when there is none.
    int FirstTurnAtMost(float limit) const {
        for (int place = 0; place < mCount; ++place) {
            const Vector& before = At((place + mCount - 1) % mCount);
            // The negated test also stops at NaN. The place before comes from the full outline, so
            // this holds only until the first ear is cut.
            if (!(Dot(Cross(At(place) - before, At(mNext[place]) - At(place)), mNormal) > limit)) {
                return place;
            }
        }
        return mCount;
    }

    void Emit(int a, int b, int c) {
        for (const auto& [from, to] : {std::pair(a, b), std::pair(b, c), std::pair(c, a)}) {
            if (mEdgeFlags) {
                // A flag is set when its edge lies on the original outline. A square cut from
                // place 0 gives 0, 1, 2 and 2, 3, 0, with flags 1, 1, 0, 1, 1, 0.
                mEdgeFlags->Set(mWritten, (from + 1) % mCount == to);
            }
            mTriangles[mWritten++] = mPolygon[from];
        }
    }

    /// Emits the ear that starts at `a`, takes its tip out of the ring, and answers its last place.
    int CutEar(int a) {
        const int c = mNext[mNext[a]];
        Emit(a, mNext[a], c);
        return mNext[a] = c;
    }

    /// Biased, so that the squares of a grid all split the same way.
    bool PrefersSecondDiagonal(int a) const {
        constexpr float kBias = 0.99f;
        const int b = mNext[a];
        const int c = mNext[b];
        // In a unit square both squared diagonals are 2, and 2 is not within 1.98, so the first
        // diagonal wins.
        return LengthSquared(At(mNext[c]) - At(b)) <= kBias * LengthSquared(At(c) - At(a));
    }

    void EmitQuad(int a, bool secondDiagonal) { CutEar(CutEar(secondDiagonal ? mNext[a] : a)); }

    /// Goes round and round, which gives fatter triangles than a fan.
    void ConvexTriangulation() {
        int a = 0;
        for (int remaining = mCount; remaining > 4; --remaining) {
            // CutEar answers the far end of the ear, so the next one starts there. A hexagon loses
            // 0, 1, 2 and then 2, 3, 4, which leaves the quad 4, 5, 0, 2.
            a = CutEar(a);
        }
        EmitQuad(a, PrefersSecondDiagonal(a));
    }

    void ClipEars() {
        int a = 0;
        for (int remaining = mCount; remaining > 3; --remaining) {
            a = CutEar(FindEar(a, remaining));
        }
        CutEar(a);
    }

    /// Tries ever more leniently, and settles for the last ear tried so that any outline comes to an end.
    int FindEar(int a, int remaining) const {
        int tried = a;
        // Each margin gets one full round. A place that coincides with a corner of the ear blocks
        // it at the first two margins, but not at the last, where it would have to lie inside by
        // more than rounding.
        for (const float margin : {kEpsilon, 0.0f, -kEpsilon}) {
            for (int i = 0; i < remaining; ++i, a = mNext[a]) {
                if (IsEar(tried = a, margin)) {
                    return a;
                }
            }
        }
        return tried;
    }

    bool IsEar(int a, float margin) const {
        const int c = mNext[mNext[a]];
        const Vector corners[] = {At(a), At(mNext[a]), At(c)};
        if (!(Dot(Cross(corners[1] - corners[0], corners[2] - corners[0]), mNormal) >= margin)) {
            return false;
        }
        Vector inwards[3];
        for (int side = 0; side < 3; ++side) {
            const Vector edge = corners[(side + 1) % 3] - corners[side];
            // The edge is flattened into the polygon's plane first, so outlines that are not quite
            // planar are tested in projection.
            inwards[side] = Cross(mNormal, Normalize(edge - mNormal * Dot(mNormal, edge)));
        }
        for (int other = mNext[c]; other != a; other = mNext[other]) {
            const auto within = [&](int side) {
                return Dot(inwards[side], At(other) - corners[side]) >= -margin;
            };
            if (within(0) && within(1) && within(2)) {
                return false;
            }
        }
        return true;
    }

    std::span<const int> mPolygon;
    FieldView<const Vector> mPositions;
    int mCount;
    // The follower of each place still in the ring. Entries of places cut out go stale, but no
    // link leads to them.
    ScratchVector<int> mNext;
    Vector mNormal{0.0f};
    int* mTriangles;
    BitArray* mEdgeFlags;
    int mWritten = 0;
};

} // namespace

bool MeshSupplement::TriangulatePolygon(AVertexBuffer* vertices, int count, const int* polygon,
                                        int* triangles, unsigned capacity, BitArray* edgeFlags) {
    // Computed in 64 bits, as three times a large count would overflow an int. The check against
    // INT_MAX below makes the later narrowing lossless.
    const std::int64_t indexCount = 3 * (std::int64_t{count} - 2);
    if (!vertices || !polygon || !triangles || count < 3 ||
        indexCount > std::min<unsigned>(capacity, INT_MAX)) {
        return false;
    }
    if (edgeFlags) {
        if (!edgeFlags->Length(static_cast<int>(indexCount))) {
            return false;
        }
        edgeFlags->SetAll();
    }
    // No positions are needed here, and all three edges are outline edges, as SetAll has marked
    // them.
    if (count == 3) {
        std::copy_n(polygon, count, triangles);
        return true;
    }
    const std::span outline(polygon, static_cast<std::size_t>(count));
    const MappedField<const Vector> positions(vertices, EVertexFieldUsage::Position);
    // Triangulator reads positions without a range check, so each index is tested first.
    if (!std::ranges::all_of(outline, [&](int vertex) { return positions.InRange(vertex); })) {
        return false;
    }
    return OrOutOfMemory([&] {
        Triangulator(outline, positions, triangles, edgeFlags).Run();
        return true;
    });
}

} // namespace Vyr::Devices
