/*
 * Resizes images of byte or float channels with the kernel held in `mKernel`. The copying and
 * bilinear kernels go through `ForEachSample`, where a `Locate` function maps a destination index
 * to source samples and a lambda writes the pixel. Mitchell runs as two one-dimensional passes
 * with a temporary image between them. `Resample` checks the sizes and the channel type first, and
 * the helpers rely on that.
 */
#include "vyr/textures/images/Resampler.h"

#include "textures/images/ImageView.h"
#include "vyr/objects/Memory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace Vyr::Utilities {
namespace {

/// What `map(index, sourceCount, destinationCount)` gives for every destination index of one axis.
template <class Map>
auto TabulateAxis(int sourceCount, int destinationCount, Map map) {
    std::vector<std::invoke_result_t<Map, int, int, int>> table;
    table.reserve(destinationCount);
    for (int i = 0; i < destinationCount; ++i) {
        table.push_back(map(i, sourceCount, destinationCount));
    }
    return table;
}

/// Calls `compute(column, row, pixel)` for every destination pixel, with what `map` gives for its axes.
template <class Map, class Compute>
void ForEachSample(const SourceImage& from, const DestinationImage& to, Map map, Compute compute) {
    // The columns are the same in each row, so they are worked out once; a row position is needed
    // for one row only.
    const auto columns = TabulateAxis(from.size.x, to.size.x, map);
    for (int y = 0; y < to.size.y; ++y) {
        const auto row = map(y, from.size.y, to.size.y);
        for (int x = 0; x < to.size.x; ++x) {
            compute(columns[x], row, to.Pixel(x, y));
        }
    }
}

/// A place between two neighbouring source samples.
template <class Fraction>
struct Between {
    // Limits both neighbours to the last sample. On the far edge they coincide, so blending reads
    // the same sample twice and never goes past the end. The index must not be negative.
    Between(std::int64_t index, Fraction fraction, int count)
        : first(static_cast<int>(std::min<std::int64_t>(index, count - 1))),
          second(std::min(first + 1, count - 1)),
          fraction(fraction) {}

    // Has to be declared before `second`, whose initialiser reads it.
    int first;
    int second;
    Fraction fraction;
};

/// In 16.16 fixed point; the last destination sample lands on the far edge of the source.
Between<std::uint32_t> LocateFixed(int i, int sourceCount, int destinationCount) {
    // A single destination sample would make the divisor zero, hence the lower limit of 1.
    const std::int64_t step = 0x10000 / std::max(destinationCount - 1, 1);
    // The product is 64-bit because `step` is. From 4 samples to 3, `step` is 32768: i = 1 gives
    // index 2, and i = 2 gives index 4, which `Between` limits to 3.
    const std::int64_t position = i * step * sourceCount;
    return {position >> 16, static_cast<std::uint32_t>(position & 0xFFFF), sourceCount};
}

// Divides by the full destination count, so the last sample stops short of the edge: from 4 to 3,
// i = 2 gives position 2.67, which is index 2 with fraction 0.67.
Between<float> LocateFloat(int i, int sourceCount, int destinationCount) {
    const float position = static_cast<float>(i) / destinationCount * sourceCount;
    const float index = std::trunc(position);
    return {static_cast<std::int64_t>(index), position - index, sourceCount};
}

Between<int> LocateRounded(int i, int sourceCount, int destinationCount) {
    return {static_cast<std::int64_t>(static_cast<double>(i) * sourceCount / destinationCount + 0.5), 0,
            sourceCount};
}

// Moves whole pixels without looking into them, so it works for both channel types.
template <class Map>
void CopySamples(const SourceImage& from, const DestinationImage& to, Map map) {
    ForEachSample(from, to, map, [&](const auto& column, const auto& row, std::uint8_t* out) {
        std::memcpy(out, from.Pixel(column.first, row.first), from.bytesPerPixel);
    });
}

std::uint8_t Blend(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint32_t fx,
                   std::uint32_t fy) {
    // The fractions are cut to 8 bits, and the two weights of an axis add up to 255. The largest
    // sum is therefore 255 * 255 * 255, which fits in 32 bits and is still below 256 after the
    // shift.
    const std::uint32_t right = fx >> 8, left = (0xFFFF - fx) >> 8;
    const std::uint32_t lower = fy >> 8, upper = (0xFFFF - fy) >> 8;
    return static_cast<std::uint8_t>(((b * upper + d * lower) * right + (a * upper + c * lower) * left) >>
                                     16);
}

float Blend(float a, float b, float c, float d, float fx, float fy) {
    return (1 - fx) * (1 - fy) * a + fx * (1 - fy) * b + (1 - fx) * fy * c + fx * fy * d;
}

template <class Channel, class Map>
void BlendSamples(const SourceImage& from, const DestinationImage& to, Map map) {
    // The blend runs per channel, so the byte size of the pixel is turned into a channel count.
    // The type of the fraction from `map` must match the `Blend` overload for `Channel`.
    const int channels = from.bytesPerPixel / static_cast<int>(sizeof(Channel));
    const auto at = [&](int x, int y) { return reinterpret_cast<const Channel*>(from.Pixel(x, y)); };
    ForEachSample(from, to, map, [&](const auto& column, const auto& row, std::uint8_t* out) {
        const Channel *a = at(column.first, row.first), *b = at(column.second, row.first);
        const Channel *c = at(column.first, row.second), *d = at(column.second, row.second);
        for (int k = 0; k < channels; ++k) {
            reinterpret_cast<Channel*>(out)[k] = Blend(a[k], b[k], c[k], d[k], column.fraction, row.fraction);
        }
    });
}

// The Mitchell-Netravali cubic with B = C = 1/3. Both pieces give 1/18 at distance 1, so they join
// without a step. Farther out the weights turn negative, about -0.035 at 1.5, so a weighted sum
// can leave the range of its inputs.
double Mitchell(double x) {
    const double t = std::fabs(x);
    if (t < 1.0) {
        return (7.0 * t * t * t - 12.0 * t * t + 16.0 / 3.0) / 6.0;
    }
    if (t < 2.0) {
        return (-7.0 / 3.0 * t * t * t + 12.0 * t * t - 20.0 * t + 32.0 / 3.0) / 6.0;
    }
    return 0.0;
}

struct Contribution {
    int index;
    double weight;
};

int Mirror(int index, int count) {
    // Reflects about the edge sample without repeating it: with 5 samples, -1 becomes 1 and 5
    // becomes 3.
    const int mirrored = index < 0 ? -index : index >= count ? 2 * count - index - 2 : index;
    return std::clamp(mirrored, 0, count - 1); // One reflection can overshoot a very small source.
}

// Lists the source samples and weights for one destination index. Halving 8 samples to 4 gives a
// squeeze of 0.5, so index 1 has its centre at 2 and a reach of 4. The samples from -1 to 5 get
// nonzero weights, and -1 is mirrored to 1. An index may occur twice; both weights then count.
std::vector<Contribution> Contributions(int i, int sourceCount, int destinationCount) {
    const double scale = static_cast<double>(destinationCount) / sourceCount;
    const double squeeze = std::min(scale, 1.0); // Shrinking widens the filter.
    const double centre = i / scale;
    const double reach = std::min(2, sourceCount) / squeeze;
    const int first = static_cast<int>(scale < 1.0 ? centre - reach : std::floor(centre - reach + 1.0));

    std::vector<Contribution> contributions;
    for (int j = first; j <= static_cast<int>(centre + reach); ++j) {
        // A filter stretched over more samples would add up to more than 1, so each weight is
        // scaled by the same factor.
        if (const double weight = Mitchell((centre - j) * squeeze) * squeeze; weight != 0.0) {
            contributions.push_back({Mirror(j, sourceCount), weight});
        }
    }
    return contributions;
}

/// Sums the pixels that lie `step` bytes apart from `line` on into the pixel `out`.
template <class Channel>
void Accumulate(const std::vector<Contribution>& contributions, const std::uint8_t* line, std::ptrdiff_t step,
                int bytesPerPixel, std::uint8_t* out) {
    constexpr bool kIsByte = std::is_same_v<Channel, std::uint8_t>;
    for (int offset = 0; offset < bytesPerPixel; offset += sizeof(Channel)) {
        // The final cast truncates, so bytes start from 0.5 to be rounded.
        double sum = kIsByte ? 0.5 : 0.0;
        for (const auto& [index, weight] : contributions) {
            sum += weight * *reinterpret_cast<const Channel*>(line + index * step + offset);
        }
        *reinterpret_cast<Channel*>(out + offset) =
            static_cast<Channel>(kIsByte ? std::clamp(sum, 0.0, 255.0) : sum);
    }
}

template <class Channel>
bool FilterMitchell(const SourceImage& from, const DestinationImage& to) {
    const int bytes = from.bytesPerPixel;
    const int pitch = to.size.x * bytes;
    // Holds the image at its new width and old height: 800 x 600 to 100 x 75 needs 100 x 600
    // pixels. The vertical pass reads many rows for each one it writes, so all of them must be
    // finished first.
    const std::unique_ptr<void, VyrDeleter> buffer(
        VyrAllocate(static_cast<std::size_t>(pitch) * from.size.y));
    // Nothing has been written to the destination yet.
    if (!buffer) {
        return false;
    }
    const DestinationImage narrowed(buffer.get(), {to.size.x, from.size.y}, pitch, bytes);

    const auto columns = TabulateAxis(from.size.x, to.size.x, Contributions);
    for (int y = 0; y < from.size.y; ++y) {
        for (int x = 0; x < to.size.x; ++x) {
            Accumulate<Channel>(columns[x], from.Pixel(0, y), bytes, bytes, narrowed.Pixel(x, y));
        }
    }
    for (int y = 0; y < to.size.y; ++y) {
        const auto rows = Contributions(y, from.size.y, to.size.y);
        for (int x = 0; x < to.size.x; ++x) {
            // The same routine walks down a column here: it starts at the top pixel and steps by
            // the pitch instead of the pixel size.
            Accumulate<Channel>(rows, narrowed.Pixel(x, 0), pitch, bytes, to.Pixel(x, y));
        }
    }
    return true;
}

} // namespace

bool AImageResampler::Resample(const void* source, const vec2<int>& sourceSize, int sourcePitch,
                               int bytesPerPixel, EChannelType channelType, void* destination,
                               const vec2<int>& destinationSize, int destinationPitch) {
    const SourceImage from(source, sourceSize, sourcePitch, bytesPerPixel);
    const DestinationImage to(destination, destinationSize, destinationPitch, bytesPerPixel);
    // Empty sides have to be refused before the kernels run, since they divide by the counts.
    // After this check only a failed allocation in `FilterMitchell` returns false.
    if (!RequireBytesOrFloats(channelType) || from.IsEmpty() || to.IsEmpty()) {
        return false;
    }
    const bool hasBytes = channelType == EChannelType::UInt8;
    switch (mKernel) {
        case EKernel::Rounded: CopySamples(from, to, LocateRounded); break;
        case EKernel::Truncated:
            // Bytes and floats use different position maps, so the same sizes can pick different
            // pixels: from 4 samples to 3, the last one reads index 3 for bytes and 2 for floats.
            hasBytes ? CopySamples(from, to, LocateFixed) : CopySamples(from, to, LocateFloat);
            break;
        case EKernel::Bilinear:
            hasBytes ? BlendSamples<std::uint8_t>(from, to, LocateFixed)
                     : BlendSamples<float>(from, to, LocateFloat);
            break;
        case EKernel::Mitchell:
            return hasBytes ? FilterMitchell<std::uint8_t>(from, to) : FilterMitchell<float>(from, to);
    }
    return true;
}

} // namespace Vyr::Utilities
