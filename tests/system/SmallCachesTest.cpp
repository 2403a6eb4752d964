/*
 * Tests three of a device's caches through the fixture's mDevice. Constant buffers are found by
 * name, gather parameters and on Apply send them to the proxy target set in their cache, here a
 * mock. Queries move between a pool and their users, and equal effect instances are shared. The
 * recurring subject is lifetime: what a release keeps, what it drops and who deletes an object.
 */
#include "effects/SwitchedEffect.h"
#include "vyr/buffers/ConstantBuffer.h"
#include "vyr/effects/parameters/Parameter.h"
#include "vyr/effects/parameters/ParameterActivation.h"
#include "vyr/system/DeviceQuery.h"
#include "vyr/system/caches/ConstantsCache.h"
#include "vyr/system/caches/EffectInstanceCache.h"
#include "vyr/system/caches/QueryCache.h"

namespace Vyr::Devices {
namespace {

using testing::ElementsAre;
using testing::Ref;

// Single values are mocked so that a test can expect them one by one. Arrays, textures, samplers
// and structs have no place in these tests, so a call for one of them fails the test at once,
// whatever the strictness of the mock.
class MockTarget : public IParameterActivationTarget {
public:
    using P = const AParameter&;
    MOCK_METHOD(void, ActivateBool, (P, bool));
    MOCK_METHOD(void, ActivateInt, (P, int));
    MOCK_METHOD(void, ActivateInt2, (P, const vec2<int>&));
    MOCK_METHOD(void, ActivateInt3, (P, const vec3<int>&));
    MOCK_METHOD(void, ActivateInt4, (P, const vec4<int>&));
    MOCK_METHOD(void, ActivateFloat, (P, float));
    MOCK_METHOD(void, ActivateFloat2, (P, const vec2<float>&));
    MOCK_METHOD(void, ActivateFloat3, (P, const vec3<float>&));
    MOCK_METHOD(void, ActivateFloat4, (P, const vec4<float>&));
    MOCK_METHOD(void, ActivateMatrix, (P, const mat4<float>&));

    void ActivateBoolArray(P, const bool*, int) override { ADD_FAILURE(); }
    void ActivateIntArray(P, const int*, int) override { ADD_FAILURE(); }
    void ActivateFloatArray(P, const float*, int) override { ADD_FAILURE(); }
    void ActivateFloat2Array(P, const vec2<float>*, int) override { ADD_FAILURE(); }
    void ActivateFloat3Array(P, const vec3<float>*, int) override { ADD_FAILURE(); }
    void ActivateFloat4Array(P, const vec4<float>*, int) override { ADD_FAILURE(); }
    void ActivateMatrixArray(P, const mat4<float>*, int) override { ADD_FAILURE(); }
    void ActivateTexture(P, IBaseRaster*, bool, bool) override { ADD_FAILURE(); }
    void ActivateTextureArray(P, IBaseRaster* const*, const bool*, const bool*, int) override {
        ADD_FAILURE();
    }
    void ActivateSampler(P, ASamplerState*) override { ADD_FAILURE(); }
    void ActivateStruct(P, const void*, int, int) override { ADD_FAILURE(); }
    void ActivateStructArray(P, const void*, int) override { ADD_FAILURE(); }
};

using SmallCachesTest = EffectTest;

// The prefix decides, whatever its case, and it includes the closing underscore: "_VYR_OBJ_" alone
// is enough, while "_VYR_OBJ" and "_VYR_OBJECT_x" get no buffer. "_VYR_FRAMELOC_view" must not be
// taken for a Frame buffer.
TEST_F(SmallCachesTest, AConstantBuffersNameGivesItsFrequency) {
    ConstantsCache& cache = mDevice->Caches().Constants();
    const std::pair<const char*, eUpdateFrequency> names[] = {
        {"_vyr_scene_lights", eUpdateFrequency::Scene},
        {"_VYR_FRAME_a_b", eUpdateFrequency::Frame},
        {"_VYR_FRAMELOC_view", eUpdateFrequency::FrameLocale},
        {"_VYR_OBJ_", eUpdateFrequency::Object},
    };
    for (const auto& [name, frequency] : names) {
        AConstantBuffer* buffer = cache.AcquireInternal(name);
        EXPECT_EQ(buffer->GetFrequency(), frequency) << name;
        // The buffer outlives this first release, so Acquire still finds it by name. Only the
        // release after that takes it out of the cache, and Acquire, unlike AcquireInternal, makes
        // no new one.
        cache.Release(buffer);
        EXPECT_EQ(cache.Acquire(name), buffer);
        cache.Release(buffer);
        EXPECT_EQ(cache.Acquire(name), nullptr);
    }
    for (const char* name : {"_VYR_OBJ", "_VYR_OBJECT_x", "Globals", ""}) {
        EXPECT_EQ(cache.AcquireInternal(name), nullptr) << name;
    }
}

// The cache owns each target it is given once: one given twice is deleted once, and another is deleted too.
TEST_F(SmallCachesTest, AProxyTargetIsOwnedOnce) {
    ConstantsCache& cache = mDevice->Caches().Constants();
    auto* target = new testing::NiceMock<MockTarget>;
    cache.SetProxyTarget(target);
    cache.SetProxyTarget(target);
    cache.SetProxyTarget(new testing::NiceMock<MockTarget>);
}

TEST_F(SmallCachesTest, AConstantBufferAppliesItsDirtySingleValues) {
    ConstantsCache& cache = mDevice->Caches().Constants();
    // Strict, so a call for the array or the clean value would fail the test. The cache owns the
    // mock, and its expectations are checked when it is deleted; the test must not delete it.
    auto* target = new testing::StrictMock<MockTarget>;
    cache.SetProxyTarget(target);
    AConstantBuffer* buffer = cache.AcquireInternal("_VYR_EFFECT_values");
    buffer->Add(new AParameter(Intern(L"color"), vec4<float>(1, 2, 3, 4), true, false));
    buffer->Add(new AParameter(Intern(L"array"), AParameter::EType::Float4, 2));
    buffer->Add(new AParameter(Intern(L"clean"), 1.0f, true, false));
    // The name is taken, so the buffer keeps the first "color", a Float4, and turns this float
    // away. The AutoPtr frees the parameter that nobody else holds.
    buffer->Add(AutoPtr<AParameter>(new AParameter(Intern(L"color"), 2.0f, true, false)));
    buffer->Get("clean")->IsDirty(false);

    // Two calls for two Apply: sending a value does not clear its dirty flag, so the second Apply
    // sends it again.
    EXPECT_CALL(*target, ActivateFloat4(Ref(*buffer->Get(Intern(L"color"))), vec4<float>(1, 2, 3, 4)))
        .Times(2);
    buffer->Apply();
    buffer->Apply();
    cache.Release(buffer);
}

TEST_F(SmallCachesTest, AConstantBufferSendsEachTypeOfValueByItsOwnCall) {
    ConstantsCache& cache = mDevice->Caches().Constants();
    auto* target = new testing::StrictMock<MockTarget>;
    cache.SetProxyTarget(target);
    AConstantBuffer* buffer = cache.AcquireInternal("_VYR_EFFECT_kinds");
    // Runs while the arguments of EXPECT_CALL are evaluated, so each parameter is in the buffer
    // before Apply. The returned Ref matches by address: an equal value sent with another
    // parameter would not satisfy the expectation. Float4 is left to the test above.
    const auto add = [&](const wchar_t* name, const auto& value) {
        AParameter* parameter = new AParameter(Intern(name), value, true, false);
        buffer->Add(parameter);
        return Ref(*parameter);
    };
    const mat4<float> matrix = Translation({1, 2, 3, 0});
    EXPECT_CALL(*target, ActivateBool(add(L"b", true), true));
    EXPECT_CALL(*target, ActivateInt(add(L"i", 3), 3));
    EXPECT_CALL(*target, ActivateInt2(add(L"i2", vec2<int>(1, 2)), vec2<int>(1, 2)));
    EXPECT_CALL(*target, ActivateInt3(add(L"i3", vec3<int>(1, 2, 3)), vec3<int>(1, 2, 3)));
    EXPECT_CALL(*target, ActivateInt4(add(L"i4", vec4<int>(1, 2, 3, 4)), vec4<int>(1, 2, 3, 4)));
    EXPECT_CALL(*target, ActivateFloat(add(L"f", 0.5f), 0.5f));
    EXPECT_CALL(*target, ActivateFloat2(add(L"f2", vec2<float>(1, 2)), vec2<float>(1, 2)));
    EXPECT_CALL(*target, ActivateFloat3(add(L"f3", vec3<float>(1, 2, 3)), vec3<float>(1, 2, 3)));
    EXPECT_CALL(*target, ActivateMatrix(add(L"m", matrix), matrix));
    buffer->Apply();
    cache.Release(buffer);
}

TEST_F(SmallCachesTest, EffectsShareAConstantBufferAndHoldItOnceEach) {
    const AutoPtr<SwitchedEffect> first = new SwitchedEffect(*mDevice);
    AutoPtr<SwitchedEffect> second = new SwitchedEffect(*mDevice);
    AConstantBuffer* buffer = first->GetConstantBuffer("_VYR_OBJ_matrices");
    EXPECT_EQ(first->GetConstantBuffer("_VYR_OBJ_matrices"), buffer);
    EXPECT_EQ(second->GetConstantBuffer("_VYR_OBJ_matrices"), buffer);
    EXPECT_EQ(second->GetConstantBuffer("Globals"), nullptr);
    // One more than the two effects that hold it. The repeated request by the first effect added
    // nothing, and the end of the second takes away exactly one.
    EXPECT_EQ(buffer->RefCount(), 3);
    second.Reset();
    EXPECT_EQ(buffer->RefCount(), 2);
}

TEST_F(SmallCachesTest, TheQueryPoolGrowsByBlocksAndReusesTheLastReleased) {
    QueryCache& cache = mDevice->Caches().Queries();
    ADeviceQuery* query = cache.Acquire();
    query->ReleaseToCache();
    EXPECT_EQ(cache.Acquire(), query);
    // With the query acquired above, these 31 use up the first block of 32. The next Acquire finds
    // nothing free and the pool grows to 64.
    for (int i = 1; i < 32; ++i) {
        EXPECT_NE(cache.Acquire(), query);
    }
    EXPECT_EQ(cache.Count(), 32);
    cache.Acquire();
    EXPECT_EQ(cache.Count(), 64);

    ADeviceQuery* ready = nullptr;
    int samples = -1;
    query->Begin();
    query->End();
    // A finished query without a client is passed over. Setting any client, here the test itself,
    // is all that changes before the next check reports it.
    EXPECT_FALSE(cache.CheckForOcclusion(ready, samples, false));
    query->Client(this);
    EXPECT_TRUE(cache.CheckForOcclusion(ready, samples, false));
    EXPECT_EQ(ready, query);

    EXPECT_FALSE(cache.Remove(query));
    EXPECT_THAT(Messages(), ElementsAre("can't remove from query cache"));
    // Keeps the query alive through Clear, so that it can be released to a cache it no longer
    // belongs to.
    const AutoPtr<ADeviceQuery> formerMember = query;
    cache.Clear();
    formerMember->ReleaseToCache();
    // Clear left the pool empty, so Acquire has to create queries, and that now fails. Null also
    // shows that the former member did not slip back into the pool, or it would be handed out
    // here.
    Vyr::Test::Diag(mDevice).FailCalls("CreateQuery");
    EXPECT_EQ(cache.Acquire(), nullptr);
}

// A pool cut down hands out only the queries it keeps.
TEST_F(SmallCachesTest, AShrunkQueryPoolHandsOutOnlyWhatItKeeps) {
    // Makes Capacity callable from the test, on a pool separate from the device's own.
    struct Pool : QueryCache {
        using QueryCache::Capacity;
        using QueryCache::QueryCache;
    } cache(mDevice);
    cache.Capacity(*mDevice, 4);
    cache.Capacity(*mDevice, 1);
    EXPECT_EQ(cache.Count(), 1);
    // The first Acquire takes the one query left and the second has to grow the pool. Neither may
    // return one of the three that were cut.
    EXPECT_TRUE(cache.Contains(cache.Acquire()));
    EXPECT_TRUE(cache.Contains(cache.Acquire()));
}

TEST_F(SmallCachesTest, EqualInstancesShareOneUntilItsLastUserIsGone) {
    EffectInstanceCache& cache = mDevice->Caches().EffectInsts();
    const AutoPtr<EffectInstance> instance = InstanceWith("float value;");
    instance->Name(Intern(L"glass"));
    // The cache hands out an instance of its own, not the one passed in, so later changes to the
    // caller's instance leave the shared one alone.
    AutoPtr<EffectInstance> shared = cache.Acquire(instance);
    EXPECT_NE(shared, instance);
    EXPECT_EQ(cache.Acquire(InstanceWith("float value;")), shared);
    shared->Name(Intern(L"ignored"));
    EXPECT_EQ(cache.Acquire(shared->Name()), shared);

    // The instance now differs from the shared one but still bears the name "glass". It is given
    // out uncached, with index -1, so the cache is empty once the shared one goes.
    instance->Values().AsFloat(0, 1.0f);
    EXPECT_EQ(cache.Acquire(instance)->CacheIndex(), -1) << "its name is taken";
    shared.Reset();
    EXPECT_EQ(cache.Count(), 0);

    // A host's instance is entered as it is, under its own name.
    const AutoPtr<EffectInstance> own = InstanceWith("float own;");
    own->Name(Intern(L"own"));
    EXPECT_TRUE(cache.Add(own));
    EXPECT_EQ(cache.Acquire(Intern(L"own")), own);
    EXPECT_EQ(cache.Acquire(InstanceWith("float own;")), own);
    // The cast picks the overload for instances; a bare nullptr would fit the one for names as
    // well.
    EXPECT_EQ(cache.Acquire(static_cast<const EffectInstance*>(nullptr)), nullptr);
}

} // namespace
} // namespace Vyr::Devices
