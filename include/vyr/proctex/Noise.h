#pragma once

// Perlin's gradient noise. It lies within [-1, 1], is 0 at whole coordinates, repeats every 512 units and is
// the same in every process. Any thread may call these functions.

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/math/Vector.h"

#include <span>

namespace Vyr::Devices {

/// Builds the shared tables now; otherwise their first use does.
VYR_DEVICES_API void InitNoiseTables();

VYR_DEVICES_API float Noise1(float x);
VYR_DEVICES_API float Noise2(const vec2<float>& p);
VYR_DEVICES_API float Noise3(const vec3<float>& p);
VYR_DEVICES_API float Noise4(const vec3<float>& p, float w);
/// `Noise4` of many points at one `w`, with the same values. Points that lie near each other in order are
/// the fastest. Writes as many values as there are both points and room for.
VYR_DEVICES_API void Noise4(std::span<const vec3<float>> points, float w, std::span<float> noise);

/// A sum of octaves of `Noise3`, or of their absolute values, each with twice the frequency and half the
/// weight of the one before. A fraction of an octave counts as a whole one.
VYR_DEVICES_API float FractalNoise3(const vec3<float>& p, float octaves, bool absolute);

/// 27 pseudo-random bits for a point of the integer lattice.
VYR_DEVICES_API std::uint32_t NoiseLatticeHash(int x, int y, int z);

} // namespace Vyr::Devices
