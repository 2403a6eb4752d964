#pragma once

// Writing a Marvane-family material's values into an instance of its effect, by the names that its graphs
// expose.

#include "materials/MaterialValueWriter.h"
#include "vyr/materials/MarvaneMaterial.h"
#include "vyr/materials/MarvaneNames.h"

namespace Vyr::Devices {

/// The family's channels go by their names in the Marvane table.
class MarvaneValueWriter : public MaterialValueWriter {
public:
    using MaterialValueWriter::Map;
    using MaterialValueWriter::MaterialValueWriter;

    /// A map under the texture names of `channel`; a null texture writes nothing.
    void Map(UString* channel, TextureInstance* texture) { Map(texture, TextureNamesOf(channel)); }

    /// A noise table: its texture and sampler only.
    void Table(TextureInstance* texture, UString* name, UString* sampler) { Map(texture, {name, sampler}); }

    /// A colour or scalar channel: a literal under `valueName`, a map under the channel's names.
    template <class Source>
    void Channel(const Source& source, UString* valueName, UString* channel) {
        MaterialValueWriter::Channel(source, valueName, TextureNamesOf(channel));
    }

    /// A bump map under the bump names of `channel`, which must have them. Unlike the advanced material's, a
    /// Marvane bump writes the bump map's own scale and no texel offset.
    void Bump(const BumpMap* bump, UString* channel, bool isNormal) {
        const MarvaneBumpNames& b = MarvaneNames().Record(channel)->bump;
        SetBumpMapParameterValues(mParameters, mValues, bump, b.map, b.samp, b.texTransform, b.bumpScale,
                                  isNormal);
    }

    /// What every material of the family writes first: the surface channels, the diffuse switch, the bump
    /// and, when the graph clips, the cut-out.
    void Surface(const MarvaneMaterialBase& material, bool cutoutInUse) {
        const MarvaneNameTable& n = MarvaneNames();
        Value(n.SurfaceNDF_value, static_cast<int>(material.SurfaceMicrofacetType()));
        Channel(material.SurfaceAlbedo(), n.SurfaceAlbedo_value, n.SurfaceAlbedo);
        Channel(material.SurfaceRoughness(), n.SurfaceRough_value, n.SurfaceRough);
        Channel(material.SurfaceAnisotropy(), n.SurfaceAniso_value, n.SurfaceAniso);
        Channel(material.SurfaceRotation(), n.SurfaceRotation_value, n.SurfaceRotation);
        Value(n.physicallyBasedDiffuse, material.UsePhysicallyBasedDiffuse());
        Bump(material.SurfaceBumpMap(), n.Bump, material.SurfaceBumpIsNormal());
        if (cutoutInUse) {
            Channel(material.SurfaceCutout(), n.SurfaceCutout, n.SurfaceCutout);
        }
    }

private:
    /// None for a channel that the table lacks, which so writes nothing.
    static MapParameterNames TextureNamesOf(UString* channel) {
        const MarvaneChannelRecord* record = MarvaneNames().Record(channel);
        if (!record) {
            return {};
        }
        const MarvaneTextureNames& t = record->texture;
        return {t.map, t.samp, t.texTransform, t.texTint, t.texInvert};
    }
};

} // namespace Vyr::Devices
