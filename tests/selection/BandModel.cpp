/*
 * Builds a fixed pseudo-random scene and checks that picking its meshes agrees with a simple model
 * of the region. `ElementsOf` lists what a mesh can report, `Selected` asks the model about each
 * of these elements, and `Pick` gets the real hits under the same keys. `ExpectAgreement` works
 * out the model's verdicts once, on the unscaled scene, and then compares them with the hits at
 * each scale. A shape's place in `mShapes` ties its mesh to its verdicts.
 */
#include "BandModel.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>

namespace Vyr::Test {

using namespace Devices;

namespace {

/// A hit's `FacetIndex` and `Index`.
using Key = std::pair<int, int>;
using Elements = std::map<Key, Corners>;

struct Verdict {
    std::set<Key> required, allowed;
};

/// What a level can report of a mesh, given its corners in the order of the stream.
Elements ElementsOf(EPrimitiveType type, const Corners& stream, ESelectionLevel level) {
    // The number of corners in one primitive: 1 for points, 2 for lines, 3 for triangles.
    const int size = ElementsInPrimitives(type, 1);
    Elements elements;
    for (int k = 0; k < PrimitivesInElements(type, std::ssize(stream)); ++k) {
        const auto first = stream.begin() + FirstElementOf(type, k);
        Corners corners(first, first + size);
        // An item is judged by its primitives of whatever kind, so points and lines are keyed here
        // too; `Selected` later folds these keys into one. At the facet level only triangles
        // count, and other meshes yield nothing.
        if (level == ESelectionLevel::Item || (level == ESelectionLevel::Facet && size == 3)) {
            elements[{k, -1}] = corners;
        } else if (level == ESelectionLevel::Edge && size == 2) {
            elements[{-1, k}] = corners;
        } else if (level == ESelectionLevel::Edge && size == 3) {
            // Odd triangles of a strip wind the other way, so their last two corners trade places
            // before the edges are numbered: corners a, b, c give the edges a-c, c-b and b-a.
            if (type == EPrimitiveType::TriangleStrip && k % 2 == 1) {
                std::swap(corners[1], corners[2]);
            }
            for (int edge = 0; edge < 3; ++edge) {
                elements[{k, edge}] = {corners[edge], corners[(edge + 1) % 3]};
            }
        }
    }
    for (int position = 0; level == ESelectionLevel::Vertex && position < std::ssize(stream); ++position) {
        // A vertex is keyed by its first position in the stream. With the indices 3, 0, 5, 1, 4,
        // 2, 0 the second 0, at position 6, adds no element.
        if (std::ranges::find(stream, stream[position]) == stream.begin() + position) {
            elements[{-1, position}] = {stream[position]};
        }
    }
    return elements;
}

std::set<Key> Selected(const RegionModel& model, const Elements& elements, ESelectionType type,
                       ESelectionLevel level, EBand band) {
    const bool inside = type == ESelectionType::Inside;
    std::set<Key> keys;
    for (const auto& [key, corners] : elements) {
        // For `Inside` a probe selects nothing, so its model is not even asked. The other
        // selection types all go by `Touches`.
        if (inside ? !model.IsProbe() && model.Contains(corners, band) : model.Touches(corners, band)) {
            keys.insert(key);
        }
    }
    if (level != ESelectionLevel::Item) {
        return keys;
    }
    // An item is one hit without facet or index. `Inside` needs all its primitives, so one corner
    // left out loses the item; otherwise a single primitive is enough.
    const bool isHit = inside ? keys.size() == elements.size() : !keys.empty();
    return isHit ? std::set<Key>{{-1, -1}} : std::set<Key>();
}

std::multiset<Key> Pick(ADrawContext& context, const SelectionContext& selection, SimpleMesh& mesh,
                        ESelectionLevel level) {
    NodeState state;
    state.SelectionLevel(level);
    // The box is compared first, and a mesh found outside is never tested. A wrong answer here
    // therefore shows up as missing or surplus hits, just like a wrong element test.
    const EISect overlap = context.SelectionRegion()->CompareToBoundingBox(
        selection, state, SBox3(mesh.ModelBox()).TransformAndRebox(*context.WorldMatrix()));
    if (overlap == EISect::Outside) {
        return {};
    }
    state.IsAllInside(overlap == EISect::Inside);
    IIntersectionList hits;
    const bool answer = mesh.SelectTest(context, selection, state, nullptr, nullptr, nullptr, &hits);
    EXPECT_EQ(answer, !hits.IsEmpty());

    // A multiset keeps an element that is reported twice, which a set would hide.
    std::multiset<Key> keys;
    for (const IIntersection* hit : hits) {
        EXPECT_EQ(hit->SelectionLevel(), level);
        EXPECT_EQ(hit->HitGeom(), &mesh);
        keys.insert({hit->FacetIndex(), hit->Index()});
    }
    return keys;
}

} // namespace

BandTest::BandTest() {
    constexpr EPrimitiveType kTypes[] = {EPrimitiveType::TriangleList, EPrimitiveType::TriangleStrip,
                                         EPrimitiveType::LineList, EPrimitiveType::LineStrip,
                                         EPrimitiveType::PointList};
    constexpr float kSizes[] = {0.1f, 0.25f, 0.8f, 7};
    constexpr int kVertices = 6;

    std::mt19937 random(7);
    const auto around = [&](float reach) {
        // Raw generator output is the same with every standard library, which the standard
        // distributions do not promise. The remainder, 0 to 20000, maps to -1 to 1 before it is
        // multiplied by `reach`.
        const auto next = [&] { return reach * (static_cast<float>(random() % 20001) / 10000 - 1); };
        return vec3<float>{next(), next(), next()};
    };
    // 60 is 3 * 4 * 5, so each topology meets each size once for every value of `k % 3`, that is,
    // twice with indices and once without.
    for (int k = 0; k < 60; ++k) {
        Shape shape{kTypes[k % 5], {}, {}};
        const vec3<float> center = around(k < 20 ? 0.3f : 1);
        for (int vertex = 0; vertex < kVertices; ++vertex) {
            shape.points.push_back(center + around(kSizes[k % 4]));
        }
        if (k % 3 != 0) {
            // The count of twelve divides by 2 and by 3, so lists end on a whole primitive: six
            // lines or four triangles. Each vertex is used twice.
            shape.indices = {3, 0, 5, 1, 4, 2, 0, 4, 3, 5, 2, 1};
        }
        mShapes.push_back(shape);
    }
}

void BandTest::ExpectAgreement(const RegionModel& model, ESelectionType type, const RegionAtScale& regionAt) {
    constexpr ESelectionLevel kLevels[] = {ESelectionLevel::Item, ESelectionLevel::Facet,
                                           ESelectionLevel::Edge, ESelectionLevel::Vertex};
    std::map<ESelectionLevel, std::vector<Verdict>> verdicts;
    for (const ESelectionLevel level : kLevels) {
        std::size_t required = 0;
        for (const Shape& shape : mShapes) {
            Corners stream;
            for (std::size_t k = 0; k < std::max(shape.points.size(), shape.indices.size()); ++k) {
                stream.emplace_back(shape.points[shape.indices.empty() ? k : shape.indices[k]]);
            }
            const Elements elements = ElementsOf(shape.type, stream, level);
            verdicts[level].push_back({Selected(model, elements, type, level, EBand::Shrunken),
                                       Selected(model, elements, type, level, EBand::Grown)});
            required += verdicts[level].back().required.size();
        }
        // A region that misses the whole scene would agree with the model without proving
        // anything, so some hit must be required. Exempt are the two cases in which nothing can be
        // selected.
        const bool selectsNothing = (model.IsProbe() && type == ESelectionType::Inside) ||
                                    (type == ESelectionType::Crossing && level == ESelectionLevel::Vertex);
        EXPECT_TRUE(required > 0 || selectsNothing)
            << "the region misses the scene at level " << ToBits(level);
    }

    mSelection.SelectionType(type);
    for (const float scale : {0.001f, 1.0f, 1000.0f}) {
        Use(regionAt(scale));
        // Away from scale 1 the meshes are drawn through a stretched, sheared and turned world matrix
        // that takes their points to the same places.
        ADevMatrix world = ADevMatrix(Scale({1.3f, 0.6f, 0.9f})) * EulerRotation({0.5f, 0.8f, -0.3f});
        world.M32 = 0.4f;
        world = scale == 1 ? ADevMatrix() : world * Scale(vec3<float>(scale));
        mContext->WorldMatrix(new SharedMatrix(world));
        ADevMatrix toModel;
        toModel.SetInverse(world);
        for (int k = 0; k < std::ssize(mShapes); ++k) {
            Points scaled = mShapes[k].points;
            // The points go through the inverse of the world matrix, so drawing puts them back at
            // `point * scale`, where the verdicts hold.
            std::ranges::for_each(scaled,
                                  [&](vec3<float>& point) { point = toModel.TransformPoint(point * scale); });
            const auto mesh = MeshOf(mShapes[k].type, scaled, mShapes[k].indices,
                                     k % 2 ? EElementFormat::Index16 : EElementFormat::Index32);
            for (const ESelectionLevel level : kLevels) {
                const std::multiset<Key> hit = Pick(*mContext, mSelection, *mesh, level);
                const auto& [required, allowed] = verdicts[level][k];
                // `includes` needs sorted ranges, which sets are. It also counts repeats: an
                // element hit twice fails, since `allowed` holds it once.
                EXPECT_TRUE(std::ranges::includes(hit, required) && std::ranges::includes(allowed, hit))
                    << "type " << ToBits(type) << ", level " << ToBits(level) << ", scale " << scale
                    << ", mesh " << k << "\n  required " << testing::PrintToString(required)
                    << "\n  hit      " << testing::PrintToString(hit) << "\n  allowed  "
                    << testing::PrintToString(allowed);
            }
        }
    }
}

} // namespace Vyr::Test
