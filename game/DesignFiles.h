#pragma once
// The six plain-text files of a sound design, written by the editor's Save and read by the game
// while the logo shows (sectors, pickups, sound sources of "ambe_2.umv") and by the editor's
// reload (reverb pairs, sectors, pickups, sound sources).
//
// Files of design name N (relative to the working folder; N carries its own extension):
//   1 "UMV\Wave\" N                     sound sources       LoadSoundSources
//   2 "UMV\reverbsettings\_r_" N        reverb pairs        LoadReverbPairSettings
//   3 "UMV\playersettings\_p_" N        player sounds       (not read)
//   4 "UMV\pickupsettings\_s_" N        pickup fields       LoadPickupSettings
//   5 "UMV\sectorsettings\_s_" N        sectors             LoadSectorSettings
//   6 "UMV\gamesettings\_g_" N          car volumes         (not read)
// One value a line, no headers: integers "%i", floats "%f" or "%.4f", texts "%s", numbers in the
// C locale whatever the program's locale. A carriage return before a line feed is not part of
// the line.
//
// Sections: names and messages; the writer; the readers.
//
// A save is whole or not at all: the six files are written beside the old ones, flushed and
// checked, and put in place only when all six are written; any failure leaves every old file as
// it was and shows a box naming the file and the system's reason. A save that is cut off (the
// program killed) leaves the old design or, past its commit, the new one, which the next save or
// reader of that design completes (platform/system/FileSet.h).
//
// A save never drops what the design on disk holds and the designer did not change: records the
// tables do not hold (DesignKeptOnDisk: files no reader has read in this run, the footstep sets,
// step volumes and car volumes the editor has not changed) are written as the current design
// (CurrentDesignName, records.h) has them on disk.
//
// Readers take every line through the text tokenizer, which cuts a line to the reader's 512
// characters; texts are cut again to their record field. Indexes and counts are range-checked
// and a bad record is skipped whole with the reader's own message where it has one, so that no
// file writes outside a table. A design name holding a path separator or ".." is refused with a
// box, so that Save writes inside the design folders only; WAV names read from a design must lie
// in the data folder "UMV\" and others are refused as bad records, so that a design cannot steer
// the game to other files. Lines missing at the end of a file read as empty, that is 0.
//
// Thread safety: the game core's window thread only.

#include "platform/scene/Clump.h"

#include <string>

// --- Names and messages -------------------------------------------------------------------------

// The design name that SaveSoundDesign writes; the editor's Save dialog sets it.
constexpr int kDesignNameChars = 256;
extern char DesignName[kDesignNameChars];
// The current design (CurrentDesignName) and what the tables hold of it (DesignKeptOnDisk) are
// kept with the tables, in records.h.
// The folders whose WAV files the editor's dialogs list (each with its trailing backslash).
constexpr int kWavFolderChars = 512;
constexpr int kWetWavFolderChars = 256;
extern char WavFolder[kWavFolderChars];
extern char WetWavFolder[kWetWavFolderChars];

enum class DesignFile {
    SoundSources,
    ReverbPairs,
    PlayerSounds,
    Pickups,
    Sectors,
    GameValues,
};
// The file's path for design name, e.g. "UMV\sectorsettings\_s_ambe_2.umv".
std::string DesignFilePath(DesignFile file, const char* designName);
// Whether a design name may be used: not empty, no "\" or "/", no "..".
bool IsDesignNameAllowed(const char* designName);
// Whether a WAV name read from a design lies in the data folder: a relative path below "UMV"
// (either separator, any case) with no "." or ".." part and no drive.
bool IsDataFolderWavName(const char* wavName);

// Message texts of the writer and the readers, shown in boxes without owner or caption.
inline constexpr char kSourceFileMissingText[] = "File was not found";
inline constexpr char kSourceWithoutDataText[] = "ERROR!!!! Sound source found with no data!";
// A file of junk would bring one box per record: the first kShownSourceBoxes are shown, then one
// box, formatted with the count, for the rest.
inline constexpr int kShownSourceBoxes = 3;
inline constexpr char kSourcesSkippedText[] =
    "%d more sound sources found with no data were skipped";
inline constexpr char kNoFileNameText[] = "No file name entered!";
// Formatted with the file that failed and the system's reason.
inline constexpr char kDesignNotSavedText[] =
    "The design was not saved; its files are as they were.\n%s: %s";
// Formatted with the refused name.
inline constexpr char kDesignNameRefusedText[] =
    "The design name '%s' must be a plain file name without folders";
// The line that starts the pair ban list of a sector record in the current format.
inline constexpr char kSectorMarkerLine[] = "Creator Vaskoran";
// The speaker model that the readers load for every source and pair.
inline constexpr char kSpeakerModelPath[] = "UMV\\models\\Speaker2.dff";

// The pause after each sector record, in milliseconds: the game's loading, and the reload.
constexpr unsigned kSectorPauseMs = 100;
constexpr unsigned kReloadSectorPauseMs = 300;

// --- The writer ---------------------------------------------------------------------------------

// Writes the six files of DesignName, whole or not at all, and sets WavFolder to "UMV\Wave\" and
// WetWavFolder to "UMV\Wave\wet\". An empty name shows "No file name entered!" and a refused one
// its box; any other failure shows kDesignNotSavedText. Answers 1 when all six are in place (the
// design saved becomes the current design), else 0 with nothing changed.
int SaveSoundDesign();
// The WalkWorld visit that writes file 1: one record for each sound source 0..39 in use whose
// clump this is. file is the open std::FILE*. Answers the clump, so the visit goes on.
platform::scene::Clump* WriteSourceEntry(platform::scene::Clump* clump, void* file);

// --- The readers --------------------------------------------------------------------------------
// Each answers true when its file was opened and read, false when it was missing or refused.

// Resets every sound source (the pickup fields are kept), then creates one speaker per record
// with its looped 3D sound in slot 0, adds it to WalkWorld and fills the record. A missing file
// shows "File was not found"; a record with "(null)" or a refused name or index shows "ERROR!!!!
// Sound source found with no data!" and is skipped whole.
bool LoadSoundSources(const char* designName);
// Reads the pickup flag and distance of the 40 sound sources; a missing file changes nothing.
bool LoadPickupSettings(const char* designName);
// Reads the 50 sector records in either form (with or without the marker and the pair bans),
// pausing 100 ms after each, then marks every enabled channel as loaded. A missing file changes
// nothing.
bool LoadSectorSettings(const char* designName);
// As LoadSectorSettings with a pause of pauseMs after each record.
bool LoadSectorSettingsPausing(const char* designName, unsigned pauseMs);
// Reads ReverbPairCount (0..10) and that many pairs: two speakers added to WalkWorld, a pair
// buffer in slot 0 of the first with voices "1" and "2", levels, distances and wet floors set,
// playing looped. A missing file sets the count to 0.
bool LoadReverbPairSettings(const char* designName);
// The editor's reload: reverb pairs, sectors (300 ms pauses), pickups and sound sources of the
// design, which becomes the current design. True when the sound-source file was read.
bool LoadSoundDesign(const char* designName);
