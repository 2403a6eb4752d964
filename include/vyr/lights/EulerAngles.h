#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/math/Matrix.h"

#include <cstdint>

namespace Vyr::Devices {

/// The order code of Euler angles: `axis` 0 to 2 first, `parity` odd, `repeat` the first axis, `frame`
/// rotating.
constexpr std::uint32_t EulerOrder(std::uint32_t axis, std::uint32_t parity, std::uint32_t repeat,
                                   std::uint32_t frame) {
    return ((axis * 2 + parity) * 2 + repeat) * 2 + frame;
}

/// Three rotations, in radians, and the axes that they turn about.
///
/// The conversions follow Shoemake, "Euler Angle Conversion" (Graphics Gems IV). A 3 x 3 matrix holds
/// element (row r, column c) of his notation at position c * 3 + r.
struct VYR_DEVICES_API EulerAngles {
    float x = 0, y = 0, z = 0;
    /// From the lowest bit: a rotating frame, a repeated first axis, odd parity, and in two bits the first
    /// axis (0 x, 1 y, 2 z). 0 is x, y, z in a static frame.
    std::uint32_t order = 0;

    constexpr EulerAngles() = default;
    constexpr EulerAngles(float x, float y, float z, std::uint32_t order) : x(x), y(y), z(z), order(order) {}

    static constexpr std::uint8_t EulSafe[4] = {0, 1, 2, 0};
    static constexpr std::uint8_t EulNext[4] = {1, 2, 0, 1};

    static constexpr std::uint32_t EulOrd(std::uint32_t axis, std::uint32_t parity, std::uint32_t repeat,
                                          std::uint32_t frame) {
        return EulerOrder(axis, parity, repeat, frame);
    }

    /// The axes and flags of an order code.
    static void EulGetOrd(std::uint32_t order, int& i, int& j, int& k, int& h, int& n, int& s, int& f);

    /// `principal` chooses between the two angle triples that give one matrix.
    static EulerAngles EulerFromMat(const mat3<float>& m, std::uint32_t order, bool principal);
    static void EulerToMatrix(const EulerAngles& angles, mat3<float>& m);

    // Static frames.
    static constexpr std::uint32_t EulOrdXYZs = EulerOrder(0, 0, 0, 0);
    static constexpr std::uint32_t EulOrdXYXs = EulerOrder(0, 0, 1, 0);
    static constexpr std::uint32_t EulOrdXZYs = EulerOrder(0, 1, 0, 0);
    static constexpr std::uint32_t EulOrdXZXs = EulerOrder(0, 1, 1, 0);
    static constexpr std::uint32_t EulOrdYZXs = EulerOrder(1, 0, 0, 0);
    static constexpr std::uint32_t EulOrdYZYs = EulerOrder(1, 0, 1, 0);
    static constexpr std::uint32_t EulOrdYXZs = EulerOrder(1, 1, 0, 0);
    static constexpr std::uint32_t EulOrdYXYs = EulerOrder(1, 1, 1, 0);
    static constexpr std::uint32_t EulOrdZXYs = EulerOrder(2, 0, 0, 0);
    static constexpr std::uint32_t EulOrdZXZs = EulerOrder(2, 0, 1, 0);
    static constexpr std::uint32_t EulOrdZYXs = EulerOrder(2, 1, 0, 0);
    static constexpr std::uint32_t EulOrdZYZs = EulerOrder(2, 1, 1, 0);
    // Rotating frames.
    static constexpr std::uint32_t EulOrdZYXr = EulerOrder(0, 0, 0, 1);
    static constexpr std::uint32_t EulOrdXYXr = EulerOrder(0, 0, 1, 1);
    static constexpr std::uint32_t EulOrdYZXr = EulerOrder(0, 1, 0, 1);
    static constexpr std::uint32_t EulOrdXZXr = EulerOrder(0, 1, 1, 1);
    static constexpr std::uint32_t EulOrdXZYr = EulerOrder(1, 0, 0, 1);
    static constexpr std::uint32_t EulOrdYZYr = EulerOrder(1, 0, 1, 1);
    static constexpr std::uint32_t EulOrdZXYr = EulerOrder(1, 1, 0, 1);
    static constexpr std::uint32_t EulOrdYXYr = EulerOrder(1, 1, 1, 1);
    static constexpr std::uint32_t EulOrdYXZr = EulerOrder(2, 0, 0, 1);
    static constexpr std::uint32_t EulOrdZXZr = EulerOrder(2, 0, 1, 1);
    static constexpr std::uint32_t EulOrdXYZr = EulerOrder(2, 1, 0, 1);
    static constexpr std::uint32_t EulOrdZYZr = EulerOrder(2, 1, 1, 1);
};

} // namespace Vyr::Devices
