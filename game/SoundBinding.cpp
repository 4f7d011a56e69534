#include "game/SoundBinding.h"

#include "directsound/DSTessalinePairReverb.h"
#include "game/records.h"
#include "hrtf_engine/TLORVRev3DBuffer.h"
#include "platform/system/InputFile.h"
#include "platform/system/Paths.h"
#include "platform/window/Window.h"
#include "tessaline/TL3DBuffer.h"
#include "tessaline/TL3DListener.h"
#include "tessaline/TLException.h"
#include "tessaline/TLWaveLoader.h"
#include "tessaline/Tessaline.h"
#include "tessaline_implementation/TessalineImplementation.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ps = platform::scene;

char WaveNameTable[kWaveNameCount][kWaveNameChars];
CTessaline* SoundEngine = nullptr;
CTLBuffer* PromptBuffer = nullptr;
int SoundSlotsOffset = -1;

namespace {

// The game's engine: DirectSound with paired reverb and the HRTF engine with paired reverb.
constexpr int kOutputKind = tessaline::kOutputPairReverb;
constexpr int kEngine3DKind = tessaline::kEngine3DPairReverb;

// Each named entry with its path; the names stand in the table's order.
constexpr struct {
    WaveEntry entry;
    const char* path;
} kWaveNames[] = {
    {kWaveCar1, "UMV\\Wave\\bil1.wav"},
    {kWaveCar2, "UMV\\Wave\\bil2.wav"},
    {kWaveCar3, "UMV\\Wave\\bil3.wav"},
    {kWaveTilesLeftMono, "UMV\\Wave\\trin\\mono\\Trin1WetFliser.wav"},
    {kWaveTilesLeftStereo, "UMV\\Wave\\trin\\stereo\\Trin1DryFliser.wav"},
    {kWaveTilesRightMono, "UMV\\Wave\\trin\\mono\\Trin2WetFliser.wav"},
    {kWaveTilesRightStereo, "UMV\\Wave\\trin\\stereo\\Trin2DryFliser.wav"},
    {kWavePavementLeftMono, "UMV\\Wave\\trin\\mono\\Trin1WetFortov.wav"},
    {kWavePavementLeftStereo, "UMV\\Wave\\trin\\stereo\\Trin1DryFortov.wav"},
    {kWavePavementRightMono, "UMV\\Wave\\trin\\mono\\Trin2WetFortov.wav"},
    {kWavePavementRightStereo, "UMV\\Wave\\trin\\stereo\\Trin2DryFortov.wav"},
    {kWaveStairsLeftMono, "UMV\\Wave\\trin\\mono\\Trin1WetTrappe.wav"},
    {kWaveStairsLeftStereo, "UMV\\Wave\\trin\\stereo\\Trin1DryTrappe.wav"},
    {kWaveStairsRightMono, "UMV\\Wave\\trin\\mono\\Trin2WetTrappe.wav"},
    {kWaveStairsRightStereo, "UMV\\Wave\\trin\\stereo\\Trin2DryTrappe.wav"},
    {kWaveRoadLeftMono, "UMV\\Wave\\trin\\mono\\Trin1wetVej.wav"},
    {kWaveRoadLeftStereo, "UMV\\Wave\\trin\\stereo\\Trin1DryVej.wav"},
    {kWaveRoadRightMono, "UMV\\Wave\\trin\\mono\\Trin2WetVej.wav"},
    {kWaveRoadRightStereo, "UMV\\Wave\\trin\\stereo\\Trin2DryVej.wav"},
    {kWaveGravelMono, "UMV\\Wave\\trin\\mono\\GrusWet.wav"},
    {kWaveGravelStereo, "UMV\\Wave\\trin\\stereo\\GrusDry.wav"},
    {kWaveBandThree1, "UMV\\Wave\\bands\\three\\1.wav"},
    {kWaveBandThree2, "UMV\\Wave\\bands\\three\\2.wav"},
    {kWaveBandThree3, "UMV\\Wave\\bands\\three\\3.wav"},
    {kWaveBandFour1, "UMV\\Wave\\bands\\four\\1.wav"},
    {kWaveBandFour2, "UMV\\Wave\\bands\\four\\2.wav"},
    {kWaveBandFour3, "UMV\\Wave\\bands\\four\\3.wav"},
    {kWaveBandFour4, "UMV\\Wave\\bands\\four\\4.wav"},
};
static_assert(std::size(kWaveNames) == kWaveNameCount, "a path for every named entry");
constexpr bool NamesStandInTableOrder() {
    for (int index = 0; index < kWaveNameCount; ++index) {
        if (kWaveNames[index].entry != index) {
            return false;
        }
    }
    return true;
}
static_assert(NamesStandInTableOrder(), "entry i of the wave-name table is named by WaveEntry i");

// What kind of buffer a slot holds. The engine library keeps its classes' type information
// inside, so the binding remembers the kind of every buffer it stores instead of asking.
enum class BufferKind { Plain, Spatial, Pair };

// The kind of every buffer that a slot or the prompt holds.
std::unordered_map<const CTLBuffer*, BufferKind>& BufferKinds() {
    static std::unordered_map<const CTLBuffer*, BufferKind> kinds;
    return kinds;
}

// Every clump that carries slots, so that StopSoundEngine can empty them all.
std::unordered_set<ps::Clump*>& SlotClumps() {
    static std::unordered_set<ps::Clump*> clumps;
    return clumps;
}

// Every sector-ambience image read, with the path it was read from. The sector records point
// into these; they are freed only when the program ends.
struct CachedImage {
    std::string path;
    std::vector<std::uint8_t> bytes;
};
std::vector<CachedImage>& CachedImages() {
    static std::vector<CachedImage> images;
    return images;
}

bool WasReadFrom(const unsigned char* image, const char* path) {
    for (const CachedImage& cached : CachedImages()) {
        if (cached.bytes.data() == image) {
            return cached.path == path;
        }
    }
    return false;
}

// Pair names are kept here for the life of the program: the engine keeps the pointer it is
// given, not a copy, and callers pass record fields that change.
const char* InternPairName(const char* name) {
    static std::unordered_set<std::string> names;
    return names.emplace(name != nullptr ? name : "").first->c_str();
}

// Why the engine could not be created at the last start.
std::string& EngineFailureText() {
    static std::string text;
    return text;
}

bool IsRegistered() {
    return SoundSlotsOffset > 0;
}

bool IsSlotIndex(int slot) {
    return slot >= 0 && slot < kSoundSlotCount;
}

// The ten slots of a clump, or null when it carries none (no clump, not registered, or made
// before the registration).
CTLBuffer** SlotsOf(const ps::Clump* clump) {
    if (clump == nullptr || !IsRegistered()) {
        return nullptr;
    }
    const std::byte* data = clump->PluginData(SoundSlotsOffset);
    return data != nullptr ? reinterpret_cast<CTLBuffer**>(const_cast<std::byte*>(data)) : nullptr;
}

// The slot's pointer, or null when the clump carries no slots or the index is out of range.
CTLBuffer** SlotRef(const ps::Clump* clump, int slot) {
    CTLBuffer** slots = SlotsOf(clump);
    return slots != nullptr && IsSlotIndex(slot) ? &slots[slot] : nullptr;
}

CTLBuffer* SlotBuffer(const ps::Clump* clump, int slot) {
    CTLBuffer** ref = SlotRef(clump, slot);
    return ref != nullptr ? *ref : nullptr;
}

bool HasKind(const CTLBuffer* buffer, BufferKind kind) {
    auto it = BufferKinds().find(buffer);
    return it != BufferKinds().end() && it->second == kind;
}

CTL3DBuffer* As3D(CTLBuffer* buffer) {
    if (buffer == nullptr || HasKind(buffer, BufferKind::Plain)) {
        return nullptr;
    }
    return static_cast<CTL3DBuffer*>(buffer);
}

CTLORVRev3DBuffer* AsPair(CTLBuffer* buffer) {
    return buffer != nullptr && HasKind(buffer, BufferKind::Pair)
               ? static_cast<CTLORVRev3DBuffer*>(buffer)
               : nullptr;
}

// Marks the buffer for deletion and forgets it. While no engine exists nothing is called: the
// buffer went with it, and a call would reach freed memory.
void ReleaseBuffer(CTLBuffer*& buffer) {
    if (buffer == nullptr) {
        return;
    }
    BufferKinds().erase(buffer);
    if (SoundEngine != nullptr) {
        buffer->MarkForDelete();
    }
    buffer = nullptr;
}

void StoreBuffer(CTLBuffer*& ref, CTLBuffer* buffer, BufferKind kind) {
    ref = buffer;
    if (buffer != nullptr) {
        BufferKinds()[buffer] = kind;
    }
}

void Commit() {
    if (SoundEngine != nullptr) {
        SoundEngine->Commit();
    }
}

// The common checks of the unchecked operations, in the order of their checked forms: the code,
// or 0 with the slot's pointer in *ref.
int CheckSlot(const ps::Clump* clump, int slot, CTLBuffer*** ref) {
    if (clump == nullptr) {
        return kSlotNoClump;
    }
    if (!IsSlotIndex(slot)) {
        return kSlotBadIndex;
    }
    *ref = SlotRef(clump, slot);
    return kSlotDone;
}

// The slot's buffer for an operation that needs one of the given kind; the code otherwise.
template <typename Buffer>
int FilledSlot(const ps::Clump* clump, int slot, Buffer* (*as)(CTLBuffer*), Buffer** out) {
    CTLBuffer** ref = nullptr;
    if (int code = CheckSlot(clump, slot, &ref); code != kSlotDone) {
        return code;
    }
    *out = ref != nullptr ? as(*ref) : nullptr;
    return *out != nullptr ? kSlotDone : kSlotEmpty;
}

CTLBuffer* AsAny(CTLBuffer* buffer) {
    return buffer;
}

// Runs action on the slot's buffer when it is of the kind `as` accepts. Answers 0 while the
// slots are not registered, else the code of the checks (8, 4, 6), else 0.
template <typename Buffer, typename Action>
int WithSlot(const ps::Clump* clump, int slot, Buffer* (*as)(CTLBuffer*), Action action) {
    if (!IsRegistered()) {
        return kSlotDone;
    }
    Buffer* buffer = nullptr;
    if (int code = FilledSlot(clump, slot, as, &buffer); code != kSlotDone) {
        return code;
    }
    action(buffer);
    return kSlotDone;
}

// As WithSlot, for operations to which an empty slot is nothing to do.
template <typename Buffer, typename Action>
int WithFilledSlot(const ps::Clump* clump, int slot, Buffer* (*as)(CTLBuffer*), Action action) {
    const int code = WithSlot(clump, slot, as, action);
    return code == kSlotEmpty ? kSlotDone : code;
}

// Whether the file can be opened for reading: a regular file of any size. A FIFO or a device
// counts as missing, and testing it never waits for a writer.
bool FileOpens(const char* path) {
    const int fd = platform::system::OpenInputDescriptor(
        platform::system::ResolveFileName(path != nullptr ? path : ""), UINT64_MAX);
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

void ShowBox(const char* format, const char* path, const char* caption) {
    char text[512];
    std::snprintf(text, sizeof text, format, path != nullptr ? path : "");
    platform::window::MessageBox(text, caption, platform::window::kBoxOk);
}

// Whether the file is a wave file the engine can read: a format and a data chunk.
bool IsReadableWave(const char* path) {
    try {
        CTLWaveLoader loader(std::make_unique<CTLWaveFileSource>(path));
        return loader.GetDataSize() > 0;
    } catch (const CTLWaveException&) {
        return false;
    }
}

// The whole of a regular file of at most the wave loader's size cap; empty when it cannot be
// read. An image holds at least a RIFF header's 8 bytes, and the length that header gives fits in
// it, so a buffer made from the image reads nothing outside it.
std::vector<std::uint8_t> ReadWaveImage(const char* path) {
    std::vector<std::uint8_t> bytes;
    if (!platform::system::ReadInputFile(platform::system::ResolveFileName(path),
                                         CTLWaveFileSource::kMaxFileBytes, &bytes) ||
        bytes.size() < 8 || CTLWaveMemorySource::ImageLength(bytes.data()) > bytes.size()) {
        return {};
    }
    return bytes;
}

// The cached image of the channel for the path: the first sector whose channel names it exactly
// and holds an image of that file (a channel renamed since keeps the image of its old file).
unsigned char* FindCachedImage(int channel, const char* path) {
    for (const SectorSettings& sector : Sectors) {
        if (sector.cachedImage[channel] != nullptr &&
            std::strcmp(sector.channelWav[channel], path) == 0 &&
            WasReadFrom(sector.cachedImage[channel], path)) {
            return sector.cachedImage[channel];
        }
    }
    return nullptr;
}

SectorSettings* SectorOfSpeaker(const ps::Clump* clump) {
    for (SectorSettings& sector : Sectors) {
        if (sector.clump == clump) {
            return &sector;
        }
    }
    return nullptr;
}

// The checks of the loading operations, index first: 4, 8 or 0.
int CheckIndexThenClump(const ps::Clump* clump, bool indexInRange) {
    if (!indexInRange) {
        return kSlotBadIndex;
    }
    return clump == nullptr ? kSlotNoClump : kSlotDone;
}

// Releases the slot's buffer and stores the one create makes: 5 when it makes none (or the clump
// carries no slots), 2 without an engine, else 0.
template <typename Create>
int ReplaceSlotBuffer(ps::Clump* clump, int slot, BufferKind kind, Create create) {
    CTLBuffer** ref = SlotRef(clump, slot);
    if (ref == nullptr) {
        return kSlotCreateFailed;
    }
    ReleaseBuffer(*ref);
    if (SoundEngine == nullptr) {
        return kSlotNoEngine;
    }
    StoreBuffer(*ref, create(), kind);
    return *ref != nullptr ? kSlotDone : kSlotCreateFailed;
}

int LoadSpatial(ps::Clump* clump, int slot, const char* path) {
    return ReplaceSlotBuffer(clump, slot, BufferKind::Spatial,
                             [path] { return SoundEngine->Create3DBufferFromFile(path); });
}

// A plain buffer for a sector channel from the cached image of the file, reading and caching
// it first when no sector holds it; null when the file cannot be read.
CTLBuffer* SectorChannelBuffer(const ps::Clump* clump, int channel, const char* path) {
    // Direct calls: the engine class's own code, compiled into the game core.
    if (unsigned char* image = FindCachedImage(channel, path)) {
        return SoundEngine->CTessaline::CreateBufferFromMemory(image, kPlainBufferFlags);
    }
    std::vector<std::uint8_t> image = ReadWaveImage(path);
    if (image.empty()) {
        return nullptr;
    }
    CTLBuffer* buffer =
        SoundEngine->CTessaline::CreateBufferFromMemory(image.data(), kPlainBufferFlags);
    // Kept while the program runs, so that other sectors naming the file share it; not a wave
    // the engine reads, or without a sector to keep it, it goes (a buffer holds its own copy of
    // the samples).
    SectorSettings* owner = SectorOfSpeaker(clump);
    if (buffer != nullptr && owner != nullptr) {
        // Moving the bytes keeps them where they are, so the record's pointer stays good.
        owner->cachedImage[channel] = image.data();
        CachedImages().push_back({path, std::move(image)});
    }
    return buffer;
}

bool IsTableIndex(int index) {
    return index >= 0 && index < kWaveNameCount;
}

// Checks the file of one half of a pair; 0, or the code after the box naming it.
int CheckPairFile(const char* path) {
    if (!FileOpens(path)) {
        ShowBox(kWavePairFailedText, path, kWavePairFailedCaption);
        return kSlotFileMissing;
    }
    if (!IsReadableWave(path)) {
        ShowBox(kWavePairFailedText, path, kWavePairFailedCaption);
        return kSlotCreateFailed;
    }
    return kSlotDone;
}

} // namespace

// --- Engine life --------------------------------------------------------------------------------

void FillWaveNameTable() {
    for (int index = 0; index < kWaveNameCount; ++index) {
        std::snprintf(WaveNameTable[index], kWaveNameChars, "%s", kWaveNames[index].path);
    }
}

int StartSoundEngine() {
    if (SoundEngine != nullptr) {
        return kSlotDone;
    }
    ORV_SetHRTFDir(nullptr);
    std::string& failure = EngineFailureText();
    failure.clear();
    try {
        // The game's own window does not exist yet; the device needs none.
        SoundEngine = CreateTessaline(kOutputKind, kEngine3DKind, nullptr);
    } catch (CTLException* raised) {
        failure = raised->GetText();
        delete raised;
        SoundEngine = nullptr;
    }
    if (SoundEngine == nullptr) {
        if (failure.empty()) {
            failure = "the engine could not be created";
        }
        return kSlotNoEngine;
    }
    SoundEngine->CreateListener();
    FillWaveNameTable();
    for (int index = 0; index < kTestedWaveNameCount; ++index) {
        if (!FileOpens(WaveNameTable[index])) {
            ShowBox(kMissingWaveText, WaveNameTable[index], kMissingWaveCaption);
        }
    }
    return kSlotDone;
}

const std::string& SoundEngineFailure() {
    return EngineFailureText();
}

int StopSoundEngine() {
    if (SoundEngine == nullptr) {
        return kSlotDone;
    }
    // The buffers still held are handed back before the engine goes, so that its worker frees
    // them and no slot points into a deleted engine.
    for (ps::Clump* clump : SlotClumps()) {
        if (CTLBuffer** slots = SlotsOf(clump)) {
            for (int slot = 0; slot < kSoundSlotCount; ++slot) {
                ReleaseBuffer(slots[slot]);
            }
        }
    }
    ReleaseBuffer(PromptBuffer);
    SoundEngine->Commit();
    SoundEngine->DeleteListener();
    // The worker ends first; the two list updates then free the marked buffers and the output
    // rings that the pair buffers mark as they go.
    SoundEngine->Stop();
    SoundEngine->UpdateLists();
    SoundEngine->UpdateLists();
    CTessaline* engine = SoundEngine;
    SoundEngine = nullptr;
    BufferKinds().clear();
    delete engine;
    return kSlotDone;
}

// --- The extension ------------------------------------------------------------------------------

int RegisterSoundSlotsPlugin() {
    // Ten pointers: the real size of what is stored, not the 40 bytes of ten 32-bit ones.
    SoundSlotsOffset =
        ps::RegisterClumpPlugin(static_cast<int>(sizeof(CTLBuffer*) * kSoundSlotCount),
                                kSoundSlotsPluginId, SoundSlotsConstructor, SoundSlotsDestructor);
    return SoundSlotsOffset;
}

ps::Clump* SoundSlotsConstructor(ps::Clump* clump, int /*offset*/, int /*sizeBytes*/) {
    if (CTLBuffer** slots = SlotsOf(clump)) {
        for (int slot = 0; slot < kSoundSlotCount; ++slot) {
            slots[slot] = nullptr;
        }
        SlotClumps().insert(clump);
    }
    return clump;
}

ps::Clump* SoundSlotsDestructor(ps::Clump* clump, int /*offset*/, int /*sizeBytes*/) {
    if (CTLBuffer** slots = SlotsOf(clump)) {
        for (int slot = 0; slot < kSoundSlotCount; ++slot) {
            ReleaseBuffer(slots[slot]);
        }
    }
    SlotClumps().erase(clump);
    return clump;
}

// --- Slot operations: release and create --------------------------------------------------------

int ReleaseSlotSound(ps::Clump* clump, int slot) {
    if (!IsRegistered()) {
        return kSlotDone;
    }
    if (int code = CheckIndexThenClump(clump, IsSlotIndex(slot)); code != kSlotDone) {
        return code;
    }
    if (CTLBuffer** ref = SlotRef(clump, slot)) {
        ReleaseBuffer(*ref);
    }
    return kSlotDone;
}

int DiscardSlotSound(ps::Clump* clump, int slot) {
    return ReleaseSlotSound(clump, slot);
}

int ReleaseSlotSoundUnchecked(ps::Clump* clump, int slot) {
    return WithSlot(clump, slot, AsAny, [&](CTLBuffer*) { ReleaseBuffer(*SlotRef(clump, slot)); });
}

int ReleaseAllSlotSounds(ps::Clump* clump) {
    if (!IsRegistered()) {
        return kSlotDone;
    }
    if (clump == nullptr) {
        return kSlotNoClump;
    }
    for (int slot = 0; slot < kSoundSlotCount; ++slot) {
        ReleaseSlotSound(clump, slot);
    }
    return kSlotDone;
}

int CreateSlotPairBuffer(ps::Clump* clump, int slot) {
    if (!IsRegistered()) {
        return kSlotDone;
    }
    CTLBuffer** ref = nullptr;
    if (int code = CheckSlot(clump, slot, &ref); code != kSlotDone) {
        return code;
    }
    // The engine is always the paired-reverb output (output kind 3).
    return ReplaceSlotBuffer(clump, slot, BufferKind::Pair, [] {
        return static_cast<CDSTessalinePairReverb*>(SoundEngine)->CreatePairReverbBuffer();
    });
}

// --- Slot operations: pairs ---------------------------------------------------------------------

int AddSlotWavePairFromTable(ps::Clump* clump, int slot, int dryIndex, int wetIndex,
                             const char* pairName) {
    if (!IsRegistered()) {
        return kSlotDone;
    }
    if (!IsTableIndex(dryIndex) || !IsTableIndex(wetIndex)) {
        return kSlotBadIndex;
    }
    return AddSlotWavePair(clump, slot, WaveNameTable[dryIndex], WaveNameTable[wetIndex], pairName);
}

int AddSlotWavePair(ps::Clump* clump, int slot, const char* dryPath, const char* wetPath,
                    const char* pairName) {
    if (!IsRegistered()) {
        return kSlotDone;
    }
    CTLORVRev3DBuffer* pair = nullptr;
    if (int code = FilledSlot(clump, slot, AsPair, &pair); code != kSlotDone) {
        return code;
    }
    if (int code = CheckPairFile(dryPath); code != kSlotDone) {
        return code;
    }
    if (wetPath != nullptr) {
        if (int code = CheckPairFile(wetPath); code != kSlotDone) {
            return code;
        }
    }
    // Both files were readable a moment ago; a failure now (a file changed meanwhile, or the
    // renderer pool could not make its database) must not leave through the window procedure.
    try {
        pair->AddWavePair(dryPath, wetPath, InternPairName(pairName));
    } catch (const CTLWaveException& failure) {
        const char* culprit = IsReadableWave(dryPath) && wetPath != nullptr ? wetPath : dryPath;
        ShowBox(kWavePairFailedText, culprit, kWavePairFailedCaption);
        return failure.GetCode() == CTLWaveException::kOpenFailed ? kSlotFileMissing
                                                                  : kSlotCreateFailed;
    } catch (...) {
        ShowBox(kWavePairFailedText, dryPath, kWavePairFailedCaption);
        return kSlotCreateFailed;
    }
    return kSlotDone;
}

int SetSlotPairVolumes(ps::Clump* clump, int slot, float first, float second,
                       const char* pairName) {
    return WithSlot(clump, slot, AsPair, [&](CTLORVRev3DBuffer* pair) {
        pair->SelectPair(pairName);
        pair->SetPairLevels(first, second);
    });
}

int PlaySlotSoundAndCommit(ps::Clump* clump, int slot, const char* /*pairName*/, int loop) {
    return WithSlot(clump, slot, AsAny, [&](CTLBuffer* buffer) {
        buffer->Play(loop != 0);
        Commit();
    });
}

int StopSlotSoundAndCommit(ps::Clump* clump, int slot, const char* /*pairName*/) {
    return WithSlot(clump, slot, AsAny, [&](CTLBuffer* buffer) {
        buffer->Stop();
        Commit();
    });
}

int SetSlotPairDiffuseRatio(ps::Clump* clump, int slot, float ratio, const char* pairName) {
    return WithSlot(clump, slot, AsPair, [&](CTLORVRev3DBuffer* pair) {
        pair->SelectPair(pairName);
        pair->SetPairWetFloor(ratio);
    });
}

int RemoveSlotWavePair(ps::Clump* clump, int slot, const char* pairName) {
    return WithSlot(clump, slot, AsPair,
                    [&](CTLORVRev3DBuffer* pair) { pair->RemovePair(pairName); });
}

int SetSlotPairDistance(ps::Clump* clump, int slot, const char* pairName, float minDistance,
                        float maxDistance, float rollOff) {
    return WithSlot(clump, slot, AsPair, [&](CTLORVRev3DBuffer* pair) {
        pair->SelectPair(pairName);
        pair->SetDistances(minDistance, maxDistance, rollOff);
    });
}

// --- Slot operations: loading -------------------------------------------------------------------

int LoadSlotSound(ps::Clump* clump, int slot, const char* wavPath) {
    if (!IsRegistered()) {
        return kSlotDone;
    }
    if (int code = CheckIndexThenClump(clump, IsSlotIndex(slot)); code != kSlotDone) {
        return code;
    }
    if (!FileOpens(wavPath)) {
        return kSlotFileMissing;
    }
    return LoadSpatial(clump, slot, wavPath);
}

int LoadSlotSoundFromTable(ps::Clump* clump, int slot, int tableIndex) {
    if (!IsRegistered()) {
        return kSlotDone;
    }
    const bool indexes = IsSlotIndex(slot) && IsTableIndex(tableIndex);
    if (int code = CheckIndexThenClump(clump, indexes); code != kSlotDone) {
        return code;
    }
    return LoadSpatial(clump, slot, WaveNameTable[tableIndex]);
}

int LoadSlotPlainSoundFromTable(ps::Clump* clump, int slot, int tableIndex) {
    if (!IsRegistered()) {
        return kSlotDone;
    }
    const bool indexes = IsSlotIndex(slot) && IsTableIndex(tableIndex);
    if (int code = CheckIndexThenClump(clump, indexes); code != kSlotDone) {
        return code;
    }
    // A direct call: the engine class's own code, compiled into the game core.
    return ReplaceSlotBuffer(clump, slot, BufferKind::Plain, [tableIndex] {
        return SoundEngine->CTessaline::CreateBufferFromFile(WaveNameTable[tableIndex],
                                                             kPlainBufferFlags);
    });
}

int LoadSectorChannel(ps::Clump* clump, int channel, const char* wavPath) {
    if (!IsRegistered()) {
        return kSlotDone;
    }
    const bool channelInRange = channel >= 0 && channel < kSectorChannels;
    if (int code = CheckIndexThenClump(clump, channelInRange); code != kSlotDone) {
        return code;
    }
    return ReplaceSlotBuffer(clump, channel, BufferKind::Plain, [&]() -> CTLBuffer* {
        return wavPath != nullptr ? SectorChannelBuffer(clump, channel, wavPath) : nullptr;
    });
}

// --- Slot operations: play and stop -------------------------------------------------------------

int StartSlotSound(ps::Clump* clump, int slot, int loop) {
    return WithSlot(clump, slot, AsAny, [&](CTLBuffer* buffer) {
        if (buffer->GetState() == CTLBuffer::kStateStopped) {
            buffer->Play(loop != 0);
        }
    });
}

int StartSlotSoundAndCommit(ps::Clump* clump, int slot, int loop) {
    return WithFilledSlot(clump, slot, AsAny, [&](CTLBuffer* buffer) {
        if (buffer->GetState() == CTLBuffer::kStateStopped) {
            buffer->Play(loop != 0);
            Commit();
        }
    });
}

int StopSlotSound(ps::Clump* clump, int slot) {
    return WithFilledSlot(clump, slot, AsAny, [](CTLBuffer* buffer) { buffer->Stop(); });
}

int StopSlotSoundUnchecked(ps::Clump* clump, int slot) {
    return StopSlotSound(clump, slot);
}

// --- Slot operations: volume --------------------------------------------------------------------

int SetSlotVolume(ps::Clump* clump, int slot, float volume) {
    if (clump == nullptr) {
        return kSlotDone;
    }
    return SetSlotVolumeUnchecked(clump, slot, volume);
}

int SetSlotVolumeUnchecked(ps::Clump* clump, int slot, float volume) {
    return WithFilledSlot(clump, slot, AsAny,
                          [&](CTLBuffer* buffer) { buffer->SetVolume(volume); });
}

float GetSlotVolume(ps::Clump* clump, int slot) {
    const float volume = PeekSlotVolume(clump, slot);
    return volume == 2.0f ? 1.0f : volume;
}

float PeekSlotVolume(ps::Clump* clump, int slot) {
    CTLBuffer* buffer = SlotBuffer(clump, slot);
    return buffer != nullptr ? buffer->GetVolume() : 1.0f;
}

float GetSlotPairVolume(ps::Clump* clump, int slot, const char* pairName, int selector) {
    CTLORVRev3DBuffer* pair = AsPair(SlotBuffer(clump, slot));
    if (pair == nullptr) {
        return 1.0f;
    }
    float first = 0.0f;
    float second = 0.0f;
    pair->SelectPair(pairName);
    pair->GetPairLevels(&first, &second);
    return selector != 0 ? second : first;
}

// --- Slot operations: distances and cursor ------------------------------------------------------

int SetSlotDistance(ps::Clump* clump, int slot, float minDistance, float maxDistance,
                    float rollOff) {
    return WithSlot(clump, slot, As3D, [&](CTL3DBuffer* buffer) {
        buffer->SetDistances(minDistance, maxDistance, rollOff);
    });
}

int SetSlotCone(ps::Clump* clump, int slot, float innerAngle, float outerAngle,
                float outsideFactor) {
    return WithSlot(clump, slot, As3D, [&](CTL3DBuffer* buffer) {
        buffer->SetCone(innerAngle, outerAngle, outsideFactor);
    });
}

int SetSlotPlayPosition(ps::Clump* clump, int slot, int byteOffset) {
    return WithSlot(clump, slot, AsAny,
                    [&](CTLBuffer* buffer) { buffer->SetCurrentPosition(byteOffset); });
}

int SetSlotPlayPositionAndCommit(ps::Clump* clump, int slot, int byteOffset) {
    return WithSlot(clump, slot, AsAny, [&](CTLBuffer* buffer) {
        buffer->SetCurrentPosition(byteOffset);
        Commit();
    });
}

int GetSlotCursor(ps::Clump* clump, int slot) {
    CTLBuffer* buffer = SlotBuffer(clump, slot);
    return buffer != nullptr ? static_cast<int>(buffer->GetPlayCursor()) : 0;
}

int ReadSourceDistance(int sourceIndex, int slot) {
    if (!IsRegistered()) {
        return kSlotDone;
    }
    if (sourceIndex < 0 || sourceIndex >= kSoundSourceCount) {
        return kSlotBadIndex;
    }
    SoundSource& source = SoundSources[sourceIndex];
    return WithSlot(source.clump, slot, As3D, [&](CTL3DBuffer* buffer) {
        source.minDistance = buffer->GetMinDistance();
        source.maxDistance = buffer->GetMaxDistance();
        source.rollOff = buffer->GetRolloff();
    });
}

// --- Slot operations: state ---------------------------------------------------------------------

bool IsSlotLooping(ps::Clump* clump, int slot) {
    CTLBuffer* buffer = SlotBuffer(clump, slot);
    return buffer != nullptr && buffer->IsLooping();
}

bool IsSlotPlaying(ps::Clump* clump, int slot) {
    CTLBuffer* buffer = SlotBuffer(clump, slot);
    return buffer != nullptr && buffer->IsPlaying();
}

bool IsSlotSounding(ps::Clump* clump, int slot) {
    return IsSlotPlaying(clump, slot);
}

bool IsSlotPairPlaying(ps::Clump* clump, int slot, const char* /*pairName*/) {
    return IsSlotPlaying(clump, slot);
}

bool SlotHasSound(ps::Clump* clump, int slot) {
    return SlotBuffer(clump, slot) != nullptr;
}

CTLBuffer* GetSlotBuffer(const ps::Clump* clump, int slot) {
    return SlotBuffer(clump, slot);
}

CTLORVRev3DBuffer* GetSlotPairBuffer(const ps::Clump* clump, int slot) {
    return AsPair(SlotBuffer(clump, slot));
}

CTL3DBuffer* GetSlot3DBuffer(const ps::Clump* clump, int slot) {
    return As3D(SlotBuffer(clump, slot));
}

// --- Prompts ------------------------------------------------------------------------------------

int PlayPrompt(const char* wavPath) {
    if (SoundEngine == nullptr) {
        return kSlotDone;
    }
    if (PromptBuffer != nullptr && !PromptBuffer->IsPlaying()) {
        ReleaseBuffer(PromptBuffer);
        SoundEngine->Commit();
    }
    if (PromptBuffer != nullptr) {
        return kSlotDone;
    }
    if (wavPath == nullptr) {
        return kSlotDone;
    }
    StoreBuffer(PromptBuffer,
                SoundEngine->CTessaline::CreateBufferFromFile(wavPath, kPlainBufferFlags),
                BufferKind::Plain);
    if (PromptBuffer == nullptr) {
        return kSlotDone;
    }
    PromptBuffer->SetVolume(kPromptVolume);
    PromptBuffer->Play(false);
    SoundEngine->Commit();
    return kSlotDone;
}

int StopPrompt() {
    if (PromptBuffer == nullptr) {
        return kSlotDone;
    }
    ReleaseBuffer(PromptBuffer);
    Commit();
    return kSlotDone;
}

bool IsPromptPlaying() {
    return PromptBuffer != nullptr && PromptBuffer->IsPlaying();
}

int SoundStopHook() {
    return kSlotDone;
}

void MakeDebugLogName() {
    char name[64];
    std::snprintf(name, sizeof name, "UMV\\my_debug%i.txt", static_cast<int>(std::time(nullptr)));
    (void)name;
}
