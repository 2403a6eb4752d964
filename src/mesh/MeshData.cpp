/*
 * Keeps a mesh's index and vertex buffers with the counts taken from them and an array of
 * channels, one slot for each channel kind. A table here turns a channel's name into its slot, and
 * lookup, building and replacement go through that slot. Set the record up with its buffers before
 * building channels, because the builds read its topology and edge count. Copies of a record share
 * channel objects until one of them replaces a slot. Cloning vertices uses none of this state: it
 * maps two buffers and copies them column by column.
 */
#include "vyr/mesh/MeshData.h"

#include "vyr/buffers/MappedBuffer.h"
#include "vyr/geometry/MeshSupplement.h"
#include "vyr/mesh/channels/DualVerticesChannel.h"
#include "vyr/mesh/channels/EdgeDetectionChannel.h"
#include "vyr/mesh/channels/EdgeMatchChannel.h"
#include "vyr/mesh/channels/PolygonChannels.h"
#include "vyr/mesh/channels/VertexChannels.h"

#include <algorithm>

namespace Vyr::Devices {
namespace {

// Holds functions instead of values, so the table can be constexpr while names are fetched at run
// time and each build gets an object of its own.
struct ChannelKind {
    UString* (*name)();
    AMeshChannel* (*create)();
    bool needsTriangleList;
};

// The topology rule follows from the class: whatever derives from ADerivedMeshChannel needs a
// triangle list, except the dual vertices.
template <class Channel>
constexpr ChannelKind KindOf() {
    return {
        Channel::InterfaceID, []() -> AMeshChannel* { return new Channel; },
        std::is_base_of_v<ADerivedMeshChannel, Channel> && !std::is_same_v<Channel, MeshDualVerticesChannel>};
}

// A channel's position here is its index into mChannels, so the entry count has to equal
// kChannelCount; BuildChannel asserts that.
constexpr std::array kChannelKinds = {
    KindOf<MeshDualVerticesChannel>(),      KindOf<MeshEdgeMatchChannel>(),
    KindOf<MeshEdgeDetectionChannel>(),     KindOf<MeshPolygonEdgeChannel>(),
    KindOf<MeshPolygonEdgeSeamIDChannel>(), KindOf<MeshPolygonIDChannel>(),
    KindOf<MeshPolygonPerimeterChannel>(),  KindOf<MeshVertexFaceChannel>(),
    KindOf<MeshVertexIDChannel>(),          KindOf<MeshVertexIDPolygonChannel>(),
};

// Compares pointers, not text: an equal string held in another UString object is not found.
std::optional<std::size_t> SlotOf(UString* name) {
    for (std::size_t slot = 0; slot < kChannelKinds.size(); ++slot) {
        if (kChannelKinds[slot].name() == name) {
            return slot;
        }
    }
    return std::nullopt;
}

/// The same words of every vertex of a stream.
struct Column {
    // Held by reference, so the mapping must outlive the column.
    const MappedStream& stream;
    // Counted in floats, like `words` and the stride; negative when the buffer has no such field.
    int offset;
    int words;
};

/// Target vertices beyond the source's are taken through `indexMap`. What has no source becomes 0.
void CopyColumn(const Column& source, int sourceCount, const Column& target, const int* indexMap) {
    // A target column that is absent or reaches past the stride is left untouched.
    if (target.offset < 0 || target.offset + target.words > target.stream.Stride()) {
        return;
    }
    const bool readable = source.offset >= 0 && source.offset + source.words <= source.stream.Stride();
    // With 2 words in the source and 4 in the target, 2 are copied and 2 are zeroed; an unreadable
    // source shares none.
    const int shared = readable ? std::min(source.words, target.words) : 0;
    for (int vertex = 0; vertex < target.stream.VertexCount(); ++vertex) {
        // With 100 source vertices, target vertex 103 takes the source vertex in indexMap[3]. The
        // map is not read below that count, so it may be null when the target has no extra
        // vertices.
        const int from = vertex < sourceCount ? vertex : indexMap[vertex - sourceCount];
        float* const out = target.stream.Vertex(vertex) + target.offset;
        const int copied = from >= 0 && from < source.stream.VertexCount() ? shared : 0;
        // The source address is formed only when something is copied, because the offset may be -1
        // and `from` out of range.
        if (copied > 0) {
            std::copy_n(source.stream.Vertex(from) + source.offset, copied, out);
        }
        std::fill(out + copied, out + target.words, 0.0f);
    }
}

// Gives offset -1 and zero words when the buffer has no member or format for the usage. CopyColumn
// then zero-fills from such a source and skips such a target.
Column ColumnOf(AVertexBuffer& buffer, MappedVertices& mapped, EVertexFieldUsage usage) {
    const AVertexBuffer* member = buffer.GetSubBuffer(usage);
    const AVertexFormat* format = member ? member->VertexFormat() : nullptr;
    return {mapped.Stream(buffer.StreamIndex(usage)), format ? format->Offset(usage) : -1,
            format ? format->SizeOf(usage) : 0};
}

} // namespace

MeshData::MeshData() = default;
MeshData::MeshData(MeshData&&) noexcept = default;
MeshData& MeshData::operator=(MeshData&&) noexcept = default;
MeshData::~MeshData() = default;

// The supplement is duplicated, while buffers and channels are shared with the other record. If
// the supplement can't be allocated, the copy simply has none.
MeshData::MeshData(const MeshData& other)
    : ARefCounted(other),
      NetObjectCountImpl(other),
      mNumVertices(other.mNumVertices),
      mNumEdges(other.mNumEdges),
      mNumFaces(other.mNumFaces),
      mPrimitiveType(other.mPrimitiveType),
      mFaceBuffer(other.mFaceBuffer),
      mVertexBuffer(other.mVertexBuffer),
      mSupplement(other.mSupplement ? new(std::nothrow) MeshSupplement(*other.mSupplement) : nullptr),
      mChannels(other.mChannels) {}

// Finishes the copy before moving it in, so assigning a record to itself works.
MeshData& MeshData::operator=(const MeshData& other) {
    return *this = MeshData(other);
}

// Null vertices or any topology other than triangle list and strip leave the record unchanged.
// Null indices are allowed and mean that the vertices are used in sequence.
void MeshData::Initialize(AIndexBuffer* indices, AVertexBuffer* vertices, EPrimitiveType type) {
    if (!vertices || (type != EPrimitiveType::TriangleList && type != EPrimitiveType::TriangleStrip)) {
        return;
    }
    mFaceBuffer = indices;
    // Must run before the element count is chosen, which falls back on mNumVertices.
    VertexBuffer(vertices);
    mPrimitiveType = type;
    const int elements = indices ? indices->ElementCount() : mNumVertices;
    mNumFaces = PrimitivesInElements(type, elements);
    // Edges are counted per triangle side, shared or not: a list of 12 indices has 12 edges, and a
    // strip of 4 faces has 3 * 4 = 12.
    mNumEdges = type == EPrimitiveType::TriangleList ? elements : 3 * mNumFaces;
}

void MeshData::VertexBuffer(AVertexBuffer* vertices) {
    mVertexBuffer = vertices;
    mNumVertices = vertices ? vertices->VertexCount() : 0;
}

// Replaces any earlier supplement, so vertex bindings detected before are gone from this record.
void MeshData::InitializeBindings(float tolerance) {
    mSupplement = new (std::nothrow) MeshSupplement;
    if (mSupplement) {
        mSupplement->DetectPositionBindings(mVertexBuffer, tolerance);
    }
}

// The tolerance also governs the position bindings if the supplement is created here; an existing
// supplement keeps the positions it has.
void MeshData::BuildBinding(EVertexFieldUsage usage, float tolerance) {
    if (!mSupplement) {
        InitializeBindings(tolerance);
    }
    if (mSupplement) {
        mSupplement->DetectVertexBindings(mVertexBuffer, usage, tolerance);
    }
}

bool MeshData::BuildChannel(UString* name) {
    static_assert(kChannelKinds.size() == kChannelCount);
    const std::optional slot = SlotOf(name);
    if (!slot) {
        return false;
    }
    AutoPtr<AMeshChannel> channel = mChannels[*slot];
    const auto* existing = InterfaceCast<ADerivedMeshChannel>(channel.Get());
    // A channel that is not an ADerivedMeshChannel has no built state, so being present is enough.
    // This returns before the topology test, so a built channel counts whatever the primitive
    // type.
    if (channel && (!existing || existing->IsBuilt())) {
        return true;
    }
    if (kChannelKinds[*slot].needsTriangleList && mPrimitiveType != EPrimitiveType::TriangleList) {
        return false;
    }

    // Always a new object: the one that failed may be shared with a copy of this record.
    mChannels[*slot] = channel = kChannelKinds[*slot].create();
    // The edge count comes from this record and has to be in place before ConstructData runs.
    if (auto* polygonEdges = InterfaceCast<MeshPolygonEdgeChannel>(channel.Get())) {
        polygonEdges->NumEdges(mNumEdges);
    }
    // Edge matching names the channels it relies on, and they are built first by recursion. Their
    // results are not examined; ConstructData alone decides the return value.
    if (const auto* matches = InterfaceCast<MeshEdgeMatchChannel>(channel.Get())) {
        ListOfPUStrings dependencies;
        matches->ChannelDependencies(dependencies);
        for (UString* dependency : dependencies) {
            BuildChannel(dependency);
        }
    }
    auto* derived = InterfaceCast<ADerivedMeshChannel>(channel.Get());
    // When construction fails, the new object stays in its slot; the next call replaces it if it
    // still reports itself unbuilt.
    return derived ? derived->ConstructData(this) : channel != nullptr;
}

// Never builds: an unknown name or an empty slot gives null, and a channel whose construction
// failed can be returned.
AMeshChannel* MeshData::GetChannel(UString* name) const {
    const std::optional slot = SlotOf(name);
    return slot ? mChannels[*slot].Get() : nullptr;
}

// The slot comes from the channel's ClassName, which must be the same UString object as the
// table's. Null and unknown channels are ignored, and no other slot is touched.
void MeshData::SetChannel(AMeshChannel* channel) {
    if (const std::optional slot = channel ? SlotOf(channel->ClassName()) : std::nullopt) {
        mChannels[*slot] = channel;
    }
}

// Also empties the slots of the four channels that depend on polygon edges, so that the next
// BuildChannel makes them against the new edges. SetChannel does not do this.
void MeshData::PolygonEdge(MeshPolygonEdgeChannel* channel) {
    mChannels[*SlotOf(MeshPolygonEdgeChannel::InterfaceID())] = channel;
    for (UString* dependent :
         {MeshPolygonIDChannel::InterfaceID(), MeshPolygonEdgeSeamIDChannel::InterfaceID(),
          MeshPolygonPerimeterChannel::InterfaceID(), MeshVertexIDPolygonChannel::InterfaceID()}) {
        mChannels[*SlotOf(dependent)].Reset();
    }
}

template <class Channel>
Channel* MeshData::ChannelOf() const {
    return InterfaceCast<Channel>(GetChannel(Channel::InterfaceID()));
}

// clang-format off
MeshDualVerticesChannel* MeshData::DualVertices() const { return ChannelOf<MeshDualVerticesChannel>(); }
MeshEdgeMatchChannel* MeshData::EdgeMatch() const { return ChannelOf<MeshEdgeMatchChannel>(); }
MeshEdgeDetectionChannel* MeshData::EdgeDetection() const { return ChannelOf<MeshEdgeDetectionChannel>(); }
MeshPolygonEdgeChannel* MeshData::PolygonEdge() const { return ChannelOf<MeshPolygonEdgeChannel>(); }
MeshPolygonEdgeSeamIDChannel* MeshData::PolygonEdgeSeamID() const { return ChannelOf<MeshPolygonEdgeSeamIDChannel>(); }
MeshPolygonIDChannel* MeshData::PolygonID() const { return ChannelOf<MeshPolygonIDChannel>(); }
MeshPolygonPerimeterChannel* MeshData::PolygonPerimeter() const { return ChannelOf<MeshPolygonPerimeterChannel>(); }
MeshVertexFaceChannel* MeshData::VertexFace() const { return ChannelOf<MeshVertexFaceChannel>(); }
MeshVertexIDChannel* MeshData::VertexID() const { return ChannelOf<MeshVertexIDChannel>(); }
MeshVertexIDPolygonChannel* MeshData::VertexIDPolygon() const { return ChannelOf<MeshVertexIDPolygonChannel>(); }
// clang-format on

bool MeshData::CloneVertices(AVertexBuffer* source, AVertexBuffer* target, const int* indexMap) {
    if (!source || !target || !target->VertexFormat()) {
        return false;
    }
    const int sourceCount = source->VertexCount();
    const int extra = target->VertexCount() - sourceCount;
    // The target may be longer than the source but not shorter, and its extra vertices need a map
    // to say where they come from.
    if (extra < 0 || (extra > 0 && !indexMap)) {
        return false;
    }

    MappedVertices from(source);
    MappedVertices to(target, EAccessFlags::Write);
    // With one shared format and a single stream, the whole vertex is treated as one column, so
    // fields need no matching.
    if (source->StreamCount() == 1 && target->StreamCount() == 1 &&
        source->VertexFormat() == target->VertexFormat()) {
        if (!from.Stream(0) || !to.Stream(0)) {
            return false;
        }
        const int stride = to.Stream(0).Stride();
        CopyColumn({from.Stream(0), 0, stride}, sourceCount, {to.Stream(0), 0, stride}, indexMap);
        return true;
    }
    // The target's format leads: fields found only in the source are dropped, and those the source
    // lacks are zeroed.
    for (const VertexField& field : target->VertexFormat()->Fields()) {
        const Column in = ColumnOf(*source, from, field.FieldUsage());
        const Column out = ColumnOf(*target, to, field.FieldUsage());
        // An unmapped source matters only if it has words to give. Fields already handled stay
        // written when this returns false.
        if (!out.stream || (in.words > 0 && !in.stream)) {
            return false;
        }
        CopyColumn(in, sourceCount, out, indexMap);
    }
    return true;
}

} // namespace Vyr::Devices
