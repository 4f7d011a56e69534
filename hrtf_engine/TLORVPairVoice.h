#pragma once
// The pair voice of a paired-reverb buffer, and the records it shares with its buffer.
//
// A voice plays one named pair: the dry mono data rendered through its own HRTF renderer at the
// pair's position relative to the listener, scaled by the dry level, plus the wet stereo data
// scaled by a wet gain that falls with distance towards a floor. The buffer runs the voices of
// one block in turn into the same stretch of its output ring: the first audible voice writes,
// the others add, saturating at the 16-bit limits.
//
// Contents: PairRecord (the parameters of one pair); PairRenderState (what a buffer's voices
// read and write while they mix); CTLORVPairVoice.
//
// Threads and ownership: the voice is made on the caller's thread (AddWavePair); afterwards only
// the engine's worker calls it (SetParameters from the buffer's Apply, Reset, IsAudible and Mix
// from its rendering), so it takes no lock. The buffer owns its voices and their sample data; the
// renderer belongs to the pool, and the buffer gives it back when the voice goes.

#include <atomic>
#include <cstdint>
#include <vector>

class COrvRender;
class CTLORVBufferHost;

// The parameters of one pair: the pending, committed and staged copies of a buffer and each
// voice's own copy. Orientation, velocity and cone are kept and answered but change no sound.
struct PairRecord {
    const char* name = nullptr; // the caller's text, not copied; it must outlive the pair
    bool removed = false;       // RemovePair marks; Commit and Apply take the record out
    float wetFloor = 0.0f;      // share of the wet level that does not fall off with distance
    float position[3] = {};
    float orientation[3] = {};
    float velocity[3] = {};
    float cone[3] = {};      // inner angle, outer angle (radians), outside factor
    float distances[3] = {}; // reference distance, maximum distance, rolloff
    float wetLevel = 0.0f;
    float dryLevel = 0.0f;
};

// The rendering state of one paired-reverb buffer that all its voices share. Worker thread only,
// once the buffer is built.
struct PairRenderState {
    std::vector<std::uint8_t> dryWork; // a dry block that wraps or runs past the end
    std::vector<std::uint8_t> wetWork; // a wet block that wraps or runs past the end
    std::vector<std::int16_t> left;    // the HRTF output of the voice being mixed, block size
    std::vector<std::int16_t> right;
    std::atomic<bool> streaming{false}; // read by IsPlaying on the caller's thread too
    bool loop = false;
    bool ended = false;                // a one-shot's data ended in an earlier block
    std::int32_t tail = 0;             // output bytes of silence after the end in the ending block
    float volume = 1.0f;               // linear
    std::int32_t frequency = 22050;    // Hz: only the rate ratio of the end mark uses it
    CTLORVBufferHost* host = nullptr;  // not owned: its listener places the voices
    std::int32_t sampleRateHz = 22050; // the 3D engine's rate
    std::int32_t readPosition = 0;     // dry byte offset of every pair; the wet data at twice it
    std::int32_t periodSamples = 0;    // the read position wraps at twice it: the buffer's length
};

class CTLORVPairVoice {
public:
    // Levels at or below this magnitude are silent (about -90 dB).
    static constexpr float kAudibleThreshold = 3.05e-5f;

    // state: the buffer's render state (not owned). renderer: a 16-bit renderer from the pool
    // (not owned), or null when the pool made none; then the dry path is silent.
    CTLORVPairVoice(PairRenderState* state, COrvRender* renderer);
    virtual ~CTLORVPairVoice();
    CTLORVPairVoice(const CTLORVPairVoice&) = delete;
    CTLORVPairVoice& operator=(const CTLORVPairVoice&) = delete;

    // The voice's samples: count dry mono samples and, unless wet is null, count wet stereo
    // frames (left first). Both arrays hold at least count items and outlive the voice.
    virtual void SetData(const std::int16_t* dry, const std::int16_t* wet, int count);
    // Renders one block of n frames into out (2n samples at the buffer's write position): the
    // first audible voice of a block writes, the others add.
    virtual void Mix(std::int16_t* out, int n, bool first);
    // Takes the staged record: a level that falls below the threshold becomes exactly 0 in the
    // caller's record too, and a dry path that falls silent resets the renderer. Then the voice
    // keeps a copy.
    virtual void SetParameters(PairRecord* record);
    // Clears the renderer's history; the buffer calls it when it starts to play.
    virtual void Reset();
    // The wet level's magnitude, or else the dry level's, is above the threshold.
    virtual bool IsAudible() const;
    // bytes of dry data (or wet data, read at twice the shared read position) from the shared
    // read position on: straight from the sample memory when they lie inside it and inside the
    // buffer's period, else through the work buffer, wrapped round at the period when the buffer
    // loops, else filled with silence past the period. Past the voice's own data (a voice shorter
    // than the buffer) it reads silence. The shared position does not move; the buffer marks
    // the end of a one-shot.
    virtual const void* Fetch(int bytes, bool wet);
    // The 3D engine's rate over the buffer's frequency.
    virtual double GetRateRatio() const;
    // Places the renderer at the pair's position relative to the listener and answers the wet
    // gain: the wet level within the reference distance, falling towards wet level x floor.
    virtual double GetWetGain();

    COrvRender* GetRenderer() const { return renderer_; }
    // The voice's copy of its pair's parameters.
    const PairRecord& GetRecord() const { return record_; }
    int GetSampleCount() const { return sampleCount_; }

private:
    // The pair's position in listener space; false when it cannot be placed (a listener whose
    // front and top are zero or parallel, or a position that is not a number).
    bool PlacePosition(float* x, float* y, float* z) const;

    PairRenderState* state_;
    PairRecord record_;
    const std::int16_t* dry_ = nullptr;
    const std::int16_t* wet_ = nullptr;
    std::int32_t sampleCount_ = 0;
    COrvRender* renderer_;
};
