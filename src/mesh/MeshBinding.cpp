#include "vyr/geometry/MeshBinding.h"

#include <numeric>

namespace Vyr::Devices {

std::size_t MeshBoundVertex::ObjectSize() const {
    constexpr std::size_t kFixedSize = 28;
    return kFixedSize + sizeof(int) * static_cast<std::size_t>(Capacity());
}

void MeshBoundVertex::Chain2Vertices(int count, int* chain) const {
    for (int i = 0; chain && i < count; ++i) {
        chain[i] = (*this)[chain[i]];
    }
}

void MeshBoundVertex::GenerateLookupTable(int count, int* lookup) const {
    std::fill_n(lookup, count, -1);
    for (int bound = 0; bound < Count(); ++bound) {
        if (const int vertex = (*this)[bound]; vertex >= 0 && vertex < count) {
            lookup[vertex] = bound;
        }
    }
}

bool MeshBoundVertex::CloneAndDeleteEntries(const BitArray& deleted, int newCount,
                                            MeshBoundVertex& out) const {
    return deleted.Length() == Count() && CloneAndDelete(deleted, newCount, out);
}

bool MeshBinding::MakeSpecificFromEmpty() {
    IntTable cycle;
    if (!cycle.Count(mCount)) {
        return false;
    }
    std::iota(cycle.begin(), cycle.end(), 0);
    mCycle = std::move(cycle);
    return true;
}

bool MeshBinding::AllocateCycle() {
    const bool made = !mCycle;
    if (made) {
        mCycle.emplace();
    }
    if (!mCycle->Count(mCount)) {
        if (made) {
            mCycle.reset();
        }
        return false;
    }
    return true;
}

bool MeshBinding::NumBoundVertices(int count) {
    if (mCycle && !mCycle->Count(count)) {
        return false;
    }
    mCount = count;
    return true;
}

void MeshBinding::GetChain(int bound, IntTable& chain) const {
    if (bound >= 0 && bound < mCount) {
        chain.Count(0);
        ForEachInChain(bound, [&](int member) { chain.Append(member); });
    }
}

void MeshBinding::GetChain(int bound, int capacity, int* chain) const {
    if (bound < 0) {
        return;
    }
    int written = 0;
    ForEachInChain(bound, [&](int member) {
        if (written < capacity) {
            chain[written++] = member;
        }
    });
    if (mCycle) {
        std::fill_n(chain + written, capacity - written, -1);
    }
}

int MeshBinding::GetChainPrev(int bound) const {
    int last = bound;
    ForEachInChain(bound, [&](int member) { last = member; });
    return last;
}

int MeshBinding::GetChainLength(int bound) const {
    int length = 0;
    ForEachInChain(bound, [&](int) { ++length; });
    return length;
}

bool MeshBinding::ChainContains(int bound, int other) const {
    bool met = false;
    ForEachInChain(bound, [&](int member) { met = met || member == other; });
    return met;
}

bool MeshBinding::CloneAndDeleteEntries(const BitArray& deleted, int newCount, MeshBinding& out) const {
    MeshBinding clone(newCount, mFull);
    if (mCycle && !mCycle->CloneAndDelete(deleted, newCount, clone.mCycle.emplace())) {
        return false;
    }
    out = std::move(clone);
    return true;
}

bool MeshBinding::CloneAndResize(int newCount, MeshBinding& out) const {
    MeshBinding resized(newCount, mFull);
    if (mCycle && !mCycle->CloneAndResize(newCount, resized.mCycle.emplace())) {
        return false;
    }
    out = std::move(resized);
    return true;
}

} // namespace Vyr::Devices
