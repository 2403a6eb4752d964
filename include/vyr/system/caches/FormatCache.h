#pragma once

#include "vyr/objects/Formats.h"
#include "vyr/system/caches/ResourceCache.h"

namespace Vyr::Devices {

class AVertexFormat;

/// Owns one shared instance of each distinct vertex format. The formats that it answers must not be changed,
/// and one that is to be kept beyond the frame needs a reference.
class VYR_DEVICES_API FormatCache : public ResourceCache<ResourceListWithOwning>,
                                    public NetObjectCountImpl<FormatCache> {
public:
    VYR_COUNTED(FormatCache)

    explicit FormatCache(AVirtualDevice* device = nullptr);

    /// The format with the standard fields of `bits`, interleaved in one stream.
    AVertexFormat* Acquire(EVertexFormat bits);
    /// The cached format of that name, or null.
    AVertexFormat* Acquire(UString* name);
    /// The cached format with the name of `format`, or else one equal to it, or else a new, sorted copy.
    AVertexFormat* Acquire(const AVertexFormat* format);
    /// One stream of `format` as a format of its own; null for a stream that it does not have.
    AVertexFormat* Acquire(const AVertexFormat* format, int stream);
    /// The format whose stream i has the fields of `formats[i]`.
    AVertexFormat* Acquire(const AVertexFormat* const* formats, int count);

    using ResourceCache::IndexOf;
    int IndexOf(EVertexFormat bits) const;
    int IndexOf(const AVertexFormat* format) const;
    int IndexOf(UString* name) const;

private:
    template <class Predicate>
    int Find(Predicate matches) const;
    AVertexFormat* FormatAt(int index) const;
    AVertexFormat* Enter(const AutoPtr<AVertexFormat>& format);
};

} // namespace Vyr::Devices
