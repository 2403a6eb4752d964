#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/Tables.h"

#include <cstdio>

namespace Vyr::Devices {

class FaceWrapper;
class MeshData;

/// One kind of data about a mesh, held by its `MeshData`. A copy has tables of its own. Each channel's
/// `DebugOutput` writes its tables as text and leaves the stream open.
class VYR_DEVICES_API AMeshChannel : public ARefCounted {
public:
    VYR_INTERFACE(AMeshChannel, ARefCounted, L"AMeshChannel")

    virtual bool HasPersistentData() const { return false; }
    /// An estimate in bytes.
    virtual std::uint64_t ChannelSize() const = 0;
};

/// A channel that follows from the mesh and from other channels.
class VYR_DEVICES_API ADerivedMeshChannel : public AMeshChannel {
public:
    VYR_INTERFACE(ADerivedMeshChannel, AMeshChannel, L"ADerivedMeshChannel")

    /// Replaces `names` by the class names of the channels that `ConstructData` reads.
    virtual void ChannelDependencies(ListOfPUStrings& names) const = 0;
    /// False, leaving the channel empty, when a dependency is not built or the buffers cannot be used.
    virtual bool ConstructData(MeshData* mesh) = 0;

    /// Whether the last `ConstructData` succeeded, with no `Clear` since.
    bool IsBuilt() const { return mBuilt; }

protected:
    template <class... Channels>
    static void ListNames(ListOfPUStrings& names) {
        names.Clear();
        (names.Add(Channels::InterfaceID()), ...);
    }

    bool mBuilt = false;
};

} // namespace Vyr::Devices
