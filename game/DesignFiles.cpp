#include "game/DesignFiles.h"

#include "game/ClumpName.h"
#include "game/SceneAssets.h"
#include "game/SoundBinding.h"
#include "game/TextTokenizer.h"
#include "game/records.h"
#include "platform/scene/Frame.h"
#include "platform/scene/World.h"
#include "platform/system/Clock.h"
#include "platform/system/FileSet.h"
#include "platform/system/InputFile.h"
#include "platform/system/Paths.h"
#include "platform/window/Window.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

namespace ps = platform::scene;

char DesignName[kDesignNameChars];
char WavFolder[kWavFolderChars];
char WetWavFolder[kWetWavFolderChars];

static_assert(kCurrentDesignNameChars == kDesignNameChars,
              "the current design holds any name the Save dialog gives");

namespace {

// The longest line a reader keeps, terminator included; longer lines are cut.
constexpr std::size_t kLineChars = 512;
// The largest design file a reader opens. A full sector file with every text at its longest is
// about 120 kB.
constexpr std::uint64_t kMaxDesignFileBytes = std::uint64_t{16} << 20;
constexpr const char* kNullText = "(null)";

// Copies text into a field of size characters, cut to fit and terminated.
void CopyText(char* field, std::size_t size, const char* text) {
    const std::size_t length = std::min(std::strlen(text), size - 1);
    std::memcpy(field, text, length);
    field[length] = '\0';
}
template <std::size_t N> void CopyText(char (&field)[N], const char* text) {
    CopyText(field, N, text);
}

// --- Numbers in the C locale --------------------------------------------------------------------

const char* SkipBlanks(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) {
        ++text;
    }
    return text;
}

// As the C library's text-to-int: leading blanks, a sign, digits; anything else ends the number,
// and no number is 0. Values beyond int are held at its limits.
int ParseInt(const char* text) {
    const char* first = SkipBlanks(text);
    if (*first == '+') {
        ++first;
    }
    long long value = 0;
    const char* last = first + std::strlen(first);
    auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc::result_out_of_range) {
        return *first == '-' ? INT_MIN : INT_MAX;
    }
    if (error != std::errc() || end == first) {
        return 0;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

// As the C library's text-to-float in the C locale: no number is 0, and so is a value beyond
// double; values beyond float become infinite.
float ParseFloat(const char* text) {
    const char* first = SkipBlanks(text);
    if (*first == '+' && first[1] != '-') {
        ++first;
    }
    double value = 0.0;
    const char* last = first + std::strlen(first);
    auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end == first) {
        return 0.0f;
    }
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX) {
        return value < 0 ? -INFINITY : INFINITY;
    }
    return static_cast<float>(value);
}

// --- The writer's lines -------------------------------------------------------------------------

class LineWriter {
public:
    explicit LineWriter(std::FILE* file) : file_(file) {}

    void Int(int value) {
        char text[16];
        auto [end, error] = std::to_chars(text, text + sizeof text, value);
        (void)error;
        Line(std::string_view(text, static_cast<std::size_t>(end - text)));
    }
    // "%f" (decimals 6) or "%.4f" (decimals 4) of the value, in the C locale.
    void Float(float value, int decimals = 6) {
        char text[384];
        auto [end, error] = std::to_chars(text, text + sizeof text, static_cast<double>(value),
                                          std::chars_format::fixed, decimals);
        (void)error;
        Line(std::string_view(text, static_cast<std::size_t>(end - text)));
    }
    void Float4(float value) { Float(value, 4); }
    void Flag(int value) { Int(value != 0 ? 1 : 0); }
    // A text up to its first line break, which would split the record.
    void Text(const char* text) {
        std::string_view line(text != nullptr ? text : kNullText);
        Line(line.substr(0, line.find_first_of("\r\n")));
    }
    // The 12 values of a modelling matrix: up, at, right, position.
    void Matrix(const ps::Matrix& m, int decimals) {
        for (const ps::Vector3* v : {&m.up, &m.at, &m.right, &m.pos}) {
            Float(v->x, decimals);
            Float(v->y, decimals);
            Float(v->z, decimals);
        }
    }
    // A line as it stands (it holds no line break).
    void Line(std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), file_);
        std::fputc('\n', file_);
    }

private:
    std::FILE* file_;
};

ps::Matrix ClumpMatrix(const ps::Clump* clump) {
    return clump != nullptr && clump->GetFrame() != nullptr ? clump->GetFrame()->GetMatrix()
                                                            : ps::Matrix{};
}

void WriteSourceRecordTail(LineWriter& out, const SoundSource& source) {
    if (source.maxDistance > 0.0f) {
        out.Float4(GetSlotVolume(source.clump, 0));
    } else {
        out.Text("1.0");
    }
    out.Float4(source.activeDistance);
    out.Float4(source.fadeInTime);
    out.Float4(source.fadeOutTime);
    out.Float4(source.targetVolume);
    out.Float4(source.minDistance);
    out.Float4(source.maxDistance);
    out.Float4(source.rollOff);
    out.Text(source.name);
}

int ClampedPairCount() {
    return ReverbPairCount < 0                  ? 0
           : ReverbPairCount > kReverbPairCount ? kReverbPairCount
                                                : ReverbPairCount;
}

void WriteReverbPairs(LineWriter& out) {
    const int count = ClampedPairCount();
    for (int index = 0; index < count; ++index) {
        const ReverbPair& pair = ReverbPairs[index];
        out.Int(ReverbPairCount);
        out.Text(pair.name);
        out.Text(pair.voice1DryWav);
        out.Text(pair.voice1WetWav);
        out.Text(pair.voice2DryWav);
        out.Text(pair.voice2WetWav);
        out.Matrix(ClumpMatrix(pair.firstClump), 6);
        out.Matrix(ClumpMatrix(pair.secondClump), 6);
        for (float value : {pair.voice1Max3D, pair.voice1Max2D, pair.voice2Max3D, pair.voice2Max2D,
                            pair.voice1MinDistance, pair.voice1MaxDistance, pair.voice1RollOff,
                            pair.voice2MinDistance, pair.voice2MaxDistance, pair.voice2RollOff,
                            pair.voice1DiffuseRatio, pair.voice2DiffuseRatio}) {
            out.Float(value);
        }
        out.Int(pair.sight);
        for (float value : {pair.inside, pair.zoneDistance, pair.fadeInTime, pair.fadeOutTime,
                            pair.fadeInElapsed, pair.fadeOutElapsed, pair.voice1Current2D,
                            pair.voice1Current3D, pair.voice2Current2D, pair.voice2Current3D}) {
            out.Float(value);
        }
        out.Int(pair.banned);
        out.Float(pair.spare1);
        out.Float(pair.spare2);
        out.Int(pair.bufferCreated);
    }
}

// A player-sound record: 16 lines, its four step volumes on lines 4 to 7.
constexpr std::size_t kPlayerSoundLines = 16;
constexpr std::size_t kStepVolumeLine = 3;

void WriteStepVolumes(LineWriter& out, const PlayerSound& sound) {
    for (float value : {sound.stepVolumeLeft2D, sound.stepVolumeLeft3D, sound.stepVolumeRight2D,
                        sound.stepVolumeRight3D}) {
        out.Float(value);
    }
}

void WritePlayerSound(LineWriter& out, const PlayerSound& sound) {
    for (float value : {sound.minDistance, sound.maxDistance, sound.rollOff}) {
        out.Float(value);
    }
    WriteStepVolumes(out, sound);
    for (const char* wav :
         {sound.leftMonoWav, sound.leftStereoWav, sound.rightMonoWav, sound.rightStereoWav}) {
        out.Text(wav);
    }
    for (int spare : sound.spare) {
        out.Int(spare);
    }
    out.Text(sound.name);
}

// The footstep sets from the tables, but each set the tables do not hold as the lines of the
// file on disk have it (when the file has the whole record); the step volumes of set 0 come
// from the tables once the designer has changed them.
void WritePlayerSounds(LineWriter& out, const std::vector<std::string>& onDisk) {
    for (int index = 0; index < kPlayerSoundCount; ++index) {
        const std::size_t first = static_cast<std::size_t>(index) * kPlayerSoundLines;
        if (!DesignKeptOnDisk.playerSounds[index] || onDisk.size() < first + kPlayerSoundLines) {
            WritePlayerSound(out, PlayerSounds[index]);
            continue;
        }
        const bool newVolumes = index == 0 && !DesignKeptOnDisk.stepVolumes;
        for (std::size_t line = 0; line < kPlayerSoundLines; ++line) {
            if (newVolumes && line == kStepVolumeLine) {
                WriteStepVolumes(out, PlayerSounds[0]);
            }
            if (!newVolumes || line < kStepVolumeLine || line >= kStepVolumeLine + 4) {
                out.Line(onDisk[first + line]);
            }
        }
    }
}

void WritePickups(LineWriter& out) {
    for (const SoundSource& source : SoundSources) {
        out.Int(source.pickupFlag);
        out.Float(source.pickupDistance);
    }
}

void WriteSectors(LineWriter& out) {
    for (const SectorSettings& sector : Sectors) {
        for (float inside : sector.inside) {
            out.Float(inside);
        }
        for (int enabled : sector.enabled) {
            out.Flag(enabled);
        }
        for (const auto& fades : sector.fadeTime) {
            out.Float(fades[kFadeIn]);
            out.Float(fades[kFadeOut]);
        }
        for (float target : sector.targetVolume) {
            out.Float(target);
        }
        for (float current : sector.currentVolume) {
            out.Float(current);
        }
        for (int ban : sector.sourceBans) {
            out.Flag(ban);
        }
        out.Text(kSectorMarkerLine);
        for (int ban : sector.pairBans) {
            out.Flag(ban);
        }
        out.Text(sector.name);
        for (const char* wav : sector.channelWav) {
            out.Text(wav);
        }
    }
}

// The target volumes of the cars, each one the tables do not hold as the file on disk has it.
void WriteGameValues(LineWriter& out, const std::vector<std::string>& onDisk) {
    for (int car = 0; car < kGameValueCars; ++car) {
        const auto line = static_cast<std::size_t>(car);
        if (DesignKeptOnDisk.carVolumes[car] && line < onDisk.size()) {
            out.Line(onDisk[line]);
        } else {
            out.Float(Cars[car].targetVolume);
        }
    }
}

void ShowDesignBox(const char* text) {
    platform::window::MessageBox(text, "", platform::window::kBoxOk);
}

// Shows the refusal box and answers false for a name that may not be used.
bool CheckDesignName(const char* designName) {
    if (IsDesignNameAllowed(designName)) {
        return true;
    }
    char text[kDesignNameChars + 128];
    std::snprintf(text, sizeof text, kDesignNameRefusedText, designName);
    ShowDesignBox(text);
    return false;
}

// --- The readers' lines -------------------------------------------------------------------------

// Reads a design file line by line; after the end every line is empty (its numbers 0).
class LineReader {
public:
    // Opens the file when it is a regular file of at most kMaxDesignFileBytes.
    explicit LineReader(const std::string& path)
        : open_(tokenizer_.Open(path.c_str(), kMaxDesignFileBytes)) {}

    bool IsOpen() const { return open_; }
    // The next line; false once the end of the file was reached (the last line may still be in
    // it when it had no line feed).
    bool Next() {
        const bool more = open_ && tokenizer_.ReadLine(line_) >= 0;
        if (!open_) {
            line_[0] = '\0';
        }
        if (!more && line_[0] == '\0') {
            ++missingLines_;
        }
        return more;
    }
    // How many lines were asked for past the end of the file.
    int MissingLines() const { return missingLines_; }
    const char* Text() {
        Next();
        return line_;
    }
    // The next line copied into a field of `size` characters, cut to fit.
    void TextInto(char* field, std::size_t size) { CopyText(field, size, Text()); }
    template <std::size_t N> void TextInto(char (&field)[N]) { TextInto(field, N); }
    int Int() { return ParseInt(Text()); }
    float Float() { return ParseFloat(Text()); }
    void Skip(int lines) {
        for (int i = 0; i < lines; ++i) {
            Next();
        }
    }
    void Matrix(ps::Matrix* m) {
        for (ps::Vector3* v : {&m->up, &m->at, &m->right, &m->pos}) {
            v->x = Float();
            v->y = Float();
            v->z = Float();
        }
    }
    const char* Current() const { return line_; }

private:
    TextTokenizer tokenizer_;
    char line_[kLineChars] = {};
    bool open_ = false;
    int missingLines_ = 0;
};

// --- What a save keeps of the design on disk, and the save itself -------------------------------

// The whole of a regular file of at most kMaxDesignFileBytes, read without waiting on a device or
// a pipe; false when there is no such file or it cannot be read.
bool ReadWholeFile(const std::string& path, std::string* bytes) {
    return platform::system::ReadInputFile(path, kMaxDesignFileBytes, bytes);
}

// The current design's file of the kind, as it stands on disk.
std::string CurrentFilePath(DesignFile file) {
    return platform::system::ResolveFileName(DesignFilePath(file, CurrentDesignName));
}

// The lines of the current design's file of the kind; none when it has no such file.
std::vector<std::string> LinesOnDisk(DesignFile file) {
    std::vector<std::string> lines;
    LineReader in(CurrentFilePath(file));
    while (in.IsOpen()) {
        const bool more = in.Next();
        if (more || in.Current()[0] != '\0') {
            lines.emplace_back(in.Current());
        }
        if (!more) {
            break;
        }
    }
    return lines;
}

// Writes the file's records from the tables, or, when the tables do not hold them and the
// current design has the file, copies that file as it stands.
template <typename Write>
void WriteOrKeep(bool keptOnDisk, DesignFile file, std::FILE* stream, Write write) {
    std::string bytes;
    if (keptOnDisk && ReadWholeFile(CurrentFilePath(file), &bytes)) {
        std::fwrite(bytes.data(), 1, bytes.size(), stream);
        return;
    }
    write();
}

bool AllKept(const bool* flags, int count) {
    return std::all_of(flags, flags + count, [](bool kept) { return kept; });
}

void WriteContents(DesignFile file, std::FILE* stream) {
    LineWriter out(stream);
    const DesignOnDisk& kept = DesignKeptOnDisk;
    switch (file) {
    case DesignFile::SoundSources:
        return WriteOrKeep(kept.sources, file, stream, [stream] {
            if (WalkWorld != nullptr) {
                WalkWorld->ForAllClumps(WriteSourceEntry, stream);
            }
        });
    case DesignFile::ReverbPairs:
        return WriteOrKeep(kept.reverbPairs, file, stream, [&out] { WriteReverbPairs(out); });
    case DesignFile::PlayerSounds:
        // Partly kept: the sets not held are taken line by line from the file.
        return WriteOrKeep(AllKept(kept.playerSounds, kPlayerSoundCount) && kept.stepVolumes, file,
                           stream, [&out, file] { WritePlayerSounds(out, LinesOnDisk(file)); });
    case DesignFile::Pickups:
        return WriteOrKeep(kept.pickups, file, stream, [&out] { WritePickups(out); });
    case DesignFile::Sectors:
        return WriteOrKeep(kept.sectors, file, stream, [&out] { WriteSectors(out); });
    case DesignFile::GameValues:
        return WriteOrKeep(AllKept(kept.carVolumes, kGameValueCars), file, stream,
                           [&out, file] { WriteGameValues(out, LinesOnDisk(file)); });
    }
}

constexpr DesignFile kDesignFiles[] = {DesignFile::SoundSources, DesignFile::ReverbPairs,
                                       DesignFile::PlayerSounds, DesignFile::Pickups,
                                       DesignFile::Sectors,      DesignFile::GameValues};

// The six files of the design as they are opened, in the order they are written.
std::vector<std::string> DesignFilePaths(const char* designName) {
    std::vector<std::string> paths;
    for (DesignFile file : kDesignFiles) {
        paths.push_back(platform::system::ResolveFileName(DesignFilePath(file, designName)));
    }
    return paths;
}

// The file beside the sound-source file that says a save of the design has all six files written.
std::string SaveMarkerPath(const char* designName) {
    return platform::system::ResolveFileName(DesignFilePath(DesignFile::SoundSources, designName)) +
           "..saved";
}

// Completes a save of the design that was cut off after all its files were written, or removes
// what one cut off earlier left.
void FinishInterruptedSave(const char* designName) {
    platform::system::FinishFileSet(DesignFilePaths(designName), SaveMarkerPath(designName));
}

void ShowSaveFailure(const platform::system::FileSetFailure& failure) {
    char text[2 * kLineChars + 256];
    std::snprintf(text, sizeof text, kDesignNotSavedText, failure.path.c_str(),
                  std::strerror(failure.error));
    ShowDesignBox(text);
}

// Ignores a signal while it lives. A write beyond the file-size limit then fails with its error,
// which the save reports, instead of ending the program with the design unsaved.
class IgnoredSignal {
public:
    explicit IgnoredSignal(int signal) : signal_(signal) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        restore_ = ::sigaction(signal_, &ignore, &previous_) == 0;
    }
    ~IgnoredSignal() {
        if (restore_) {
            ::sigaction(signal_, &previous_, nullptr);
        }
    }
    IgnoredSignal(const IgnoredSignal&) = delete;
    IgnoredSignal& operator=(const IgnoredSignal&) = delete;

private:
    int signal_;
    struct sigaction previous_ {};
    bool restore_ = false;
};

// A speaker for a design object: the speaker model placed by its matrix, in WalkWorld so that the
// editor can pick it and Save writes it back (kept out of it, loading and saving a design would
// empty the design). Null when the model cannot be loaded.
ps::Clump* LoadSpeaker(const ps::Matrix& matrix) {
    ps::Clump* clump = LoadClump(kSpeakerModelPath, true);
    if (clump == nullptr) {
        return nullptr;
    }
    clump->GetFrame()->GetMatrix() = matrix;
    clump->GetFrame()->UpdateObjects();
    if (WalkWorld != nullptr) {
        WalkWorld->AddClump(clump);
    }
    return clump;
}

// One record of the sound-source file as read.
struct SourceRecord {
    char wav[kLineChars] = {};
    int index = 0;
    int spare = 0;
    ps::Matrix matrix;
    float volume = 0.0f;
    float activeDistance = 0.0f;
    float fadeInTime = 0.0f;
    float fadeOutTime = 0.0f;
    float targetVolume = 0.0f;
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    float rollOff = 0.0f;
    char name[kLineChars] = {};
};

void ReadSourceRecordRest(LineReader& in, SourceRecord& record) {
    record.index = in.Int();
    record.spare = in.Int();
    in.Matrix(&record.matrix);
    record.volume = in.Float();
    record.activeDistance = in.Float();
    record.fadeInTime = in.Float();
    record.fadeOutTime = in.Float();
    record.targetVolume = in.Float();
    record.minDistance = in.Float();
    record.maxDistance = in.Float();
    record.rollOff = in.Float();
    in.TextInto(record.name);
}

bool IsSourceRecordUsable(const SourceRecord& record) {
    return std::strcmp(record.wav, kNullText) != 0 && record.index >= 0 &&
           record.index < kSoundSourceCount && IsDataFolderWavName(record.wav);
}

void CreateSource(const SourceRecord& record) {
    SoundSource& source = SoundSources[record.index];
    SourceFileSpare = record.spare;
    // A second record for the same index replaces the first one's speaker.
    DestroySceneClump(source.clump);
    source.clump = LoadSpeaker(record.matrix);
    if (source.clump == nullptr) {
        return;
    }
    LoadSlotSound(source.clump, 0, record.wav);
    SetClumpName(source.clump, record.wav);
    SetSlotDistance(source.clump, 0, 1.0f, 25.0f, 0.5f);
    StartSlotSound(source.clump, 0, 1);
    source.loaded = 1;
    SetSlotVolume(source.clump, 0, record.volume);
    source.activeDistance = record.activeDistance;
    source.fadeInTime = record.fadeInTime;
    source.fadeOutTime = record.fadeOutTime;
    source.targetVolume = record.targetVolume;
    source.minDistance = record.minDistance;
    source.maxDistance = record.maxDistance;
    source.rollOff = record.rollOff;
    CopyText(source.name, record.name);
    SetSlotDistance(source.clump, 0, source.minDistance, source.maxDistance, source.rollOff);
    ++LoadedSourceCount;
}

void ReadSectorRecord(LineReader& in, SectorSettings& sector) {
    for (float& inside : sector.inside) {
        inside = in.Float();
    }
    for (int& enabled : sector.enabled) {
        enabled = in.Int();
    }
    for (auto& fades : sector.fadeTime) {
        fades[kFadeIn] = in.Float();
        fades[kFadeOut] = in.Float();
    }
    for (float& target : sector.targetVolume) {
        target = in.Float();
    }
    for (float& current : sector.currentVolume) {
        current = in.Float();
    }
    for (int& ban : sector.sourceBans) {
        ban = in.Int();
    }
    // The current form has the marker and the pair bans here; the older one goes on with the
    // name, and the pair bans keep what they held.
    const char* line = in.Text();
    if (std::strcmp(line, kSectorMarkerLine) == 0) {
        for (int& ban : sector.pairBans) {
            ban = in.Int();
        }
        line = in.Text();
    }
    CopyText(sector.name, line);
    for (char* wav : sector.channelWav) {
        in.TextInto(wav, sizeof sector.channelWav[0]);
        // A name outside the data folder is refused, so that a design cannot steer the game to
        // other files: the channel then has none.
        if (wav[0] != '\0' && !IsDataFolderWavName(wav)) {
            wav[0] = '\0';
        }
    }
}

// One record of the reverb-pair file as read (the repeated count line excepted).
struct PairRecord {
    ReverbPair values;
    ps::Matrix first;
    ps::Matrix second;
};

void ReadPairRecord(LineReader& in, PairRecord& record) {
    ReverbPair& pair = record.values;
    in.TextInto(pair.name);
    in.TextInto(pair.voice1DryWav);
    in.TextInto(pair.voice1WetWav);
    in.TextInto(pair.voice2DryWav);
    in.TextInto(pair.voice2WetWav);
    in.Matrix(&record.first);
    in.Matrix(&record.second);
    for (float* value : {&pair.voice1Max3D, &pair.voice1Max2D, &pair.voice2Max3D, &pair.voice2Max2D,
                         &pair.voice1MinDistance, &pair.voice1MaxDistance, &pair.voice1RollOff,
                         &pair.voice2MinDistance, &pair.voice2MaxDistance, &pair.voice2RollOff,
                         &pair.voice1DiffuseRatio, &pair.voice2DiffuseRatio}) {
        *value = in.Float();
    }
    pair.sight = in.Int();
    for (float* value : {&pair.inside, &pair.zoneDistance, &pair.fadeInTime, &pair.fadeOutTime,
                         &pair.fadeInElapsed, &pair.fadeOutElapsed, &pair.voice1Current2D,
                         &pair.voice1Current3D, &pair.voice2Current2D, &pair.voice2Current3D}) {
        *value = in.Float();
    }
    pair.banned = in.Int();
    pair.spare1 = in.Float();
    // Read as an integer, as it always was: 2.5 comes back as 2.
    pair.spare2 = static_cast<float>(in.Int());
    pair.bufferCreated = in.Int();
}

// Adds one voice of a pair; a name outside the data folder is refused with the box that names
// a WAV file that could not be added. A voice without a dry WAV has no sound, and an empty wet
// name means no wet half.
void AddPairVoice(ps::Clump* clump, const char* dry, const char* wet, const char* voice) {
    if (dry[0] == '\0') {
        return;
    }
    for (const char* wav : {dry, wet}) {
        if (wav[0] != '\0' && !IsDataFolderWavName(wav)) {
            char text[kLineChars + 128];
            std::snprintf(text, sizeof text, kWavePairFailedText, wav);
            platform::window::MessageBox(text, kWavePairFailedCaption, platform::window::kBoxOk);
            return;
        }
    }
    AddSlotWavePair(clump, 0, dry, wet[0] != '\0' ? wet : nullptr, voice);
}

void CreatePair(ReverbPair& pair, const PairRecord& record) {
    pair = record.values;
    pair.firstClump = LoadSpeaker(record.first);
    pair.secondClump = LoadSpeaker(record.second);
    if (pair.firstClump == nullptr) {
        return;
    }
    ps::Clump* speaker = pair.firstClump;
    CreateSlotPairBuffer(speaker, 0);
    // A pair built here counts as built whatever the file says, so that the pair dialog's Cancel
    // keeps it (it deletes only pairs whose sound was never made).
    if (SlotHasSound(speaker, 0)) {
        pair.bufferCreated = 1;
    }
    AddPairVoice(speaker, pair.voice1DryWav, pair.voice1WetWav, "1");
    AddPairVoice(speaker, pair.voice2DryWav, pair.voice2WetWav, "2");
    // Both voices take voice "1"'s levels, as the file has always been read.
    SetSlotPairVolumes(speaker, 0, pair.voice1Max3D, pair.voice1Max2D, "1");
    SetSlotPairVolumes(speaker, 0, pair.voice1Max3D, pair.voice1Max2D, "2");
    SetSlotPairDistance(speaker, 0, "1", pair.voice1MinDistance, pair.voice1MaxDistance,
                        pair.voice1RollOff);
    SetSlotPairDistance(speaker, 0, "2", pair.voice2MinDistance, pair.voice2MaxDistance,
                        pair.voice2RollOff);
    SetSlotPairDiffuseRatio(speaker, 0, pair.voice1DiffuseRatio, "1");
    SetSlotPairDiffuseRatio(speaker, 0, pair.voice2DiffuseRatio, "2");
    PlaySlotSoundAndCommit(speaker, 0, "1", 1);
    PlaySlotSoundAndCommit(speaker, 0, "2", 1);
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

} // namespace

// --- Names --------------------------------------------------------------------------------------

std::string DesignFilePath(DesignFile file, const char* designName) {
    const std::string name = designName != nullptr ? designName : "";
    switch (file) {
    case DesignFile::SoundSources:
        return "UMV\\Wave\\" + name;
    case DesignFile::ReverbPairs:
        return "UMV\\reverbsettings\\_r_" + name;
    case DesignFile::PlayerSounds:
        return "UMV\\playersettings\\_p_" + name;
    case DesignFile::Pickups:
        return "UMV\\pickupsettings\\_s_" + name;
    case DesignFile::Sectors:
        return "UMV\\sectorsettings\\_s_" + name;
    case DesignFile::GameValues:
        return "UMV\\gamesettings\\_g_" + name;
    }
    return name;
}

bool IsDesignNameAllowed(const char* designName) {
    if (designName == nullptr) {
        return false;
    }
    const std::string_view name(designName);
    return name.find_first_of("\\/") == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

bool IsDataFolderWavName(const char* wavName) {
    if (wavName == nullptr) {
        return false;
    }
    const std::string_view name(wavName);
    if (name.size() < 5 || !IsSeparator(name[3]) ||
        std::tolower(static_cast<unsigned char>(name[0])) != 'u' ||
        std::tolower(static_cast<unsigned char>(name[1])) != 'm' ||
        std::tolower(static_cast<unsigned char>(name[2])) != 'v' ||
        name.find(':') != std::string_view::npos) {
        return false;
    }
    // Every part after "UMV" is a plain name: not empty, not "." or "..".
    std::size_t start = 4;
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) {
            ++end;
        }
        const std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// --- The writer ---------------------------------------------------------------------------------

ps::Clump* WriteSourceEntry(ps::Clump* clump, void* file) {
    LineWriter out(static_cast<std::FILE*>(file));
    bool headerWritten = false;
    for (int index = 0; index < kSoundSourceCount; ++index) {
        const SoundSource& source = SoundSources[index];
        if (source.clump != clump || source.maxDistance <= -1.0f) {
            continue;
        }
        if (!headerWritten) {
            out.Text(GetClumpName(clump));
            out.Int(index);
            out.Int(SourceFileSpare);
            out.Matrix(ClumpMatrix(clump), 4);
            headerWritten = true;
        }
        WriteSourceRecordTail(out, source);
    }
    return clump;
}

int SaveSoundDesign() {
    CopyText(WavFolder, "UMV\\Wave\\");
    CopyText(WetWavFolder, "UMV\\Wave\\wet\\");
    if (!CheckDesignName(DesignName)) {
        return 0;
    }
    if (DesignName[0] == '\0') {
        ShowDesignBox(kNoFileNameText);
        return 0;
    }
    FinishInterruptedSave(CurrentDesignName);
    FinishInterruptedSave(DesignName);
    const IgnoredSignal fileSizeLimit(SIGXFSZ);
    platform::system::FileSetWriter set(DesignFilePaths(DesignName), SaveMarkerPath(DesignName));
    for (std::size_t index = 0; index < std::size(kDesignFiles); ++index) {
        std::FILE* stream = set.Open(index);
        if (stream != nullptr) {
            WriteContents(kDesignFiles[index], stream);
        }
        if (stream == nullptr || !set.Close(index)) {
            ShowSaveFailure(set.Failure());
            return 0;
        }
    }
    if (!set.Commit()) {
        ShowSaveFailure(set.Failure());
        return 0;
    }
    CopyText(CurrentDesignName, DesignName);
    return 1;
}

// --- The readers --------------------------------------------------------------------------------

bool LoadSoundSources(const char* designName) {
    // The speakers of the sources read before go first, so that a reload replaces them instead
    // of leaving them sounding (and picked before the new ones) beside the new ones.
    for (SoundSource& source : SoundSources) {
        DestroySceneClump(source.clump);
        PrepareSoundSourceForReading(source);
    }
    if (!CheckDesignName(designName)) {
        return false;
    }
    FinishInterruptedSave(designName);
    LineReader in(DesignFilePath(DesignFile::SoundSources, designName));
    if (!in.IsOpen()) {
        ShowDesignBox(kSourceFileMissingText);
        return false;
    }
    DesignKeptOnDisk.sources = false;
    int withoutData = 0;
    while (in.Next()) {
        SourceRecord record;
        CopyText(record.wav, in.Current());
        const int missingBefore = in.MissingLines();
        ReadSourceRecordRest(in, record);
        // A record cut short by the end of the file is as bad as one without data.
        if (in.MissingLines() != missingBefore || !IsSourceRecordUsable(record)) {
            if (++withoutData <= kShownSourceBoxes) {
                ShowDesignBox(kSourceWithoutDataText);
            }
            continue;
        }
        CreateSource(record);
    }
    if (withoutData > kShownSourceBoxes) {
        char text[sizeof kSourcesSkippedText + 16];
        std::snprintf(text, sizeof text, kSourcesSkippedText, withoutData - kShownSourceBoxes);
        ShowDesignBox(text);
    }
    return true;
}

bool LoadPickupSettings(const char* designName) {
    if (!CheckDesignName(designName)) {
        return false;
    }
    FinishInterruptedSave(designName);
    LineReader in(DesignFilePath(DesignFile::Pickups, designName));
    if (!in.IsOpen()) {
        return false;
    }
    DesignKeptOnDisk.pickups = false;
    for (SoundSource& source : SoundSources) {
        source.pickupFlag = in.Int();
        source.pickupDistance = in.Float();
    }
    return true;
}

bool LoadSectorSettings(const char* designName) {
    return LoadSectorSettingsPausing(designName, kSectorPauseMs);
}

bool LoadSectorSettingsPausing(const char* designName, unsigned pauseMs) {
    if (!CheckDesignName(designName)) {
        return false;
    }
    FinishInterruptedSave(designName);
    LineReader in(DesignFilePath(DesignFile::Sectors, designName));
    if (!in.IsOpen()) {
        return false;
    }
    DesignKeptOnDisk.sectors = false;
    for (SectorSettings& sector : Sectors) {
        ReadSectorRecord(in, sector);
        platform::system::SleepMs(pauseMs);
        for (int channel = 0; channel < kSectorChannels; ++channel) {
            if (sector.enabled[channel] != 0) {
                sector.loaded[channel] = 1;
            }
        }
    }
    return true;
}

bool LoadReverbPairSettings(const char* designName) {
    // The pairs read before go first, whatever the file holds: their speakers would otherwise go
    // on sounding at their last level with no record fading them.
    for (ReverbPair& pair : ReverbPairs) {
        DestroySceneClump(pair.firstClump);
        DestroySceneClump(pair.secondClump);
    }
    if (!CheckDesignName(designName)) {
        ReverbPairCount = 0;
        return false;
    }
    FinishInterruptedSave(designName);
    // The pairs are now what the design's file holds, none when it has no file.
    DesignKeptOnDisk.reverbPairs = false;
    LineReader in(DesignFilePath(DesignFile::ReverbPairs, designName));
    if (!in.IsOpen()) {
        ReverbPairCount = 0;
        return false;
    }
    const int count = in.Int();
    ReverbPairCount = count < 0 ? 0 : count > kReverbPairCount ? kReverbPairCount : count;
    for (int index = 0; index < ReverbPairCount; ++index) {
        if (index > 0) {
            in.Skip(1);
        }
        PairRecord record;
        ReadPairRecord(in, record);
        CreatePair(ReverbPairs[index], record);
    }
    return true;
}

bool LoadSoundDesign(const char* designName) {
    if (IsDesignNameAllowed(designName)) {
        CopyText(CurrentDesignName, designName);
    }
    LoadReverbPairSettings(designName);
    LoadSectorSettingsPausing(designName, kReloadSectorPauseMs);
    LoadPickupSettings(designName);
    return LoadSoundSources(designName);
}
