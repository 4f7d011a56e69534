// scoremidi SCORE VOICE OUT.mid: writes the parts of one voice of a short score as a Standard
// MIDI File (format 1, one track per part), for FluidSynth to render. Every voice of a score
// shares its tempo and length, so the voices rendered one by one play in time together.
//
// Score format (one command a line, a word starting with "#" starts a comment):
//   tempo BPM                          quarter notes a minute
//   part VOICE PROGRAM CHANNEL VELOCITY    starts a part of voice VOICE with General MIDI
//                                      program PROGRAM (0-based) on CHANNEL (0-based; 9 drums)
//   | TOKEN...                         notes of the current part, in order
// Tokens: PITCH[+PITCH...]/BEATS plays the pitches for that many beats; r/BEATS rests; a pitch
// is a note name with octave (C4 is middle C, sharps with #, flats with b) or a MIDI number;
// [ TOKEN... ]N repeats the bracketed tokens N times.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kTicksPerBeat = 480;

struct Event {
    std::uint32_t tick;
    int order; // note-offs before note-ons at the same tick
    std::vector<std::uint8_t> bytes;
};

struct Part {
    int program = 0;
    int channel = 0;
    int velocity = 90;
    std::vector<Event> events;
    std::uint32_t now = 0;
    std::vector<std::string> words; // the part's tokens, from all its lines
    std::string where;
};

bool Fail(const std::string& where, const std::string& what) {
    std::fprintf(stderr, "scoremidi: %s: %s\n", where.c_str(), what.c_str());
    return false;
}

// A pitch: note name and octave, or a number; -1 when the word is neither.
int Pitch(const std::string& word) {
    if (word.empty()) {
        return -1;
    }
    if (word[0] >= '0' && word[0] <= '9') {
        int n = std::stoi(word);
        return n <= 127 ? n : -1;
    }
    const int steps[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    char letter = word[0];
    if (letter < 'A' || letter > 'G') {
        return -1;
    }
    int pitch = steps[letter - 'A'];
    std::size_t at = 1;
    if (at < word.size() && word[at] == '#') {
        ++pitch;
        ++at;
    } else if (at < word.size() && word[at] == 'b') {
        --pitch;
        ++at;
    }
    if (at >= word.size()) {
        return -1;
    }
    int octave = std::stoi(word.substr(at));
    int midi = (octave + 1) * 12 + pitch;
    return midi >= 0 && midi <= 127 ? midi : -1;
}

bool AddToken(Part& part, const std::string& token, const std::string& where) {
    auto slash = token.find('/');
    if (slash == std::string::npos) {
        return Fail(where, "no length in " + token);
    }
    std::istringstream beatsText(token.substr(slash + 1));
    beatsText.imbue(std::locale::classic());
    double beats = 0;
    if (!(beatsText >> beats) || beats <= 0) {
        return Fail(where, "bad length in " + token);
    }
    auto length = static_cast<std::uint32_t>(beats * kTicksPerBeat + 0.5);
    std::string pitches = token.substr(0, slash);
    if (pitches != "r") {
        std::istringstream list(pitches);
        std::string name;
        while (std::getline(list, name, '+')) {
            int pitch = Pitch(name);
            if (pitch < 0) {
                return Fail(where, "bad pitch " + name);
            }
            auto status = static_cast<std::uint8_t>(0x90 | part.channel);
            // Notes end a little early, so that repeated notes are struck again.
            std::uint32_t held = length > 24 ? length - 12 : length;
            part.events.push_back({part.now,
                                   1,
                                   {status, static_cast<std::uint8_t>(pitch),
                                    static_cast<std::uint8_t>(part.velocity)}});
            part.events.push_back(
                {part.now + held, 0, {status, static_cast<std::uint8_t>(pitch), 0}});
        }
    }
    part.now += length;
    return true;
}

// Adds the tokens from words[at] up to a closing bracket (or the end); at moves past them.
bool AddTokens(Part& part, const std::vector<std::string>& words, std::size_t& at,
               const std::string& where) {
    while (at < words.size()) {
        const std::string& w = words[at++];
        if (w == "[") {
            std::size_t start = at;
            std::size_t end = at;
            int times = 1;
            // Find the matching bracket to know the repeat count, then play the body.
            int depth = 1;
            while (end < words.size() && depth > 0) {
                if (words[end] == "[") {
                    ++depth;
                } else if (words[end][0] == ']') {
                    --depth;
                }
                ++end;
            }
            if (depth != 0) {
                return Fail(where, "unclosed [");
            }
            times = words[end - 1].size() > 1 ? std::stoi(words[end - 1].substr(1)) : 1;
            for (int k = 0; k < times; ++k) {
                std::size_t inner = start;
                if (!AddTokens(part, words, inner, where)) {
                    return false;
                }
            }
            at = end;
        } else if (w[0] == ']') {
            return true;
        } else if (!AddToken(part, w, where)) {
            return false;
        }
    }
    return true;
}

void PutVarLen(std::vector<std::uint8_t>& out, std::uint32_t v) {
    std::uint8_t bytes[5];
    int n = 0;
    bytes[n++] = v & 0x7F;
    while ((v >>= 7) != 0) {
        bytes[n++] = static_cast<std::uint8_t>(0x80 | (v & 0x7F));
    }
    while (n > 0) {
        out.push_back(bytes[--n]);
    }
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

std::vector<std::uint8_t> Track(std::vector<Event> events, std::uint32_t end) {
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::vector<std::uint8_t> body;
    std::uint32_t last = 0;
    for (const Event& e : events) {
        PutVarLen(body, e.tick - last);
        last = e.tick;
        body.insert(body.end(), e.bytes.begin(), e.bytes.end());
    }
    PutVarLen(body, end > last ? end - last : 0);
    body.insert(body.end(), {0xFF, 0x2F, 0x00});
    std::vector<std::uint8_t> track = {'M', 'T', 'r', 'k'};
    Put32(track, static_cast<std::uint32_t>(body.size()));
    track.insert(track.end(), body.begin(), body.end());
    return track;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: scoremidi SCORE VOICE OUT.mid\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        Fail(argv[1], "cannot read");
        return 1;
    }
    int wanted = std::stoi(argv[2]);
    double tempo = 120;
    std::vector<Part> parts;
    bool inWanted = false;
    std::string text;
    int lineNo = 0;
    while (std::getline(in, text)) {
        ++lineNo;
        std::string where = std::string(argv[1]) + ":" + std::to_string(lineNo);
        // A comment starts with a word beginning with "#" ("C#4" is a pitch).
        for (std::size_t hash = text.find('#'); hash != std::string::npos;
             hash = text.find('#', hash + 1)) {
            if (hash == 0 || text[hash - 1] == ' ' || text[hash - 1] == '\t') {
                text.erase(hash);
                break;
            }
        }
        std::istringstream line(text);
        line.imbue(std::locale::classic());
        std::vector<std::string> words;
        for (std::string w; line >> w;) {
            words.push_back(w);
        }
        if (words.empty()) {
            continue;
        }
        if (words[0] == "tempo" && words.size() == 2) {
            tempo = std::stod(words[1]);
        } else if (words[0] == "part" && words.size() == 5) {
            inWanted = std::stoi(words[1]) == wanted;
            if (inWanted) {
                Part p;
                p.program = std::stoi(words[2]);
                p.channel = std::stoi(words[3]) & 15;
                p.velocity = std::stoi(words[4]) & 127;
                parts.push_back(p);
            }
        } else if (words[0] == "|") {
            if (inWanted) {
                parts.back().words.insert(parts.back().words.end(), words.begin() + 1, words.end());
                parts.back().where = where;
            }
        } else {
            Fail(where, "unknown line");
            return 1;
        }
    }
    if (parts.empty()) {
        Fail(argv[1], "no part of voice " + std::string(argv[2]));
        return 1;
    }
    for (Part& p : parts) {
        std::size_t at = 0;
        if (!AddTokens(p, p.words, at, p.where)) {
            return 1;
        }
    }
    std::uint32_t end = 0;
    for (const Part& p : parts) {
        end = std::max(end, p.now);
    }
    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    file.push_back(0);
    file.push_back(static_cast<std::uint8_t>(parts.size() + 1));
    file.push_back(kTicksPerBeat >> 8);
    file.push_back(kTicksPerBeat & 0xFF);
    // Track 0: the tempo.
    auto usPerBeat = static_cast<std::uint32_t>(60000000.0 / tempo + 0.5);
    std::vector<Event> tempoTrack = {
        {0,
         0,
         {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(usPerBeat >> 16),
          static_cast<std::uint8_t>(usPerBeat >> 8), static_cast<std::uint8_t>(usPerBeat)}}};
    auto t0 = Track(tempoTrack, end);
    file.insert(file.end(), t0.begin(), t0.end());
    for (Part& p : parts) {
        p.events.push_back(
            {0,
             -1,
             {static_cast<std::uint8_t>(0xC0 | p.channel), static_cast<std::uint8_t>(p.program)}});
        auto t = Track(p.events, end);
        file.insert(file.end(), t.begin(), t.end());
    }
    std::FILE* out = std::fopen(argv[3], "wb");
    if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size() ||
        std::fclose(out) != 0) {
        Fail(argv[3], "cannot write");
        return 1;
    }
    return 0;
}
