#pragma once

#include <cstdint>
#include <cstdio>

namespace Vyr::Devices {

inline bool ReadBytes(std::FILE* file, void* data, std::size_t size) {
    return std::fread(data, 1, size, file) == size;
}

inline bool WriteBytes(std::FILE* file, const void* data, std::size_t size) {
    return size == 0 || std::fwrite(data, 1, size, file) == size;
}

inline bool SeekTo(std::FILE* file, std::uint64_t position) {
    return std::fseek(file, static_cast<long>(position), SEEK_SET) == 0;
}

/// The number of bytes between the position and the end of the file; 0 when that cannot be told.
inline std::uint64_t BytesRemaining(std::FILE* file) {
    const long position = std::ftell(file);
    if (position < 0 || std::fseek(file, 0, SEEK_END) != 0) {
        return 0;
    }
    const long end = std::ftell(file);
    return SeekTo(file, position) && end > position ? end - position : 0;
}

} // namespace Vyr::Devices
