/*
 * Checks where the effects of the cache come from and how long they stay: text in memory, files,
 * stage records, names, and materials built from fragments. Most tests request an effect twice and
 * compare pointers, since the same pointer means that the cache answered, and then read the calls
 * recorded by the diagnostic device to see what was compiled. Taking the calls or the messages
 * empties the record, so each check covers what happened since the one before, and their order
 * matters. Settings that are shared by the whole system, such as the compiler version, the error
 * folder and the memory limits, are put back by the test that changes them.
 */
#include "effects/EffectFixture.h"
#include "fragments/Builders.h"
#include "support/ScratchFolder.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/effects/EffectMaps.h"
#include "vyr/effects/ShaderSource.h"
#include "vyr/effects/parameters/ParamDesc.h"
#include "vyr/effects/parameters/SystemShaderParameters.h"
#include "vyr/fragments/FragmentEffect.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/fragments/ShaderStageSet.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/MemoryMonitor.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/Sys.h"
#include "vyr/system/caches/DeviceContextCache.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/Texture.h"

#include <filesystem>
#include <memory>
#include <thread>

namespace Vyr::Devices {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using Vyr::Test::TakeCalls;
using EType = AParameter::EType;

TEST_F(EffectCacheTest, CompilesEachSourceTechniqueAndMacroSetOnce) {
    IRenderEffect* effect = Acquire(mDevice, kTwoTechniques);
    // A copy of the text at another address finds the same effect, because the key compares
    // contents.
    EXPECT_EQ(Acquire(mDevice, std::string(kTwoTechniques)), effect);
    EXPECT_NE(Acquire(mDevice, kTwoTechniques, L"Twice"), effect);
    EXPECT_NE(Acquire(mDevice, kTwoTechniques, nullptr, {{&kCount, &kThree}}), effect);
    // Four requests, three compilations. The technique does not show in the record, so the first
    // two entries look alike.
    EXPECT_THAT(TakeCalls(mDevice, "NewFX"),
                ElementsAre("NewFXEffect(buffer)", "NewFXEffect(buffer)", "NewFXEffect(buffer, COUNT=3)"));
    EXPECT_EQ(Effects().Count(), 3);

    const auto remove = [&] {
        // Names neither technique nor macros, so it matches the first of the three effects and
        // leaves the other two.
        return Effects().RemoveEffect(kTwoTechniques.data(), kTwoTechniques.size(), nullptr, nullptr, 0);
    };
    EXPECT_TRUE(remove());
    EXPECT_FALSE(remove());
    // The cache held the last reference to the removed effect, so that removal destroyed it.
    EXPECT_EQ(AFXEffect::NetObjectCount(), 2);
    Effects().ClearCacheAndFactory();
    EXPECT_EQ(AFXEffect::NetObjectCount(), 0);
}

TEST_F(EffectCacheTest, ATextThatDoesNotCompileGivesAMessageAndCachesNothing) {
    EXPECT_EQ(Acquire(mDevice, "float a;\nfloat4 = ;"), nullptr);
    // The error sits in the second line of the text, and the message has to say so.
    EXPECT_THAT(Messages(), ElementsAre(HasSubstr("line 2")));
    EXPECT_THAT(mDevice->ErrorString(), HasSubstr("line 2"));
    // A failure is not remembered: the same text would be compiled again on the next request.
    EXPECT_EQ(Effects().Count(), 0);

    IRenderEffect* standIn = &Compile(EffectWith(""));
    Effects().ErrorEffect(standIn);
    Effects().ErrorEffect(Acquire(CreateDevice(DeviceNames::Null()), EffectWith("")));
    EXPECT_EQ(Acquire(mDevice, "float4 = ;"), standIn);
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_EQ(AcquireEffect(mDevice, Intern(L"Stock_Unknown")), nullptr);
    // Neither the refused text nor the unknown name has added an entry.
    EXPECT_EQ(Effects().Count(), 1);
    EXPECT_EQ(AcquireEffect(mDevice, Intern(L"Stock_Solid"))->Name(), Intern(L"Stock_Solid"));
}

TEST_F(EffectCacheTest, AMissingTechniqueFailsAFileButOnlyWarnsForABuffer) {
    // Lies in a subfolder, so that the include has to be resolved from the folder of the main
    // file.
    mFolder.Write("shared/values.hlsli", "float included;");
    const KString file =
        mFolder.Write("main.fx", "#include \"shared/values.hlsli\"\n" + std::string(kTwoTechniques));
    IRenderEffect* effect = AcquireEffect(mDevice, Intern(L"main"), file, Intern(L"Twice"));
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->Parameters().Contains(Intern(L"included")));
    EXPECT_EQ(effect->GetPassCount(*mContext), 2);
    // Name and file are the same as before, so the technique alone separates the two entries: one
    // pass here, two above.
    IRenderEffect* first = AcquireEffect(mDevice, Intern(L"main"), file, Intern(L"Plain"));
    ASSERT_NE(first, nullptr) << "the first technique is found by its name too";
    EXPECT_EQ(first->GetPassCount(*mContext), 1);
    EXPECT_EQ(AcquireEffect(mDevice, Intern(L"main"), file, Intern(L"Absent")), nullptr);
    // Has to come before the buffer request below, which does leave a message.
    EXPECT_THAT(Messages(), IsEmpty());

    // A buffer without the technique still gives an effect, and the message names what was not
    // found.
    EXPECT_NE(Acquire(mDevice, kTwoTechniques, L"Absent"), nullptr);
    EXPECT_THAT(Messages(), ElementsAre(testing::AllOf(HasSubstr("Unable to find the specified technique."),
                                                       HasSubstr("Absent"))));
}

// A device of the next generation picks the technique of a file itself; without one it takes the first.
TEST_F(EffectCacheTest, ANextGenerationDeviceCompilesTheTechniqueOfAFile) {
    AVirtualDevice* device = CreateDiagDevice({.nextGeneration = true});
    // Passes are counted with a context of the same device, so the fixture's own context is not
    // used here.
    const AutoPtr<ADrawContext> context = new ADrawContext(device);
    const KString file = mFolder.Write("main.fx", std::string(kTwoTechniques));
    IRenderEffect* twice = AcquireEffect(device, Intern(L"main"), file, Intern(L"Twice"));
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice->GetPassCount(*context), 2);
    // Asked of the device directly, past the cache, so the test has to hold the reference itself.
    const AutoPtr<AFXEffect> first = device->NewFXEffect(file, nullptr, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetPassCount(*context), 1);
}

TEST_F(EffectCacheTest, PrefersAPrecompiledFileInTheFolderOfTheDevicesClass) {
    // The device is of the Dx11 class, yet the files it is to find lie in the folder named after
    // Dx10.
    AVirtualDevice* device = CreateDiagDevice({.className = DeviceNames::Dx11()});
    // Each file declares a parameter that the other lacks, which shows afterwards which of the two
    // was loaded.
    mFolder.Write("VirtualDeviceDx10/both.fxo", EffectWith("float precompiled;"));
    mFolder.Write("VirtualDeviceDx10/both.fx", kTwoTechniques);
    mFolder.Write("VirtualDeviceDx10/plain.fx", kTwoTechniques);
    _ArrayList<ShaderMacro> macros;
    macros.Add({&kCount, &kThree});
    const auto acquire = [&](const wchar_t* name) {
        return AcquireEffect(device, Intern(name), macros, nullptr, Intern(mFolder.Path("").View()));
    };

    // The request names the source file, but the precompiled one beside it wins.
    EXPECT_TRUE(acquire(L"both.fx")->Parameters().Contains(Intern(L"precompiled")));
    // There is no precompiled file of this name, so the source is compiled.
    EXPECT_TRUE(acquire(L"plain.fx")->Parameters().Contains(Intern(L"weights")));
    Vyr::Test::Diag(device).FailCalls("AllowPrecompiledEffect");
    // This name exists in neither form, so once precompiled files are disallowed too there is
    // nothing left to load.
    EXPECT_EQ(acquire(L"other.fx"), nullptr);
}

TEST_F(EffectCacheTest, StageRecordsMayBeFiles) {
    // Cuts the text off before its first technique, so that only declarations and functions remain
    // and the entry point has to come from the record.
    const std::string file =
        ToUtf8(mFolder.Write("stages.hlsl", kTwoTechniques.substr(0, kTwoTechniques.find("technique"))));
    ShaderSourceFile record;
    // In a file record the text is the path. The record only points to it, so the string has to
    // outlive the requests below.
    record.Text = file.c_str();
    record.Name = InternA("Stages");
    record.Kind = EShaderSourceKind::Stage;
    record.Stage = EShaderType::Vertex;
    record.EntryNames.Add(InternA("VSTextured"));

    IRenderEffect* effect = Effects().Acquire(&record, 1, nullptr, 0, std::int64_t{7});
    ASSERT_NE(effect, nullptr);
    // The fields follow from the inputs of the vertex entry point.
    EXPECT_EQ(effect->RequiredVertexFormat(nullptr, nullptr).FieldCount(), 3);
    EXPECT_EQ(Effects().Acquire(&record, 1, nullptr, 0, std::int64_t{7}), effect);
    // The stamp is part of the key: a caller that passes a new one gets a new effect, even though
    // the file is unchanged.
    EXPECT_NE(Effects().Acquire(&record, 1, nullptr, 0, std::int64_t{8}), effect);
}

TEST_F(EffectCacheTest, APerThreadDeviceGetsACloneWithoutCompiling) {
    AVirtualDevice* root = CreateDiagDevice({.nextGeneration = true});
    IRenderEffect* prototype = Acquire(root, kTwoTechniques, L"Twice");
    AVirtualDevice* perThread = nullptr;
    // The device context belongs to the thread that asks, so another thread is needed to get one
    // that is not the root. It is joined before the pointer is read.
    std::thread([&] { perThread = root->Caches().DeviceContexts().Acquire(); }).join();
    ASSERT_NE(perThread, root);

    IRenderEffect* clone = Acquire(perThread, kTwoTechniques, L"Twice");
    EXPECT_EQ(clone->VirtualDevice(), perThread);
    EXPECT_EQ(clone->GetPassCount(*mContext), 2);
    // Instances of the prototype resolve to the same clone, so drawing on the other device makes
    // no second one.
    EXPECT_EQ(prototype->DefaultInstance().Effect(*perThread), clone);
    EXPECT_THAT(TakeCalls(perThread, "NewFX"), IsEmpty());
    // The clone is kept with its prototype and does not count as an entry.
    EXPECT_EQ(root->Caches().Effects().Count(), 1);
}

TEST_F(EffectCacheTest, AnUnrelatedDeviceCompilesAnewWhereTheSourceIsKnown) {
    AVirtualDevice* other = CreateDevice(DeviceNames::Null());
    // The macro has a name and no value, and is part of what must be known to compile the effect
    // again elsewhere.
    const AutoPtr<EffectInstance> instance =
        Acquire(other, kTwoTechniques, L"Twice", {{&kCount}})->NewInstance();
    instance->Values().AsFloat3(1, {1, 2, 3});
    // The instance was made on the other device. Drawing it here needs an equivalent effect, and
    // the value set above has to reach that one.
    EXPECT_THAT(Draw(*instance), testing::Contains("ActivateFloat3(tint, 1, 2, 3)"));
    EXPECT_EQ(instance->Effect(*mDevice)->GetPassCount(*mContext), 2);
    // The equivalent made for the draw is found again, so this request compiles nothing.
    EXPECT_THAT(TakeCalls(mDevice, "NewFX"), IsEmpty());

    IRenderEffect* fromFile = AcquireEffect(other, Intern(L"file"), mFolder.Write("file.fx", kTwoTechniques));
    // For an effect from a file the cache has no text to compile for another device, so the answer
    // is null and the device's map gains no entry.
    EXPECT_EQ(Effects().Acquire(fromFile, mDevice), nullptr);
    EXPECT_EQ(mDevice->GetFXHashMap()->Size(), 0);
}

TEST_F(EffectCacheTest, AddingUnderAKeyThatIsTakenGivesTheFirstEffect) {
    const std::string text = EffectWith("");
    const EffectHashKey key(Intern(L"mine"));
    // Both are compiled directly by the device, so they are two objects in spite of the same text.
    IRenderEffect* first = mDevice->NewFXEffect(text.data(), static_cast<int>(text.size()), nullptr, 0);
    IRenderEffect* second = mDevice->NewFXEffect(text.data(), static_cast<int>(text.size()), nullptr, 0);
    Effects().Add(first, key);
    // Add takes the pointer by reference. As the key is taken, it releases the new effect and sets
    // the variable to the one already kept, so no other copy of the old pointer may be used
    // afterwards.
    Effects().Add(second, key);
    EXPECT_EQ(second, first);
    EXPECT_EQ(AcquireEffect(mDevice, Intern(L"mine")), first);
    // Two would mean that the rejected effect had leaked.
    EXPECT_EQ(AFXEffect::NetObjectCount(), 1);
}

/// On a device that clips by itself the planes join a material's key, but only under a scheme with a key.
class FragmentEffectKeys : public EffectTest {
protected:
    FragmentEffectKeys() : EffectTest(ClipPlaneSetup()) {}

    // Static because it runs while the base class is being constructed, before there is an object
    // to call it on.
    static DiagnosticSetup ClipPlaneSetup() {
        DiagnosticSetup setup{.className = N("VirtualDeviceDx11")};
        setup.caps.clipPlanesOnDevice = true;
        return setup;
    }
};

TEST_F(FragmentEffectKeys, AnEmptySchemeKeyLeavesTheDevicesClipPlanesOut) {
    const AutoPtr<AFragmentEffect> effect = new AFragmentEffect(*mDevice);
    effect->Initialize(ObjModel::Factory().CreateAs<AFragment>(N("blinnSurface")));
    MaterialInstance& material = *effect->Material();
    const AutoPtr<EffectInstance> instance = effect->NewInstance();
    const auto& drawn = dynamic_cast<const AFragmentEffectInstance&>(*instance);
    const AutoPtr<GraphicScheme> ambient = new GraphicScheme;
    // The key of a scheme has to be built for the current scene before it can take part in the key
    // of an effect.
    ambient->UpdateActivateCompositeKey(mDevice->SceneStamp());
    // With an empty key the two schemes below would behave alike and the test would show nothing.
    ASSERT_NE(TextOf(ambient->ActivateCompositeKey()), "");
    IRenderEffect* bare = material.CreateEffect(*mDevice, nullptr, nullptr, drawn);
    IRenderEffect* lit = material.CreateEffect(*mDevice, ambient, nullptr, drawn);
    ASSERT_NE(bare, nullptr);
    ASSERT_NE(lit, nullptr);

    mDevice->SetClipPlanes(new XPlaneSet<float>(1), *mContext);
    ASSERT_NE(mDevice->ClipPlanes(), nullptr);
    // The planes are active now, but without a scheme key they do not enter the effect's key, so
    // the earlier effect comes back.
    EXPECT_EQ(material.CreateEffect(*mDevice, nullptr, nullptr, drawn), bare);
    IRenderEffect* clipped = material.CreateEffect(*mDevice, ambient, nullptr, drawn);
    ASSERT_NE(clipped, nullptr);
    EXPECT_NE(clipped, lit);
    // The planes extend the second part of the key by a suffix and leave the rest of that part as
    // it was.
    EXPECT_EQ(TextOf(clipped->GetHashKey().SecondName()),
              TextOf(lit->GetHashKey().SecondName()) + "_clippingPlane");
    mDevice->SetClipPlanes(nullptr, *mContext);
}

/// A material of the stock Blinn surface on a diagnostic device of the class, and what its effect cache makes
/// of it under a scheme with a key.
class MaterialOnDevice {
public:
    // The device is held by reference and has to outlive this object. The instance is created in
    // the body because the effect must be initialized from its fragment first.
    explicit MaterialOnDevice(AVirtualDevice& device)
        : mDevice(device), mEffect(new AFragmentEffect(device)) {
        mEffect->Initialize(ObjModel::Factory().CreateAs<AFragment>(N("blinnSurface")));
        mInstance = mEffect->NewInstance();
        mScheme->UpdateActivateCompositeKey(device.SceneStamp());
    }

    MaterialInstance& Material() const { return *mEffect->Material(); }
    IRenderEffect* Acquire(ShaderStageSet* stages = nullptr) const {
        return Acquire(mEffect->Material(), mScheme, stages);
    }
    // Lets a test leave out the material or the scheme, while the drawn instance is still the one
    // made here.
    IRenderEffect* Acquire(MaterialInstance* material, GraphicScheme* scheme,
                           ShaderStageSet* stages = nullptr) const {
        // The cast to a reference throws if the instance is not that of a fragment effect, so a
        // wrong type cannot pass unnoticed.
        return mDevice.Caches().Effects().Acquire(
            material, dynamic_cast<const AFragmentEffectInstance&>(*mInstance), scheme, stages);
    }
    GraphicScheme* Scheme() const { return mScheme; }
    UString* SchemeKey() const { return mScheme->ActivateCompositeKey(); }

private:
    AVirtualDevice& mDevice;
    const AutoPtr<AFragmentEffect> mEffect;
    AutoPtr<EffectInstance> mInstance;
    const AutoPtr<GraphicScheme> mScheme = new GraphicScheme;
};

// The order of a directory listing is unspecified, so an exact comparison is sound for at most one
// file.
std::vector<std::string> FilesIn(const Vyr::Test::ScratchFolder& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Root())) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// A text that the device refuses is written to the error folder, under the material's name made safe as a
// file name, with the extension of the device's class, the whole at most 255 bytes.
TEST_F(EffectCacheTest, ARefusedMaterialIsDumpedUnderTheExtensionOfTheDevicesClass) {
    // Holds separators and a step to the parent folder, and is longer than a file name may be, so
    // both the replacement and the cut are exercised.
    const std::string name = "../escape/" + std::string(300, 'm');
    for (const auto& [deviceClass, extension] :
         {std::pair("VirtualDeviceGLCore", ".vyrfx"), std::pair("VirtualDeviceGLES20", ".vyrfx"),
          std::pair("VirtualDeviceDx10", "10.fx"), std::pair("VirtualDeviceDx11", "11.fx"),
          std::pair("VirtualDeviceDx9", ".fx")}) {
        SCOPED_TRACE(deviceClass);
        const Vyr::Test::ScratchFolder folder;
        // Applies to the whole system. Each round uses a fresh folder and clears the setting at
        // its end, before the folder goes out of scope.
        ShaderStageCompiler::ErrorOutputDirectory(folder.Path(""));
        AVirtualDevice* device = CreateDiagDevice({.className = N(deviceClass)});
        const MaterialOnDevice material(*device);
        material.Material().Name(N(name));
        // The generated text is sound; it is the device that is made to refuse it.
        Vyr::Test::Diag(device).FailCalls("NewFXEffect");
        EXPECT_EQ(material.Acquire(), nullptr);
        EXPECT_THAT(Messages(), testing::Each(testing::Not(HasSubstr("Fragment compiler errors."))))
            << "the compiler found none";
        const std::string expected = std::string(extension);
        // The cleaned prefix takes 10 bytes and the extension is kept whole, so the run of letters
        // gives way: 255 - 10 - 6 = 239 for ".vyrfx", 242 for ".fx".
        EXPECT_THAT(FilesIn(folder),
                    ElementsAre(".._escape_" + std::string(255 - 10 - expected.size(), 'm') + expected));
        ShaderStageCompiler::ErrorOutputDirectory(KString());
    }
}

// Either compiler writes the text of a material; a version that is neither makes none.
TEST_F(EffectCacheTest, AMaterialIsCompiledByTheCompilerOfTheSystemsVersion) {
    for (const auto version : {EFragmentCompilerVersion::FragmentCompiler, EFragmentCompilerVersion{2}}) {
        Sys::FragmentCompilerVersion(version);
        const MaterialOnDevice material(*mDevice);
        // A name for each round keeps the second request from being answered with the effect of
        // the first.
        material.Material().Name(N("version" + std::to_string(static_cast<int>(version))));
        TakeCalls(mDevice);
        IRenderEffect* effect = material.Acquire();
        // Put back right after the request, since a failed assertion below would leave the test at
        // once and the version would stay changed for later tests.
        Sys::FragmentCompilerVersion(EFragmentCompilerVersion::StageCompiler);
        if (version == EFragmentCompilerVersion::FragmentCompiler) {
            ASSERT_NE(effect, nullptr);
            EXPECT_EQ(TakeCalls(mDevice, "NewFXEffect").size(), 1u);
            EXPECT_THAT(Messages(), IsEmpty());
        } else {
            EXPECT_EQ(effect, nullptr);
            EXPECT_THAT(Messages(), testing::Contains("Unknown fragment compiler version."));
        }
    }
}

// Stages beyond the pixel stage join the scheme's part of the key, and so make an effect of their own.
TEST_F(EffectCacheTest, AStageSetMakesAnEffectOfItsOwn) {
    const MaterialOnDevice material(*mDevice);
    IRenderEffect* plain = material.Acquire();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(material.Acquire(nullptr, material.Scheme()), nullptr) << "no material";
    EXPECT_EQ(material.Acquire(&material.Material(), nullptr), nullptr) << "no scheme";
    const AutoPtr<ShaderStageSet> stages = new ShaderStageSet;
    // A set without stages adds nothing to the key, so the effect made without a set is found.
    EXPECT_EQ(material.Acquire(stages), plain) << "a set without stages";
    stages->Flags(ToBits(EStageFlags::UseVertexShader));
    // The default instances are created according to the flags, so the flags have to be set first.
    stages->SetupDefaultInstances();
    mDevice->NextSceneStamp(); // The key is built again for a later scene.
    IRenderEffect* staged = material.Acquire(stages);
    // Discards what the compilation with stages reported; only the effect and its key matter here.
    Messages();
    ASSERT_NE(staged, nullptr);
    EXPECT_NE(staged, plain);
    // The scheme's key and the key of the stages are joined by an underscore.
    EXPECT_EQ(ViewOf(staged->GetHashKey().Name()), std::wstring(ViewOf(material.SchemeKey())) + L"_" +
                                                       std::wstring(ViewOf(stages->CompositeKey())));
    // An empty stage key would let the comparison above pass without proving that the stages take
    // part.
    EXPECT_NE(ViewOf(stages->CompositeKey()), L"");
}

// While memory is short, the effects generated for materials that nothing has used for long are let go of,
// but not one that a host still holds.
TEST_F(EffectCacheTest, IdleMaterialEffectsGoWhileMemoryIsShortUnlessHeld) {
    std::vector<std::unique_ptr<MaterialOnDevice>> materials;
    // Plain pointers, which do not keep the effects alive; that is what makes them candidates for
    // removal.
    std::vector<IRenderEffect*> made;
    for (int i = 0; i < 3; ++i) {
        materials.push_back(std::make_unique<MaterialOnDevice>(*mDevice));
        materials.back()->Material().Name(N("variant" + std::to_string(i)));
        made.push_back(materials.back()->Acquire());
        ASSERT_NE(made.back(), nullptr);
    }
    EffectCache& cache = Effects();
    ASSERT_EQ(cache.GeneratedCount(), 3);
    // The one reference from outside the cache, which has to save this effect below.
    const AutoPtr<IRenderEffect> held = made[1];
    // Copied while the effect still exists, since it cannot be asked for its key once it has been
    // dropped.
    const EffectHashKey idleKey = made[0]->GetHashKey();
    // Somewhat more than the age limit, so that an effect left alone throughout counts as idle at
    // the end of a run.
    const int frames = cache.AgeLimit() + 2;
    RunFrames(frames);
    EXPECT_EQ(cache.GeneratedCount(), 3) << "memory is ample";

    // The limits belong to the whole process, and so does the reported usage saved further down.
    // All are restored before the final checks.
    const std::uint64_t system = ObjModel::mSysMemoryLimit, device = ObjModel::mDeviceMemoryLimit;
    // The object model and its monitor each hold a copy of the limits, and both have to change
    // together.
    const auto limit = [](std::uint64_t systemBytes, std::uint64_t deviceBytes) {
        ObjModel::CPUMemoryLimit(systemBytes);
        ObjModel::GPUMemoryLimit(deviceBytes);
        ObjModel::mMemoryMonitor->SystemMemoryLimit(systemBytes);
        ObjModel::mMemoryMonitor->DeviceMemoryLimit(deviceBytes);
    };
    const std::int64_t used = ObjModel::mMemoryMonitor->DeviceMemory();
    ObjModel::mMemoryMonitor->SetDeviceMemory(4);
    limit(system, 5); // Exactly at the threshold of four fifths: not short yet.
    RunFrames(frames);
    EXPECT_EQ(cache.GeneratedCount(), 3);
    // Far above the limit of 64 set next, so memory is short from here on.
    ObjModel::mMemoryMonitor->SetDeviceMemory(1024);
    limit(64, 64);
    // All three may go by count, but they have been idle for about two runs of frames and the
    // limit given here is ten, so none qualifies.
    cache.FreeCrawl(/*count=*/3, /*ageLimit=*/10 * frames);
    EXPECT_EQ(cache.GeneratedCount(), 3) << "none is so old";
    // Now shortage and the normal age limit come together, and the frames themselves drive the
    // removal.
    RunFrames(frames);
    limit(system, device);
    ObjModel::mMemoryMonitor->SetDeviceMemory(used);
    // The two idle effects have gone; the held one is left and can still be found under its key.
    EXPECT_EQ(cache.GeneratedCount(), 1);
    EXPECT_EQ(cache.Find(held->GetHashKey()), held.Get());
    EXPECT_EQ(cache.Find(idleKey), nullptr);
}

} // namespace
} // namespace Vyr::Devices
