#pragma once

namespace Vyr::Utilities::PolylineVertex {

// The texture-coordinate sets of a converted polyline. The corner number follows the last one that is
// present.
inline constexpr int kStartSet = 0;
inline constexpr int kEndSet = 1;
inline constexpr int kNextSet = 2;
inline constexpr int kDistanceSet = 3;

} // namespace Vyr::Utilities::PolylineVertex
