/*
 * Keeps a list of symbols and builds one triangle mesh from it, with a quad for each symbol. Edits
 * of the list do not reach the mesh until Update rebuilds it, so Update has to follow them before
 * a draw. The model box is computed on demand: edits that may shrink or move it empty it, and
 * ModelBox fills it again from the symbol positions. Without a mesh, the vertex count is zero and
 * the draws do nothing.
 */
#include "vyr/geometry/SymbolSet.h"

#include "geometry/QuadIndices.h"
#include "vyr/buffers/VertexBufferBuilder.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/caches/CachesOf.h"
#include "vyr/system/caches/FormatCache.h"
#include "vyr/textures/Atlas.h"
#include "vyr/textures/Texture.h"

#include <algorithm>

namespace Vyr::Devices {

namespace {

constexpr int kOffsetSet = 0;
constexpr int kChartSet = 1;
constexpr EVertexFormat kSymbolVertex =
    EVertexFormat::Position | EVertexFormat::FloatColor | TexCoordBit(kOffsetSet) | TexCoordBit(kChartSet);

/// Clockwise from the top left.
constexpr vec2<float> kCornerOffsets[kQuadVertices] = {
    {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}};
// Indices into kCornerOffsets. Both orders split the quad along the diagonal from corner 0 to
// corner 2 and differ only in winding.
constexpr QuadTriangles kClockwise = {0, 1, 2, 0, 2, 3};
constexpr QuadTriangles kCounterClockwise = {0, 2, 1, 0, 3, 2};

// 65536 / 4 = 16384 symbols. Their last vertex has the index 65535, the largest that fits in 16
// bits.
constexpr int kMaxSymbolsWithShortIndices = 0x10000 / kQuadVertices;

// Without an atlas, or with an ID outside its charts, the symbol shows the full texture range from
// 0 to 1.
_Box2 ChartOf(const ASymbol& symbol, AAtlas* atlas) {
    const bool exists = atlas && symbol.SymbolID() >= 0 && symbol.SymbolID() < atlas->ChartCount();
    return exists ? atlas->GetChart(symbol.SymbolID())->UV(atlas->Size()) : _Box2(0, 0, 1, 1);
}

AVertexBuffer* NewVertices(AVirtualDevice* device, const SymbolList& symbols, AAtlas* atlas) {
    ACacheManager* caches = CachesOf(device);
    if (!caches) {
        return nullptr;
    }
    VertexBufferBuilder vertices(kQuadVertices * symbols.Count(),
                                 caches->VertexFormats().Acquire(kSymbolVertex));
    for (const ASymbol& symbol : symbols) {
        const _Box2 chart = ChartOf(symbol, atlas);
        // The four corners share the symbol's position and differ in their offset and chart
        // coordinates. Selection relies on this when it reads just the first corner.
        for (const vec2<float>& offset : kCornerOffsets) {
            vertices.AddPosition(symbol.Position());
            vertices.Color(symbol.Color());
            vertices.TexCoord2D(kOffsetSet, offset);
            // Offsets grow upwards but chart coordinates grow downwards, so the top left corner
            // (-0.5, 0.5) takes the chart's minimum in both directions.
            vertices.TexCoord2D(kChartSet, offset.x < 0 ? chart.min.x : chart.max.x,
                                offset.y > 0 ? chart.min.y : chart.max.y);
        }
    }
    return vertices.ToVertexBuffer(device, EResourceUsage::Default, EAccessFlags::Read, EBufferState::System,
                                   true);
}

AIndexBuffer* NewIndices(AVirtualDevice* device, int symbolCount) {
    // The winding follows the global front face setting as it is at this moment; a later change of
    // that setting needs another Update.
    return QuadIndices(symbolCount, ObjModel::mFrontIsCCW ? kCounterClockwise : kClockwise)
        .ToIndexBuffer(device, symbolCount <= kMaxSymbolsWithShortIndices, EResourceUsage::Default,
                       EAccessFlags::Read, EBufferState::System, true);
}

} // namespace

ASymbolSet::ASymbolSet(AVirtualDevice* device) : mDevice(device) {}

ASymbolSet::ASymbolSet(const ASymbolSet& other) : ASymbolSet(other.mDevice) {
    *this = other;
}

ASymbolSet& ASymbolSet::operator=(const ASymbolSet& other) {
    // Assigning a set to itself would otherwise replace its mesh with a needless clone.
    if (this == &other) {
        return *this;
    }
    mSymbols = other.mSymbols;
    // The copy gets a mesh of its own, so that vertex data added to one set's mesh does not change
    // the other's.
    mMesh = other.mMesh ? other.mMesh->Clone() : nullptr;
    mName = other.mName;
    mModelBox = other.mModelBox;
    mCatalog = other.mCatalog;
    mStyle = other.mStyle;
    mDevice = other.mDevice;
    return *this;
}

ASymbolSet::~ASymbolSet() = default;

ASymbolSet* ASymbolSet::Clone() const {
    return new ASymbolSet(*this);
}

int ASymbolSet::Add(const ASymbol& symbol) {
    // An empty box beside other symbols is waiting to be computed over all of them.
    if (!mModelBox.IsEmpty() || mSymbols.Count() == 0) {
        mModelBox.Extend(symbol.Position());
    }
    // Returns how many symbols were added, 1 or 0.
    return mSymbols.Add(symbol) ? 1 : 0;
}

void ASymbolSet::RemoveAt(int index) {
    mSymbols.RemoveAt(index);
    // The removed symbol may have defined an edge of the box, which cannot be shrunk without
    // looking at the remaining symbols.
    mModelBox.Clear();
}

void ASymbolSet::Clear() {
    mSymbols.Clear();
    mModelBox.Clear();
}

// The caller can move the symbol through this reference, so the box is emptied here and computed
// again when next needed.
ASymbol& ASymbolSet::operator[](int index) {
    mModelBox.Clear();
    return mSymbols[index];
}

void ASymbolSet::Update() {
    const AutoPtr<AVertexBuffer> vertices =
        NewVertices(mDevice, mSymbols, mCatalog ? mCatalog->Atlas() : nullptr);
    const AutoPtr<AIndexBuffer> indices = NewIndices(mDevice, mSymbols.Count());
    // If either buffer could not be made, the old mesh is dropped as well, and the set draws
    // nothing.
    mMesh = vertices && indices ? new SimpleMesh(EPrimitiveType::TriangleList, vertices, indices) : nullptr;
    ModelBox(); // Computed now, so that threads which pick only read it.
}

int ASymbolSet::VertexCount() const {
    return mMesh ? mMesh->VertexCount() : 0;
}

AVertexFormat* ASymbolSet::VertexFormat() const {
    return mMesh ? mMesh->VertexFormat() : nullptr;
}

bool ASymbolSet::ComputeMissingVertexData(AVertexFormat* required, int lod) {
    return mMesh && mMesh->ComputeMissingVertexData(required, lod);
}

// An empty box means not yet computed. This const method then writes the member, so the first call
// after an edit must not run beside other readers.
const Box3& ASymbolSet::ModelBox() const {
    if (mModelBox.IsEmpty()) {
        for (const ASymbol& symbol : mSymbols) {
            mModelBox.Extend(symbol.Position());
        }
    }
    return mModelBox;
}

std::uint64_t ASymbolSet::SizeInMemory(EMemoryScope scope) const {
    return sizeof(ASymbolSet) + (mMesh ? mMesh->SizeInMemory(scope) : 0);
}

void ASymbolSet::StampSubResource(int subResource, int frameStamp) {
    if (mMesh) {
        mMesh->StampSubResource(subResource, frameStamp);
    }
}

void ASymbolSet::Draw(ADrawContext& context, int lod) {
    // The smaller of the two counts keeps the draw within the primitives that the mesh really has
    // when the list has changed since the last Update.
    if (const int count = mMesh ? std::min(PrimitiveCount(), mMesh->PrimitiveCount()) : 0; count > 0) {
        Draw(context, lod, 0, count);
    }
}

void ASymbolSet::Draw(ADrawContext& context, int lod, int start, int count) {
    if (mMesh) {
        mMesh->Draw(context, lod, start, count);
    }
}

} // namespace Vyr::Devices
