// The renderer pool: databases kept per folder, slots reused from the lowest, and its failures.
// This suite runs in its own program, whose allocator can be told to fail one size of request.
#include "orv_util/OrvRender.h"
#include "orv_util/OrvRenderException.h"
#include "orv_util/sOrvRender.h"
#include "orv_util/wOrvRender.h"

#include "tests/orv_util/HrtfFolder.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

// Requests of exactly this many bytes fail while it is not 0.
std::atomic<size_t> gFailingSize{0};

// Makes requests of one size fail while it is in scope. The size applies to the whole program and
// all its threads, so a test allocates anything else of that size beforehand. The destructor sets
// 0 rather than the earlier size, so two of these must not be nested.
class FailingAllocations {
public:
    explicit FailingAllocations(size_t sizeBytes) { gFailingSize = sizeBytes; }
    ~FailingAllocations() { gFailingSize = 0; }
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};

} // namespace

// The replacements pair malloc with free; gcc, seeing free inlined where delete was called,
// takes it for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    // A gFailingSize of 0 means that nothing fails, so the first condition keeps an empty request
    // from matching it.
    if (size != 0 && size == gFailingSize.load(std::memory_order_relaxed)) {
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would look like a failure, while new must return a non-null
    // pointer even for 0 bytes; hence the 1.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
// Array requests go through the operator above, so they fail by size as well, and their memory
// comes from malloc as the deletes expect.
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

constexpr int kRateHz = 22050;

class PoolTest : public ::testing::Test {
protected:
    PoolTest() { WriteSet(folder, hrtftest::MakeSet({1, 4, 1}, 3, hrtftest::NumberedTaps(7, 3))); }

    // The exception GetRenderer ends with: message and code; "" and -1 when it gave a slot.
    static std::pair<std::string, int> Failure(COrvRenderPool& pool, const char* folderText) {
        try {
            pool.GetRenderer(kRateHz, folderText);
            return {"", -1};
        } catch (const COrvRenderException& e) {
            return {e.GetMessage(), e.GetCode()};
        }
    }

    testsupport::TempFolder folder{"hrtf-folder"};
};

TEST_F(PoolTest, OneDatabasePerFolderTextByteForByte) {
    COrvRenderPool pool(1);
    const std::string path = folder.Path();
    EXPECT_EQ(pool.GetRenderer(kRateHz, path.c_str()), 0);
    EXPECT_EQ(pool.GetRenderer(kRateHz, path.c_str()), 1);
    EXPECT_EQ(pool.GetDatabaseCount(), 1);
    EXPECT_STREQ(pool.GetDatabase(0)->GetFolder(), path.c_str());
    // The same folder with a trailing separator is another text, so another database.
    const std::string withSeparator = path + "\\";
    EXPECT_EQ(pool.GetRenderer(kRateHz, withSeparator.c_str()), 2);
    EXPECT_EQ(pool.GetDatabaseCount(), 2);
    EXPECT_NE(dynamic_cast<CwOrvRender*>(pool.GetRendererAt(2)), nullptr);
}

TEST_F(PoolTest, NoFolderReusesTheBuiltInSet) {
    COrvRenderPool pool(1);
    EXPECT_EQ(pool.GetRenderer(kRateHz, nullptr), 0);
    // An empty text counts as no folder, and the rate is no part of the lookup: 22050 and 44100
    // share one database.
    EXPECT_EQ(pool.GetRenderer(44100, ""), 1);
    EXPECT_EQ(pool.GetDatabaseCount(), 1);
    EXPECT_EQ(pool.GetDatabase(0)->GetFolder(), nullptr);
    // 5050 directions plus filter 0.
    EXPECT_EQ(pool.GetDatabase(0)->GetFilterCount(), 5051);
    // A folder set beside it does not disturb the lookup of the built-in set.
    pool.GetRenderer(kRateHz, folder.Path().c_str());
    EXPECT_EQ(pool.GetRenderer(kRateHz, nullptr), 3);
    EXPECT_EQ(pool.GetDatabaseCount(), 2);
}

TEST_F(PoolTest, FreedSlotsAreReusedFromTheLowest) {
    COrvRenderPool pool(1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pool.GetRenderer(kRateHz, nullptr), i);
    }
    EXPECT_TRUE(pool.ReleaseRenderer(0));
    EXPECT_EQ(pool.GetRendererAt(0), nullptr);
    EXPECT_TRUE(pool.ReleaseRenderer(0)); // a free slot releases again
    EXPECT_TRUE(pool.ReleaseRenderer(2));
    // Slots 0 and 2 are free now. The lowest goes first, and since both requests fill gaps the
    // pool stays at 3 slots.
    EXPECT_EQ(pool.GetRenderer(kRateHz, nullptr), 0);
    EXPECT_EQ(pool.GetRenderer(kRateHz, nullptr), 2);
    EXPECT_EQ(pool.GetSlotCount(), 3);
    // False is for an index outside the pool, not for an empty slot: 3 is one past the last of the
    // 3 slots.
    EXPECT_FALSE(pool.ReleaseRenderer(3));
    EXPECT_FALSE(pool.ReleaseRenderer(-1));
    EXPECT_EQ(pool.GetRendererAt(-1), nullptr);
    EXPECT_EQ(pool.GetRendererAt(3), nullptr);
    EXPECT_TRUE(pool.ReleaseAllRenderers());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pool.GetRendererAt(i), nullptr);
    }
}

TEST_F(PoolTest, MissingFolderFilesEndTheRequest) {
    COrvRenderPool pool(1);
    std::filesystem::remove(folder / "header.dat");
    EXPECT_EQ(Failure(pool, folder.Path().c_str()),
              std::make_pair(std::string("Error locating header for hrtf database"), 2));
    EXPECT_EQ(pool.GetDatabaseCount(), 0);
    EXPECT_EQ(pool.GetSlotCount(), 0);
}

TEST_F(PoolTest, RendererThatCannotBeMadeGivesNoSlotAndKeepsTheDatabase) {
    COrvRenderPool pool(1);
    // This request makes the built-in database, so that the next one needs only a renderer and the
    // failing size hits that alone.
    EXPECT_EQ(pool.GetRenderer(kRateHz, nullptr), 0);
    {
        // A 16-bit renderer's channel blocks: 2048 samples of 2 bytes.
        FailingAllocations failing(2048 * sizeof(int16_t));
        // A renderer that runs out of memory is reported as -1, not as an exception, unlike a
        // database that cannot be made.
        EXPECT_EQ(pool.GetRenderer(kRateHz, nullptr), -1);
    }
    EXPECT_EQ(pool.GetDatabaseCount(), 1);
    EXPECT_EQ(pool.GetSlotCount(), 1);
    EXPECT_EQ(pool.GetRenderer(kRateHz, nullptr), 1);
    EXPECT_EQ(pool.GetDatabaseCount(), 1);
}

TEST_F(PoolTest, DatabaseThatCannotBeMadeIsNotKept) {
    COrvRenderPool pool(1);
    {
        // The built-in set's taps buffers: 59 floats.
        FailingAllocations failing(59 * sizeof(float));
        EXPECT_EQ(
            Failure(pool, nullptr),
            std::make_pair(std::string("Out of memmory while generating NSP filter array"), 1));
    }
    EXPECT_EQ(pool.GetDatabaseCount(), 0);

    // A folder set's ring table (37 rings of 8 bytes) failing inside the constructor.
    testsupport::TempFolder rings{"hrtf-folder"};
    WriteSet(rings, hrtftest::MakeSet(std::vector<int>(37, 1), 3, hrtftest::NumberedTaps(38, 3)));
    {
        FailingAllocations failing(37 * sizeof(HrtfRing));
        EXPECT_EQ(Failure(pool, rings.Path().c_str()),
                  std::make_pair(std::string("Error allocating HrtfdBase"), 0));
    }
    EXPECT_EQ(pool.GetDatabaseCount(), 0);
    EXPECT_EQ(pool.GetRenderer(kRateHz, rings.Path().c_str()), 0);
}

TEST_F(PoolTest, FailedGrowthOfARendererKeepsItsBlocks) {
    COrvRenderPool pool(1);
    auto* renderer = dynamic_cast<CwOrvRender*>(pool.GetRendererAt(pool.GetRenderer(kRateHz, "")));
    ASSERT_NE(renderer, nullptr);
    std::vector<int16_t> input(3000, 1000);
    std::vector<int16_t> left(3000);
    std::vector<int16_t> right(3000);
    renderer->SetPosition(30, 0, 1);
    try {
        // The three vectors hold 6000 bytes each, the very size that fails here, so they have to
        // exist before this line. The object is destroyed when the exception leaves the try block,
        // so the handler and the later calls allocate normally.
        FailingAllocations failing(3000 * sizeof(int16_t));
        renderer->Process(input.data(), left.data(), right.data(), 3000);
        ADD_FAILURE() << "the growth did not fail";
    } catch (const COrvRenderException& e) {
        EXPECT_EQ(e.GetMessage(), "Out of memmory !");
        EXPECT_EQ(e.GetCode(), 1);
    }
    EXPECT_EQ(renderer->GetCapacity(), 2048);
    // A block within the old capacity still runs on the kept buffers, and the growth to 3000 then
    // succeeds.
    renderer->Process(input.data(), left.data(), right.data(), 1024);
    renderer->Process(input.data(), left.data(), right.data(), 3000);
    EXPECT_EQ(renderer->GetCapacity(), 3000);
}

TEST_F(PoolTest, FloatPoolMakesFloatRenderersAndNeedsAFolder) {
    COrvRenderPool pool(0);
    const int slot = pool.GetRenderer(kRateHz, folder.Path().c_str());
    ASSERT_EQ(slot, 0);
    auto* renderer = dynamic_cast<CsOrvRender*>(pool.GetRendererAt(slot));
    ASSERT_NE(renderer, nullptr);
    std::vector<float> input(64, 0.5f);
    std::vector<float> left(64);
    std::vector<float> right(64);
    renderer->SetPosition(90, 0, 1);
    renderer->Process(input.data(), left.data(), right.data(), 64);
    EXPECT_NE(left[63], 0.0f);
    // Without a folder the float pool has no built-in set to fall back on, so the request ends
    // like one for a folder with no header.
    EXPECT_EQ(Failure(pool, nullptr),
              std::make_pair(std::string("Error locating header for hrtf database"), 2));
    EXPECT_EQ(pool.GetDatabaseCount(), 1);
}

TEST_F(PoolTest, WorkerGivesRenderersBackWhileTheHostTakesNewOnes) {
    COrvRenderPool pool(1);
    // Guards only given and done. Both threads call the pool without holding it, so the pool's own
    // handling of concurrent calls is what gets exercised.
    std::mutex lock;
    std::condition_variable ready;
    std::deque<int> given;
    bool done = false;
    std::thread worker([&] {
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            ready.wait(guard, [&] { return done || !given.empty(); });
            // Empty here means that done is set, since the wait returns for nothing else. The
            // worker therefore hands back every queued slot before it ends.
            if (given.empty()) {
                return;
            }
            const int slot = given.front();
            given.pop_front();
            guard.unlock();
            EXPECT_NE(pool.GetRendererAt(slot), nullptr);
            EXPECT_TRUE(pool.ReleaseRenderer(slot));
            guard.lock();
        }
    });
    for (int i = 0; i < 200; ++i) {
        const int slot = pool.GetRenderer(kRateHz, nullptr);
        ASSERT_GE(slot, 0);
        const std::lock_guard<std::mutex> guard(lock);
        given.push_back(slot);
        ready.notify_one();
    }
    {
        const std::lock_guard<std::mutex> guard(lock);
        done = true;
        ready.notify_one();
    }
    worker.join();
    // 200 slots are reached only if no released slot was reused. With the worker joined, each of
    // them must be empty.
    EXPECT_LE(pool.GetSlotCount(), 200);
    for (int i = 0; i < pool.GetSlotCount(); ++i) {
        EXPECT_EQ(pool.GetRendererAt(i), nullptr);
    }
}

} // namespace
