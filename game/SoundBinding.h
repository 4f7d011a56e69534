#pragma once
// The game core's one door to the sound engine: the engine's life, the ten sound slots that the
// SoundSlots extension hangs on every scene object (clump), the slot operations that the rules,
// the loaders and the editor use, the spoken prompts on a buffer of their own, and the in-memory
// cache of the sector-ambience WAV files.
//
// Sections: result codes and tables; engine life; the extension; slot operations (release and
// create, pairs, loading, play and stop, volume, distances and cursor, state); prompts.
//
// A sound slot is (clump, index 0..9). Every operation answers 0 while the extension is not
// registered. Operations documented as "checked" test their arguments in the order given and end
// with that code; the others ("unchecked") rely on their callers for a clump, an index 0..9 and,
// where they act on it, a filled slot, but when that guarantee is not met they answer the code of
// their checked form (8 no clump, 4 bad index, 6 empty slot, 2 no engine) instead of using it,
// so that a wrong call never reaches past the ten slots or through an empty one. A slot whose
// buffer is not of the kind an operation needs (a pair operation on a plain buffer) counts as empty
// for it.
//
// The engine is the library's (CreateTessaline); plain buffers are made by the engine class's
// own CreateBufferFromFile and CreateBufferFromMemory, which the game core compiles itself and
// calls directly, so they reach the library only through CreateBuffer and the buffer's Lock.
//
// Thread safety: the game core's window thread only. The engine's worker sees changes only after
// a commit; buffers are never deleted here but marked for deletion, and the worker frees them.
// Nothing calls into the engine after StopSoundEngine, the slot destructors of clumps destroyed at
// shutdown included, since the engine is gone.

#include "platform/scene/Clump.h"

#include <cstdint>
#include <string>

class CTessaline;
class CTLBuffer;
class CTL3DBuffer;
class CTLORVRev3DBuffer;

// --- Result codes and tables --------------------------------------------------------------------

constexpr int kSlotDone = 0;         // done, or nothing to do
constexpr int kSlotNoEngine = 2;     // no engine
constexpr int kSlotBadIndex = 4;     // slot index outside 0..9
constexpr int kSlotCreateFailed = 5; // buffer creation failed, or a WAV could not be read
constexpr int kSlotEmpty = 6;        // the slot is empty
constexpr int kSlotNoClump = 8;      // no clump given
constexpr int kSlotNoCamera = 9;     // no camera
constexpr int kSlotNoListener = 10;  // the engine has no listener
constexpr int kSlotFileMissing = 11; // the WAV file does not exist

constexpr int kSoundSlotCount = 10;
constexpr std::uint32_t kSoundSlotsPluginId = 0x101;

// Creation flags of every plain buffer: frequency, pan and volume control.
constexpr int kPlainBufferFlags = 11;
// The level of every spoken prompt.
constexpr float kPromptVolume = 0.18f;

// The entries of the built-in WAV paths by name, in the table's order (SoundBinding.cpp pairs
// each with its path): the cars' engines, the footsteps and the bands of three and four. The
// footstep files come in a pair for each foot of a floor: the mono file (named "Wet", the step
// with the room's reverberation) is the voice's 3D half, sounded at the footstep set's speakers;
// the stereo file ("Dry", the step at the feet) its 2D half. The gravel has one pair for both
// feet.
enum WaveEntry : int {
    kWaveCar1 = 0,
    kWaveCar2,
    kWaveCar3,
    kWaveTilesLeftMono,
    kWaveTilesLeftStereo,
    kWaveTilesRightMono,
    kWaveTilesRightStereo,
    kWavePavementLeftMono,
    kWavePavementLeftStereo,
    kWavePavementRightMono,
    kWavePavementRightStereo,
    kWaveStairsLeftMono,
    kWaveStairsLeftStereo,
    kWaveStairsRightMono,
    kWaveStairsRightStereo,
    kWaveRoadLeftMono,
    kWaveRoadLeftStereo,
    kWaveRoadRightMono,
    kWaveRoadRightStereo,
    kWaveGravelMono,
    kWaveGravelStereo,
    kWaveBandThree1,
    kWaveBandThree2,
    kWaveBandThree3,
    kWaveBandFour1,
    kWaveBandFour2,
    kWaveBandFour3,
    kWaveBandFour4,
    kWaveNameCount
};
// The built-in WAV paths, filled by StartSoundEngine; the first 26 are test-opened there.
constexpr int kWaveNameChars = 100;
constexpr int kTestedWaveNameCount = 26;
extern char WaveNameTable[kWaveNameCount][kWaveNameChars];
// Fills WaveNameTable with its 28 entries (StartSoundEngine does it once the engine exists).
void FillWaveNameTable();

// The message box of a missing built-in WAV file: the text is formatted with the path.
inline constexpr char kMissingWaveText[] = "The file '%s' was not found\n";
inline constexpr char kMissingWaveCaption[] = "Tessaline 3D Souund Init Error";
// The message box of a pair WAV file that could not be added: the text is formatted with the
// path.
inline constexpr char kWavePairFailedText[] = "The file '%s' could not be loaded as a wave pair\n";
inline constexpr char kWavePairFailedCaption[] = "Tessaline error";

// The engine, null until StartSoundEngine succeeds and again after StopSoundEngine.
extern CTessaline* SoundEngine;
// The one plain buffer of the spoken prompts, null when none is held.
extern CTLBuffer* PromptBuffer;
// The extension's place inside a clump: -1 until RegisterSoundSlotsPlugin has succeeded.
extern int SoundSlotsOffset;

// --- Engine life --------------------------------------------------------------------------------

// Clears the HRTF folder (the built-in set), creates the engine (output kind 3, 3D engine kind
// 5) and its listener, fills WaveNameTable and shows one box per missing file among its first 26
// entries. 0, or 2 when the engine cannot be created; a second call does nothing and answers 0.
int StartSoundEngine();
// Why the last StartSoundEngine could not create the engine (the engine's own text, with the
// sound device's reason); empty when it could.
const std::string& SoundEngineFailure();
// Deletes the listener, then the engine; the buffers still held by slots and the prompt are
// marked and freed first. Afterwards every slot is empty and nothing reaches the engine. 0.
int StopSoundEngine();

// --- The extension ------------------------------------------------------------------------------

// Registers the SoundSlots extension (ten buffer pointers, no copy operation: clones start
// empty); answers the kit's result, which is also kept in SoundSlotsOffset.
int RegisterSoundSlotsPlugin();
// The kit's callbacks: the constructor empties the ten slots; the destructor marks every held
// buffer for deletion (only while the engine exists) and empties the slots.
platform::scene::Clump* SoundSlotsConstructor(platform::scene::Clump* clump, int offset,
                                              int sizeBytes);
platform::scene::Clump* SoundSlotsDestructor(platform::scene::Clump* clump, int offset,
                                             int sizeBytes);

// --- Slot operations: release and create --------------------------------------------------------

// Checked: index 4, clump 8. Marks the slot's buffer for deletion and empties the slot; an empty
// slot is left as it is (0). The two are the same operation for different callers.
int ReleaseSlotSound(platform::scene::Clump* clump, int slot);
int DiscardSlotSound(platform::scene::Clump* clump, int slot);
// Unchecked form of ReleaseSlotSound for a filled slot.
int ReleaseSlotSoundUnchecked(platform::scene::Clump* clump, int slot);
// Checked: clump 8. Releases every filled slot of the clump.
int ReleaseAllSlotSounds(platform::scene::Clump* clump);
// Unchecked: releases the slot's buffer, then stores a new empty pair-reverb buffer; 5 when the
// engine makes none.
int CreateSlotPairBuffer(platform::scene::Clump* clump, int slot);

// --- Slot operations: pairs (unchecked; the slot holds a pair-reverb buffer) ---------------------

// Adds the pair (WaveNameTable entries dry and wet) under pairName. A WAV that cannot be added
// is reported in a box naming it (kWavePairFailedText) and answers 11 (missing) or 5
// (unreadable); no pair is added then. The name is copied.
int AddSlotWavePairFromTable(platform::scene::Clump* clump, int slot, int dryIndex, int wetIndex,
                             const char* pairName);
// As AddSlotWavePairFromTable with paths; wetPath may be null (no wet half).
int AddSlotWavePair(platform::scene::Clump* clump, int slot, const char* dryPath,
                    const char* wetPath, const char* pairName);
// Selects the pair and sets its levels: first, second as the engine's SetPairLevels takes them
// (callers pass a record's 3D-labelled value first, its 2D-labelled value second).
int SetSlotPairVolumes(platform::scene::Clump* clump, int slot, float first, float second,
                       const char* pairName);
// Plays the buffer (looped when loop is non-zero) and commits; pairName is not used.
int PlaySlotSoundAndCommit(platform::scene::Clump* clump, int slot, const char* pairName, int loop);
// Stops the buffer and commits; pairName is not used.
int StopSlotSoundAndCommit(platform::scene::Clump* clump, int slot, const char* pairName);
// Selects the pair and sets its wet floor to the ratio.
int SetSlotPairDiffuseRatio(platform::scene::Clump* clump, int slot, float ratio,
                            const char* pairName);
// Removes the pair of that name.
int RemoveSlotWavePair(platform::scene::Clump* clump, int slot, const char* pairName);
// Selects the pair and sets its distances (world units).
int SetSlotPairDistance(platform::scene::Clump* clump, int slot, const char* pairName,
                        float minDistance, float maxDistance, float rollOff);

// --- Slot operations: loading -------------------------------------------------------------------

// Checked: index 4, clump 8, the file cannot be opened 11 (the slot keeps its buffer). Releases
// the slot's buffer and loads a 3D buffer from the file; 5 (slot empty) when that fails.
int LoadSlotSound(platform::scene::Clump* clump, int slot, const char* wavPath);
// Checked: index 4, clump 8, table index 4. As LoadSlotSound with the WaveNameTable entry,
// without the file test.
int LoadSlotSoundFromTable(platform::scene::Clump* clump, int slot, int tableIndex);
// Checked: index 4, clump 8, table index 4. Releases the slot's buffer and loads a plain buffer
// (flags 11) from the WaveNameTable entry; 5 when that fails.
int LoadSlotPlainSoundFromTable(platform::scene::Clump* clump, int slot, int tableIndex);
// Checked: index (channel 0..3) 4, clump 8. Releases slot `channel` and fills it with a plain
// buffer made from the cached image of the file: the first sector record whose channel names
// the same path (exact) and holds an image shares it; otherwise the file is read once and cached
// in the first sector record whose speaker is the clump. 5 when the file cannot be read (nothing
// is cached) or no buffer is made.
int LoadSectorChannel(platform::scene::Clump* clump, int channel, const char* wavPath);

// --- Slot operations: play and stop -------------------------------------------------------------

// Checked: clump 8, then index 4, empty 6. Plays (looped when loop is non-zero) when the buffer
// is neither playing nor about to; no commit.
int StartSlotSound(platform::scene::Clump* clump, int slot, int loop);
// Unchecked; an empty slot does nothing. As StartSlotSound, then commits.
int StartSlotSoundAndCommit(platform::scene::Clump* clump, int slot, int loop);
// Checked: clump 8, then index 4; an empty slot does nothing. Stops; no commit.
int StopSlotSound(platform::scene::Clump* clump, int slot);
// Unchecked; an empty slot does nothing. Stops; no commit.
int StopSlotSoundUnchecked(platform::scene::Clump* clump, int slot);

// --- Slot operations: volume --------------------------------------------------------------------

// No clump or an empty slot does nothing (0). Sets the buffer's linear volume; no commit.
int SetSlotVolume(platform::scene::Clump* clump, int slot, float volume);
// Unchecked form of SetSlotVolume.
int SetSlotVolumeUnchecked(platform::scene::Clump* clump, int slot, float volume);
// The buffer's volume; 1.0 for an empty slot, and 1.0 for a volume of exactly 2.0.
float GetSlotVolume(platform::scene::Clump* clump, int slot);
// The buffer's volume as it is; 1.0 for an empty slot.
float PeekSlotVolume(platform::scene::Clump* clump, int slot);
// Selects the pair and answers its second level when selector is non-zero, else its first;
// 1.0 for an empty slot.
float GetSlotPairVolume(platform::scene::Clump* clump, int slot, const char* pairName,
                        int selector);

// --- Slot operations: distances and cursor ------------------------------------------------------

// Checked: clump 8, index 4, empty 6 (a plain buffer counts as empty). Sets the 3D buffer's
// distances (world units).
int SetSlotDistance(platform::scene::Clump* clump, int slot, float minDistance, float maxDistance,
                    float rollOff);
// Unchecked: sets the 3D buffer's cone (radians, outside factor).
int SetSlotCone(platform::scene::Clump* clump, int slot, float innerAngle, float outerAngle,
                float outsideFactor);
// Unchecked: sets the play position in bytes; the AndCommit form commits.
int SetSlotPlayPosition(platform::scene::Clump* clump, int slot, int byteOffset);
int SetSlotPlayPositionAndCommit(platform::scene::Clump* clump, int slot, int byteOffset);
// Unchecked: the buffer's play cursor in bytes (0 for an empty slot).
int GetSlotCursor(platform::scene::Clump* clump, int slot);
// Unchecked: copies the min, max and roll-off of the 3D buffer in `slot` of SoundSource
// record sourceIndex's clump into that record.
int ReadSourceDistance(int sourceIndex, int slot);

// --- Slot operations: state ---------------------------------------------------------------------

// Unchecked: whether the buffer loops (false for an empty slot).
bool IsSlotLooping(platform::scene::Clump* clump, int slot);
// The buffer's IsPlaying; false for an empty slot. IsSlotPairPlaying ignores the pair name.
bool IsSlotPlaying(platform::scene::Clump* clump, int slot);
bool IsSlotSounding(platform::scene::Clump* clump, int slot);
bool IsSlotPairPlaying(platform::scene::Clump* clump, int slot, const char* pairName);
// Whether the slot holds a buffer.
bool SlotHasSound(platform::scene::Clump* clump, int slot);
// The slot's buffer, or null (for the per-frame positions and for tests).
CTLBuffer* GetSlotBuffer(const platform::scene::Clump* clump, int slot);
// The slot's buffer when it is a pair-reverb buffer, else null.
CTLORVRev3DBuffer* GetSlotPairBuffer(const platform::scene::Clump* clump, int slot);
// The slot's buffer when it is a 3D buffer (HRTF or pair-reverb), else null.
CTL3DBuffer* GetSlot3DBuffer(const platform::scene::Clump* clump, int slot);

// --- Prompts ------------------------------------------------------------------------------------

// Plays the prompt's WAV once at volume 0.18 and commits, unless a prompt still sounds (then the
// request is dropped). A prompt that has ended is released first. A file that cannot be loaded
// plays nothing; the next call tries again. 0.
int PlayPrompt(const char* wavPath);
// Releases the prompt buffer when one is held and commits. 0.
int StopPrompt();
// A prompt buffer is held and plays.
bool IsPromptPlaying();
// Does nothing; the keyboard handler and the finale call it. 0.
int SoundStopHook();
// Formats "UMV\my_debug<seconds>.txt" and discards it; called by nothing.
void MakeDebugLogName();
