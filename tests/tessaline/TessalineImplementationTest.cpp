#include "tessaline_implementation/TessalineImplementation.h"

#include "directsound/DSTessaline.h"
#include "directsound/DSTessalinePairReverb.h"
#include "hrtf_engine/TLEmu3DBuffer.h"
#include "hrtf_engine/TLEmu3DEngine.h"
#include "hrtf_engine/TLMessage.h"
#include "hrtf_engine/TLORV3DBuffer.h"
#include "hrtf_engine/TLORV3DEngine.h"
#include "hrtf_engine/TLORVRev3DEngine.h"
#include "orv_util/OrvRenderException.h"
#include "platform/sound/TestDevice.h"
#include "tessaline/TL3DListener.h"
#include "tessaline/TLException.h"
#include "tests/platform/system/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace sound = platform::sound;

// Every engine of these tests opens a test device; failures can be asked for.
class FactoryTest : public ::testing::Test {
protected:
    // The lambda reads failures_ when an engine opens its device, so a test sets a failure before
    // it calls Create. failures_ is declared ahead of factory_ and therefore outlives it.
    FactoryTest()
        : factory_([this](std::unique_ptr<sound::Device>* device) {
              *device = std::make_unique<sound::TestDevice>(failures_);
              return sound::Result::kOk;
          }) {}

    // Engines stop their worker and free the buffers marked for deletion before they go, so
    // that the leak check sees only what the engine itself leaves.
    struct Finish {
        void operator()(CTessaline* engine) const {
            // The worker stops first, so that the list updates below run on this thread alone.
            engine->Stop();
            engine->UpdateLists(); // the marked buffers, which mark their own plain buffers
            engine->UpdateLists();
            delete engine;
        }
    };
    using Engine = std::unique_ptr<CTessaline, Finish>;

    Engine Create(int outputKind, int engine3DKind) {
        // A null result is fine here: unique_ptr does not call its deleter for null.
        return Engine(CreateTessaline(outputKind, engine3DKind, nullptr));
    }

    // Up to most 3D buffers of 16-bit mono existing at the same time; answers how many were
    // HRTF buffers before the first that was not. All are marked for deletion.
    static int CountHrtfBuffersBeforeAnother(CTessaline& engine, int most) {
        const WAVEFORMATEX format = CDSTessaline::PcmWaveFormat(22050, 16, 1);
        std::vector<CTLBuffer*> made;
        int hrtf = 0;
        // The buffers are all kept until the loop ends, because the limit concerns sources that
        // exist at once. The one that ends the loop is already in the list, so it is marked for
        // deletion too.
        while (static_cast<int>(made.size()) < most) {
            made.push_back(engine.Create3DBuffer(4096, &format));
            if (dynamic_cast<CTLORV3DBuffer*>(made.back()) == nullptr) {
                EXPECT_NE(dynamic_cast<CTLEmu3DBuffer*>(made.back()), nullptr);
                break;
            }
            ++hrtf;
        }
        for (CTLBuffer* buffer : made) {
            engine.DeleteBuffer(buffer);
        }
        return hrtf;
    }

    sound::TestDeviceFailures failures_;
    sound::ScopedDeviceFactory factory_;
};

enum class Engine3D { kNone, kHrtf, kHrtfWithFallback, kPairReverb };

TEST_F(FactoryTest, EveryKindGivesItsOutputAnd3DEngine) {
    // Output kinds 0 and 1 expect the same engine, and 3D kinds 0 and 4 both expect the fallback.
    // 3D kinds without an engine, such as 1, 6 and -1, still give an output, whereas an unknown
    // output kind gives null whatever the 3D kind is.
    const struct {
        int outputKind, engine3DKind;
        bool output;
        Engine3D engine3D;
    } cases[] = {
        {0, 0, true, Engine3D::kHrtfWithFallback},
        {1, 0, true, Engine3D::kHrtfWithFallback},
        {0, 2, true, Engine3D::kHrtf},
        {1, 1, true, Engine3D::kNone},
        {1, 2, true, Engine3D::kHrtf},
        {1, 3, true, Engine3D::kNone},
        {1, 4, true, Engine3D::kHrtfWithFallback},
        {1, 6, true, Engine3D::kNone},
        {1, -1, true, Engine3D::kNone},
        {1, 5, true, Engine3D::kPairReverb},
        {3, 5, true, Engine3D::kPairReverb},
        {3, 2, true, Engine3D::kHrtf},
        {3, 1, true, Engine3D::kNone},
        {3, 0, true, Engine3D::kHrtfWithFallback},
        {2, 4, false, Engine3D::kNone},
        {4, 2, false, Engine3D::kNone},
        {-1, 2, false, Engine3D::kNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.outputKind) + ", " + std::to_string(c.engine3DKind));
        Engine engine = Create(c.outputKind, c.engine3DKind);
        ASSERT_EQ(engine != nullptr, c.output);
        if (!engine) {
            continue;
        }
        EXPECT_NE(dynamic_cast<CDSTessaline*>(engine.get()), nullptr);
        EXPECT_EQ(dynamic_cast<CDSTessalinePairReverb*>(engine.get()) != nullptr,
                  c.outputKind == 3);
        EXPECT_STREQ(engine->GetVersionText(),
                     c.outputKind == 3 ? "[TL] DirectSound with paired reverb output v0.01"
                                       : "[TL] DirectSound output v2.00");
        EXPECT_EQ(dynamic_cast<CTLORVRev3DEngine*>(engine->Get3DEngine()) != nullptr,
                  c.engine3D == Engine3D::kPairReverb);
        // The paired reverb engine must pass this cast as well, since its cases go on to the HRTF
        // checks below.
        auto* hrtf = dynamic_cast<CTLORV3DEngine*>(engine->Get3DEngine());
        if (c.engine3D == Engine3D::kNone) {
            EXPECT_EQ(engine->Get3DEngine(), nullptr);
            EXPECT_EQ(engine->GetListener(), nullptr);
            continue;
        }
        ASSERT_NE(hrtf, nullptr);
        EXPECT_NE(hrtf->GetRendererPool(), nullptr);
        EXPECT_EQ(hrtf->GetSampleRate(), 22050);
        CTL3DListener* listener = engine->GetListener();
        ASSERT_NE(listener, nullptr);
        // Starting at 1 makes the zeros below proof that GetPosition wrote all three values.
        float x = 1, y = 1, z = 1;
        listener->GetPosition(&x, &y, &z);
        EXPECT_EQ(x, 0.0f);
        EXPECT_EQ(y, 0.0f);
        EXPECT_EQ(z, 0.0f);
        float fx, fy, fz, tx, ty, tz;
        listener->GetOrientation(&fx, &fy, &fz, &tx, &ty, &tz);
        EXPECT_EQ(fy, 1.0f);
        EXPECT_EQ(tz, 1.0f);
        // With the fallback the 13th simultaneous source is an emulation buffer; without it
        // every source is an HRTF buffer.
        const int hrtfCount = CountHrtfBuffersBeforeAnother(*engine, 14);
        EXPECT_EQ(hrtfCount, c.engine3D == Engine3D::kHrtfWithFallback ? 12 : 14);
    }
}

TEST_F(FactoryTest, TheEngineComesWithItsWorkerRunning) {
    Engine engine = Create(1, 2);
    ASSERT_NE(engine, nullptr);
    const WAVEFORMATEX format = CDSTessaline::PcmWaveFormat(22050, 16, 1);
    CTLBuffer* buffer = engine->CreateBuffer(22050, 11, &format);
    // Play only stages the request and Commit hands it over; the test never calls UpdateLists
    // here, so a playing device buffer means that the worker did it.
    buffer->Play(true);
    engine->Commit();
    auto* device = static_cast<sound::Buffer*>(buffer->GetNativeBuffer());
    std::uint32_t status = 0;
    // Up to 2000 polls with a sleep of at least 1 ms each give the worker about two seconds, and
    // the loop ends as soon as the status shows playing.
    for (int i = 0; i < 2000 && (status & sound::kStatusPlaying) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        device->GetStatus(&status);
    }
    EXPECT_NE(status & sound::kStatusPlaying, 0u) << "the worker applied the play request";
    engine->DeleteBuffer(buffer);
}

TEST_F(FactoryTest, ADeviceFailureLeavesAsTheOutputsException) {
    // Must be set before Create, which opens the device and fails there, so no engine reaches the
    // caller.
    failures_.cooperativeLevel = true;
    try {
        Create(1, 4);
        FAIL() << "no exception";
    } catch (CTLException* e) {
        EXPECT_EQ(e->GetCode(), -4);
        EXPECT_NE(std::strstr(e->GetText(), "Error setting the cooperative level!"), nullptr);
        delete e;
    }
}

TEST_F(FactoryTest, TheFactoryShowsTheEnginesMessagesInABoxElseOnStderr) {
    const TLMessageHandler before = TLSetMessageHandler(nullptr);
    Create(1, 1);
    // No display at all, and one that is named but cannot be reached: the line on stderr. (A
    // reachable display shows the box and waits for its OK, which no test can press here.)
    const struct {
        const char* display;
        const char* what;
    } cases[] = {{nullptr, "no display"}, {":919", "an unreachable display"}};
    for (const auto& c : cases) {
        system_testing::ScopedEnvironment display("DISPLAY", c.display);
        system_testing::ScopedEnvironment wayland("WAYLAND_DISPLAY", nullptr);
        testing::internal::CaptureStderr();
        TLShowMessage("Bad size", "Tessaline error");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Tessaline error: Bad size\n") << c.what;
    }
    EXPECT_NE(TLSetMessageHandler(before), &TLLogMessage) << "the factory installed its box";
}

TEST(FactoryFolderTest, TheHrtfFolderIsAnEmptyTextBeforeTheFirstSet) {
    // In a fresh run of this program, so that no other test has set the folder before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process exits with 0 only for a pointer that is not null and points to an empty
    // text.
    EXPECT_EXIT(
        {
            const char* initial = ORV_GetHRTFDir();
            std::exit(initial != nullptr && *initial == '\0' ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(FactoryTest, TheHrtfFolderIsKeptAsACopyAndBoundToLaterEngines) {
    // Setting null is kept as null, which differs from the empty text found before the first set.
    ORV_SetHRTFDir(nullptr);
    EXPECT_EQ(ORV_GetHRTFDir(), nullptr);

    char folder[] = "/nonexistent/hrtf/";
    ORV_SetHRTFDir(folder);
    const char* stored = ORV_GetHRTFDir();
    EXPECT_STREQ(stored, folder);
    EXPECT_NE(stored, folder) << "a copy at another address";
    Engine missing = Create(1, 2);
    // Changing the folder after the engine was made must affect neither the pointer fetched
    // earlier nor the folder this engine uses.
    ORV_SetHRTFDir("/another/");
    EXPECT_STREQ(stored, "/nonexistent/hrtf/") << "an earlier copy stays valid";
    EXPECT_STREQ(dynamic_cast<CTLORV3DEngine*>(missing->Get3DEngine())->GetHRTFFolder(),
                 "/nonexistent/hrtf/");
    const WAVEFORMATEX format = CDSTessaline::PcmWaveFormat(22050, 16, 1);
    // Creating the engine with a missing folder succeeded; the error appears only when a 3D buffer
    // is requested.
    EXPECT_THROW(missing->Create3DBuffer(4096, &format), COrvRenderException);

    ORV_SetHRTFDir(nullptr);
    Engine builtIn = Create(1, 2);
    CTLBuffer* buffer = builtIn->Create3DBuffer(4096, &format);
    EXPECT_NE(buffer, nullptr) << "no folder: the built-in set";
    builtIn->DeleteBuffer(buffer);
}

// Nothing reads the stored values, so nothing can be observed: under the sanitizers this shows
// that long texts and null are copied without reading or writing out of bounds.
TEST_F(FactoryTest, SanitizerCheckParametersOfAnyLengthAreCopiedInBounds) {
    // Each text parameter gets a long, a short or a null value in one of the two calls.
    const std::string longText(300, 'x');
    IRC_SetParameters(longText.c_str(), 7, longText.c_str(), "short", nullptr);
    IRC_SetParameters(nullptr, -1, nullptr, nullptr, nullptr);
}

} // namespace
