#pragma once

// A mesh repeats a vertex wherever a seam runs. Bindings tie the copies together again.

#include "vyr/foundation/Object.h"
#include "vyr/objects/Tables.h"

#include <optional>

namespace Vyr::Devices {

/// The vertices that share their position with another, in ascending order. A position in this table is a
/// *bound index*.
class VYR_DEVICES_API MeshBoundVertex : public IntTable, public NetObjectCountImpl<MeshBoundVertex> {
public:
    VYR_COUNTED(MeshBoundVertex)

    using IntTable::IntTable;

    int NumBoundVertices() const { return Count(); }
    /// False, with nothing changed, when memory runs out.
    bool NumBoundVertices(int count) { return Count(count); }

    /// The vertex of a bound index, or -1.
    int operator[](int bound) const { return bound >= 0 && bound < Count() ? Data()[bound] : -1; }
    void Set(int bound, int vertex) { Data()[bound] = vertex; }

    /// An estimate in bytes.
    std::size_t ObjectSize() const;

    /// Replaces bound indices by their vertices.
    void Chain2Vertices(int count, int* chain) const;
    /// Gives each of `count` vertices its bound index, or -1.
    void GenerateLookupTable(int count, int* lookup) const;

    /// Does nothing, and answers false, unless `deleted` has one bit per entry; false too, with `out` as it
    /// was, when memory runs out.
    bool CloneAndDeleteEntries(const BitArray& deleted, int newCount, MeshBoundVertex& out) const;
};

/// Links bound indices into cycles, called chains, of vertices that agree in some field. A binding without a
/// table is *full* (bound just as the positions are) or *empty* (nothing is bound).
class VYR_DEVICES_API MeshBinding : public NetObjectCountImpl<MeshBinding> {
public:
    VYR_COUNTED(MeshBinding)

    MeshBinding() = default;
    MeshBinding(int count, bool full) : mFull(full), mCount(count) {}

    bool Trivial() const { return !mCycle; }
    bool Empty() const { return Trivial() && !mFull; }
    bool Full() const { return Trivial() && mFull; }

    void MakeEmpty() { *this = MeshBinding(mCount, false); }
    void MakeFull() { *this = MeshBinding(mCount, true); }
    // Those that size the table answer false, with the binding as it was, when memory runs out.

    /// Makes a table in which every bound index is alone.
    bool MakeSpecificFromEmpty();
    bool AllocateCycle();
    void FreeCycle() { mCycle.reset(); }

    int NumBoundVertices() const { return mCount; }
    bool NumBoundVertices(int count);

    /// The next bound index of the chain; -1 without a table, or outside it.
    int operator[](int bound) const { return InTable(bound) ? (*mCycle)[bound] : -1; }
    /// Does nothing without a table.
    void Set(int bound, int next) {
        if (mCycle) {
            (*mCycle)[bound] = next;
        }
    }

    /// Calls `visit` with each bound index of a chain, `first` first. It ends even where the table is no set
    /// of cycles.
    template <class Visit>
    void ForEachInChain(int first, Visit visit) const {
        int bound = first;
        int steps = 0;
        do {
            visit(bound);
            bound = (*this)[bound];
        } while (bound != first && InTable(bound) && ++steps < mCount);
    }

    /// Leaves `chain` alone for an index that the binding does not cover.
    void GetChain(int bound, IntTable& chain) const;
    /// Writes at most `capacity` entries; with a table, pads them with -1.
    void GetChain(int bound, int capacity, int* chain) const;
    int GetChainPrev(int bound) const;
    int GetChainLength(int bound) const;
    bool ChainContains(int bound, int other) const;

    /// The entries that remain keep their values: the caller renumbers them. Without memory `out` stays as it
    /// was and the answer is false.
    bool CloneAndDeleteEntries(const BitArray& deleted, int newCount, MeshBinding& out) const;
    bool CloneAndResize(int newCount, MeshBinding& out) const;

private:
    bool InTable(int bound) const { return mCycle && bound >= 0 && bound < mCycle->Count(); }

    bool mFull = true;
    int mCount = 0;
    std::optional<IntTable> mCycle;
};

} // namespace Vyr::Devices
