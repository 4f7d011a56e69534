#pragma once
// The start word: the whole command line with which the launcher starts the game core. The game
// core ends at once on a command-line word that matches it neither in its first nor in its
// third letter. Five lower-case letters, shared by the launcher and the game core.

inline constexpr char kStartWord[] = "umbra";
static_assert(sizeof(kStartWord) == 6, "the start word has five letters");
