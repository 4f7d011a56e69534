// The caller's commit and the worker's list update over many buffers, on an engine whose worker
// is held so that the benchmark's thread runs both steps. The buffers keep no record of what
// they apply, so the figures are the engine's and the staging's own cost.
#include "tessaline/Tessaline.h"

#include "tests/support/TestEngine.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace tessaline_test {
namespace {

class QuietEngine {
public:
    explicit QuietEngine(int bufferCount) {
        TestBufferOptions quiet;
        quiet.recordsApplied = false;
        for (int i = 0; i < bufferCount; ++i) {
            auto* buffer = new TestBuffer(&engine_, &format_, 4096, 11, nullptr, quiet);
            engine_.AddBuffer(buffer);
            buffers_.push_back(buffer);
        }
        engine_.UpdateLists();
    }
    ~QuietEngine() {
        for (CTLBuffer* buffer : buffers_) {
            buffer->MarkForDelete();
        }
        engine_.UpdateLists();
    }

    TestTessaline& Engine() { return engine_; }
    const std::vector<CTLBuffer*>& Buffers() const { return buffers_; }

private:
    WAVEFORMATEX format_ = PcmFormat(22050, 2, 16);
    TestTessaline engine_{nullptr};
    std::vector<CTLBuffer*> buffers_;
};

// One frame's worth: every buffer gets a new volume, the caller commits, the worker updates and
// applies the change.
void BM_CommitAndUpdateLists(benchmark::State& state) {
    QuietEngine quiet(static_cast<int>(state.range(0)));
    float volume = 0.0f;
    for (auto _ : state) {
        volume = volume < 1.0f ? volume + 0.01f : 0.0f;
        for (CTLBuffer* buffer : quiet.Buffers()) {
            buffer->SetVolume(volume);
        }
        quiet.Engine().Commit();
        quiet.Engine().UpdateLists();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CommitAndUpdateLists)->Arg(100)->Arg(1000);

// Commit and update with nothing changed: walking the lists and taking the locks.
void BM_CommitAndUpdateListsUnchanged(benchmark::State& state) {
    QuietEngine quiet(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        quiet.Engine().Commit();
        quiet.Engine().UpdateLists();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CommitAndUpdateListsUnchanged)->Arg(1000);

} // namespace
} // namespace tessaline_test

BENCHMARK_MAIN();
