#pragma once

#include "vyr/selection/SelectionContext.h"

namespace Vyr::Graphics {
class ARenderNode;
class Occurrence;
} // namespace Vyr::Graphics

namespace Vyr::Devices {

class IRenderGeom;
class IRenderItem;
class NodeState;

/// What a hit is and what it has been told. A host may add bits of its own.
enum class EHitType : std::uint32_t {
    None = 0,
    HasItem = 2,
    HasGeom = 4,
    HasID = 8,
    Facet = 16,
    Edge = 32,
    Vertex = 64,
};
VYR_FLAGS(EHitType)

/// One hit of a selection query.
class VYR_DEVICES_API IIntersection : public ARefCounted, public NetObjectCountImpl<IIntersection> {
public:
    VYR_OBJECT(IIntersection, ARefCounted, L"Vyr.Kestmor.IIntersection")

    IIntersection();
    explicit IIntersection(EHitType type);
    IIntersection(const IIntersection& other);
    IIntersection& operator=(const IIntersection& other);

    virtual ESelectionLevel SelectionLevel() const { return ESelectionLevel::None; }

    virtual EHitType HitType() const { return mType; }
    virtual void HitType(EHitType type) { mType = type; }
    virtual void AddHitType(EHitType type) { mType |= type; }

    /// @name What was hit
    /// Item and geometry are held. Setting one of these three sets its bit of the type, which null leaves.
    /// @{
    virtual IRenderItem* HitItem() const { return mItem; }
    virtual void HitItem(IRenderItem* item);
    virtual IRenderGeom* HitGeom() const { return mGeometry; }
    virtual void HitGeom(IRenderGeom* geometry);
    virtual void* HitID() const { return mID; }
    virtual void HitID(void* id);
    /// @}

    /// @name Its place in the scene
    /// The library's records drop these. A host keeps them in subclasses, made by a creator of its own.
    /// @{
    virtual Graphics::ARenderNode* HitNode() const { return nullptr; }
    virtual void HitNode(Graphics::ARenderNode*) {}
    virtual Graphics::Occurrence* HitPath() const { return nullptr; }
    virtual void HitPath(Graphics::Occurrence*) {}
    virtual SharedMatrix* WorldMatrix() const { return nullptr; }
    virtual void WorldMatrix(SharedMatrix*) {}
    /// @}

    /// @name Which element
    /// -1 until set; the two indices ignore negative values.
    /// @{
    int InstanceID() const { return mInstanceID; }
    void InstanceID(int id) { mInstanceID = id; }
    /// The triangle that was hit, or whose edge was.
    virtual int FacetIndex() const { return mFacetIndex; }
    virtual void FacetIndex(int index);
    /// A vertex's position in the index stream, an edge's place in its triangle, or the number of a line.
    virtual int Index() const { return mIndex; }
    virtual void Index(int index);
    /// @}

    /// @name Where
    /// @{
    /// The weights of a facet's second and third vertex; (-1, -1) for any other hit.
    virtual vec2<float> UV() const { return {-1, -1}; }
    virtual void UV(vec2<float>) {}
    /// The weight of an edge's second vertex; -1 for any other hit.
    virtual float Lambda() const { return -1; }
    virtual void Lambda(float) {}
    /// In the space that the query asked for. Facets and edges in an area or a volume mostly have none.
    virtual vec3<float> IntersectionPoint() const { return mPoint; }
    virtual void IntersectionPoint(vec3<float> point) { mPoint = point; }
    /// What hits are ranked by: a depth, or a distance from the region's centre; -1 when neither was
    /// measured.
    float HitDistance() const { return mDistance; }
    void HitDistance(float distance) { mDistance = distance; }
    /// @}

    /// For a host that picks by drawing.
    int HWHitColor() const { return mHWHitColor; }
    void HWHitColor(int color) { mHWHitColor = color; }

    /// Shows this hit, which the caller holds, to the query's hit callback. That may mark the node as
    /// aborted.
    void CheckOnHitCB(const SelectionContext& selection, NodeState& state);
    void CheckOnHitCB(const SelectionContext& selection);

protected:
    ~IIntersection() override;

private:
    bool CallbackAborts(const SelectionContext& selection);

    AutoPtr<IRenderItem, Atomic> mItem;
    AutoPtr<IRenderGeom, Atomic> mGeometry;
    void* mID = nullptr;
    int mFacetIndex = -1;
    int mIndex = -1;
    float mDistance = -1;
    EHitType mType = EHitType::None;
    vec3<float> mPoint;
    int mInstanceID = -1;
    int mHWHitColor = 0;
};

class VYR_DEVICES_API ItemIntersection : public IIntersection, public NetObjectCountImpl<ItemIntersection> {
public:
    VYR_OBJECT(ItemIntersection, IIntersection, L"Vyr.Kestmor.ItemIntersection")

    ESelectionLevel SelectionLevel() const override { return ESelectionLevel::Item; }
};

class VYR_DEVICES_API FacetIntersection : public IIntersection, public NetObjectCountImpl<FacetIntersection> {
public:
    VYR_OBJECT(FacetIntersection, IIntersection, L"Vyr.Kestmor.FacetIntersection")

    FacetIntersection() : IIntersection(EHitType::Facet) {}

    ESelectionLevel SelectionLevel() const override { return ESelectionLevel::Facet; }

    vec2<float> UV() const override { return mUV; }
    void UV(vec2<float> uv) override;
    /// Set with the point and in its space: of unit length, or zero for a triangle without area.
    virtual vec3<float> IntersectionNormal() const { return mNormal; }
    virtual void IntersectionNormal(vec3<float> normal) { mNormal = normal; }

private:
    vec2<float> mUV;
    vec3<float> mNormal;
};

class VYR_DEVICES_API EdgeIntersection : public IIntersection, public NetObjectCountImpl<EdgeIntersection> {
public:
    VYR_OBJECT(EdgeIntersection, IIntersection, L"Vyr.Kestmor.EdgeIntersection")

    EdgeIntersection() : IIntersection(EHitType::Edge) {}

    ESelectionLevel SelectionLevel() const override { return ESelectionLevel::Edge; }

    float Lambda() const override { return mLambda; }
    void Lambda(float lambda) override { mLambda = lambda; }

    /// The vertex numbers of the two ends, the smaller first.
    int Min() const { return mMin; }
    void Min(int vertex) { mMin = vertex; }
    int Max() const { return mMax; }
    void Max(int vertex) { mMax = vertex; }
    /// Takes the ends in either order.
    void SetMinMax(int a, int b);

private:
    int mMin = 0;
    int mMax = 0;
    float mLambda = 0;
};

class VYR_DEVICES_API VertexIntersection : public IIntersection,
                                           public NetObjectCountImpl<VertexIntersection> {
public:
    VYR_OBJECT(VertexIntersection, IIntersection, L"Vyr.Kestmor.VertexIntersection")

    VertexIntersection() : IIntersection(EHitType::Vertex) {}

    ESelectionLevel SelectionLevel() const override { return ESelectionLevel::Vertex; }
};

/// Makes the records of a list's hits, on any thread. A new record has no reference; null means no hit.
class VYR_DEVICES_API IIntersectionCreator {
public:
    virtual ItemIntersection* NewItemIntersection() = 0;
    virtual VertexIntersection* NewVertexIntersection() = 0;
    virtual FacetIntersection* NewFacetIntersection() = 0;
    virtual EdgeIntersection* NewEdgeIntersection() = 0;
    virtual ~IIntersectionCreator() = default;
};

/// Makes the library's own records.
class VYR_DEVICES_API KestmorIntersectionCreator : public IIntersectionCreator {
public:
    ItemIntersection* NewItemIntersection() override;
    VertexIntersection* NewVertexIntersection() override;
    FacetIntersection* NewFacetIntersection() override;
    EdgeIntersection* NewEdgeIntersection() override;
};

} // namespace Vyr::Devices
