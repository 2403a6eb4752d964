// How a multi mesh assembles a geometry instance from the streams that a vertex format needs.

#include "vyr/geometry/MultiMesh.h"
#include "vyr/system/caches/CacheAccess.h"

#include <algorithm>

namespace Vyr::Devices {

namespace {

/// The name of the stream that a field asks for, or null.
UString* StreamNameOf(const VertexField& field) {
    // The field name takes precedence; the usage name steps in only for a Named field without one.
    const bool onlyHasUsageName = !field.FieldName() && field.FieldUsage() == EVertexFieldUsage::Named;
    return onlyHasUsageName ? field.UsageName() : field.FieldName();
}

/// A set of streams and its format, built side by side.
class StreamSetBuilder {
public:
    explicit StreamSetBuilder(AVirtualDevice* device)
        : mStreams(new VertexBufferSet(device, nullptr, kCapacity)) {}

    /// A stream that holds this one field.
    void AddSole(AVertexBuffer& stream, VertexField field) {
        mStreams->Add(&stream);
        // In the required format the field may sit behind others, say at offset 12, but in a
        // stream of its own it starts at 0.
        field.Offset(0);
        AddField(field);
    }

    /// A stream that `wanted` is to be read from. One of several fields brings them all.
    void Add(AVertexBuffer& stream, const VertexField& wanted) {
        const AVertexFormat* format = stream.VertexFormat();
        // Without several fields to choose from, the wanted field itself describes the stream,
        // including its type.
        if (!format || format->FieldCount() == 1) {
            return AddSole(stream, wanted);
        }
        mStreams->Add(&stream);
        for (VertexField field : format->Fields()) {
            // The field takes the name under which it was asked for, so the set's format agrees
            // with the required one.
            if (field.FieldUsage() == wanted.FieldUsage()) {
                field.FieldName(wanted.FieldName());
            }
            AddField(field);
        }
    }

    /// The set with its format, which its device's cache shares if it has a device.
    VertexBufferSet* Finish() {
        // A set without fields is left without a format. Without a device the format is cloned,
        // since mFormat ends with the builder.
        if (mFormat.FieldCount() > 0) {
            AVirtualDevice* device = mStreams->VirtualDevice();
            mStreams->VertexFormat(device ? AcquireFormat(device, &mFormat) : mFormat.Clone());
        }
        // The builder still holds the set, so the caller must take hold of it before the builder
        // goes out of scope.
        return mStreams;
    }

private:
    static constexpr int kCapacity = 8;

    void AddField(VertexField field) {
        // The stream must have been added first: its index is the last one, so the third stream's
        // fields get 2.
        field.StreamIndex(mStreams->StreamCount() - 1);
        mFormat.AddField(field);
    }

    AutoPtr<VertexBufferSet> mStreams;
    VertexFormat mFormat;
};

} // namespace

// Reuses an instance that matches format, primitive type and index buffer; a null name accepts
// whatever name it has. Without a required format an existing instance may be found, but no new
// one is made.
GeomInstance* MultiMesh::AcquireGeomInstance(UString* name, AVertexFormat* required, int subGeomIndex) {
    const SSubGeom* subGeom = SubGeom(subGeomIndex);
    if (!subGeom) {
        return nullptr;
    }
    for (GeomInstance* instance : mInstances) {
        if (instance->Match(required, subGeom->mPrimitiveType, subGeom->mIndexBuffer) &&
            (!name || instance->Name() == name)) {
            return instance;
        }
    }
    GeomInstance* instance = required ? NewInstance(name, *required, *subGeom) : nullptr;
    if (instance) {
        mInstances.Add(instance);
    }
    return instance;
}

GeomInstance* MultiMesh::AcquireGeomInstance(UString* name, AVertexFormat* required, UString* subGeomName) {
    return AcquireGeomInstance(name, required, IndexOfSubGeom(subGeomName));
}

GeomInstance* MultiMesh::NewInstance(UString* name, AVertexFormat& required, const SSubGeom& subGeom) {
    // The loop reads mBoxes by stream index, so each stream must have its box by now.
    CompleteBoxes();
    StreamSetBuilder shared(VirtualDevice());
    StreamSetBuilder indirect(VirtualDevice());
    Box3 box;
    for (const VertexField& field : required.Fields()) {
        const int index = IndexOfVertexStream(field.FieldUsage(), StreamNameOf(field));
        AVertexBuffer* stream = VertexStream(index);
        if (!stream) {
            // One field without a stream fails the whole instance; the mesh's own streams are
            // untouched.
            return nullptr;
        }
        shared.Add(*stream, field);
        if (field.FieldUsage() == EVertexFieldUsage::Position) {
            box.Extend(mBoxes[index]);
        }
        if (AVertexBuffer* indices = IndirectStream(field.FieldUsage(), StreamNameOf(field))) {
            VertexField indexField = field;
            // An indirect stream holds one integer per entry in place of the field's data. The
            // copy keeps usage and name, but a three-component position, for instance, is declared
            // as a single integer.
            indexField.FieldType(EVertexFieldType::Int1);
            indirect.AddSole(*indices, indexField);
        }
    }
    // With no indirect streams in the mesh the instance gets null. If there are some, but none for
    // these fields, it gets an empty set without a format.
    return new GeomInstance(this, name, subGeom.mPrimitiveType, &required,
                            IndirectStreamCount() > 0 ? indirect.Finish() : nullptr, shared.Finish(),
                            subGeom.mIndexBuffer, &box);
}

// A null name gives -1, even if there are instances without a name.
int MultiMesh::IndexOfGeomInstance(UString* name) const {
    const auto* found = std::ranges::find_if(
        mInstances, [name](const GeomInstance* instance) { return instance->Name() == name; });
    return name && found != mInstances.end() ? static_cast<int>(found - mInstances.begin()) : -1;
}

GeomInstance* MultiMesh::GeomInstanceAt(int index) const {
    return index >= 0 && index < GeomInstanceCount() ? mInstances[index] : nullptr;
}

} // namespace Vyr::Devices
