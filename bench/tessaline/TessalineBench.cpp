// The caller's commit and the worker's list update over many buffers, on an engine whose worker
// is held so that the benchmark's thread runs both steps.
#include "tessaline/Tessaline.h"

#include "tests/tessaline/TestEngine.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace tessaline_test {
namespace {

// One frame's worth: every buffer gets a new volume, the caller commits, the worker updates.
void BM_CommitAndUpdateLists(benchmark::State& state) {
    const int bufferCount = static_cast<int>(state.range(0));
    BufferTracker tracker;
    auto* engine = new TestTessaline(&tracker);
    std::vector<CTLBuffer*> buffers;
    for (int i = 0; i < bufferCount; ++i) {
        buffers.push_back(engine->CreatePCMBuffer(4096, 22050, 16, 2));
    }
    engine->UpdateLists();
    float volume = 0.0f;
    for (auto _ : state) {
        volume = volume < 1.0f ? volume + 0.01f : 0.0f;
        for (CTLBuffer* buffer : buffers) {
            buffer->SetVolume(volume);
        }
        engine->Commit();
        engine->UpdateLists();
        for (CTLBuffer* buffer : buffers) {
            static_cast<TestBuffer*>(buffer)->TakeApplied();
        }
    }
    state.SetItemsProcessed(state.iterations() * bufferCount);
    for (CTLBuffer* buffer : buffers) {
        buffer->MarkForDelete();
    }
    engine->UpdateLists();
    delete engine;
}
BENCHMARK(BM_CommitAndUpdateLists)->Arg(100)->Arg(1000);

// Commit and update with nothing changed: the cost of walking the lists and the locks.
void BM_CommitAndUpdateListsUnchanged(benchmark::State& state) {
    const int bufferCount = static_cast<int>(state.range(0));
    BufferTracker tracker;
    auto* engine = new TestTessaline(&tracker);
    for (int i = 0; i < bufferCount; ++i) {
        engine->CreatePCMBuffer(4096, 22050, 16, 2);
    }
    engine->UpdateLists();
    for (auto _ : state) {
        engine->Commit();
        engine->UpdateLists();
    }
    state.SetItemsProcessed(state.iterations() * bufferCount);
    delete engine;
}
BENCHMARK(BM_CommitAndUpdateListsUnchanged)->Arg(1000);

} // namespace
} // namespace tessaline_test

BENCHMARK_MAIN();
