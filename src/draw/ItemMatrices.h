#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

namespace Vyr::Devices {

/// What a draw context derived from one item's world (its inverse, its products with the view and the
/// projection), kept with the item so that its next draw under the same camera finds them. They stand for
/// the world whose elements are kept here and for one state of one context, which `epoch` names.
///
/// Contexts on several threads may draw the same item. A steady draw only reads: it notes the version first
/// and checks afterwards that it still stands, so that it never takes what another context wrote meanwhile.
/// A writer makes the version odd from the version that it read, so that two never write at once and none
/// writes over what it has not seen. Every element is an atomic word, written with release and read with
/// acquire: a read that finds any word of a write then finds the version that the write made odd.
class alignas(64) ItemMatrices {
public:
    /// A draw that asks for more matrices computes the rest each time.
    static constexpr int kCapacity = 8;
    static constexpr int kWords = 8; ///< A matrix's 16 floats, two to a word.

    /// Asks the processor for the first four lines, which hold all that a draw of two kept matrices reads.
    void Prefetch() const {
        const char* first = reinterpret_cast<const char*>(this);
        __builtin_prefetch(first);
        __builtin_prefetch(first + 64);
        __builtin_prefetch(first + 128);
        __builtin_prefetch(first + 192);
    }

    /// Where a read starts; odd while another context writes.
    std::uint32_t Version() const { return mVersion.load(std::memory_order_acquire); }

    /// Whether what was read since `Version` answered `version` is whole: no context wrote meanwhile.
    bool Unchanged(std::uint32_t version) const {
        return (version & 1) == 0 && mVersion.load(std::memory_order_relaxed) == version;
    }

    /// Claims the block for a write, unless another context wrote or writes since `version` was read.
    bool BeginWrite(std::uint32_t version) {
        if ((version & 1) != 0 ||
            !mVersion.compare_exchange_strong(version, version + 1, std::memory_order_acquire)) {
            return false;
        }
        return true;
    }

    /// Ends the write that `BeginWrite(version)` began; answers the version that now stands.
    std::uint32_t EndWrite(std::uint32_t version) {
        mVersion.store(version + 2, std::memory_order_release);
        return version + 2;
    }

    /// Whether the block stands for `epoch` and a world of exactly these elements.
    bool StandsFor(std::uint64_t epoch, const float (&world)[16]) const {
        if (mEpoch.load(std::memory_order_acquire) != epoch) {
            return false;
        }
        std::uint64_t differ = 0;
#pragma GCC unroll 8
        for (int i = 0; i < kWords; ++i) {
            differ |= WordOf(world, i) ^ mWorld[i].load(std::memory_order_acquire);
        }
        return differ == 0;
    }

    /// Within a write: empties the block for another epoch or world.
    void Reset(std::uint64_t epoch, const float (&world)[16]) {
        mEpoch.store(epoch, std::memory_order_release);
        Store(mWorld, world);
        mKinds.store(0, std::memory_order_release);
    }

    /// The kinds of all, a byte each from the lowest, up to the first zero byte: no kept matrix is of kind 0.
    /// May be torn by a write, which `Unchanged` then tells.
    std::uint64_t Kinds() const { return mKinds.load(std::memory_order_acquire); }
    static int KindIn(std::uint64_t kinds, int index) {
        return static_cast<int>((kinds >> (8 * index)) & 0xff);
    }
    void Read(int index, float (&into)[16]) const { Load(mValues[index], into); }

    /// Within a write: puts the matrix of the kind, which is not 0, in, unless the block is full.
    void Add(int kind, const float (&value)[16]) {
        const std::uint64_t kinds = mKinds.load(std::memory_order_relaxed);
        int index = 0;
        while (index < kCapacity && KindIn(kinds, index) != 0 && KindIn(kinds, index) != kind) {
            ++index;
        }
        if (index == kCapacity) {
            return;
        }
        if (KindIn(kinds, index) == 0) {
            mKinds.store(kinds | std::uint64_t(kind & 0xff) << (8 * index), std::memory_order_release);
        }
        Store(mValues[index], value);
    }

private:
    using Words = std::atomic<std::uint64_t>[kWords];

    static std::uint64_t WordOf(const float (&matrix)[16], int index) {
        std::uint64_t word;
        std::memcpy(&word, &matrix[2 * index], sizeof word);
        return word;
    }

    static void Store(Words& to, const float (&from)[16]) {
#pragma GCC unroll 8
        for (int i = 0; i < kWords; ++i) {
            to[i].store(WordOf(from, i), std::memory_order_release);
        }
    }

    static void Load(const Words& from, float (&to)[16]) {
#pragma GCC unroll 8
        for (int i = 0; i < kWords; ++i) {
            const std::uint64_t word = from[i].load(std::memory_order_acquire);
            std::memcpy(&to[2 * i], &word, sizeof word);
        }
    }

    // What a steady draw reads lies together, in as few cache lines as the matrices allow.
    std::atomic<std::uint32_t> mVersion = 0;
    std::atomic<std::uint64_t> mKinds = 0; ///< A byte each.
    std::atomic<std::uint64_t> mEpoch = 0;
    Words mWorld = {};
    Words mValues[kCapacity] = {};
};

static_assert(sizeof(float[16]) == sizeof(std::uint64_t[ItemMatrices::kWords]));

} // namespace Vyr::Devices
