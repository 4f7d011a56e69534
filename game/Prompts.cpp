/*
 * Turns a game value into the path of a spoken prompt, by direct index for the instruments and by
 * descending bands for energy and score. The paths are constant strings that callers must not
 * free, and null means silence.
 */
#include "game/Prompts.h"

const char* MissingInstrumentPrompt(int missing) {
    static const char* const kPrompts[] = {
        "UMV\\Wave\\speak\\allinst.wav",    "UMV\\Wave\\speak\\instmiss01.wav",
        "UMV\\Wave\\speak\\instmiss02.wav", "UMV\\Wave\\speak\\instmiss03.wav",
        "UMV\\Wave\\speak\\instmiss04.wav", "UMV\\Wave\\speak\\instmiss05.wav",
    };
    // Keeps the index inside the six entries, where entry 0 stands for the whole band.
    if (missing < 0 || missing > 5) {
        return nullptr;
    }
    return kPrompts[missing];
}

const char* EnergyPrompt(int energy) {
    // Bands must stay in descending order, since the first one reached wins. 89 gives energy01; 4
    // or less, negative values included, reaches no band and gives energy10.
    static const PromptBand<int> kBands[] = {
        {90, nullptr},
        {80, "UMV\\Wave\\speak\\energy01.wav"},
        {70, "UMV\\Wave\\speak\\energy02.wav"},
        {60, "UMV\\Wave\\speak\\energy03.wav"},
        {50, "UMV\\Wave\\speak\\energy04.wav"},
        {40, "UMV\\Wave\\speak\\energy05.wav"},
        {30, "UMV\\Wave\\speak\\energy06.wav"},
        {20, "UMV\\Wave\\speak\\energy07.wav"},
        {10, "UMV\\Wave\\speak\\energy08.wav"},
        {5, "UMV\\Wave\\speak\\energy09.wav"},
    };
    return BandedPrompt(kBands, energy, "UMV\\Wave\\speak\\energy10.wav");
}

const char* ScorePrompt(unsigned score) {
    // A negative score converted to unsigned becomes huge and falls silent in the first band. 160
    // gives score2, and 1 or 2 gives score11.
    static const PromptBand<unsigned> kBands[] = {
        {200, nullptr},
        {180, "UMV\\Wave\\speak\\score\\score1.wav"},
        {159, "UMV\\Wave\\speak\\score\\score2.wav"},
        {138, "UMV\\Wave\\speak\\score\\score3.wav"},
        {117, "UMV\\Wave\\speak\\score\\score4.wav"},
        {95, "UMV\\Wave\\speak\\score\\score5.wav"},
        {74, "UMV\\Wave\\speak\\score\\score6.wav"},
        {53, "UMV\\Wave\\speak\\score\\score7.wav"},
        {32, "UMV\\Wave\\speak\\score\\score8.wav"},
        {17, "UMV\\Wave\\speak\\score\\score9.wav"},
        {3, "UMV\\Wave\\speak\\score\\score10.wav"},
        {1, "UMV\\Wave\\speak\\score\\score11.wav"},
    };
    return BandedPrompt(kBands, score, nullptr);
}
