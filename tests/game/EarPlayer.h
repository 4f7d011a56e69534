#pragma once
// The ear-only player: it hears the game's binaural output, frame by frame, and answers the keys
// it presses. It knows the game as a player who has played it before: what the prompts say and
// sound like, what the instruments of the bands and the barrel organ sound like (the data
// folder's WAV files stand for that memory), the keys, and that the barrel organ plays by the
// stage. It knows nothing of where it is: no position, sector, record or table of the game.
//
// How it plays (the strategy over the listening of EarListening.h):
//   - At the title it waits for the prompt that says the town is ready, then presses Enter until
//     the game begins; F2 tells it how many musicians the band has. The band begins to play
//     with the ready prompt, which tells where in their music the voices are.
//   - It stands still to listen, and faces an instrument it hears by turning towards the louder
//     ear until the time and level differences between the ears vanish: turning that way, the
//     first balance it meets is in front (a sound behind would first grow more one-sided).
//   - It walks towards the instrument, steering by the same differences, and stops to face it
//     again when it has lost it or walked past it (the level falls). The spoken count of
//     musicians still missing tells it that it collected one.
//   - A bump (a collision remark or an energy prompt) makes it step back; where the remark came
//     from tells on which side the wall is, and it turns off along the wall, the way round that
//     is nearer its goal; exploring, it turns well away from a wall met at the side, across
//     the street. Bumps close together are a corner: it turns away from all of them.
//     It brakes with the opposite walk key before it stands, so as not to drift.
//   - Hearing no instrument it walks to a landmark it hears (the sounds at the crossings and
//     squares) that it has not walked to lately, else explores: long legs the way its walking
//     memory (dead reckoning of its own key presses) shows free of walls met and not walked
//     lately, and a stop to listen between legs.
//   - With the band complete it walks to the barrel organ or the fountain by the stage, or
//     towards where it heard them best; the spoken score (or the referee, on the stage) ends
//     the game won.
//
// Thread safety: none; the game's thread.

#include "tests/game/EarGame.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace earplayer {

struct KeyChange {
    Key key;
    bool down;
};

class EarPlayer {
public:
    // dataFolder: the install folder whose UMV/Wave files the player has heard before;
    // randomSeed: its own choices when it explores.
    EarPlayer(const std::string& dataFolder, unsigned randomSeed);
    ~EarPlayer();
    EarPlayer(const EarPlayer&) = delete;
    EarPlayer& operator=(const EarPlayer&) = delete;

    // Hears one frame of interleaved stereo output (EarGame::kFrameMs of it) and answers the keys
    // to press or let go before the next frame.
    std::vector<KeyChange> Hear(const std::vector<std::int16_t>& interleaved);
    // It heard the score: the band is complete on the stage.
    bool Won() const;
    // It heard the game-over prompt.
    bool Lost() const;
    // What it did and heard, one line an event, for a report.
    const std::vector<std::string>& Diary() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Plays one whole game with the player: frames until it won, lost, the program ended, or the
// counted half hour ran out (the report's seconds left reaching 1). The report is the rig's; its
// note is the player's diary, shortened.
GameReport PlayByEar(EarGame& game, unsigned playerSeed);

} // namespace earplayer
