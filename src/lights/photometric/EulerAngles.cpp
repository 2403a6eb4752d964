/*
 * Converts between rotation matrices and Euler angles whose axis order is packed into one integer.
 * Both directions unpack that integer with EulGetOrd, so they share one convention. Each has one
 * set of formulas for orders whose first axis comes back as the last and another for three
 * distinct axes. Parity and frame are dealt with outside the formulas, by negating the angles and
 * swapping the outer two.
 */
#include "vyr/lights/EulerAngles.h"

#include <cmath>
#include <utility>

namespace Vyr::Devices {

namespace {

// Element (row, column) of Shoemake's notation.
float& At(mat3<float>& m, int row, int column) {
    // Storage is by column: row 2 of column 1 is m[5].
    return m[column * 3 + row];
}

double At(const mat3<float>& m, int row, int column) {
    return m[column * 3 + row];
}

} // namespace

// Bit 0 goes to f, bit 1 to s, bit 2 to n and the next two to the first axis. Order 22, binary
// 10110, gives f = 0, s = 1, n = 1 and entry 2 of EulSafe.
void EulerAngles::EulGetOrd(std::uint32_t order, int& i, int& j, int& k, int& h, int& n, int& s, int& f) {
    f = static_cast<int>(order & 1);
    s = static_cast<int>((order >> 1) & 1);
    n = static_cast<int>((order >> 2) & 1);
    i = EulSafe[(order >> 3) & 3];
    j = EulNext[i + n];
    k = EulNext[i + 1 - n];
    h = s ? k : i;
}

EulerAngles EulerAngles::EulerFromMat(const mat3<float>& m, std::uint32_t order, bool principal) {
    const double kSingular = 1.6e-6f;
    int i, j, k, h, n, s, f;
    EulGetOrd(order, i, j, k, h, n, s, f);
    double x, y, z;
    if (s) {
        const double sy =
            std::sqrt(static_cast<float>(At(m, i, j) * At(m, i, j) + At(m, i, k) * At(m, i, k)));
        if (sy > kSingular) {
            // Two angle triples describe the same rotation. The other one turns x and z by half a
            // circle and negates y here; with distinct axes y becomes half a circle minus y.
            if (principal) {
                x = std::atan2(At(m, i, j), At(m, i, k));
                y = std::atan2(sy, At(m, i, i));
                z = std::atan2(At(m, j, i), -At(m, k, i));
            } else {
                x = std::atan2(-At(m, i, j), -At(m, i, k));
                y = std::atan2(-sy, At(m, i, i));
                z = std::atan2(-At(m, j, i), At(m, k, i));
            }
        } else {
            // Near the singularity x and z turn about the same line and only their combination can
            // be recovered, so x takes all of it and z is 0.
            x = std::atan2(-At(m, j, k), At(m, j, j));
            y = std::atan2(sy, At(m, i, i));
            z = 0;
        }
    } else {
        const double cy =
            std::sqrt(static_cast<float>(At(m, i, i) * At(m, i, i) + At(m, j, i) * At(m, j, i)));
        if (cy > kSingular) {
            if (principal) {
                x = std::atan2(At(m, k, j), At(m, k, k));
                y = std::atan2(-At(m, k, i), cy);
                z = std::atan2(At(m, j, i), At(m, i, i));
            } else {
                x = std::atan2(-At(m, k, j), -At(m, k, k));
                y = std::atan2(-At(m, k, i), -cy);
                z = std::atan2(-At(m, j, i), -At(m, i, i));
            }
        } else {
            x = std::atan2(-At(m, j, k), At(m, j, j));
            y = std::atan2(-At(m, k, i), cy);
            z = 0;
        }
    }
    // The formulas cover one parity; the other needs all three signs flipped. EulerToMatrix undoes
    // this and the swap in reverse order before it computes.
    if (n) {
        x = -x;
        y = -y;
        z = -z;
    }
    if (f) {
        std::swap(x, z);
    }
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), order};
}

void EulerAngles::EulerToMatrix(const EulerAngles& angles, mat3<float>& m) {
    int i, j, k, h, n, s, f;
    EulGetOrd(angles.order, i, j, k, h, n, s, f);
    double x = angles.x, y = angles.y, z = angles.z;
    if (f) {
        std::swap(x, z);
    }
    if (n) {
        x = -x;
        y = -y;
        z = -z;
    }
    const double ci = std::cos(x), cj = std::cos(y), ch = std::cos(z);
    const double si = std::sin(x), sj = std::sin(y), sh = std::sin(z);
    const double cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
    const auto set = [&](int row, int column, double value) {
        At(m, row, column) = static_cast<float>(value);
    };
    if (s) {
        set(i, i, cj);
        set(i, j, sj * si);
        set(i, k, sj * ci);
        set(j, i, sj * sh);
        set(j, j, -cj * ss + cc);
        set(j, k, -cj * cs - sc);
        set(k, i, -sj * ch);
        set(k, j, cj * sc + cs);
        set(k, k, cj * cc - ss);
    } else {
        set(i, i, cj * ch);
        set(i, j, sj * sc - cs);
        set(i, k, sj * cc + ss);
        set(j, i, cj * sh);
        set(j, j, sj * ss + cc);
        set(j, k, sj * cs - sc);
        set(k, i, -sj);
        set(k, j, cj * si);
        set(k, k, cj * ci);
    }
}

} // namespace Vyr::Devices
