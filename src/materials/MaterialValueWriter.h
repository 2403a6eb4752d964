#pragma once

// Writing a fragment-built material's values into an instance of its effect, by the names that its graph
// leaves as parameters. A name that the effect lacks writes nothing, and a source that the graph wires itself
// (vertex, extra colour, fragment) needs no value.

#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/materials/MaterialSources.h"

#include <vector>

namespace Vyr::Devices {

/// The parameters that a textured channel's map is written to; a null name is not written.
struct MapParameterNames {
    UString* map = nullptr;
    UString* samp = nullptr;
    UString* transform = nullptr;
    UString* tint = nullptr;
    UString* invert = nullptr;
};

/// Writes by name into the values of one parameter set.
class MaterialValueWriter {
public:
    MaterialValueWriter(const AParameterSet& parameters, ParameterValues& values)
        : mParameters(parameters), mValues(values) {}

    /// Takes the indices of the values, in the order of writing, from `trail` when `replay` is set, and
    /// records them into it otherwise: every instance of one effect takes the same names in the same order.
    MaterialValueWriter(const AParameterSet& parameters, ParameterValues& values, std::vector<int>& trail,
                        bool replay)
        : mParameters(parameters), mValues(values), mTrail(&trail), mReplay(replay) {
        if (!replay) {
            trail.clear();
        }
    }

    template <class T>
    void Value(UString* name, const T& value) {
        if (const int index = IndexOf(name); index >= 0) {
            mValues.Value(index, value);
        }
    }

    /// A null texture writes nothing.
    void Map(TextureInstance* texture, const MapParameterNames& names) {
        SetMapParameterValues(mParameters, mValues, texture, names.map, names.samp, names.transform,
                              names.tint, names.invert);
    }

    /// A colour or scalar channel: a literal under `literal`, a map under `names`.
    template <class Source>
    void Channel(const Source& source, UString* literal, const MapParameterNames& names) {
        if (source.Source() == Source::SourceLiteral) {
            Value(literal, source.Literal());
        } else if (source.Source() == Source::SourceMap) {
            Map(source.Map(), names);
        }
    }

protected:
    const AParameterSet& mParameters;
    ParameterValues& mValues;

private:
    /// A replayed index is taken inline; looking a name up, and recording it, is the rare way.
    int IndexOf(UString* name) {
        if (mReplay && mNext < mTrail->size()) {
            return (*mTrail)[mNext++];
        }
        return LookUp(name);
    }

    [[gnu::noinline]] int LookUp(UString* name) {
        const int index = mParameters.IndexOfName(name);
        if (mTrail) {
            mTrail->push_back(index);
            ++mNext;
        }
        return index;
    }

    std::vector<int>* mTrail = nullptr;
    bool mReplay = false;
    std::size_t mNext = 0;
};

} // namespace Vyr::Devices
