/*
 * Compares the matrices that a draw context answers with a plain model that computes them afresh
 * in double precision. MatrixBank changes random inputs of both alike, forgets the answers that
 * depend on them, and asks for a random few matrices, which must agree with the model and must not
 * be computed again while their inputs stand. The single tests after it cover a view or projection
 * that was not set, who may write to a shared world matrix, and the precision that a copy keeps.
 * The model uses glm's column vectors and the context row vectors, so a glm column corresponds to
 * a row of the context's matrix.
 */
#include "draw/GlmMatrices.h"
#include "support/SystemFixture.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/objects/math/Locale.h"

#include <functional>
#include <random>

namespace Vyr::Test {
namespace {

using namespace Devices;
using glm::dmat4;
using glm::dvec3;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr double kWidth = 80, kHeight = 60;

// One bit for each input, so that a getter can name several and a setter can answer several. The
// world locale is apart from the view because ViewLocaleMatrix depends on the view alone.
enum EInput { kWorld = 1, kView = 2, kProjection = 4, kWorldLocale = 8, kItem = 16 };

/// What the context was told, in double precision. Everything else is computed afresh at each request.
struct Model {
    // glm::translate multiplies on the right, so a point given relative to the world locale is
    // first moved by the locale's origin and then viewed.
    dmat4 View() const { return glm::translate(worldView, worldOrigin); }
    // The device's correction is applied after the projection, in clip space.
    dmat4 DeviceProj() const { return toDevice * projection; }

    dmat4 world{1}, worldView{1}, projection{1}, texture{1}, toDevice{1};
    dvec3 worldOrigin{0}, viewOrigin{0};
};

// A getter's answer may change only when one of its input bits does; that is what makes the cached
// pointer worth checking.
struct Getter {
    // Several of these names are also setters. The pointer's type picks the overload that takes
    // nothing and is const.
    SharedMatrix* (ADrawContext::*get)() const;
    int inputs;
    std::function<dmat4(const Model&)> expected;
    /// The answer since the last change of an input, if it was asked for.
    SharedMatrix* cached = nullptr;
};

std::vector<Getter> AllGetters() {
    using Get = SharedMatrix* (ADrawContext::*)() const;
    using C = ADrawContext;
    std::vector<Getter> all;
    // Adds four getters for one matrix. Here the adjoint is the transpose of the inverse. The
    // lambdas copy the function they are given, as they outlive this call in the vector.
    const auto addForms = [&](Get plain, Get transpose, Get inverse, Get adjoint, int inputs, auto matrix) {
        all.push_back({plain, inputs, matrix});
        all.push_back({transpose, inputs, [=](const Model& m) { return glm::transpose(matrix(m)); }});
        all.push_back({inverse, inputs, [=](const Model& m) { return glm::inverse(matrix(m)); }});
        all.push_back(
            {adjoint, inputs, [=](const Model& m) { return glm::transpose(glm::inverse(matrix(m))); }});
    };
// Expands to four arguments: FORMS(World) gives WorldMatrix, WorldTranspose, WorldInverse and
// WorldAdjoint. Nine uses give 36 getters, and the five below make 41.
#define FORMS(Name) &C::Name##Matrix, &C::Name##Transpose, &C::Name##Inverse, &C::Name##Adjoint
    constexpr int view = kView | kWorldLocale;
    addForms(FORMS(World), kWorld, [](const Model& m) { return m.world; });
    addForms(FORMS(View), view, [](const Model& m) { return m.View(); });
    addForms(FORMS(Proj), kProjection, [](const Model& m) { return m.projection; });
    addForms(FORMS(ViewProj), view | kProjection, [](const Model& m) { return m.projection * m.View(); });
    addForms(FORMS(WorldView), kWorld | view, [](const Model& m) { return m.View() * m.world; });
    addForms(FORMS(WorldViewProj), kWorld | view | kProjection,
             [](const Model& m) { return m.projection * m.View() * m.world; });
    addForms(FORMS(DeviceDependentProj), kProjection, [](const Model& m) { return m.DeviceProj(); });
    addForms(FORMS(DeviceDependentViewProj), view | kProjection,
             [](const Model& m) { return m.DeviceProj() * m.View(); });
    addForms(FORMS(DeviceDependentWorldViewProj), kWorld | view | kProjection,
             [](const Model& m) { return m.DeviceProj() * m.View() * m.world; });
#undef FORMS
    // The view's own locale takes the place of the world locale here, so a change of the latter
    // must leave this answer cached.
    all.push_back({&C::ViewLocaleMatrix, kView,
                   [](const Model& m) { return glm::translate(m.worldView, m.viewOrigin); }});
    all.push_back({&C::ViewLocaleProjMatrix, kView | kProjection,
                   [](const Model& m) { return m.projection * glm::translate(m.worldView, m.viewOrigin); }});
    // For a world that keeps its last column, the normals' matrix is the adjoint, computed apart.
    all.push_back({&C::WorldNormalMatrix, kWorld,
                   [](const Model& m) { return glm::transpose(glm::inverse(m.world)); }});
    all.push_back({&C::TextureMatrixAdjoint, kItem,
                   [](const Model& m) { return glm::transpose(glm::inverse(m.texture)); }});
    // This is the adjoint of world * inverse(texture), whose inverse is texture * inverse(world).
    // It depends on the item for the texture and on either setter of the world.
    all.push_back({&C::TextureInverseWorldAdjoint, kItem | kWorld,
                   [](const Model& m) { return glm::transpose(m.texture * glm::inverse(m.world)); }});
    return all;
}

// A device's rules for clip space and the matrix expected to follow the projection under them.
struct Convention {
    const char* name;
    float pixelCenter;
    bool depthZeroToOne;
    dmat4 toDevice;
};

// A depth from 0 to 1 becomes 2z - w, so 0 goes to -1 and 1 to 1. For the half pixel, 80 pixels
// span two clip units, so half of one is 1/80 to the left, and likewise 1/60 upwards. The last row
// expects that shift without any change of depth.
const Convention kConventions[] = {
    {"Plain", 0.5f, true, dmat4(1)},
    {"DepthFromMinusOne", 0.5f, false, glm::scale(glm::translate(dmat4(1), {0, 0, -1}), {1, 1, 2})},
    {"HalfPixelAlone", 0, false, glm::translate(dmat4(1), {-1 / kWidth, 1 / kHeight, 0})}};

class MatrixBank : public DeviceTest, public testing::WithParamInterface<Convention> {
public:
    // GetParam is static and already set when a fixture is constructed, so it can be used for the
    // base class. The context member is built before this body runs, and so before the viewport is
    // set that gives the half-pixel shift its size.
    MatrixBank()
        : DeviceTest(DiagnosticSetup{.caps = {.pixelCenterOffset = GetParam().pixelCenter,
                                              .clipDepthZeroToOne = GetParam().depthZeroToOne}}) {
        const _Box2 viewport(0, 0, kWidth, kHeight);
        mDevice->SetViewport(&viewport);
        mModel.toDevice = GetParam().toDevice;
    }

    double Uniform(double low, double high) { return std::uniform_real_distribution(low, high)(mRandom); }
    dvec3 Vector(double low, double high) {
        return {Uniform(low, high), Uniform(low, high), Uniform(low, high)};
    }
    // Each placement can be inverted, as the inverse forms need: the scales lie between 0.7 and
    // 1.5, and the rotation axis has no component under 0.1, so it is never zero. The unequal
    // scales keep the adjoint different from the matrix itself.
    dmat4 Placement() {
        return glm::scale(glm::rotate(glm::translate(dmat4(1), Vector(-3, 3)), Uniform(0, 6), Vector(0.1, 1)),
                          Vector(0.7, 1.5));
    }
    // About one time in three there is no locale, which counts as an origin of 0. The origin is
    // handed out as well, so that the model follows whatever was chosen.
    ALocale* AnyLocale(dvec3& origin) {
        const dvec3 place = Vector(-4, 4);
        ALocale* locale = mRandom() % 3 ? mStrategy.LocaleForPoint({place.x, place.y, place.z}) : nullptr;
        origin = OriginOf(locale);
        return locale;
    }
    static dvec3 OriginOf(const ALocale* locale) {
        return locale ? glm::make_vec3(locale->Origin().Data()) : dvec3(0);
    }

    // Each setter answers the inputs that it changed.
    int SetItem() {
        const AutoPtr<RenderItem> item = new RenderItem;
        item->WorldMatrix(Shared(mModel.world = Placement()));
        item->TextureMatrix(Shared(mModel.texture = Placement()));
        mContext->ActiveItem(item);
        return kItem | kWorld;
    }

    int SetWorld() {
        mContext->WorldMatrix(Shared(mModel.world = Placement()));
        return kWorld;
    }

    // Sets the view by one of two ways. Given as a whole, it leaves the choice of locale to the
    // context, and the model reads the origin back. Given relative to a locale, the matrix must
    // already contain the translation by that locale's origin.
    int SetView() {
        mModel.worldView = Placement();
        if (mRandom() % 2) {
            mContext->ViewMatrix(FromGlm(mModel.worldView), mRandom() % 2 ? &mStrategy : nullptr);
            mModel.viewOrigin = OriginOf(mContext->ViewLocale());
        } else {
            ALocale* locale = AnyLocale(mModel.viewOrigin);
            mContext->ViewLocaleMatrix(Shared(glm::translate(mModel.worldView, mModel.viewOrigin)), locale,
                                       nullptr);
        }
        return kView;
    }

    // Mixes right-handed perspectives with left-handed, off-centre orthographic projections, which
    // look along opposite axes. The matrix is passed either in double precision or as a shared
    // one.
    int SetProjection() {
        mModel.projection = mRandom() % 2
                                ? glm::perspectiveRH_ZO(Uniform(0.6, 1.4), Uniform(1, 2), 1.0, 10.0)
                                : glm::orthoLH_ZO(-Uniform(1, 3), 2.0, -1.0, Uniform(1, 3), 1.0, 5.0);
        mRandom() % 2 ? mContext->ProjMatrix(FromGlm(mModel.projection))
                      : mContext->ProjMatrix(Shared(mModel.projection));
        return kProjection;
    }

    // The strategy may answer the locale that was already set, or there may be none both times.
    // That is no change, and the cached answers must then survive.
    int SetWorldLocale() {
        const ALocale* before = mContext->WorldLocale();
        mContext->WorldLocale(AnyLocale(mModel.worldOrigin));
        return mContext->WorldLocale() != before ? kWorldLocale : 0;
    }

    // The old context is let go, and the cached pointers were its answers. All bits are set so
    // that every getter forgets its pointer.
    int ContinueWithACopy() {
        mContext = mContext->Clone();
        return ~0;
    }

    void Check(Getter& getter) {
        if (getter.cached) {
            // A second computation would wipe the mark out.
            constexpr float kMark = 12345;
            // The mark is written into the very matrix that the context answered. It must be taken
            // out again before anything else is asked for, or matrices derived from this one would
            // be wrong.
            const float element = std::exchange(getter.cached->M11, kMark);
            EXPECT_EQ((*mContext.*getter.get)()->M11, kMark) << "computed twice";
            getter.cached->M11 = element;
        }
        getter.cached = (*mContext.*getter.get)();
        EXPECT_TRUE(SameMatrix(*getter.cached, getter.expected(mModel), 1e-3));
    }

    void CheckViewer() {
        // The view's axes are the rows of its matrix, and the transpose makes them reachable as
        // columns. They are normalized because a placement also scales.
        const dmat4 rows = glm::transpose(mModel.worldView);
        // The sign tells the handedness: the perspective has 10 / (1 - 10) = -1.11 here and looks
        // along -z, while the orthographic one has 1 / (5 - 1) = 0.25 and looks along +z.
        const double forward = mModel.projection[2][2] < 0 ? -1 : 1;
        EXPECT_THAT(mContext->ViewPosition(), IsVector(glm::inverse(mModel.View())[3]));
        EXPECT_THAT(mContext->ViewRight(), IsVector(glm::normalize(dvec3(rows[0]))));
        EXPECT_THAT(mContext->ViewUp(), IsVector(glm::normalize(dvec3(rows[1]))));
        EXPECT_THAT(mContext->ViewDirection(), IsVector(forward * glm::normalize(dvec3(rows[2]))));

        dvec3 origin;
        ADevMatrix inverse;
        // The locale is a new random one, or none, and need not be the one that the context holds.
        mContext->ViewLocaleProjInverse(inverse, AnyLocale(origin));
        EXPECT_TRUE(SameMatrix(
            inverse, glm::inverse(mModel.projection * glm::translate(mModel.worldView, origin)), 1e-3));
    }

    // Seeded by default, so each run takes the same steps and the step number in a failure can be
    // reached again.
    std::mt19937 mRandom;
    Objects::GridLocaleStrategy mStrategy{2.0};
    Model mModel;
    AutoPtr<ADrawContext> mContext = new ADrawContext(mDevice);
};

TEST_P(MatrixBank, AgreesWithAnUncachedModelAndComputesNothingTwice) {
    const std::array setters = {&MatrixBank::SetItem,        &MatrixBank::SetWorld,
                                &MatrixBank::SetView,        &MatrixBank::SetProjection,
                                &MatrixBank::SetWorldLocale, &MatrixBank::ContinueWithACopy};
    std::vector<Getter> getters = AllGetters();
    // An item, a view and a projection are needed before the first request, as a missing view or
    // projection is answered with a message.
    SetItem();
    SetView();
    SetProjection();

    // Stops after the first step that fails, since later ones would mostly repeat it.
    for (int step = 0; step < 300 && !HasFailure(); ++step) {
        const int changed = (this->*setters[mRandom() % setters.size()])();
        for (Getter& getter : getters) {
            // Pointers whose inputs changed are dropped before anything is asked, as the context
            // may have replaced those matrices.
            getter.cached = getter.inputs & changed ? nullptr : getter.cached;
        }
        // Twelve requests reach only some of the 41 getters, so an answer may be left unasked
        // through several changes and is then checked against all of them at once.
        for (int request = 0; request < 12; ++request) {
            const std::size_t index = mRandom() % getters.size();
            SCOPED_TRACE(testing::Message() << "step " << step << ", getter " << index);
            Check(getters[index]);
        }
        CheckViewer();
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, MatrixBank, testing::ValuesIn(kConventions),
                         [](const auto& info) { return info.param.name; });

using DrawContextMatrices = DeviceTest;

TEST_F(DrawContextMatrices, AMissingViewOrProjectionIsReportedUntilItIsSet) {
    const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
    // The second round must report the same two messages: the identity that stands in for a
    // missing matrix does not count as set.
    for (int request = 0; request < 2; ++request) {
        EXPECT_TRUE(context->WorldViewProjInverse()->IsIdentity());
        EXPECT_THAT(Messages(),
                    ElementsAre("get view matrix without set", "get projection matrix without set"));
    }
    EXPECT_EQ(context->ViewLocale(), nullptr);
    EXPECT_THAT(Messages(), ElementsAre("get view locale without set"));

    // Setting null counts as setting: only the projection is still reported, and after the next
    // call nothing is.
    context->ViewMatrix(nullptr);
    context->WorldViewProjInverse();
    EXPECT_THAT(Messages(), ElementsAre("get projection matrix without set"));
    context->ProjMatrix(nullptr);
    context->WorldViewProjInverse();
    EXPECT_THAT(Messages(), IsEmpty());
}

TEST_F(DrawContextMatrices, AnOffsetWorldIsNeverWrittenIntoAMatrixThatOthersHold) {
    const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
    const dmat4 placement = glm::rotate(glm::translate(dmat4(1), {1, 2, 3}), 0.5, {1, 1, 0});
    const AutoPtr<SharedMatrix> given = Shared(placement);
    context->WorldMatrix(given);
    context->SetWorldMatrixWithOffset(given, {10, 20, 0.25f});

    dmat4 flattened = placement;
    // The offset world loses its depth: the axes' z components become 0, 0 and 1. The offset is
    // added in x and y, 1 + 10 = 11 and 2 + 20 = 22, but its z of 0.25 replaces the placement's 3.
    flattened[0][2] = flattened[1][2] = 0;
    flattened[2][2] = 1;
    flattened[3] = {11, 22, 0.25, 1};
    EXPECT_TRUE(SameMatrix(*context->WorldTranspose(), glm::transpose(flattened)));
    // One that nobody else holds is written again, as a steady draw allocates nothing.
    const SharedMatrix* const own = context->WorldMatrix();
    context->SetWorldMatrixWithOffset(given, {10, 20, 0.25f});
    EXPECT_EQ(context->WorldMatrix(), own);

    // The copy now holds the same world matrix, so the next offset must go into another one. The
    // copy keeps 11, 22 and 0.25, and the matrix first given is untouched.
    const AutoPtr<ADrawContext> copy = context->Clone();
    context->SetWorldMatrixWithOffset(given, {0, 0, 0});
    EXPECT_TRUE(SameMatrix(*copy->WorldMatrix(), flattened));
    EXPECT_TRUE(SameMatrix(*given, placement));
}

// A view far from the origin is carried to a nearby locale in double precision, by a copy as well.
TEST_F(DrawContextMatrices, ACopyKeepsTheViewAndProjectionInDoublePrecision) {
    const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
    // Near 1e9 neighbouring floats are 64 apart, so a float would lose the 0.25, while a double
    // holds it exactly.
    const mat4<double> view = FromGlm(glm::translate(dmat4(1), {-1e9 - 0.25, 0, 0})), projection;
    context->ViewMatrix(view, nullptr);
    context->ProjMatrix(new SharedMatrix(mat4<float>(projection)), &projection);
    const ALocale nearby({1e9, 0, 0});
    // Copied before anything is asked, so the copy must work from the double-precision inputs and
    // not from an answer of the original.
    const AutoPtr<ADrawContext> copy = context->Clone();
    for (const ADrawContext* from : {context.Get(), copy.Get()}) {
        ADevMatrix local;
        from->ViewLocaleProjMatrix(local, &nearby);
        // -1e9 - 0.25 + 1e9 leaves exactly -0.25, so the row is compared without a tolerance.
        EXPECT_EQ(local.Row(3), vec4<float>(-0.25f, 0, 0, 1)) << (from == context ? "original" : "copy");
    }
}

} // namespace
} // namespace Vyr::Test
