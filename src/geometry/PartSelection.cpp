// Where the meshes that consist of parts, instances or sub-meshes, call up into the selection area.

#include "selection/PrimitivePick.h"
#include "vyr/buffers/InstanceBuffer.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/geometry/InstancedMesh.h"
#include "vyr/geometry/SplitMesh.h"
#include "vyr/objects/math/Locale.h"
#include "vyr/selection/SelectionRegion2D.h"
#include "vyr/selection/SelectionRegion3D.h"

namespace Vyr::Devices {

namespace {

/// The locale in which a region takes the boxes of nodes.
const ALocale* LocaleOf(ISelectionRegion& region) {
    if (const auto* onScreen = InterfaceCast<ISelectionRegion2D>(&region)) {
        return onScreen->ViewLocale();
    }
    const auto* volume = InterfaceCast<ISelectionRegion3D>(&region);
    return volume ? volume->WorldLocale() : nullptr;
}

/// Tests the parts of one node in turn. Each starts from a fresh copy of the node's state, since what a
/// region learns from one part's box does not hold for the next; only the scratch is reused.
class PartPick {
public:
    PartPick(ISelectionRegion& region, const SelectionContext& selection, NodeState& node,
             const ALocale* locale)
        : mRegion(region),
          mSelection(selection),
          mNode(node),
          mFresh(node),
          mLocale(locale),
          mRegionLocale(LocaleOf(region)) {}

    /// Calls `test` with the part's state, unless the region misses its box.
    template <class Test>
    void TestIfReached(const Box3& modelBox, const ADevMatrix& world, Test test) {
        mPart = mFresh;
        const SBox3 box =
            ALocaleStrategy::TransformBox(SBox3(modelBox).TransformAndRebox(world), mLocale, mRegionLocale);
        const EISect overlap = mRegion.CompareToBoundingBox(mSelection, mPart, box);
        if (overlap == EISect::Inside) {
            mPart.IsAllInside(true);
        }
        if (overlap != EISect::Outside) {
            Run(test);
        }
    }

    /// Calls `test` whatever the part's box.
    template <class Test>
    void TestUnseen(Test test) {
        mPart = mFresh;
        Run(test);
    }

    bool Found() const { return mFound; }

private:
    template <class Test>
    void Run(Test test) {
        mFound |= test(mPart);
        if (mPart.IsAborted()) {
            mNode.IsAborted(true);
        }
    }

    ISelectionRegion& mRegion;
    const SelectionContext& mSelection;
    NodeState& mNode;
    const NodeState mFresh;
    NodeState mPart;
    const ALocale* const mLocale;
    const ALocale* const mRegionLocale;
    bool mFound = false;
};

} // namespace

bool InstancedMesh::SelectTest(ADrawContext& context, const SelectionContext& selection, NodeState& state,
                               const ADevMatrix* world, const ALocale* locale, IRenderItem* item,
                               IIntersectionList* hits) {
    Threads::Lock lock(SyncRoot());
    const AutoPtr<BaseInstanceBuffer> instances = mInstanceBuffer;
    const AutoPtr<AVertexBuffer> stream =
        instances && instances->HasTransforms() ? InstanceStream() : nullptr;
    const int instanceCount = mInstanceCount;
    const Box3 box = Box();
    lock.Release();

    const MappedStream records(stream);
    if (!records || !context.SelectionRegion()) {
        return false;
    }
    const ADevMatrix& meshWorld = WorldOf(context, world, item);
    PartPick parts(*context.SelectionRegion(), selection, state, locale);
    for (int instance = 0; instance < std::min(instanceCount, records.VertexCount()); ++instance) {
        ADevMatrix placed;
        instances->GetTransform(records.Data(), instance, placed);
        placed.SetMultiply(placed, meshWorld);
        const auto test = [&](NodeState& part) {
            part.InstanceID(instance);
            return SelectTestWithin(box, context, selection, part, &placed, locale, item, hits);
        };
        if (state.IsAllInside()) {
            parts.TestUnseen(test);
        } else {
            parts.TestIfReached(box, placed, test);
        }
    }
    return parts.Found();
}

bool ASplitMesh::SelectTest(ADrawContext& context, const SelectionContext& selection, NodeState& state,
                            const ADevMatrix* world, const ALocale* locale, IRenderItem* item,
                            IIntersectionList* hits) {
    if (!context.SelectionRegion()) {
        return false;
    }
    const ADevMatrix& meshWorld = WorldOf(context, world, item);
    PartPick parts(*context.SelectionRegion(), selection, state, locale);
    for (IRenderGeom* mesh : mMeshes) {
        if (mesh) {
            parts.TestIfReached(mesh->ModelBox(), meshWorld, [&](NodeState& part) {
                return mesh->SelectTest(context, selection, part, &meshWorld, locale, item, hits);
            });
        }
    }
    return parts.Found();
}

} // namespace Vyr::Devices
