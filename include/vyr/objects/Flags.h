#pragma once

#include "vyr/objects/Fwd.h"

#include <type_traits>

namespace Vyr {

template <class E>
concept Enumeration = std::is_enum_v<E>;

/// The number that an enumerator stands for.
template <Enumeration E>
constexpr std::underlying_type_t<E> ToBits(E value) {
    return static_cast<std::underlying_type_t<E>>(value);
}

template <Enumeration E>
constexpr bool HasAny(E value, E mask) {
    return (ToBits(value) & ToBits(mask)) != 0;
}

template <Enumeration E>
constexpr bool HasAll(E value, E mask) {
    return (ToBits(value) & ToBits(mask)) == ToBits(mask);
}

/// Sets or clears the bits of `mask` in `value`.
template <Enumeration E>
constexpr void SetBits(E& value, E mask, bool on) {
    value = static_cast<E>(on ? ToBits(value) | ToBits(mask) : ToBits(value) & ~ToBits(mask));
}

} // namespace Vyr

// clang-format off
/// Gives a scoped enumeration its bitwise operators. Goes beside the enumeration, at namespace scope.
#define VYR_FLAGS(E)                                                                                   \
    constexpr E operator|(E a, E b) { return static_cast<E>(::Vyr::ToBits(a) | ::Vyr::ToBits(b)); }    \
    constexpr E operator&(E a, E b) { return static_cast<E>(::Vyr::ToBits(a) & ::Vyr::ToBits(b)); }    \
    constexpr E operator^(E a, E b) { return static_cast<E>(::Vyr::ToBits(a) ^ ::Vyr::ToBits(b)); }    \
    constexpr E operator~(E a) { return static_cast<E>(~::Vyr::ToBits(a)); }                           \
    constexpr E& operator|=(E& a, E b) { return a = a | b; }                                           \
    constexpr E& operator&=(E& a, E b) { return a = a & b; }
// clang-format on

namespace Vyr::Objects {

/// Base of objects that carry a word of flags. A mask is a number or an enumerator.
class AFlags {
public:
    AFlags() = default;
    explicit AFlags(std::uint32_t flags) : mFlags(flags) {}

    std::uint32_t Flags() const { return mFlags; }
    void Flags(std::uint32_t flags) { mFlags = flags; }

    template <class Mask>
    void SetFlags(Mask mask, bool on) {
        const auto bits = static_cast<std::uint32_t>(mask);
        mFlags = on ? mFlags | bits : mFlags & ~bits;
    }

    /// Whether any bit of the mask is set.
    template <class Mask>
    bool TestFlag(Mask mask) const {
        return (mFlags & static_cast<std::uint32_t>(mask)) != 0;
    }

private:
    std::uint32_t mFlags = 0;
};

} // namespace Vyr::Objects
