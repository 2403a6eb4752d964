#pragma once

#include "vyr/geometry/LineMappings.h"
#include "vyr/selection/NodeState.h"

#include <unordered_set>

namespace Vyr::Devices {

class IRenderGeom;

/// The line that an element is a piece of. False when there is none.
struct MappedLine {
    int number = -1;
    unsigned first = 0, last = 0;

    explicit operator bool() const { return number >= 0; }
};

/// Null for a geometry that is null or has none.
const LineMappings* LineMappingsOf(const IRenderGeom* geometry);

/// Finds the mapped lines of a node's elements, and keeps the node's two lists of them, for one collection.
class LineTracker {
public:
    LineTracker(const IRenderGeom* geometry, const NodeState& state);
    LineTracker(const LineTracker&) = delete;
    LineTracker& operator=(const LineTracker&) = delete;

    bool IsActive() const { return mMappings != nullptr; }
    MappedLine At(int position) const;

    /// Remembers reported lines for this collection alone, rather than in the node's list.
    void ReportPrivately() { mReported = LineSet(&mPrivateList); }

    bool WasReported(const MappedLine& line) { return line && mReported.Contains(line.number); }
    void NoteReported(const MappedLine& line) { mReported.Add(line); }
    void NoteUncontained(const MappedLine& line) { mUncontained.Add(line); }

private:
    /// A list of line numbers, which may be missing, with an index so that looking one up takes no search.
    class LineSet {
    public:
        explicit LineSet(ListOfInts* list) : mList(list) {}

        bool Contains(int number);
        void Add(const MappedLine& line);

    private:
        ListOfInts* mList;
        std::unordered_set<int> mIndex;
        int mIndexedCount = 0;
    };

    const LineMappings* mMappings;
    ListOfInts mPrivateList;
    LineSet mReported;
    LineSet mUncontained;
};

} // namespace Vyr::Devices
