// designgen DESCRIPTION FOLDER: fills the game's sound-design tables from a short description
// and writes the design "ambe_2.umv" with the game's own writer, SaveSoundDesign, into the
// folder that holds UMV/ (the install folder). The description's commands are listed in
// data/design/ambe_2.txt; each record not named keeps the value the scene load gives it.

#include "game/ClumpName.h"
#include "game/DesignFiles.h"
#include "game/FootstepSets.h"
#include "game/SoundBinding.h"
#include "game/records.h"
#include "platform/scene/World.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace ps = platform::scene;

bool Fail(const std::string& where, const std::string& what) {
    std::fprintf(stderr, "designgen: %s: %s\n", where.c_str(), what.c_str());
    return false;
}

// N is deduced from the array, and a text of N characters is refused because its terminator would
// not fit: a field of 8 takes at most 7. A refused text leaves the field untouched.
template <std::size_t N> bool CopyName(char (&field)[N], const std::string& text) {
    if (text.size() >= N) {
        return false;
    }
    std::memcpy(field, text.c_str(), text.size() + 1);
    return true;
}

// Speakers of the sound sources: they stand in the walk world, where the writer finds them.
class SpeakerWorld {
public:
    // WalkWorld only borrows the pointer, so one SpeakerWorld at a time may exist, and it must
    // live as long as anything reads the global.
    SpeakerWorld() {
        world_ = std::make_unique<ps::World>();
        WalkWorld = world_.get();
    }
    ~SpeakerWorld() {
        // The loop runs over a copy of the list because RemoveClump changes the original. Each
        // clump leaves the world before it is deleted, so the world never holds a dead pointer.
        // Table records that point to these clumps are not cleared, so the design must be saved
        // before this runs.
        for (ps::Clump* clump : std::vector<ps::Clump*>(world_->GetClumps())) {
            world_->RemoveClump(clump);
            delete clump;
        }
        WalkWorld = nullptr;
    }
    SpeakerWorld(const SpeakerWorld&) = delete;
    SpeakerWorld& operator=(const SpeakerWorld&) = delete;

    // The clump carries its wave file as its name, and the position replaces whatever the frame
    // held. The returned pointer is for reference only; the destructor deletes the clump.
    ps::Clump* Add(ps::Vector3 position, const std::string& wav) {
        auto* clump = new ps::Clump;
        clump->GetFrame()->Translate(position, ps::CombineOp::Replace);
        SetClumpName(clump, wav.c_str());
        world_->AddClump(clump);
        return clump;
    }

private:
    std::unique_ptr<ps::World> world_;
};

// Applies one description line to the game tables; words stands just after the command. False
// means an unknown command, a missing or out-of-range value, or a name too long for its field.
// Some fields may already be changed by then, which is why main stops without saving.
bool ApplyLine(std::istringstream& words, const std::string& command, SpeakerWorld& speakers) {
    if (command == "ambience") {
        int first = 0, last = 0;
        std::string wav;
        float target = 0, fadeIn = 0, fadeOut = 0;
        if (!(words >> first >> last >> wav >> target >> fadeIn >> fadeOut) || first < 1 ||
            last > kSectorCount || first > last) {
            return false;
        }
        // Sectors are numbered from 1 in the description and from 0 in the table, with both ends
        // included: 2 to 4 fills Sectors[1] to Sectors[3].
        for (int s = first; s <= last; ++s) {
            SectorSettings& sector = Sectors[s - 1];
            sector.enabled[0] = 1;
            sector.targetVolume[0] = target;
            sector.currentVolume[0] = 0.0f;
            sector.fadeTime[0][kFadeIn] = fadeIn;
            sector.fadeTime[0][kFadeOut] = fadeOut;
            if (!CopyName(sector.channelWav[0], wav)) {
                return false;
            }
        }
        return true;
    }
    if (command == "source") {
        int index = 0;
        std::string wav, name;
        ps::Vector3 at;
        SoundSource s;
        // The numbers go into a scratch record first, so a bad line leaves the table as it was.
        // The table's last record can't be set from here.
        if (!(words >> index >> wav >> at.x >> at.y >> at.z >> s.activeDistance >> s.fadeInTime >>
              s.fadeOutTime >> s.targetVolume >> s.minDistance >> s.maxDistance >> s.rollOff) ||
            index < 0 || index >= kSoundSourceCount - 1) {
            return false;
        }
        // The name is the rest of the line, so it may contain blanks. A line that ends after the
        // numbers gives an empty name.
        std::getline(words >> std::ws, name);
        SoundSource& record = SoundSources[index];
        // Fields are copied one by one so that those the command doesn't cover keep their earlier
        // values; assigning the whole scratch record would overwrite them.
        record.activeDistance = s.activeDistance;
        record.fadeInTime = s.fadeInTime;
        record.fadeOutTime = s.fadeOutTime;
        record.targetVolume = s.targetVolume;
        record.minDistance = s.minDistance;
        record.maxDistance = s.maxDistance;
        record.rollOff = s.rollOff;
        record.clump = speakers.Add(at, wav);
        return CopyName(record.name, name);
    }
    if (command == "ban") {
        int sector = 0, source = 0;
        if (!(words >> sector >> source) || sector < 1 || sector > kSectorCount || source < 0 ||
            source >= 48) {
            return false;
        }
        // The sector counts from 1 but the source from 0: "ban 3 5" sets Sectors[2].sourceBans[5].
        Sectors[sector - 1].sourceBans[source] = 1;
        return true;
    }
    if (command == "steps") {
        // A footstep set as the scene set-up builds it: its own floor's name and four files, the
        // step voices' distances and set 0's step volumes.
        int index = 0;
        if (!(words >> index) || index < 0 || index >= kStepSetCount) {
            return false;
        }
        const StepFloor* floor = StepSetFloor(index);
        if (floor == nullptr) {
            return false;
        }
        PlayerSound& p = PlayerSounds[index];
        p.minDistance = kStepVoiceMinDistance;
        p.maxDistance = kStepVoiceMaxDistance;
        p.rollOff = kStepVoiceRollOff;
        p.stepVolumeLeft2D = PlayerSounds[0].stepVolumeLeft2D;
        p.stepVolumeLeft3D = PlayerSounds[0].stepVolumeLeft3D;
        p.stepVolumeRight2D = PlayerSounds[0].stepVolumeRight2D;
        p.stepVolumeRight3D = PlayerSounds[0].stepVolumeRight3D;
        // The chain stops at the first name that doesn't fit. WaveNameTable must already be
        // filled, which main does before reading any line.
        return CopyName(p.name, floor->name) &&
               CopyName(p.leftMonoWav, WaveNameTable[floor->left.mono]) &&
               CopyName(p.leftStereoWav, WaveNameTable[floor->left.stereo]) &&
               CopyName(p.rightMonoWav, WaveNameTable[floor->right.mono]) &&
               CopyName(p.rightStereoWav, WaveNameTable[floor->right.stereo]);
    }
    if (command == "pair") {
        std::string name, dry1, wet1, dry2, wet2;
        ps::Vector3 first, second;
        ReverbPair p;
        float max3D = 0, max2D = 0, ratio = 0;
        if (!(words >> name >> dry1 >> wet1 >> dry2 >> wet2 >> first.x >> first.y >> first.z >>
              second.x >> second.y >> second.z >> p.zoneDistance >> p.fadeInTime >> p.fadeOutTime >>
              max3D >> max2D >> p.voice1MinDistance >> p.voice1MaxDistance >> p.voice1RollOff >>
              ratio) ||
            ReverbPairCount >= kReverbPairCount) {
            return false;
        }
        // Pairs have no index in the description; they are appended in file order. The count goes
        // up only once the line has been read in full and a free slot is certain.
        ReverbPair& pair = ReverbPairs[ReverbPairCount++];
        // Each clump is named after its dry wave; the wet waves are kept only in the record.
        pair.firstClump = speakers.Add(first, dry1);
        pair.secondClump = speakers.Add(second, dry2);
        pair.zoneDistance = p.zoneDistance;
        pair.fadeInTime = p.fadeInTime;
        pair.fadeOutTime = p.fadeOutTime;
        pair.fadeInElapsed = 0.0f;
        pair.fadeOutElapsed = 0.0f;
        pair.inside = 0.0f;
        // The line gives one set of levels, distances and ratio, and both voices of the pair share
        // it.
        pair.voice1Max3D = pair.voice2Max3D = max3D;
        pair.voice1Max2D = pair.voice2Max2D = max2D;
        pair.voice1Current2D = pair.voice1Current3D = 0.0f;
        pair.voice2Current2D = pair.voice2Current3D = 0.0f;
        pair.voice1MinDistance = pair.voice2MinDistance = p.voice1MinDistance;
        pair.voice1MaxDistance = pair.voice2MaxDistance = p.voice1MaxDistance;
        pair.voice1RollOff = pair.voice2RollOff = p.voice1RollOff;
        pair.voice1DiffuseRatio = pair.voice2DiffuseRatio = ratio;
        pair.spare1 = pair.spare2 = 0.0f;
        pair.bufferCreated = 1; // the game's reader builds the pair's sound
        // Here the name is the first word and reading stops at blanks, so underscores stand in for
        // them: main_hall becomes "main hall".
        for (char& c : name) {
            c = c == '_' ? ' ' : c;
        }
        return CopyName(pair.name, name) && CopyName(pair.voice1DryWav, dry1) &&
               CopyName(pair.voice1WetWav, wet1) && CopyName(pair.voice2DryWav, dry2) &&
               CopyName(pair.voice2WetWav, wet2);
    }
    if (command == "car") {
        int index = 0;
        float target = 0;
        if (!(words >> index >> target) || index < 0 || index > 2) {
            return false;
        }
        Cars[index].targetVolume = target;
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: designgen DESCRIPTION FOLDER\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        Fail(argv[1], "cannot read");
        return 1;
    }
    // The order matters: the tables are reset first so that the names and the description's values
    // are laid over the defaults.
    ResetGameTables();
    FillWaveNameTable();
    for (int s = 0; s < kSectorCount; ++s) {
        std::snprintf(Sectors[s].name, sizeof Sectors[s].name, "Sector %d", s + 1);
    }
    // This has to come before the first clump is made, since Add gives each clump its name through
    // SetClumpName.
    if (RegisterClumpNamePlugin() <= 0) {
        Fail(argv[1], "clump names cannot be registered");
        return 1;
    }
    // Stays alive until main returns, so the clumps the records point to still exist when the
    // design is saved.
    SpeakerWorld speakers;
    std::string text;
    int lineNo = 0;
    while (std::getline(in, text)) {
        ++lineNo;
        // A # starts a comment only in the first column. Lines of blanks alone get past this test
        // and are skipped when no command can be read.
        if (text.empty() || text[0] == '#') {
            continue;
        }
        std::istringstream words(text);
        // Keeps the point as decimal sign whatever the global locale is.
        words.imbue(std::locale::classic());
        std::string command;
        if (!(words >> command)) {
            continue;
        }
        if (!ApplyLine(words, command, speakers)) {
            Fail(std::string(argv[1]) + ":" + std::to_string(lineNo), "bad " + command);
            return 1;
        }
    }
    // The writer names its files relative to the working folder, as the game does.
    std::error_code error;
    // The description is already open and read, so a relative path to it does no harm after the
    // move.
    std::filesystem::current_path(argv[2], error);
    if (error) {
        Fail(argv[2], error.message());
        return 1;
    }
    std::snprintf(DesignName, sizeof DesignName, "%s", "ambe_2.umv");
    // SaveSoundDesign takes no arguments: it works from the global tables, so everything above
    // must be in place. Only a result of 1 counts as success.
    if (SaveSoundDesign() != 1) {
        Fail(argv[2], "the design could not be written");
        return 1;
    }
    return 0;
}
