// The builder's storage, and what moves whole vertices in and out of it.

#include "vyr/buffers/VertexBufferBuilder.h"

#include "buffers/EditedBuffer.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/foundation/TransformHelper.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/caches/BufferCache.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace Vyr::Devices {
namespace {

// Counted in floats and not in vertices, since a builder made without arguments has no format yet.
constexpr std::size_t kDefaultStorageWords = 1024;
constexpr int kDefaultVertexCapacity = 128;

using Storage = std::unique_ptr<float, VyrDeleter>;

/// Zeros, so that the fields that nobody sets are the same in every run. Null when out of memory.
Storage AllocateWords(std::size_t words) {
    // At least one word is requested, so that null means out of memory even when `words` is 0.
    Storage storage(VyrAllocateArray<float>(std::max<std::size_t>(words, 1)));
    if (storage) {
        std::fill_n(storage.get(), words, 0.0f);
    } else {
        ObjModel::HandleOutOfMemory();
    }
    return storage;
}

/// Copies `words` words of each of `count` vertices.
void CopyStrided(float* to, int toStride, const float* from, int fromStride, int words, int count) {
    if (count == 0) {
        return;
    }
    // Without gaps on either side the vertices form one block, and a single copy does.
    if (words == toStride && words == fromStride) {
        std::memmove(to, from, std::size_t(words) * std::size_t(count) * sizeof(float));
        return;
    }
    // Only the first `words` of each vertex are written; the rest of the target vertex keeps its
    // values.
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        std::memcpy(to + i * toStride, from + i * fromStride, std::size_t(words) * sizeof(float));
    }
}

bool LiesWithin(const VertexField& field, int stride) {
    return field.Offset() >= 0 && field.Offset() + field.SizeInWords() <= stride;
}

/// A format of one stream keeps its data in stream 0, whichever index its fields bear.
int StreamOf(const VertexField& field, int streamCount) {
    return streamCount == 1 ? 0 : field.StreamIndex();
}

} // namespace

// A buffer being edited, together with its mapping. Builders that are copied during an edit share
// it. Members are destroyed in reverse order, so the mapping goes before the reference that keeps
// the buffer alive.
struct VertexBufferBuilder::Edit {
    Edit(AVertexBuffer* edited, EAccessFlags access) : buffer(edited), vertices(edited, access) {}

    AutoPtr<AVertexBuffer> buffer;
    MappedVertices vertices;
    int initialCount = 0; ///< What the builder saw of the buffer's vertices.
};

VertexBufferBuilder::Locator* VertexBufferBuilder::Locators::Find(EVertexFieldUsage usage) {
    // The base usage picks the member and the set picks the element: the TexCoord usage of set 2
    // leads to texCoords[2].
    switch (BaseUsage(usage)) {
        case EVertexFieldUsage::Position: return &position;
        case EVertexFieldUsage::Normal: return &normal;
        case EVertexFieldUsage::Tangent: return &tangent;
        case EVertexFieldUsage::Binormal: return &bitangent;
        case EVertexFieldUsage::DrawOrderZ: return &drawOrderZ;
        case EVertexFieldUsage::ObjectID: return &objectID;
        case EVertexFieldUsage::EdgeNormalIndex: return &edgeNormalIndex;
        case EVertexFieldUsage::Color: return &color;
        case EVertexFieldUsage::PointSize: return &pointSizes[UsageSet(usage)];
        case EVertexFieldUsage::TexCoord: return &texCoords[UsageSet(usage)];
        default: return nullptr;
    }
}

VertexBufferBuilder::Layout::Layout(AVertexFormat* vertexFormat) : format(vertexFormat) {
    // A layout without a usable format keeps a stream count of 0, which other methods take as the
    // sign that there is nothing to store.
    if (!format || format->Stride() <= 0) {
        return;
    }
    streamCount = std::min(format->StreamCount(), kMaxStreams);
    for (int stream = 0; stream < streamCount; ++stream) {
        strides[stream] = format->Stride(stream);
    }
    LocateFields();
}

void VertexBufferBuilder::Layout::LocateFields() {
    // Locators of an earlier call have to go, because EditBuffer calls this a second time with the
    // strides of the mapped streams.
    fields = {};
    for (const VertexField& field : format->Fields()) {
        const int stream = StreamOf(field, streamCount);
        Locator* locator = fields.Find(field.FieldUsage());
        // A field that would reach beyond its vertex gets no locator, so nothing is located
        // outside the stride.
        if (locator && stream >= 0 && stream < streamCount && LiesWithin(field, strides[stream])) {
            *locator = {stream, field.Offset(), field.SizeInWords()};
        }
    }
}

int VertexBufferBuilder::Layout::VertexWords() const {
    return streamCount > 0 ? format->Stride() : 0;
}

// Lays the streams one after another into one block. With strides of 3 and 2 and a capacity of
// 100, stream 0 takes words 0 to 299 and stream 1 words 300 to 499. The block must hold
// VertexWords() words for each vertex.
void VertexBufferBuilder::Layout::PlaceStreams(float* storage, int vertexCapacity) {
    capacity = vertexCapacity;
    for (int stream = 0; stream < streamCount; ++stream) {
        streams[stream] = storage;
        // The vertex after the last possible one marks the place where the next stream starts.
        storage = Vertex(stream, capacity);
    }
}

VertexBufferBuilder::VertexBufferBuilder() {
    AllocateStorage(kDefaultStorageWords);
}

VertexBufferBuilder::VertexBufferBuilder(int vertexCapacity, AVertexFormat* format) {
    const std::size_t vertices = std::size_t(vertexCapacity < 0 ? kDefaultVertexCapacity : vertexCapacity);
    // Without a format each vertex counts as one word. The storage has to come before the format,
    // because SetVertexFormat computes the capacity from it.
    AllocateStorage(vertices * std::size_t(format ? std::max(format->Stride(), 0) : 1));
    SetVertexFormat(format);
}

VertexBufferBuilder::VertexBufferBuilder(const VertexBufferBuilder& other) : VertexBufferBuilder(0, nullptr) {
    *this = other;
}

// Copies the storage but shares a running edit. During an edit mLayout points into the mapped
// buffer, and mSavedLayout is the one that describes the builder's own storage.
VertexBufferBuilder& VertexBufferBuilder::operator=(const VertexBufferBuilder& other) {
    if (this == &other) {
        return *this;
    }
    mLayout = other.mLayout;
    mSavedLayout = other.mSavedLayout;
    mEdit = other.mEdit;

    AllocateStorage(other.mStorageWords);
    std::copy_n(other.mStorage.get(), mStorageWords, mStorage.get());
    // Only the layout of the own storage is moved to the new block; the copied pointers still lead
    // into the other builder's.
    Layout& own = mEdit ? mSavedLayout : mLayout;
    // If the allocation failed, the capacity becomes 0 and the next line brings the count down
    // with it.
    own.PlaceStreams(mStorage.get(), mStorage ? own.capacity : 0);
    own.count = std::min(own.count, own.capacity);
    return *this;
}

VertexBufferBuilder::~VertexBufferBuilder() = default;

VertexBufferBuilder* VertexBufferBuilder::Clone() const {
    // Refused during an edit, since the copy would share the mapping with this builder.
    return mEdit ? nullptr : new (std::nothrow) VertexBufferBuilder(*this);
}

// Storage

void VertexBufferBuilder::AllocateStorage(std::size_t words) {
    // The old contents are lost, and the stream pointers of the layout are not updated: the caller
    // has to place the streams again.
    mStorage = words > 0 ? AllocateWords(words) : nullptr;
    mStorageWords = mStorage ? words : 0;
}

void VertexBufferBuilder::SetVertexFormat(AVertexFormat* format) {
    if (mEdit) {
        return;
    }
    mLayout = Layout(format);
    if (const int words = mLayout.VertexWords(); words > 0) {
        // The capacity follows from the storage at hand: 1024 words at 12 words a vertex give 85
        // vertices.
        mLayout.PlaceStreams(mStorage.get(), int(std::min<std::size_t>(mStorageWords / words, INT_MAX)));
    }
}

int VertexBufferBuilder::Stride(int stream) const {
    // -1 asks for the stride of all streams together; as a result, -1 means that there is no such
    // stream or no format.
    if (stream == -1) {
        return mLayout.format ? mLayout.format->Stride() : -1;
    }
    return stream >= 0 && stream < mLayout.streamCount ? mLayout.strides[stream] : -1;
}

void VertexBufferBuilder::Clear() {
    // Format, storage and capacity stay, so the builder can be filled again without allocating.
    mLayout.count = mLayout.current = 0;
}

bool VertexBufferBuilder::SetVertexCount(int count) {
    // The storage does not grow here; a count above the capacity is refused.
    if (count < 0 || count > mLayout.capacity) {
        return false;
    }
    mLayout.count = count;
    return true;
}

void VertexBufferBuilder::CurrentVertex(int vertex) {
    // The limit is the capacity and not the count, so a vertex can be selected before it is
    // counted.
    if (vertex >= 0 && vertex < mLayout.capacity) {
        mLayout.current = vertex;
    }
}

bool VertexBufferBuilder::SetVertexCapacity(int capacity) {
    // During an edit the vertices lie in the mapped buffer, whose size the builder can't change.
    if (mEdit || capacity < 0 || mLayout.streamCount == 0) {
        return false;
    }
    const std::size_t words = std::size_t(capacity) * std::size_t(mLayout.VertexWords());
    // The new block is allocated first, so that a failure leaves the builder as it was.
    Storage storage = AllocateWords(words);
    if (!storage) {
        return false;
    }

    // PlaceStreams overwrites the pointers, and the copy below still needs the old ones. It goes
    // stream by stream because a new capacity shifts the start of every stream but the first.
    const auto previous = mLayout.streams;
    mLayout.count = std::min(mLayout.count, capacity);
    mLayout.PlaceStreams(storage.get(), capacity);
    for (int stream = 0; stream < mLayout.streamCount && mLayout.count > 0; ++stream) {
        std::memcpy(mLayout.streams[stream], previous[stream], mLayout.Bytes(stream, mLayout.count));
    }
    // The old block is released here, after the last read from it.
    mStorage = std::move(storage);
    mStorageWords = words;
    return true;
}

bool VertexBufferBuilder::Reserve(int first, int count) {
    const std::int64_t end = std::int64_t(first) + count;
    if (first < 0 || count < 0 || end > INT_MAX) {
        return false;
    }
    // Growing by half beyond the need keeps repeated appends from copying everything each time: if
    // 120 vertices are needed, there will be room for 180.
    return end <= mLayout.capacity || SetVertexCapacity(int(std::min<std::int64_t>(end + end / 2, INT_MAX)));
}

bool VertexBufferBuilder::CheckSize(int count) {
    // Makes room behind the last vertex without counting it; Appended does that once the vertices
    // are written.
    return Reserve(mLayout.count, count);
}

bool VertexBufferBuilder::CheckSet(int first, int count) {
    if (!Reserve(first, count)) {
        return false;
    }
    // Overwriting vertices in the middle leaves the count alone: with 100 vertices, setting 5 from
    // vertex 10 on still leaves 100.
    mLayout.count = std::max(mLayout.count, first + count);
    return true;
}

/// Takes in the vertices that were written behind the last one.
void VertexBufferBuilder::Appended(int count) {
    mLayout.count += count;
    mLayout.current = std::max(mLayout.count - 1, 0);
}

// Whole vertices

void VertexBufferBuilder::AddVertices(int count, const float* vertices) {
    SetVertices(mLayout.count, count, vertices);
}

void VertexBufferBuilder::SetVertices(int first, int count, const float* vertices) {
    // The data hold whole vertices in one row, which fits only a format of one stream.
    if (mLayout.streamCount != 1 || !vertices || count < 1 || !CheckSet(first, count)) {
        return;
    }
    std::memmove(mLayout.Vertex(0, first), vertices, mLayout.Bytes(0, count));
    mLayout.current = first + count - 1;
}

void VertexBufferBuilder::AppendVertexBufferBuilder(const VertexBufferBuilder& other) {
    InsertVertexBufferBuilder(other, mLayout.count);
}

void VertexBufferBuilder::InsertVertexBufferBuilder(const VertexBufferBuilder& other, int position) {
    const Layout& source = other.mLayout;
    const int count = mLayout.count;
    const int added = source.count;
    // The builder does not grow here, so the caller has to provide room first. Without it, or if
    // the formats or strides differ, nothing is inserted.
    if (position < 0 || position > count || added == 0 || added > mLayout.capacity - count ||
        !mLayout.format || !mLayout.format->ValueEquals(source.format) || mLayout.strides != source.strides) {
        return;
    }
    // Appending and then rotating also serves a builder that is inserted into itself.
    for (int stream = 0; stream < mLayout.streamCount; ++stream) {
        // When the builder is inserted into itself, the source ends just where the target begins,
        // so the two don't overlap.
        std::memcpy(mLayout.Vertex(stream, count), source.streams[stream], source.Bytes(stream, added));
        // Inserting X Y at position 1 of A B C D first gives A B C D X Y, and the rotation makes
        // it A X Y B C D.
        std::rotate(mLayout.Vertex(stream, position), mLayout.Vertex(stream, count),
                    mLayout.Vertex(stream, count + added));
    }
    Appended(added);
}

// Vertex buffers

int VertexBufferBuilder::AddVertexBuffer(AVertexBuffer* buffer, int first, int count,
                                         const ADevMatrix* matrix) {
    return CopyFromBuffer(buffer, first, count, matrix, ECopy::LeadingWords);
}

int VertexBufferBuilder::AddVertexBuffer(AVertexBuffer* buffer, const ADevMatrix* matrix) {
    // The result is the index of the last vertex in the builder, or -1 when nothing was added.
    return buffer ? AddVertexBuffer(buffer, 0, buffer->VertexCount(), matrix) : -1;
}

int VertexBufferBuilder::AppendVertexBuffer(AVertexBuffer* buffer, int first, int count,
                                            const ADevMatrix* matrix) {
    return CopyFromBuffer(buffer, first, count, matrix, ECopy::MatchingFields);
}

int VertexBufferBuilder::AppendVertexBuffer(AVertexBuffer* buffer, const ADevMatrix* matrix) {
    return buffer ? AppendVertexBuffer(buffer, 0, buffer->VertexCount(), matrix) : -1;
}

int VertexBufferBuilder::CopyFromBuffer(AVertexBuffer* buffer, int first, int count, const ADevMatrix* matrix,
                                        ECopy copy) {
    const AVertexFormat* format = buffer ? buffer->VertexFormat() : nullptr;
    if (!format || !mLayout.format || buffer->StreamCount() != mLayout.streamCount ||
        buffer->VertexCount() < 1 || first < 0 || count < 0 || count > buffer->VertexCount() - first) {
        return -1;
    }
    // The check turns round with the kind of copy: leading words must fill the builder's vertex,
    // while matching fields need a place in the builder for what the buffer has.
    const bool fieldsAgree = copy == ECopy::LeadingWords ? format->HasEnoughFields(mLayout.format)
                                                         : mLayout.format->HasEnoughFields(format);
    if (!fieldsAgree || !CheckSize(count)) {
        return -1;
    }

    // The count rises only once every stream has been copied.
    const bool byField = copy == ECopy::MatchingFields && !mLayout.format->ValueEquals(format);
    for (int stream = 0; stream < mLayout.streamCount; ++stream) {
        const MappedStream source(buffer, stream);
        if (!source || count > source.VertexCount() - first) {
            return -1;
        }
        // Equal formats need no search for fields, so they are copied as whole vertices even when
        // matching fields are asked for.
        if (byField) {
            CopyFields(stream, *format, source.Vertex(first), source.Stride(), count);
        } else {
            const int stride = mLayout.strides[stream];
            CopyStrided(mLayout.Vertex(stream, mLayout.count), stride, source.Vertex(first), source.Stride(),
                        std::min(stride, source.Stride()), count);
        }
    }
    if (matrix) {
        // The copies are transformed and the source buffer is not. The count has not risen yet, so
        // it is the index of the first new vertex.
        Utilities::TransformHelper::TransformBuffer(mLayout.streams.data(), mLayout.format, mLayout.count,
                                                    count, matrix);
    }
    Appended(count);
    return mLayout.count - 1;
}

/// Copies each field that `format` has in a stream to the builder's like field, behind the last vertex.
void VertexBufferBuilder::CopyFields(int stream, const AVertexFormat& format, const float* vertices,
                                     int stride, int count) {
    const auto ownFields = std::as_const(*mLayout.format).Fields();
    for (const VertexField& from : format.Fields()) {
        const auto to =
            std::ranges::find_if(ownFields, [&](const VertexField& own) { return own.ValueConforms(&from); });
        // Fields without a counterpart, or outside their vertex on either side, are skipped, and
        // the builder's words for them stay as they were.
        if (StreamOf(from, mLayout.streamCount) == stream && to != ownFields.end() &&
            LiesWithin(from, stride) && LiesWithin(*to, mLayout.strides[stream])) {
            CopyStrided(mLayout.Vertex(stream, mLayout.count) + to->Offset(), mLayout.strides[stream],
                        vertices + from.Offset(), stride, from.SizeInWords(), count);
        }
    }
}

void VertexBufferBuilder::EditBuffer(EAccessFlags access, AVertexBuffer* buffer) {
    const AutoPtr<AVertexBuffer> keep = buffer; // It may be the one whose edit ends here.
    // A running edit has to end first: there is room for one saved layout, and it must be that of
    // the builder's own storage.
    const AutoPtr<AVertexBuffer> previous = EndEdit();
    if (!buffer) {
        return;
    }
    mEdit = std::make_shared<Edit>(buffer, access);
    mSavedLayout = std::exchange(mLayout, Layout(buffer->VertexFormat()));

    int capacity = mLayout.streamCount > 0 ? INT_MAX : 0;
    for (int stream = 0; stream < mLayout.streamCount; ++stream) {
        const MappedStream& mapped = mEdit->vertices.Stream(stream);
        mLayout.streams[stream] = mapped.Data();
        mLayout.strides[stream] = mapped.Stride();
        // The stream with the least room sets the capacity. One failed mapping makes it 0, and the
        // minimum keeps it there for the streams that follow.
        capacity = mapped ? std::min(capacity, buffer->CapacityInFloats(stream) / mapped.Stride()) : 0;
    }
    if (mLayout.format) {
        // The strides now come from the mapping, so the fields have to be checked against them
        // again.
        mLayout.LocateFields();
    }
    mLayout.capacity = capacity;
    mLayout.count = mEdit->initialCount = std::min(buffer->VertexCount(), capacity);
}

AVertexBuffer* VertexBufferBuilder::EditBuffer() const {
    return mEdit ? mEdit->buffer.Get() : nullptr;
}

AVertexBuffer* VertexBufferBuilder::EndEdit() {
    if (!mEdit) {
        return nullptr;
    }
    // This reference keeps the buffer alive when the edit, which holds another one, is dropped
    // below.
    AutoPtr<AVertexBuffer> buffer = mEdit->buffer;
    // The buffer's count is set only if the edit changed it, since the builder may have started
    // with a count cut to the capacity.
    if (mLayout.count != mEdit->initialCount) {
        buffer->VertexCount(mLayout.count);
    }
    mEdit.reset();
    // The builder returns to its own storage, with the format, count and contents it had before
    // the edit.
    mLayout = std::exchange(mSavedLayout, {});
    return HandBack(std::move(buffer));
}

AVertexBuffer* VertexBufferBuilder::ToVertexBuffer(AVirtualDevice* device, EResourceUsage usage,
                                                   EAccessFlags access, EBufferState state, bool dualBuffer) {
    BufferCache* cache = BufferCache::Of(device);
    if (!cache) {
        return nullptr;
    }
    // The current layout is passed on, so during an edit the vertices come from the mapped buffer
    // and not from the builder's storage.
    return cache->Acquire(mLayout.format, mLayout.count, usage, access, state, mLayout.streams.data(),
                          dualBuffer);
}

} // namespace Vyr::Devices
