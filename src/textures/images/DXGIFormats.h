#pragma once

#include "vyr/foundation/Fwd.h"

#include <cstdint>

namespace Vyr::Devices {

constexpr std::uint32_t kDXGIUnknown = 0;

/// The format's number in the published DXGI enumeration, or `kDXGIUnknown`.
std::uint32_t ToDXGIFormat(EFormat format);
/// The lower of two formats that share a number; `EFORMAT_UNKNOWN` for a number that none has.
EFormat FromDXGIFormat(std::uint32_t number);

} // namespace Vyr::Devices
