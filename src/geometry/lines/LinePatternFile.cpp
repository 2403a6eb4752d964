/*
 * Reads a line pattern from a binary file: a header of 8 bytes, then as many records of 16 bytes
 * as it announces. The announced count is checked against the file size before memory is reserved
 * for it.
 */
#include "geometry/lines/LinePatternFile.h"

#include "vyr/objects/OS.h"

#include <bit>
#include <cstdint>

namespace Vyr::Utilities {

namespace {

struct Header {
    std::int32_t recordCount;
    float value;
};

using Record = vec4<float>;

static_assert(sizeof(Header) == 8 && sizeof(Record) == 16 && std::endian::native == std::endian::little,
              "the file is read as it is");

// Computed in 64 bits, since a large count times 16 overflows 32. Three records need 8 + 3 * 16 =
// 56 bytes; a longer file passes too.
bool HasRoomFor(std::int32_t recordCount, const OS::FileStatus& file) {
    return std::int64_t{sizeof(Header)} + std::int64_t{sizeof(Record)} * recordCount <= file.size;
}

} // namespace

std::optional<LinePattern> ReadLinePatternFile(std::wstring_view path) {
    OS::FileStatus status;
    const OS::File file = OS::wstat(path, status) ? OS::ufopen(path, "rb") : nullptr;
    Header header;
    // The count must be known to be positive before the size check, which a negative count would
    // pass.
    if (!file || std::fread(&header, sizeof header, 1, file.get()) != 1 || header.recordCount < 1 ||
        !HasRoomFor(header.recordCount, status)) {
        return std::nullopt;
    }
    const auto count = static_cast<std::size_t>(header.recordCount);
    LinePattern pattern{header.value, std::vector<Record>(count)};
    if (std::fread(pattern.records.data(), sizeof(Record), count, file.get()) != count) {
        return std::nullopt;
    }
    return pattern;
}

} // namespace Vyr::Utilities
