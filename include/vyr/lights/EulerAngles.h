#pragma once

#include <cstdint>

namespace Vyr::Devices {

/// Three rotations, in radians, and the axes that they turn about.
struct EulerAngles {
    float x = 0, y = 0, z = 0;
    /// The code of Shoemake, "Euler Angle Conversion" (Graphics Gems IV). From the lowest bit: a rotating
    /// frame, a repeated first axis, odd parity, and in two bits the first axis. 0 is x, y, z in a static
    /// frame.
    std::uint32_t order = 0;

    constexpr EulerAngles() = default;
    constexpr EulerAngles(float x, float y, float z, std::uint32_t order) : x(x), y(y), z(z), order(order) {}
};

} // namespace Vyr::Devices
