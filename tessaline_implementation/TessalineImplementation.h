#pragma once
// The four exports of the engine library TessalineImplementation, by their plain C names: the
// factory that builds a complete engine (an output, a 3D engine with its renderer pool, and the
// listener) from two small kinds and a window, the HRTF folder that every later engine's
// renderer pool uses, and a store of five values that nothing reads. Everything else a host does
// passes through the virtual operations of the engine, its buffers and its listener.
//
// Output kinds (tessaline::OutputKind below): 0 as 1; 1 the DirectSound output (CDSTessaline)
// at 22050 Hz on its own device; 3 the output with paired reverb; any other: no engine (null).
// 3D engine kinds (tessaline::Engine3DKind): 0 as 4; 2 the HRTF engine (CTLORV3DEngine) with a
// new 16-bit renderer pool and the stored HRTF folder; 4 as 2 with the emulation engine
// (CTLEmu3DEngine) as its fallback beyond 12 sources; 5 the HRTF engine with paired reverb; 1, 3
// and any other: none (the engine then has no 3D operations and no listener).
//
// The output opens the default sound device (platform/sound: SDL2 audio; SDL_AUDIODRIVER picks
// SDL's driver, and UMV_SOUND_CAPTURE names a WAV file that receives everything mixed).
//
// The factory installs the engine's message box: the few messages the engine shows (wrong WAV
// formats of a reverb pair) appear in a box when a display can be reached, else on stderr.
//
// Threads: call all four from the host's thread.

#include "platform/sound/Sound.h"

// The kinds of CreateTessaline by name, for the factory and its hosts; the exports take them as
// plain numbers, which are the library's interface.
namespace tessaline {

enum OutputKind : int {
    kOutputDefault = 0, // as kOutputDirectSound
    kOutputDirectSound = 1,
    kOutputPairReverb = 3,
};

enum Engine3DKind : int {
    kEngine3DDefault = 0, // as kEngine3DHrtfWithFallback
    kEngine3DNone = 1,    // 3 and any other number outside this table too
    kEngine3DHrtf = 2,
    kEngine3DHrtfWithFallback = 4,
    kEngine3DPairReverb = 5,
};

} // namespace tessaline

class CTessaline;

#define TL_EXPORT __attribute__((visibility("default")))

extern "C" {

// A new engine with its worker running and, when a 3D engine is bound, a listener at the origin
// facing (0, 1, 0) with top (0, 0, 1); null for an output kind outside the table or when memory
// runs out. A device failure leaves as a CTLException pointer (the caller deletes it). The host
// deletes the engine through its virtual destructor.
TL_EXPORT CTessaline* CreateTessaline(int outputKind, int engine3DKind,
                                      platform::sound::WindowHandle window);

// Stores a copy of the folder (null: none, the built-in HRTF set); engines created later use
// it. Earlier copies stay valid for the life of the library, since pools keep their pointers.
TL_EXPORT void ORV_SetHRTFDir(const char* folder);

// The stored folder: "" before the first ORV_SetHRTFDir, null after a call with null.
TL_EXPORT const char* ORV_GetHRTFDir();

// Stores the four texts (each cut to 31 characters; null as "") and the number. Nothing reads
// them.
TL_EXPORT void IRC_SetParameters(const char* text1, short number, const char* text2,
                                 const char* text3, const char* text4);

} // extern "C"
