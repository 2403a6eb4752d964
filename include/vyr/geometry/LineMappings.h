#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/List.h"

#include <cstdint>

namespace Vyr::Devices {

/// Ties a run of a mesh's index positions to the one line that the user sees there.
struct LineMappingDesc {
    std::uint32_t rangeStart = 0;
    std::uint32_t rangeEnd = 0;    ///< The last position of the run, not the one after it.
    std::uint32_t firstVertex = 0; ///< The ends of the line itself.
    std::uint32_t lastVertex = 0;
    std::uint32_t hostData = 0;
    std::int32_t line = 0; ///< Negative when the run belongs to no line.

    bool operator==(const LineMappingDesc&) const = default;
};

/// What a host attaches to a geometry, under `AttachmentName`, after it has cut styled lines into many
/// segments, so that picking and extraction still deal in whole lines. The records are sorted by their
/// start and do not overlap.
class VYR_DEVICES_API LineMappings : public ARefCounted,
                                     public _ArrayList<LineMappingDesc>,
                                     public NetObjectCountImpl<LineMappings> {
public:
    VYR_OBJECT(LineMappings, ARefCounted, L"Vyr.Devices.LineMappings")

    using ARefCounted::operator new;
    using ARefCounted::operator delete;

    static UString* AttachmentName() { return VYR_NAME(L"LineIndexMapping"); }

    /// The record whose run holds the position, or -1.
    int BinarySearch(int position) const;
    /// The line at a position and its two ends; -1, with the ends left alone, when no record holds it.
    int GetLineIndices(int position, unsigned& first, unsigned& last) const;

    std::uint64_t hostData = 0;
};

} // namespace Vyr::Devices
