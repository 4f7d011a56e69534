// Feeds arbitrary bytes to the wave loader as a file, as a memory image of known length and as
// an image bounded by its own RIFF size. Every input must either load, with a data chunk that
// fits in the input, or end in CTLWaveException.

#include "tessaline/TLWaveLoader.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string& FilePath() {
    static const std::string path = [] {
        char name[] = "/tmp/fuzz_wave_loader_XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) {
            std::abort();
        }
        close(fd);
        return std::string(name);
    }();
    return path;
}

void Exercise(std::unique_ptr<CTLWaveSource> source, std::size_t inputBytes) {
    try {
        CTLWaveLoader loader(std::move(source));
        WAVEFORMATEX format{};
        loader.GetFormat(&format);
        if (loader.GetDataSize() > inputBytes) {
            std::abort(); // a data size the input cannot hold was accepted
        }
        std::vector<std::uint8_t> data(loader.GetDataSize());
        loader.ReadData(data.data());
    } catch (const CTLWaveException& e) {
        if (e.GetCode() != CTLWaveException::kReadFailed) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto length = static_cast<std::uint32_t>(size);
    Exercise(std::make_unique<CTLWaveMemorySource>(data, length), size);
    if (size >= 8 && CTLWaveMemorySource::ImageLength(data) <= size) {
        Exercise(
            std::make_unique<CTLWaveMemorySource>(data, CTLWaveMemorySource::ImageLength(data)),
            size);
    }
    std::FILE* file = std::fopen(FilePath().c_str(), "wb");
    if (file == nullptr) {
        std::abort();
    }
    if (size > 0) {
        std::fwrite(data, 1, size, file);
    }
    std::fclose(file);
    Exercise(std::make_unique<CTLWaveFileSource>(FilePath().c_str()), size);
    return 0;
}
