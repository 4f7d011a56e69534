/*
 * Turns the camera's position and the current sector into volumes for sector ambience, cars, sound
 * sources and reverb pairs. Each update pass marks its records inside or outside, then a fade
 * function runs the shared ramp and stores the new level in the record. Cars and sources are
 * started or stopped, and sector channels loaded or released, by the level the previous pass left.
 * The fades read the inside flag, and for sources the last distance too, so both must be set
 * first.
 */
#include "game/Audibility.h"

#include "game/SoundBinding.h"
#include "game/records.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Clump.h"

#include <cmath>

using platform::scene::Clump;
using platform::scene::Vector3;

// Carries the distance from the zone pass to FadeSoundSource, so it must belong to the source
// being faded.
float LastSourceDistance = 0.0f;

namespace {

// The sources and pairs a sector's ban lists reach; later entries have no effect.
constexpr int kBannableSources = 29;
// The passes visit these fixed ranges whatever count the caller gives. Sources 29 to 38 are
// visited too, though the ban loop stops before them.
constexpr int kVisitedSources = 39;
constexpr int kVisitedCars = 4;

// The SectorSettings record of the current sector's ambience and ban lists, or null while the
// sector is not known.
const SectorSettings* CurrentSectorRecord() {
    // Sectors are numbered from 1, so sector 3 is Sectors[2] and 0 gives null. On null the callers
    // leave the ban flags as they were.
    if (CurrentSector < 1 || CurrentSector > kSectorCount) {
        return nullptr;
    }
    return &Sectors[CurrentSector - 1];
}

bool InBarrelOrganSilence() {
    for (int sector : kBarrelOrganSilentSectors) {
        if (sector == CurrentSector) {
            return true;
        }
    }
    return false;
}

// The reach step of a looped sound on slot 0 of its clump at distance d: the inside flag, and
// its buffer started while it has a level in reach and stopped at level 0. True when in reach.
bool UpdateReach(Clump* clump, float d, float radius, float currentVolume, float* inside) {
    // A distance equal to the radius still counts as in reach.
    const bool inReach = !(d > radius);
    *inside = inReach ? 1.0f : 0.0f;
    // Out of reach with some level left, nothing is stopped here, so the sound stays audible while
    // its fade runs down to 0.
    if (currentVolume == 0.0f) {
        StopSlotSound(clump, 0);
    } else if (inReach && !IsSlotPlaying(clump, 0)) {
        StartSlotSound(clump, 0, 1);
    }
    return inReach;
}

} // namespace

// --- The ramp -----------------------------------------------------------------------------------

RampStep AdvanceRamp(FadeRamp ramp, float dt, float* ratio) {
    *ratio = 0.0f;
    if (ramp.inside != 0.0f) {
        if (ramp.fadeInElapsed < ramp.fadeInTime) {
            ramp.fadeInElapsed += dt;
        }
        // A fade time of zero or less finishes at once, which also keeps the division below from
        // meeting a zero. Elapsed time exactly equal to the fade time still counts as fading, with
        // ratio 1.
        if (ramp.fadeInElapsed > ramp.fadeInTime || ramp.fadeInTime <= 0.0f) {
            ramp.fadeOutElapsed = 0.0f;
            return RampStep::FadedIn;
        }
        *ratio = ramp.fadeInElapsed / ramp.fadeInTime;
        // Seeds the opposite fade so that turning back midway does not jump. With both times 2 and
        // 0.5 elapsed, the level is a quarter of the target; fade-out elapsed becomes 1.5, which
        // gives the same quarter.
        ramp.fadeOutElapsed = std::fabs(ramp.fadeOutTime - ramp.fadeInElapsed);
        return RampStep::FadingIn;
    }
    if (ramp.fadeOutElapsed < ramp.fadeOutTime) {
        ramp.fadeOutElapsed += dt;
    }
    if (ramp.fadeOutElapsed > ramp.fadeOutTime || ramp.fadeOutTime <= 0.0f) {
        // The next entry then fades in from silence.
        ramp.fadeInElapsed = 0.0f;
        return RampStep::FadedOut;
    }
    *ratio = ramp.fadeOutElapsed / ramp.fadeOutTime;
    ramp.fadeInElapsed = std::fabs(ramp.fadeInTime - ramp.fadeOutElapsed);
    return RampStep::FadingOut;
}

float RampLevel(RampStep step, float ratio, float target) {
    switch (step) {
    case RampStep::FadedIn:
        return target;
    case RampStep::FadingIn:
        return ratio * target;
    case RampStep::FadedOut:
        return 0.0f;
    case RampStep::FadingOut:
        return target - ratio * target;
    }
    return 0.0f;
}

// Adds up the axis differences instead of taking the straight line: from the origin to (3, 4, 0)
// is 7, not 5. Radii compared with it therefore reach less far along diagonals than along an axis.
float AxisDistance(Vector3 a, Vector3 b) {
    return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z);
}

Vector3 CameraPosition() {
    // Without a camera or frame a default position is returned, so the passes still run.
    if (MainCamera == nullptr || MainCamera->GetFrame() == nullptr) {
        return {};
    }
    return MainCamera->GetFrame()->GetMatrix().pos;
}

Vector3 ClumpPosition(const Clump* clump) {
    if (clump == nullptr || clump->GetFrame() == nullptr) {
        return {};
    }
    return clump->GetFrame()->GetMatrix().pos;
}

// --- Sector ambience ----------------------------------------------------------------------------

int UpdateSectorAmbience(float dt) {
    // Counts the enabled channels with a target volume in all sectors, not just the audible ones.
    int count = 0;
    // Every sector is visited, because one the camera has left must still fade out and release its
    // sounds.
    for (int i = 0; i < kSectorCount; ++i) {
        SectorSettings& sector = Sectors[i];
        for (int k = 0; k < kSectorChannels; ++k) {
            if (!(sector.targetVolume[k] > 0.0f) || sector.enabled[k] == 0) {
                continue;
            }
            ++count;
            const bool here = CurrentSector == i + 1;
            sector.inside[k] = here ? 1.0f : 0.0f;
            if (sector.clump != nullptr) {
                // This tests the level of the previous pass. On entering from silence, the first
                // pass only raises the level and the next one loads the sound; after a fade-out,
                // the pass that finds 0 releases it.
                if (sector.currentVolume[k] == 0.0f) {
                    if (sector.loaded[k] != 0) {
                        StopSlotSoundUnchecked(sector.clump, k);
                        ReleaseSlotSound(sector.clump, k);
                        sector.loaded[k] = 0;
                    }
                } else if (sector.loaded[k] == 0 && (k != 0 || here)) {
                    LoadSectorChannel(sector.clump, k, sector.channelWav[k]);
                    // Set before the start, so that the sound begins at the ramp's level.
                    SetSlotVolumeUnchecked(sector.clump, k, sector.currentVolume[k]);
                    StartSlotSoundAndCommit(sector.clump, k, 1);
                    sector.loaded[k] = 1;
                }
            }
            FadeSectorChannel(i, k, dt);
        }
    }
    return count;
}

void FadeSectorChannel(int sectorIndex, int channel, float dt) {
    if (sectorIndex < 0 || sectorIndex >= kSectorCount || channel < 0 ||
        channel >= kSectorChannels) {
        return;
    }
    SectorSettings& sector = Sectors[sectorIndex];
    float ratio = 0.0f;
    const RampStep step =
        AdvanceRamp({sector.inside[channel], sector.fadeTime[channel][kFadeIn],
                     sector.fadeTime[channel][kFadeOut], sector.fadeElapsed[channel][kFadeIn],
                     sector.fadeElapsed[channel][kFadeOut]},
                    dt, &ratio);
    sector.currentVolume[channel] = RampLevel(step, ratio, sector.targetVolume[channel]);
    // The ramp above runs even with nothing loaded, since UpdateSectorAmbience loads a channel
    // only once its level has left 0.
    if (sector.loaded[channel] != 0 && sector.clump != nullptr) {
        SetSlotVolumeUnchecked(sector.clump, channel, sector.currentVolume[channel]);
    }
}

// --- Cars ---------------------------------------------------------------------------------------

int UpdateCarSounds(int carCount, float dt) {
    // Only the sign of the count matters: 0 still visits the cars.
    if (carCount < 0) {
        return 0;
    }
    const Vector3 camera = CameraPosition();
    int count = 0;
    for (int i = 0; i < kVisitedCars; ++i) {
        Car& car = Cars[i];
        // Car 0 is muted on each pass here and skips reach and fade, so its ramp keeps its state
        // until the sector changes.
        if (i == 0 && InBarrelOrganSilence()) {
            car.currentVolume = 0.0f;
            SetSlotVolume(car.clump, 0, 0.0f);
            continue;
        }
        if (!(car.radius > 0.0f) || car.clump == nullptr) {
            continue;
        }
        const float d = AxisDistance(ClumpPosition(car.clump), camera);
        count += UpdateReach(car.clump, d, car.radius, car.currentVolume, &car.inside) ? 1 : 0;
        // With a smaller radius there is no ramp, and the current volume stays as it is.
        if (car.radius > kFadeRadius) {
            FadeCarSound(i, dt);
        }
    }
    return count;
}

void FadeCarSound(int index, float dt) {
    if (index < 0 || index >= kCarCount) {
        return;
    }
    Car& car = Cars[index];
    // Kept because a finished fade-out clears the fade-in time, which a car that is already silent
    // must get back below.
    const float inElapsedBefore = car.fadeInElapsed;
    float ratio = 0.0f;
    const RampStep step = AdvanceRamp(
        {car.inside, car.fadeInTime, car.fadeOutTime, car.fadeInElapsed, car.fadeOutElapsed}, dt,
        &ratio);
    switch (step) {
    case RampStep::FadedIn:
    case RampStep::FadingIn:
        car.currentVolume = RampLevel(step, ratio, car.targetVolume);
        // UpdateReach has just stopped a car whose level was 0, so one coming into reach is
        // started here in the same pass.
        if (!IsSlotPlaying(car.clump, 0)) {
            StartSlotSound(car.clump, 0, 1);
        }
        SetSlotVolume(car.clump, 0, car.currentVolume);
        return;
    case RampStep::FadedOut:
        // A car already silent keeps its ramp state and is not touched again.
        if (car.currentVolume > 0.0f) {
            // Only muted here; the next UpdateReach finds level 0 and stops the slot.
            car.currentVolume = 0.0f;
            SetSlotVolume(car.clump, 0, 0.0f);
        } else {
            car.fadeInElapsed = inElapsedBefore;
        }
        return;
    case RampStep::FadingOut:
        car.currentVolume = RampLevel(step, ratio, car.targetVolume);
        // Happens when the elapsed time lands exactly on the fade time: the ratio is 1 and the
        // level 0, but the step is still FadingOut.
        if (car.currentVolume == 0.0f) {
            StopSlotSound(car.clump, 0);
        } else {
            SetSlotVolume(car.clump, 0, car.currentVolume);
        }
        return;
    }
}

// --- Sound sources ------------------------------------------------------------------------------

int UpdateSoundSourceZones(int sourceCount, float dt) {
    if (sourceCount < 0) {
        return 0;
    }
    if (const SectorSettings* sector = CurrentSectorRecord()) {
        for (int i = 0; i < kBannableSources; ++i) {
            SoundSource& source = SoundSources[i];
            if (sector->sourceBans[i] != 0) {
                SetSlotVolume(source.clump, 0, source.currentVolume);
                source.currentVolume = 0.0f;
                source.banned = 1;
            } else {
                // Cleared again on each pass with a known sector, so a ban ends once the current
                // sector no longer lists the source.
                source.banned = 0;
            }
        }
    }
    const Vector3 camera = CameraPosition();
    int count = 0;
    for (int i = 0; i < kVisitedSources; ++i) {
        SoundSource& source = SoundSources[i];
        if (!(source.activeDistance > 0.0f) || source.banned != 0 || source.clump == nullptr) {
            continue;
        }
        const float d = AxisDistance(ClumpPosition(source.clump), camera);
        // Must come before FadeSoundSource, which compares it with this source's active distance.
        LastSourceDistance = d;
        count += UpdateReach(source.clump, d, source.activeDistance, source.currentVolume,
                             &source.inside)
                     ? 1
                     : 0;
        if (source.activeDistance > kFadeRadius) {
            FadeSoundSource(i, dt);
        }
    }
    return count;
}

void FadeSoundSource(int index, float dt) {
    if (index < 0 || index >= kSoundSourceCount) {
        return;
    }
    SoundSource& source = SoundSources[index];
    // A source that is out of reach and not playing has nothing left to fade. One still playing
    // goes on until its level is 0 and UpdateReach stops it.
    if (!IsSlotPlaying(source.clump, 0) && LastSourceDistance > source.activeDistance) {
        return;
    }
    float ratio = 0.0f;
    const RampStep step = AdvanceRamp({source.inside, source.fadeInTime, source.fadeOutTime,
                                       source.fadeInElapsed, source.fadeOutElapsed},
                                      dt, &ratio);
    source.currentVolume = RampLevel(step, ratio, source.targetVolume);
    SetSlotVolume(source.clump, 0, source.currentVolume);
}

// --- Reverb pairs -------------------------------------------------------------------------------

int UpdateReverbPairZones(int pairCount, float dt) {
    if (pairCount < 0) {
        return 0;
    }
    if (const SectorSettings* sector = CurrentSectorRecord()) {
        for (int i = 0; i < kReverbPairCount; ++i) {
            ReverbPair& pair = ReverbPairs[i];
            if (sector->pairBans[i] != 0 && pair.zoneDistance > 0.0f) {
                SetSlotPairVolumes(pair.firstClump, 0, 0.0f, 0.0f, "1");
                SetSlotPairVolumes(pair.firstClump, 0, 0.0f, 0.0f, "2");
                // The stored levels are cleared along with the slot's, so the record agrees with
                // what was set.
                pair.voice1Current2D = pair.voice1Current3D = 0.0f;
                pair.voice2Current2D = pair.voice2Current3D = 0.0f;
                pair.banned = 1;
            } else {
                pair.banned = 0;
            }
        }
    }
    const Vector3 camera = CameraPosition();
    int count = 0;
    for (int i = 0; i < kReverbPairCount; ++i) {
        ReverbPair& pair = ReverbPairs[i];
        // Banned pairs skip the ramp, so their elapsed times stand still until the ban is lifted.
        if (!(pair.zoneDistance > 0.0f) || pair.banned != 0 || pair.firstClump == nullptr) {
            continue;
        }
        const float d = AxisDistance(ClumpPosition(pair.firstClump), camera);
        if (d > pair.zoneDistance) {
            pair.inside = 0.0f;
        } else {
            pair.inside = 1.0f;
            ++count;
        }
        // Comes after the inside flag is set, as the ramp takes its direction from it.
        if (pair.zoneDistance > kFadeRadius) {
            FadeReverbPair(i, dt);
        }
    }
    return count;
}

void FadeReverbPair(int index, float dt) {
    if (index < 0 || index >= kReverbPairCount) {
        return;
    }
    ReverbPair& pair = ReverbPairs[index];
    float ratio = 0.0f;
    const RampStep step = AdvanceRamp(
        {pair.inside, pair.fadeInTime, pair.fadeOutTime, pair.fadeInElapsed, pair.fadeOutElapsed},
        dt, &ratio);
    // A finished fade-out settles at the rest level instead of the 0 that RampLevel would give.
    if (step == RampStep::FadedOut) {
        pair.voice1Current2D = pair.voice1Current3D = kPairRestLevel;
        pair.voice2Current2D = pair.voice2Current3D = kPairRestLevel;
        return;
    }
    // One ramp drives all four levels, each scaled to its own maximum, which keeps their balance:
    // at ratio 0.5 while fading in, maxima of 0.8 and 0.4 give 0.4 and 0.2. The results go only
    // into the record; no slot volume is set here.
    pair.voice1Current2D = RampLevel(step, ratio, pair.voice1Max2D);
    pair.voice1Current3D = RampLevel(step, ratio, pair.voice1Max3D);
    pair.voice2Current2D = RampLevel(step, ratio, pair.voice2Max2D);
    pair.voice2Current3D = RampLevel(step, ratio, pair.voice2Max3D);
}
