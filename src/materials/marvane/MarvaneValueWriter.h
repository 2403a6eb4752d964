#pragma once

// Writing a Marvane-family material's values into an instance of its effect, by the names that its graphs
// expose.

#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/materials/MarvaneNames.h"
#include "vyr/materials/MaterialSources.h"

namespace Vyr::Devices {

/// Writes by name into the values of one parameter set; a name that the set lacks writes nothing.
class MarvaneValueWriter {
public:
    MarvaneValueWriter(const AParameterSet& parameters, ParameterValues& values)
        : mParameters(parameters), mValues(values) {}

    template <class T>
    void Value(UString* name, const T& value) {
        const int index = mParameters.IndexOfName(name);
        if (index >= 0) {
            mValues.Value(index, value);
        }
    }

    /// A map under the texture names of `channel`; a null texture writes nothing.
    void Map(UString* channel, TextureInstance* texture) {
        const MarvaneChannelRecord* record = MarvaneNames().Record(channel);
        if (record && texture) {
            const MarvaneTextureNames& t = record->texture;
            SetMapParameterValues(mParameters, mValues, texture, t.map, t.samp, t.texTransform, t.texTint,
                                  t.texInvert);
        }
    }

    /// A noise table: its texture and sampler only.
    void Table(TextureInstance* texture, UString* name, UString* sampler) {
        SetMapParameterValues(mParameters, mValues, texture, name, sampler, nullptr, nullptr, nullptr);
    }

    /// A colour or scalar channel: a literal under `valueName`, a map under the channel's names; the kinds
    /// that the graph wires itself write nothing.
    template <class Source>
    void Channel(const Source& source, UString* valueName, UString* channel) {
        if (source.Source() == Source::SourceLiteral) {
            Value(valueName, source.Literal());
        } else if (source.Source() == Source::SourceMap) {
            Map(channel, source.Map());
        }
    }

    /// A bump map under the bump names of `channel`, which must have them.
    void Bump(const BumpMap* bump, UString* channel, bool isNormal) {
        const MarvaneBumpNames& b = MarvaneNames().Record(channel)->bump;
        SetBumpMapParameterValues(mParameters, mValues, bump, b.map, b.samp, b.texTransform, b.bumpScale,
                                  isNormal);
    }

private:
    const AParameterSet& mParameters;
    ParameterValues& mValues;
};

} // namespace Vyr::Devices
