#include "foundation/RadixSort.h"
#include "foundation/Scratch.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/geometry/MeshSupplement.h"
#include "vyr/objects/math/Vector.h"

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>

namespace Vyr::Devices {
namespace {

using Positions = FieldView<const vec3<float>>;

/// A vertex and where it lies along a direction to which few meshes are aligned, in one word that sorts by
/// that value and then by vertex.
class SPosData {
public:
    SPosData(int vertex, float value) {
        const auto bits = std::bit_cast<std::uint32_t>(value + 0.0f); // Adding 0 makes -0 positive.
        mKey = std::uint64_t{bits & kSign ? ~bits : bits | kSign} << 32 | static_cast<std::uint32_t>(vertex);
    }

    SPosData() {} // Left unset, for a sort to fill.

    int Vertex() const { return static_cast<int>(mKey); }
    /// The value's bits, in an order that sorts like the value.
    std::uint32_t OrderedValue() const { return static_cast<std::uint32_t>(mKey >> 32); }
    float Value() const {
        const auto ordered = static_cast<std::uint32_t>(mKey >> 32);
        return std::bit_cast<float>(ordered & kSign ? ordered & ~kSign : ~ordered);
    }

private:
    static constexpr std::uint32_t kSign = 0x80000000;

    std::uint64_t mKey;
};

/// The weights of y and z in the sweep value; x has weight 1.
constexpr float kSweepY = 1.0471976f;
constexpr float kSweepZ = 1.045493f;

LargeScratchVector<SPosData> SortAlongSweep(Positions positions) {
    LargeScratchVector<SPosData> records;
    records.reserve(static_cast<std::size_t>(positions.Count()));
    for (int vertex = 0; vertex < positions.Count(); ++vertex) {
        const vec3<float>& p = positions[vertex];
        if (const float value = (kSweepY * p.y + p.x) + kSweepZ * p.z; std::isfinite(value)) {
            records.emplace_back(vertex, value);
        }
    }
    // The records are in vertex order, so a stable sort by value puts them in the order of their whole keys.
    StableRadixSort(records, [](const SPosData& r) { return r.OrderedValue(); });
    return records;
}

/// Chains the matching vertices of a window: a run of records whose values lie close together. In the
/// window's order, each vertex that is still alone gathers the later ones that match it.
class WindowBinder {
public:
    WindowBinder(Positions positions, float tolerance, LargeScratchVector<int>& next)
        : mPositions(positions), mTolerance(tolerance), mNext(next) {}

    static float WindowWidth(float tolerance) { return tolerance * 1.9052559f; } // 1.1 sqrt(3)

    void Prefetch(int vertex) const {
        __builtin_prefetch(&mNext[vertex]);
        __builtin_prefetch(&mPositions[vertex]);
    }

    void Bind(std::span<const SPosData> window) {
        constexpr std::size_t kLargestPlainWindow = 48;
        if (window.size() < 2) {
            return;
        }
        if (window.size() > kLargestPlainWindow) {
            BindThroughGrid(window);
            return;
        }
        for (auto anchor = window.begin(); anchor != window.end(); ++anchor) {
            if (IsAlone(anchor->Vertex())) {
                int last = anchor->Vertex();
                std::for_each(anchor + 1, window.end(),
                              [&](const SPosData& later) { Offer(anchor->Vertex(), later.Vertex(), last); });
            }
        }
    }

private:
    using Cell = std::array<double, 3>;

    bool IsAlone(int vertex) const { return mNext[vertex] == vertex; }

    bool Match(const vec3<float>& a, const vec3<float>& b) const {
        if (mTolerance == 0) {
            return a == b;
        }
        const float width = WindowWidth(mTolerance);
        return LengthSquared(a - b) <= std::min(mTolerance, width * width);
    }

    void Offer(int anchor, int vertex, int& last) {
        if (IsAlone(vertex) && Match(mPositions[anchor], mPositions[vertex])) {
            mNext[last] = vertex;
            mNext[vertex] = anchor;
            last = vertex;
        }
    }

    Cell CellOf(int vertex) const {
        // A little wider than any match, and never 0.
        constexpr double kMargin = 1.01;
        const double size = kMargin * WindowWidth(mTolerance) + std::numeric_limits<float>::denorm_min();
        const vec3<float>& p = mPositions[vertex];
        return {std::floor(p.x / size), std::floor(p.y / size), std::floor(p.z / size)};
    }

    /// A surface across the sweep puts all its vertices into one window, so look only in neighbouring cells.
    void BindThroughGrid(std::span<const SPosData> window) {
        mGrid.clear();
        for (std::size_t place = 0; place < window.size(); ++place) {
            mGrid.emplace_back(CellOf(window[place].Vertex()), place);
        }
        std::ranges::sort(mGrid);
        for (std::size_t place = 0; place < window.size(); ++place) {
            if (int anchor = window[place].Vertex(), last = anchor; IsAlone(anchor)) {
                GatherLaterNeighbors(CellOf(anchor), place);
                for (const std::size_t later : mNeighbors) {
                    Offer(anchor, window[later].Vertex(), last);
                }
            }
        }
    }

    void GatherLaterNeighbors(const Cell& cell, std::size_t place) {
        mNeighbors.clear();
        for (const double x : {cell[0] - 1, cell[0], cell[0] + 1}) {
            for (const double y : {cell[1] - 1, cell[1], cell[1] + 1}) {
                auto entry =
                    std::ranges::lower_bound(mGrid, std::pair(Cell{x, y, cell[2] - 1}, std::size_t{0}));
                for (; entry != mGrid.end() && entry->first <= Cell{x, y, cell[2] + 1}; ++entry) {
                    if (entry->second > place) {
                        mNeighbors.push_back(entry->second);
                    }
                }
            }
        }
        std::ranges::sort(mNeighbors);
    }

    Positions mPositions;
    float mTolerance;
    LargeScratchVector<int>& mNext;
    ScratchVector<std::pair<Cell, std::size_t>> mGrid;
    ScratchVector<std::size_t> mNeighbors;
};

/// For each vertex, the next one at its position; itself when it is alone.
LargeScratchVector<int> ChainEqualPositions(Positions positions, float tolerance) {
    const LargeScratchVector<SPosData> records = SortAlongSweep(positions);

    // Windows do not overlap, so near positions on both sides of a window's end stay unbound. Where one ends
    // depends on all before it; so one pass cuts the records into batches of whole windows, for the threads.
    constexpr std::ptrdiff_t kRecordsPerBatch = 16384;
    const auto windowEnd = [&, width = WindowBinder::WindowWidth(tolerance)](auto first) {
        return std::find_if_not(first + 1, records.end(),
                                [&](const SPosData& r) { return first->Value() >= r.Value() - width; });
    };
    ScratchVector<LargeScratchVector<SPosData>::const_iterator> cuts = {records.begin()};
    if (OnOneThread()) {
        cuts.push_back(records.end()); // One thread finds the windows as it binds them.
    } else {
        for (auto at = records.begin(); at != records.end();) {
            if (at = windowEnd(at); at == records.end() || at - cuts.back() >= kRecordsPerBatch) {
                cuts.push_back(at);
            }
        }
    }

    LargeScratchVector<int> next(static_cast<std::size_t>(positions.Count()));
    std::iota(next.begin(), next.end(), 0);
    tbb::parallel_for(std::size_t{1}, cuts.size(), [&](std::size_t batch) {
        // The records lie in order of value, their vertices anywhere: fetch those of the coming windows
        // early.
        constexpr std::ptrdiff_t kFetchAhead = 24;
        WindowBinder binder(positions, tolerance, next);
        auto fetched = cuts[batch - 1];
        for (auto first = cuts[batch - 1]; first != cuts[batch];) {
            const auto last = windowEnd(first);
            for (const auto until = cuts[batch] - last > kFetchAhead ? last + kFetchAhead : cuts[batch];
                 fetched < until; ++fetched) {
                binder.Prefetch(fetched->Vertex());
            }
            binder.Bind({std::exchange(first, last), last});
        }
    });
    return next;
}

/// Links the members that equal the first into one chain of `binding`, and leaves the others in `members`.
template <class Equal>
void ChainOffFirst(ScratchVector<int>& members, MeshBinding& binding, Equal equal) {
    const int first = members.front();
    int last = first;
    std::size_t kept = 0;
    for (const int member : std::span(members).subspan(1)) {
        if (equal(first, member)) {
            binding.Set(std::exchange(last, member), member);
        } else {
            members[kept++] = member;
        }
    }
    binding.Set(last, first);
    members.resize(kept);
}

} // namespace

void MeshSupplement::DetectPositionBindings(AVertexBuffer* vertices, float tolerance) {
    const MappedField<const vec3<float>> positions(vertices, EVertexFieldUsage::Position);
    if (!positions) {
        return;
    }
    // Without memory nothing is bound: the caller sees no bound vertices.
    const bool bound = OrOutOfMemory([&] {
        // Isolated: the caller may hold a lock that unrelated tasks, run here while this thread waits, would
        // need.
        LargeScratchVector<int> next =
            tbb::this_task_arena::isolate([&] { return ChainEqualPositions(positions, tolerance); });
        BindChains(next);
        return true;
    });
    if (!bound) {
        FreeBindings();
    }
}

void MeshSupplement::BindChains(std::span<int> next) {
    FreeBindings();
    MeshBoundVertex& bound = mBoundVertices.emplace();
    int boundCount = 0;
    for (int vertex = 0; vertex < std::ssize(next); ++vertex) {
        boundCount += next[vertex] != vertex;
    }
    MustGrow(bound.Count(boundCount));
    int* entry = bound.Data();
    for (int vertex = 0; vertex < std::ssize(next); ++vertex) {
        if (next[vertex] != vertex) {
            *entry++ = vertex;
        }
    }
    mNormalBinding.emplace(bound.Count(), true);
    MeshBinding& chains = mPositionBinding.emplace(bound.Count(), true);
    MustGrow(bound.Count() == 0 || chains.AllocateCycle());
    // The chains hold vertices until `next`, no longer needed, gives each bound vertex its compact index.
    for (int index = 0; index < bound.Count(); ++index) {
        chains.Set(index, next[bound[index]]);
    }
    for (int index = 0; index < bound.Count(); ++index) {
        next[bound[index]] = index;
    }
    // Members of a chain lie anywhere in `next`: ask for the entries of the coming ones early.
    constexpr int kFetchAhead = 16;
    for (int index = 0; index < bound.Count(); ++index) {
        if (index + kFetchAhead < bound.Count()) {
            __builtin_prefetch(&next[chains[index + kFetchAhead]]);
        }
        chains.Set(index, next[chains[index]]);
    }
}

void MeshSupplement::DetectVertexBindings(AVertexBuffer* vertices, EVertexFieldUsage usage, float tolerance) {
    std::optional<MeshBinding>* slot = FieldBinding(usage);
    const AVertexBuffer* member = vertices ? vertices->GetSubBuffer(usage) : nullptr;
    if (!slot || !member || !mBoundVertices) {
        return;
    }
    const bool split = OrOutOfMemory([&] {
        SplitPositionBindings(*vertices, usage, tolerance, *slot);
        return true;
    });
    if (!split) {
        slot->reset();
    }
}

void MeshSupplement::SplitPositionBindings(AVertexBuffer& vertices, EVertexFieldUsage usage, float tolerance,
                                           std::optional<MeshBinding>& slot) {
    const MeshBoundVertex& bound = *mBoundVertices;
    slot.emplace(bound.Count() < 2 ? 0 : bound.Count(), true);
    const AVertexFormat& format = *vertices.VertexFormat();
    const MappedField<const float> values(vertices, usage);
    if (bound.Count() < 2 || !values.InRange(bound[bound.Count() - 1])) {
        return;
    }

    // A packed value read as a float may be not-a-number, or differ by next to nothing: compare its bits.
    const VertexField& field = format.Field(format.IndexOf(usage));
    const bool packed = FloatComponents(field.FieldType()) == 0;
    const auto equal = [&](int a, int b) {
        const float* first = &values[bound[a]];
        return std::equal(first, first + field.SizeInWords(), &values[bound[b]], [&](float x, float y) {
            return packed ? std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y)
                          : x == y || std::abs(x - y) <= tolerance;
        });
    };

    MeshBinding split(bound.Count(), true);
    MustGrow(split.MakeSpecificFromEmpty());
    bool splitsAny = false;
    BitArray visited(bound.Count());
    MustGrow(visited.Length() == bound.Count());
    ScratchVector<int> members;
    for (int first = 0; first < bound.Count(); ++first) {
        if (visited[first]) {
            continue;
        }
        mPositionBinding->ForEachInChain(first, [&](int index) {
            visited.Set(index);
            members.push_back(index);
        });
        while (!members.empty()) {
            ChainOffFirst(members, split, equal);
            splitsAny = splitsAny || !members.empty();
        }
    }
    if (splitsAny) {
        slot = std::move(split);
    }
}

void MeshSupplement::FreeBindings() {
    *this = MeshSupplement();
}

std::optional<MeshBinding>* MeshSupplement::FieldBinding(EVertexFieldUsage usage) {
    if (usage == TexCoordUsage(UsageSet(usage))) {
        return &mTexCoordBindings[UsageSet(usage)];
    }
    switch (usage) {
        case EVertexFieldUsage::Normal: return &mNormalBinding;
        case EVertexFieldUsage::Color: return &mColorBinding;
        default: return nullptr;
    }
}

const MeshBinding* MeshSupplement::VertexBinding(EVertexFieldUsage usage) const {
    const bool followsNormal = usage == EVertexFieldUsage::Tangent || usage == EVertexFieldUsage::Binormal;
    const auto* own =
        const_cast<MeshSupplement*>(this)->FieldBinding(followsNormal ? EVertexFieldUsage::Normal : usage);
    return own && *own && !(*own)->Full() ? &**own : PositionBinding();
}

} // namespace Vyr::Devices
