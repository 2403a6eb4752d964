#pragma once

#include <atomic>
#include <cstdint>

namespace Vyr::Devices {

/// Decides who may map a buffer, without ever making anybody wait: any number of readers, or one writer.
///
/// Every visitor is counted, whether admitted or refused, and leaves once. Whoever is last to leave after a
/// write commits it, and that need not be the writer.
class MapGate {
public:
    enum class ELeave {
        NotWriting, ///< Nobody is writing, and the visitor is still counted: `LeaveRead` is due.
        Left,
        MustCommit ///< The caller commits the write and then calls `EndExclusive`.
    };

    bool IsIdle() const { return mWord == 0; }
    bool IsWriting() const { return (mWord & kExclusive) != 0; }
    bool HasOneReader() const { return mWord == kVisitor; }

    bool EnterRead() {
        const bool admitted = (mWord.fetch_add(kVisitor) & kWriting) == 0;
        if (!admitted) {
            mContended = true;
        }
        return admitted;
    }

    /// An admitted writer sets its mapping up and then calls `EstablishWrite`.
    bool EnterWrite() {
        std::uint32_t word = 0;
        while (!mWord.compare_exchange_weak(word, word == 0 ? kExclusive : word + kVisitor)) {
        }
        if (word & kWriting) {
            mContended = true;
        }
        return word == 0;
    }

    void EstablishWrite() { mWord += kVisitor - kChanging; }

    /// For a write that is over within one call; a refusal is not counted. `EndExclusive` follows.
    bool TryBeginExclusive() {
        std::uint32_t idle = 0;
        return mWord.compare_exchange_strong(idle, kExclusive);
    }

    void EndExclusive() { mWord &= ~kExclusive; }

    ELeave LeaveWrite() {
        for (std::uint32_t word = mWord;;) {
            if (word < kVisitor) {
                return ELeave::Left; // An unmap too many.
            }
            if (!(word & kWriting)) {
                return ELeave::NotWriting;
            }
            const bool last = word == kWriting + kVisitor;
            if (mWord.compare_exchange_weak(word, last ? kExclusive : word - kVisitor)) {
                return last ? ELeave::MustCommit : ELeave::Left;
            }
        }
    }

    void LeaveRead() {
        std::uint32_t word = mWord;
        while (word >= kVisitor && !mWord.compare_exchange_weak(word, word - kVisitor)) {
        }
    }

    /// Whether somebody was refused because of a write since the last call.
    bool TakeContended() { return mContended.exchange(false); }

private:
    static constexpr std::uint32_t kWriting = 1;
    static constexpr std::uint32_t kChanging = 2; // The write is being set up or committed.
    static constexpr std::uint32_t kExclusive = kWriting | kChanging;
    static constexpr std::uint32_t kVisitor = 4;

    std::atomic<std::uint32_t> mWord{0};
    std::atomic<bool> mContended{false};
};

} // namespace Vyr::Devices
