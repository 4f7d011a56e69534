/*
 * Places the footstep speakers near the listener and starts the left and right steps in turn.
 * UpdateFootsteps drives it: it first moves the speakers by the current floor material, then,
 * while a walk or turn key is held, finds the step buffer of the same material and plays the foot
 * that is due. Two tables keyed by material steer this, the speaker lines here and the step
 * buffers of FootstepSets.h, and a compile-time check keeps them on the same set. The time of the
 * last step and the two foot flags carry over between calls.
 */
#include "game/Footsteps.h"

#include "game/Audibility.h"
#include "game/FootstepSets.h"
#include "game/SoundBinding.h"
#include "game/records.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Clump.h"

#include <initializer_list>

using platform::scene::Vector2;
using platform::scene::Vector3;

// In seconds, converted from the millisecond clock handed to UpdateFootsteps. It is compared with
// GameClockSeconds, so both clocks must count from the same start.
float LastStepTime = 0.0f;
// Step gives this flag and RightStepNext opposite values, and the one at 1 names the foot whose
// turn it is. The starting values make the first step a right one.
int LeftStepNext = 0;
int RightStepNext = 1;

namespace {

// The speakers that a floor material slides along its lines: segment k moves speaker place k.
struct SpeakerLines {
    std::initializer_list<int> materials;
    int record;
    // At most four, one for each speaker place of a set; their order decides which speaker each
    // one moves.
    std::initializer_list<StepSegment> segments;
};

// Points are world x and z; the height comes from the listener. A material is looked up from the
// top, so a second row listing it would have no effect. The order of p and q matters most in the
// first segment of a four-segment row, whose q bounds x in MoveSpeakers.
constexpr SpeakerLines kSpeakerLines[] = {
    {{18}, 0, {{{403.835f, 237.930f}, {397.667f, 237.673f}}}},
    {{84}, 1, {{{396.100f, 263.200f}, {359.100f, 272.200f}}}},
    {{86}, 1, {{{430.300f, 261.000f}, {402.400f, 262.100f}}}},
    {{100}, 1, {{{454.800f, 264.000f}, {445.100f, 262.400f}}}},
    {{75, 73}, 2, {{{398.900f, 282.800f}, {357.400f, 292.300f}}}},
    {{69, 99, 70}, 2, {{{426.400f, 280.800f}, {398.900f, 282.800f}}}},
    {{20, 21},
     0,
     {{{380.600f, 242.400f}, {393.300f, 243.800f}}, {{395.600f, 237.800f}, {381.900f, 236.100f}}}},
    {{23},
     0,
     {{{373.300f, 241.000f}, {393.300f, 243.800f}}, {{374.100f, 234.500f}, {372.700f, 241.100f}}}},
    {{11},
     0,
     {{{421.197f, 221.701f}, {418.243f, 224.017f}}, {{430.015f, 231.502f}, {427.404f, 232.817f}}}},
    {{82},
     0,
     {{{399.648f, 282.966f}, {396.124f, 262.904f}}, {{401.781f, 261.995f}, {405.101f, 281.915f}}}},
    {{78, 98},
     3,
     {{{399.648f, 282.966f}, {396.124f, 262.904f}}, {{401.781f, 261.995f}, {405.101f, 281.915f}}}},
    {{17, 66},
     0,
     {{{418.305f, 239.717f}, {404.259f, 238.028f}}, {{417.746f, 246.109f}, {401.573f, 244.243f}}}},
    {{16},
     0,
     {{{422.154f, 246.649f}, {417.735f, 246.061f}}, {{423.841f, 240.282f}, {422.154f, 246.649f}}}},
    {{15},
     0,
     {{{426.549f, 230.377f}, {423.841f, 240.282f}}, {{422.030f, 230.002f}, {418.625f, 239.426f}}}},
    {{14},
     0,
     {{{413.235f, 229.544f}, {421.879f, 229.857f}}, {{414.013f, 224.117f}, {421.855f, 224.732f}}}},
    {{52, 53},
     3,
     {{{433.602f, 225.772f}, {428.197f, 225.718f}}, {{432.238f, 230.390f}, {426.808f, 230.195f}}}},
    {{9},
     0,
     {{{441.033f, 225.806f}, {433.708f, 225.810f}}, {{437.498f, 230.291f}, {432.205f, 230.301f}}}},
    {{7},
     0,
     {{{446.762f, 225.898f}, {441.107f, 225.779f}}, {{445.694f, 231.256f}, {446.762f, 225.898f}}}},
    {{25, 67},
     0,
     {{{385.811f, 226.739f}, {381.798f, 236.000f}}, {{379.356f, 225.794f}, {376.139f, 234.129f}}}},
    {{26},
     0,
     {{{404.452f, 227.202f}, {385.960f, 226.591f}}, {{387.170f, 221.342f}, {403.514f, 221.464f}}}},
    {{37},
     0,
     {{{408.606f, 226.945f}, {404.613f, 227.136f}}, {{408.897f, 221.577f}, {408.606f, 226.945f}}}},
    {{29},
     0,
     {{{374.069f, 222.375f}, {379.298f, 225.460f}}, {{376.672f, 218.246f}, {374.069f, 222.375f}}}},
    {{27}, 0, {{{386.982f, 221.273f}, {382.538f, 220.038f}}}},
    {{31, 49},
     0,
     {{{380.528f, 211.789f}, {376.695f, 218.070f}}, {{382.512f, 219.948f}, {385.477f, 213.418f}}}},
    {{32},
     0,
     {{{383.148f, 206.725f}, {380.551f, 211.642f}}, {{387.967f, 207.658f}, {383.148f, 206.725f}}}},
    {{38},
     0,
     {{{409.309f, 214.645f}, {408.897f, 221.577f}}, {{404.371f, 215.105f}, {403.741f, 221.301f}}}},
    {{50},
     3,
     {{{411.944f, 203.733f}, {406.174f, 209.588f}}, {{413.658f, 210.579f}, {409.375f, 214.583f}}}},
    {{39},
     0,
     {{{426.187f, 205.527f}, {411.430f, 203.680f}}, {{424.234f, 212.232f}, {413.674f, 210.666f}}}},
    {{41},
     0,
     {{{430.742f, 206.184f}, {426.187f, 205.527f}}, {{430.742f, 206.184f}, {430.175f, 210.568f}}}},
    {{44, 45}, 0, {{{423.038f, 217.885f}, {424.289f, 212.381f}}}},
    {{46},
     0,
     {{{421.833f, 224.571f}, {423.082f, 217.961f}}, {{428.195f, 225.871f}, {429.283f, 218.555f}}}},
    {{64, 6},
     0,
     {{{437.582f, 235.615f}, {437.605f, 230.401f}}, {{442.787f, 238.278f}, {445.673f, 231.396f}}}},
    {{65, 4},
     0,
     {{{438.422f, 243.552f}, {442.787f, 238.278f}}, {{432.495f, 239.000f}, {437.544f, 235.682f}}}},
    {{1, 0},
     0,
     {{{436.686f, 261.562f}, {432.495f, 239.000f}}, {{444.803f, 262.026f}, {438.399f, 243.479f}}}},
    {{102}, 1, {{{460.194f, 260.940f}, {455.140f, 263.987f}}}},
    {{60}, 1, {{{470.215f, 255.649f}, {460.290f, 258.352f}}}},
    {{59}, 1, {{{489.471f, 255.680f}, {470.215f, 255.649f}}}},
    {{104}, 1, {{{491.718f, 284.826f}, {489.805f, 263.401f}}}},
    {{105}, 1, {{{485.515f, 295.089f}, {491.718f, 284.826f}}}},
    {{109},
     1,
     {{{486.709f, 305.236f}, {485.244f, 295.450f}}, {{480.600f, 304.999f}, {480.958f, 297.109f}}}},
    {{106}, 1, {{{468.173f, 296.872f}, {480.215f, 296.083f}}}},
    {{107}, 1, {{{455.485f, 289.199f}, {468.000f, 297.322f}}}},
    {{108}, 1, {{{446.779f, 288.361f}, {455.485f, 289.199f}}}},
    {{95, 61},
     2,
     {{{436.967f, 287.070f}, {446.779f, 288.361f}}, {{429.855f, 286.549f}, {426.936f, 281.361f}}}},
    {{51},
     3,
     {{{401.254f, 245.282f}, {401.170f, 250.018f}}, {{395.477f, 249.430f}, {395.615f, 244.692f}}}},
    {{24},
     0,
     {{{396.309f, 262.863f}, {395.477f, 249.430f}}, {{401.145f, 250.104f}, {401.808f, 261.945f}}}},
    {{62, 63},
     3,
     {{{396.309f, 262.863f}, {395.477f, 249.430f}}, {{401.145f, 250.104f}, {401.808f, 261.945f}}}},
    {{88},
     0,
     {{{392.779f, 290.596f}, {391.611f, 284.287f}},
      {{385.084f, 291.934f}, {392.779f, 290.596f}},
      {{383.745f, 285.548f}, {385.084f, 291.934f}},
      {{389.447f, 264.286f}, {381.375f, 266.010f}}}},
    {{48},
     0,
     {{{447.149f, 212.771f}, {430.197f, 210.638f}},
      {{447.040f, 220.686f}, {447.149f, 212.771f}},
      {{429.272f, 218.546f}, {447.040f, 220.686f}},
      {{421.698f, 212.298f}, {420.981f, 217.276f}}}},
    {{94},
     3,
     {{{415.169f, 284.738f}, {414.191f, 280.918f}}, {{419.854f, 283.820f}, {419.172f, 280.605f}}}},
    {{93}, 0, {{{420.536f, 287.387f}, {419.854f, 283.820f}}}},
    {{92},
     0,
     {{{420.779f, 288.676f}, {420.536f, 287.387f}}, {{416.140f, 289.609f}, {420.779f, 288.676f}}}},
    {{91, 81},
     0,
     {{{407.415f, 290.708f}, {416.140f, 289.609f}}, {{415.140f, 284.771f}, {406.332f, 285.859f}}}},
    {{79},
     0,
     {{{401.807f, 291.417f}, {407.459f, 290.653f}}, {{401.271f, 289.426f}, {401.807f, 291.417f}}}},
    {{80}, 0, {{{400.547f, 286.310f}, {401.271f, 289.426f}}}},
    {{89, 97, 90},
     0,
     {{{399.719f, 283.072f}, {400.547f, 286.310f}}, {{406.282f, 285.785f}, {405.047f, 282.133f}}}},
    {{34},
     0,
     {{{406.093f, 209.329f}, {387.967f, 207.658f}}, {{385.739f, 213.399f}, {404.235f, 215.127f}}}},
    {{96},
     0,
     {{{445.500f, 288.900f}, {436.700f, 287.800f}},
      {{444.600f, 301.600f}, {445.500f, 288.900f}},
      {{428.600f, 300.200f}, {444.600f, 301.600f}},
      {{429.800f, 287.400f}, {428.600f, 300.200f}}}},
};

// A material's lines move the speakers of the set whose buffer it steps with, so that its steps
// sound from where the lines put them.
constexpr bool LinesMoveTheStepSetsSpeakers() {
    for (const SpeakerLines& row : kSpeakerLines) {
        for (int material : row.materials) {
            const int buffer = RowListing(kStepBuffers, material);
            // A material without a step buffer passes, as 109 does: its row moves speakers of set
            // 1, but no step sounds on it.
            if (buffer >= 0 && kStepBuffers[buffer].record != row.record) {
                return false;
            }
        }
    }
    return true;
}
static_assert(LinesMoveTheStepSetsSpeakers(), "a material's lines and steps name one set");

void MoveSpeakers(Vector3 listener) {
    const int listed = RowListing(kSpeakerLines, FloorMaterial);
    // Materials 85, 87 and 101 have a step buffer but no lines, so their steps sound from wherever
    // the speakers of set 1 were last put.
    if (listed < 0) {
        return; // the speakers stay where they stood
    }
    const SpeakerLines* row = &kSpeakerLines[listed];
    int place = 0;
    for (const StepSegment& segment : row->segments) {
        Vector2 point = NearestPointOnLine(segment, {listener.x, listener.z});
        // The first speaker of a four-line row may not go below the x of q. For material 48 and a
        // listener at x 420, z 211, the line gives (420.20, 209.38); x is raised to 430.197 while
        // z stays, so the point then lies off the line. The negated test also replaces an x that
        // is not a number.
        if (row->segments.size() == 4 && place == 0 && !(point.x > segment.q.x)) {
            point.x = segment.q.x;
        }
        platform::scene::Clump* speaker = PlayerSounds[row->record].speakers[place].clump;
        // The clump is null where the speaker model was missing. The place is still counted below,
        // so later segments keep their own speakers.
        if (speaker != nullptr && speaker->GetFrame() != nullptr) {
            // Replace sets the position outright; adding to the old one would carry the speaker
            // further away with each update. The point's y is world z, and the speaker stands at
            // the listener's height.
            speaker->GetFrame()->Translate({point.x, listener.y, point.y},
                                           platform::scene::CombineOp::Replace);
        }
        ++place;
    }
}

// One step of the buffer: for each pair of voices, the other foot's voice silenced, this foot's at
// its levels.
void Step(const StepBuffer& buffer, platform::scene::Clump* clump, bool left, std::uint32_t now) {
    const PlayerSound& levels = PlayerSounds[0];
    SetSlotPlayPositionAndCommit(clump, buffer.slot, 0);
    // Each pair of voices belongs to one speaker. With two speakers, a left step gives "1" and "3"
    // the left levels and sets "2" and "4" to 0. Both feet are set each time because the step
    // before left the other foot's voices at their levels.
    for (int voice = 0; voice < StepVoiceCount(buffer); voice += 2) {
        const char* leftVoice = kStepVoiceNames[voice];
        const char* rightVoice = kStepVoiceNames[voice + 1];
        if (left) {
            SetSlotPairVolumes(clump, buffer.slot, 0.0f, 0.0f, rightVoice);
            SetSlotPairVolumes(clump, buffer.slot, levels.stepVolumeLeft2D, levels.stepVolumeLeft3D,
                               leftVoice);
        } else {
            SetSlotPairVolumes(clump, buffer.slot, 0.0f, 0.0f, leftVoice);
            SetSlotPairVolumes(clump, buffer.slot, levels.stepVolumeRight2D,
                               levels.stepVolumeRight3D, rightVoice);
        }
    }
    PlaySlotSoundAndCommit(clump, buffer.slot, left ? "1" : "2", 0);
    // Starts a new interval and hands the turn to the other foot; UpdateFootsteps relies on both
    // to keep the steps apart.
    LastStepTime = static_cast<float>(now) * 0.001f;
    LeftStepNext = left ? 0 : 1;
    RightStepNext = left ? 1 : 0;
}

} // namespace

// Projects the listener onto the endless line through p and q, not just the stretch between them.
// With p (0, 0), q (10, 0) and the listener at (15, 3), t is 1.5 and the answer is (15, 0), beyond
// q.
Vector2 NearestPointOnLine(const StepSegment& segment, Vector2 listener) {
    const Vector2 d{segment.q.x - segment.p.x, segment.q.y - segment.p.y};
    const Vector2 w{listener.x - segment.p.x, listener.y - segment.p.y};
    const float lengthSquared = d.x * d.x + d.y * d.y;
    // A segment whose ends coincide has no direction and would divide by zero, so its one point is
    // the answer.
    if (!(lengthSquared > 0.0f)) {
        return segment.p;
    }
    const float t = (w.x * d.x + w.y * d.y) / lengthSquared;
    return {segment.p.x + t * d.x, segment.p.y + t * d.y};
}

int UpdateFootsteps(std::uint32_t now) {
    // Comes before the early returns, so the speakers follow the listener even when no key is held
    // or the floor plays no step.
    MoveSpeakers(CameraPosition());
    if (WalkKeyHeld == 0 && TurnKeyHeld == 0) {
        return 0;
    }
    const StepBuffer* buffer = FindStepBuffer(FloorMaterial);
    if (buffer == nullptr) {
        return 0;
    }
    platform::scene::Clump* clump = PlayerSounds[buffer->record].speakers[0].clump;
    const float t0 = GameClockSeconds;
    // Voice "1" stands for the whole buffer, whichever foot stepped last, because a step runs the
    // silent foot's voices too, at level 0. A step still sounding therefore holds back the next
    // one on that buffer.
    if (t0 - LastStepTime > kStepInterval && LeftStepNext == 1 &&
        !IsSlotPairPlaying(clump, buffer->slot, "1")) {
        Step(*buffer, clump, true, now);
    }
    // After a left step above, RightStepNext is already 1, but LastStepTime has just been set from
    // now. The time test, made afresh here, is what keeps both feet from stepping in one call.
    if (t0 - LastStepTime > kStepInterval && RightStepNext == 1 &&
        !IsSlotPairPlaying(clump, buffer->slot, "1")) {
        Step(*buffer, clump, false, now);
    }
    return 0;
}
