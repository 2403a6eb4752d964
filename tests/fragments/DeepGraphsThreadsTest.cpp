// The deepest graphs that a graph takes, on the small stacks of the threads that hosts make.

#include "fragments/Builders.h"
#include "fragments/compiler/Compilers.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <string>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VYR_TEST_THREAD_SANITIZER 1
#endif
#elif defined(__SANITIZE_THREAD__)
#define VYR_TEST_THREAD_SANITIZER 1
#endif

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::HasSubstr;

using DeepGraphsThreads = DeviceTest;

/// Runs `work` on a thread of its own whose stack is `bytes` long, as the threads that hosts make often have,
/// and waits for it. The standard library's threads cannot be given a size, and a thread given only a size
/// may run on a larger stack that the C library kept from a thread before: the stack is the test's own, with
/// a page below it that ends the thread which runs past.
void OnStackOf(std::size_t bytes, const std::function<void()>& work) {
#ifdef VYR_TEST_THREAD_SANITIZER
    // The thread sanitizer keeps its record of a thread, some 911 KiB, at the top of a stack that the thread
    // is given: that comes on top of what the work may take.
    bytes += 1024 * 1024;
#endif
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* const block =
        mmap(nullptr, page + bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    ASSERT_EQ(mprotect(block, page, PROT_NONE), 0);
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstack(&attributes, static_cast<char*>(block) + page, bytes), 0);
    pthread_t thread;
    const auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    munmap(block, page + bytes);
}

constexpr std::size_t kSmallStack = 512 * 1024;
constexpr std::size_t kTinyStack = 128 * 1024;

// The deepest chain that the compilers take, and the deepest nesting that a graph takes, on a thread's stack
// of 512 KiB, and the nesting on 256 KiB: compiled by both compilers, copied, written, rescanned and
// released, connections and all.
TEST_F(DeepGraphsThreads, FitASmallStack) {
    constexpr int kDeepestChain = 2047;
    // Only the outermost graph is held, so that releasing it takes everything down with it.
    AutoPtr<FragmentGraph> graph;
    OutParameter* root = nullptr;
    const auto buildChain = [&] {
        graph = new FragmentGraph;
        graph->Name(N("chain"));
        OutParameter* link = nullptr;
        for (int i = 0; i < kDeepestChain; ++i) {
            const AutoPtr<AFragment> next = Prototype("F3ToF4");
            graph->AddFragment(next);
            if (link) {
                FragmentGraph::Connect(link, next->Input(0));
            }
            link = next->Output(0);
        }
        graph->SetRoot(link, false, false);
        root = link;
    };
    const auto buildNest = [&] {
        graph = MakeGraph("level");
        FragmentGraph* inner = graph;
        for (int level = 1; level < 1024; ++level) {
            inner = InterfaceCast<FragmentGraph>(inner->Fragment(inner->AddFragment(MakeGraph("level"))));
        }
        const AutoPtr<AFragment> leaf = Prototype("F3ToF4");
        inner->AddFragment(leaf);
        inner->SetRoot(leaf->Output(0), true, false);
        root = leaf->Output(0);
    };
    struct Row {
        const char* what;
        std::size_t stack;
        std::function<void()> build;
        /// What the text of the outermost graph names.
        const char* written;
    };
    const Row rows[] = {
        {"a chain of 2,047", kSmallStack, buildChain, "F3ToF4"},
        {"a nesting of 1,024", kSmallStack, buildNest, "level"},
        {"a nesting of 1,024 on 256 KiB", kSmallStack / 2, buildNest, "level"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Compiled single, staged;
        std::string written;
        int members = 0, copied = 0;
        OnStackOf(row.stack, [&] {
            row.build();
            single = SinglePass(*mDevice, root);
            staged = CompileFor(*mDevice, root);
            members = graph->FragmentCount();
            copied = AutoPtr(graph->Clone())->FragmentCount();
            StringBuilderA text;
            graph->ToXML(text);
            written = text.View();
            graph->RescanInputs(false, true);
            graph.Reset();
        });
        EXPECT_TRUE(single.compiled) << single.errors;
        EXPECT_TRUE(staged.compiled) << staged.errors;
        EXPECT_EQ(copied, members);
        EXPECT_THAT(written, HasSubstr(row.written));
    }
}

// Releasing a graph lets go of its nested graphs one after the other rather than one within the other, so
// that even the deepest nesting goes on a stack far smaller than building or compiling it takes.
TEST_F(DeepGraphsThreads, ReleaseTheDeepestNestingOnATinyStack) {
    AutoPtr<FragmentGraph> graph = MakeGraph("level");
    FragmentGraph* inner = graph;
    for (int level = 1; level < 1024; ++level) {
        inner = InterfaceCast<FragmentGraph>(inner->Fragment(inner->AddFragment(MakeGraph("level"))));
    }
    inner->AddFragment(Prototype("F3ToF4"));
    OnStackOf(kTinyStack, [&] { graph.Reset(); });
    EXPECT_EQ(graph, nullptr);
}

} // namespace
} // namespace Vyr::Test
