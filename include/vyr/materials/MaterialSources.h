#pragma once

// Wiring a material channel's source into a fragment input, and writing a map's values into an instance.

#include "vyr/materials/ChannelSources.h"

#include <vector>

namespace Vyr::Devices {

class AFragment;
class AParameterSet;
class FragmentGraph;
class InParameter;
class OutParameter;
class ParameterValues;

/// Keeps the fragments that the graph builders make on this thread while it lives, so that none is lost:
/// when it ends, a fragment that nothing else holds (no graph, no caller) has its connections cut and is
/// freed; the others stay with their holders. Scopes nest; fragments go to the innermost.
class VYR_DEVICES_API MarvaneGraphScope {
public:
    MarvaneGraphScope();
    MarvaneGraphScope(const MarvaneGraphScope&) = delete;
    MarvaneGraphScope& operator=(const MarvaneGraphScope&) = delete;
    ~MarvaneGraphScope();

    /// A new copy of the registered fragment; null when the class factory has none. Outside a scope the copy
    /// is the caller's, with no reference taken.
    static AFragment* Make(UString* name);

private:
    std::vector<AFragment*> mMade; ///< One reference on each.
    MarvaneGraphScope* mOuter;
};

/// Wires a scalar source into `target`: a literal names the target's fragment after the channel (so that its
/// unconnected input becomes the channel's parameter), the vertex alpha comes through "wOfFloat4" from
/// "C_4F", a map through "texture2Transform" (named after the channel, sampled at `uv` when given) and
/// "averageOfFloat3", a fragment by its output 0. A literal or a map with a null name does nothing.
VYR_DEVICES_API void ConnectFloatSource(const FloatSource& source, InParameter* target, UString* name,
                                        OutParameter* uv);

/// Wires a colour source into `target`: a literal as for scalars; the extra colour gives the target the
/// semantic "ExtraColorAndAlpha"; the vertex colour names the target itself "C_4F"; a map comes straight
/// from a "texture2Transform"; a fragment by its output 0.
VYR_DEVICES_API void ConnectColorSource(const ColorSource& source, InParameter* target, UString* name,
                                        OutParameter* uv);

/// Gives the first input named `from` of each member, last member first, the name `to`, and does the same
/// inside every member that is a graph.
VYR_DEVICES_API void RenameGraphInputs(FragmentGraph& graph, UString* from, UString* to);

/// Writes a map's texture, sampler, transform, tint and invert switch under those names; a null name, or
/// one that the parameters lack, writes nothing. A written transform is also recorded on the texture, as a
/// `ParameterDependencyInfo` of its index. A null texture writes nothing.
VYR_DEVICES_API void SetMapParameterValues(const AParameterSet& parameters, ParameterValues& values,
                                           TextureInstance* texture, UString* mapName, UString* samplerName,
                                           UString* transformName, UString* tintName, UString* invertName);

/// Writes a bump map's texture, transform, sampler and scale: for `scalarScale` (a normal map) the scale's
/// x as a float, otherwise both components. The transform's index is recorded on the texture even when the
/// parameters lack it. A null bump map, or one without a texture, writes nothing.
VYR_DEVICES_API void SetBumpMapParameterValues(const AParameterSet& parameters, ParameterValues& values,
                                               const BumpMap* bump, UString* mapName, UString* samplerName,
                                               UString* transformName, UString* scaleName, bool scalarScale);

} // namespace Vyr::Devices
