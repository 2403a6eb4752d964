// The format cache makes and shares the vertex formats of the buffers above.

#include "vyr/system/caches/FormatCache.h"

#include "vyr/buffers/VertexFormat.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"

namespace Vyr::Devices {
namespace {

// Turns a name, a code of bits or a described layout into a vertex format that requests share. A
// request searches the entries under the cache's lock and, unless it was by name, enters a new
// format when nothing matches. Requests for one stream of a format, or for several formats as
// streams, first build a local format and then follow the path of a described layout.
bool AddToStream(AVertexFormat& format, VertexField field, int stream) {
    field.StreamIndex(stream);
    return format.AddField(field) >= 0;
}

} // namespace

FormatCache::FormatCache(AVirtualDevice* device) : ResourceCache(device) {
    Name(VYR_NAME(L"FormatCache"));
}

// A search that failed passes -1 here, and the Acquire methods depend on getting null back for it.
AVertexFormat* FormatCache::FormatAt(int index) const {
    return static_cast<AVertexFormat*>(EntryAt(index));
}

template <class Predicate>
int FormatCache::Find(Predicate matches) const {
    // Acquire already holds this lock when it searches, and keeps it until the index has been
    // turned into a format, since a removal in between could shift the entries.
    const Threads::Lock lock(SyncRoot());
    for (int i = 0; i < mResources.Count(); ++i) {
        if (matches(*static_cast<const AVertexFormat*>(mResources[i]))) {
            return i;
        }
    }
    return -1;
}

int FormatCache::IndexOf(EVertexFormat bits) const {
    // The same fields in several streams, or at other offsets, have the same bits.
    return Find([&](const AVertexFormat& cached) {
        return cached.UsesDefaultFieldTypes() && cached.FormatBits() == bits &&
               VertexFormat::HasStandardLayout(cached, bits);
    });
}

int FormatCache::IndexOf(const AVertexFormat* format) const {
    return Find([&](const AVertexFormat& cached) { return cached.ValueEquals(format); });
}

int FormatCache::IndexOf(UString* name) const {
    // Names are compared as pointers, not as text. A null name finds nothing, so two unnamed
    // formats do not match through their missing names.
    return name ? Find([&](const AVertexFormat& cached) { return cached.Name() == name; }) : -1;
}

AVertexFormat* FormatCache::Enter(const AutoPtr<AVertexFormat>& format) {
    if (!format) {
        return nullptr;
    }
    format->VirtualDevice(VirtualDevice());
    format->FormatBits(); // Computed now, so that the threads that share the format only read it.
    // The caller's pointer may be the last reference when the add fails, so null is answered then
    // instead of a format about to be freed.
    return InternalAdd(format) ? format.Get() : nullptr;
}

AVertexFormat* FormatCache::Acquire(UString* name) {
    const Threads::Lock lock(SyncRoot());
    return FormatAt(IndexOf(name));
}

AVertexFormat* FormatCache::Acquire(EVertexFormat bits) {
    const Threads::Lock lock(SyncRoot());
    if (AVertexFormat* cached = FormatAt(IndexOf(bits))) {
        return cached;
    }

    // The division drops the bits below the first texture coordinate set, and the width counts up
    // to the highest one left. A quotient of binary 101 needs 3 sets, although the middle one is
    // absent. Too many sets bring a warning, and the format is still made.
    const int setsNeeded = std::bit_width(ToBits(bits) / ToBits(EVertexFormat::TexCoord0));
    if (VirtualDevice() && setsNeeded > VirtualDevice()->Caps()->MaxTexcoords()) {
        ObjModel::Warning(L"texture coordinate index is too large");
    }
    return Enter(new VertexFormat(bits));
}

AVertexFormat* FormatCache::Acquire(const AVertexFormat* format) {
    if (!format) {
        return nullptr;
    }
    const Threads::Lock lock(SyncRoot());
    // The name wins over the content: an entry of the same name is answered even if its fields
    // differ.
    if (AVertexFormat* named = Acquire(format->Name())) {
        return named;
    }
    if (AVertexFormat* equal = FormatAt(IndexOf(format))) {
        return equal;
    }

    const AutoPtr<AVertexFormat> copy = format->Clone();
    if (copy) {
        copy->Name(format->Name());
        // Sorting the copy leaves the caller's field order as it was.
        copy->SortFields(EVtxFieldSupport::Full);
    }
    return Enter(copy);
}

AVertexFormat* FormatCache::Acquire(const AVertexFormat* format, int stream) {
    if (!format || stream < 0 || stream >= format->StreamCount()) {
        return nullptr;
    }
    if (format->StreamCount() == 1) {
        return Acquire(format);
    }

    VertexFormat single;
    for (const VertexField& field : format->Fields()) {
        if (field.StreamIndex() == stream) {
            // The field is passed by value, so renumbering it to stream 0 does not touch the
            // source format.
            AddToStream(single, field, 0);
        }
    }
    // The address of a local may be passed, because a miss stores a clone of it.
    return Acquire(&single);
}

AVertexFormat* FormatCache::Acquire(const AVertexFormat* const* formats, int count) {
    if (!formats || count < 1) {
        return nullptr;
    }
    if (count == 1) {
        return Acquire(formats[0]);
    }

    VertexFormat combined;
    for (int stream = 0; stream < count; ++stream) {
        if (!formats[stream]) {
            return nullptr;
        }
        for (const VertexField& field : formats[stream]->Fields()) {
            // The position in the array decides the stream, whatever stream the field had: the
            // fields of formats[1] all go to stream 1.
            if (!AddToStream(combined, field, stream)) {
                return nullptr;
            }
        }
    }
    return Acquire(&combined);
}

AVertexFormat* AcquireFormat(AVirtualDevice* device, UString* name) {
    return device->Caches().VertexFormats().Acquire(name);
}

AVertexFormat* AcquireFormat(AVirtualDevice* device, EVertexFormat code) {
    return device->Caches().VertexFormats().Acquire(code);
}

AVertexFormat* AcquireFormat(AVirtualDevice* device, AVertexFormat* format) {
    return device->Caches().VertexFormats().Acquire(format);
}

AVertexFormat* AcquireFormat(AVirtualDevice* device, AVertexFormat* format, int stream) {
    return device->Caches().VertexFormats().Acquire(format, stream);
}

AVertexFormat* AcquireFormat(AVirtualDevice* device, AVertexFormat* const* formats, int count) {
    return device->Caches().VertexFormats().Acquire(formats, count);
}

} // namespace Vyr::Devices
