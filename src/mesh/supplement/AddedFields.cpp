/*
 * Adds fields to the vertices of an existing buffer, either by copying them into a wider buffer or
 * by putting each field into a stream of its own. AddFields chooses the way and leaves the work to
 * a BufferExtender, AddField does this for one field and replaces the caller's pointer, and
 * AddVertexIndexField also writes each vertex's number into the field. A failure shows as null or
 * false and leaves the caller's pointer as it was.
 */
#include "foundation/Scratch.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/buffers/VertexBufferSet.h"
#include "vyr/geometry/MeshSupplement.h"
#include "vyr/objects/math/Vector.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CachesOf.h"
#include "vyr/system/caches/FormatCache.h"

#include <algorithm>

namespace Vyr::Devices {
namespace {

/// Destroys a new buffer on which nobody holds a reference yet.
void Discard(AVertexBuffer* buffer) {
    const AutoPtr<AVertexBuffer> lastReference = buffer;
}

/// Makes formats and buffers to go with an existing buffer: on its device, and as large.
class BufferExtender {
public:
    BufferExtender(AVertexBuffer& source, ACacheManager& caches, bool zeroFill)
        : mSource(source), mCaches(caches), mZeroFill(zeroFill) {}

    /// A new buffer whose vertices end with the fields.
    AVertexBuffer* Interleave(std::span<const VertexField> fields) const {
        // Offsets count in words and go on from the end of the old vertex. After a stride of 8, a
        // Float3 and a Float2 land at 8 and 11.
        int offset = mSource.VertexFormat()->Stride();
        const AutoPtr<AVertexFormat> format = Extend(mSource.VertexFormat(), fields, [&](VertexField& field) {
            field.Offset(offset);
            offset += field.SizeInWords();
        });
        AVertexBuffer* wider = NewStream(format);
        // The new buffer has not been handed to anyone yet, so a failed copy has to destroy it
        // here.
        if (wider && !CopyVertices(*wider)) {
            Discard(wider);
            return nullptr;
        }
        return wider;
    }

    /// The source if it is a set, else a new set around it, with one more stream for each field.
    AVertexBuffer* AddStreams(std::span<const VertexField> fields) const {
        // New streams are numbered after those of the format: with two present, two fields get 2
        // and 3. This fits only if the buffer has as many streams as its format says, hence the
        // check.
        int nextStream = mSource.VertexFormat()->StreamCount();
        if (mSource.StreamCount() != nextStream || mSource.VertexCount() < 1) {
            return nullptr;
        }
        const AutoPtr<AVertexFormat> format = Extend(mSource.VertexFormat(), fields, [&](VertexField& field) {
            field.Offset(0);
            field.StreamIndex(nextStream++);
        });
        ScratchVector<AutoPtr<AVertexBuffer>> streams;
        streams.reserve(fields.size());
        for (const VertexField& field : fields) {
            // Each stream gets a format with its one field at offset 0, while `format` describes
            // all streams together.
            const AutoPtr<AVertexFormat> alone =
                Extend(nullptr, {&field, 1}, [](VertexField& only) { only.Offset(0); });
            // The list owns the streams made so far, so returning early releases them.
            if (!format || !streams.emplace_back(NewStream(alone)) ||
                (mZeroFill && !Clear(*streams.back()))) {
                return nullptr;
            }
        }

        // Only now that nothing more can fail is an existing set changed.
        VertexBufferSet* set = InterfaceCast<VertexBufferSet>(&mSource);
        if (!set) {
            constexpr int kCapacity = 8;
            if (!(set = new VertexBufferSet(mSource.VirtualDevice(), format, kCapacity))) {
                return nullptr;
            }
            // The source goes in before the new streams, whose numbers start after its own.
            set->Add(&mSource);
        }
        set->VertexFormat(format);
        // Added in the order of the fields, in which the stream numbers were given out above.
        std::ranges::for_each(streams, [&](AVertexBuffer* stream) { set->Add(stream); });
        return set;
    }

private:
    /// The cached format that has the fields of `base`, if given, and these, each positioned by `place`.
    template <class Place>
    AVertexFormat* Extend(const AVertexFormat* base, std::span<const VertexField> fields, Place place) const {
        // Works on a clone, so that the format of the source, which is still in use, does not
        // change.
        const AutoPtr<AVertexFormat> format = base ? base->Clone() : new VertexFormat;
        // Each field is taken by value because `place` alters it, and the caller's fields must
        // stay as they are.
        for (VertexField field : fields) {
            place(field);
            if (!format || format->AddField(field) < 0) {
                return nullptr;
            }
        }
        return mCaches.VertexFormats().Acquire(format.Get());
    }

    // Passes a null format on as a null buffer, so that callers need only check the result.
    AVertexBuffer* NewStream(AVertexFormat* format) const {
        const EBufferState state =
            HasAny(mSource.BufferState(), EBufferState::Device) ? EBufferState::Device : EBufferState::System;
        return format
                   ? mCaches.Buffers().Acquire(format, mSource.VertexCount(), 0, nullptr,
                                               EResourceUsage::Default, EAccessFlags::ReadWrite, state, true)
                   : nullptr;
    }

    bool CopyVertices(AVertexBuffer& wider) const {
        const MappedStream from(mSource);
        const MappedStream to(wider, 0, EAccessFlags::Write);
        // Each vertex receives a whole source vertex, so a narrower target would be written past
        // its end.
        if (!from || !to || to.Stride() < from.Stride()) {
            return false;
        }
        for (int vertex = 0; vertex < to.VertexCount(); ++vertex) {
            // copy_n returns the end of what it wrote, which is where the added fields begin. With
            // strides 8 and 10, words 8 and 9 of each vertex are zeroed, or left unset without
            // zeroFill.
            float* const added = std::copy_n(from.Vertex(vertex), from.Stride(), to.Vertex(vertex));
            if (mZeroFill) {
                std::fill(added, to.Vertex(vertex + 1), 0.0f);
            }
        }
        return true;
    }

    static bool Clear(AVertexBuffer& stream) {
        const MappedStream mapped(stream, 0, EAccessFlags::Write);
        std::fill(mapped.Data(), mapped.Vertex(mapped.VertexCount()), 0.0f);
        return static_cast<bool>(mapped);
    }

    AVertexBuffer& mSource;
    ACacheManager& mCaches;
    bool mZeroFill;
};

bool WriteVertexIndices(AVertexBuffer& vertices, EVertexFieldUsage usage) {
    const AVertexFormat& format = *vertices.VertexFormat();
    // Both components of a vec2 are written below, so a field with fewer than two floats is
    // refused.
    if (FloatComponents(format.Field(format.IndexOf(usage)).FieldType()) < 2) {
        return false;
    }
    const MappedField<vec2<float>> field(vertices, usage);
    for (int vertex = 0; vertex < field.Count(); ++vertex) {
        field[vertex] = vec2<float>(static_cast<float>(vertex));
    }
    return static_cast<bool>(field);
}

} // namespace

AVertexBuffer* MeshSupplement::AddFields(AVertexBuffer& vertices, std::span<const VertexField> fields,
                                         bool zeroFill, bool separateStreams) {
    ACacheManager* caches = CachesOf(vertices.VirtualDevice());
    if (!caches) {
        return nullptr;
    }
    const BufferExtender extender(vertices, *caches, zeroFill);
    return OrOutOfMemory([&] {
        // Vertices that already span several streams cannot be widened as one block, so they get
        // separate streams even if the caller did not ask for them.
        return separateStreams || vertices.VertexFormat()->StreamCount() > 1 ? extender.AddStreams(fields)
                                                                             : extender.Interleave(fields);
    });
}

bool MeshSupplement::AddField(AVertexBuffer** vertices, EVertexFieldUsage usage, EVertexFieldType type,
                              bool zeroFill, bool separateStreams) {
    const AVertexFormat* format = vertices && *vertices ? (*vertices)->VertexFormat() : nullptr;
    // A usage that the format already contains is refused, not added twice.
    if (!format || format->Contains(usage)) {
        return false;
    }
    const VertexField field(usage, type);
    AVertexBuffer* extended = AddFields(**vertices, {&field, 1}, zeroFill, separateStreams);
    // For a set that was extended in place this is the same pointer as before. No reference to the
    // old buffer is released here.
    if (extended) {
        *vertices = extended;
    }
    return extended != nullptr;
}

bool MeshSupplement::AddVertexIndexField(AVertexBuffer** vertices, EVertexFieldUsage usage) {
    // Works on a local pointer, so that the caller sees a new buffer only once its indices are
    // written.
    AVertexBuffer* target = vertices ? *vertices : nullptr;
    if (!target || !target->VertexFormat()) {
        return false;
    }
    // A field that is already there is reused and overwritten, whatever it held.
    if (!target->VertexFormat()->Contains(usage) &&
        !AddField(&target, usage, EVertexFieldType::Float2, true, false)) {
        return false;
    }
    if (!WriteVertexIndices(*target, usage)) {
        // Only a buffer made here may be destroyed. If the field existed or a set grew in place,
        // target is still the caller's own buffer.
        if (target != *vertices) {
            Discard(target);
        }
        return false;
    }
    *vertices = target;
    return true;
}

} // namespace Vyr::Devices
