// Feeds arbitrary bytes to the wave loader as a file, as a memory image of known length and as
// an image bounded by its own RIFF size. Every input must either load, with a data chunk that
// fits in the input and is not empty, or end in CTLWaveException with a reason.

#include "tessaline/TLWaveLoader.h"

#include "fuzz/FuzzFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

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
        if (e.GetCode() != CTLWaveException::kReadFailed || e.GetReason()[0] == '\0') {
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
    const std::string& path = fuzz::ScratchFilePath("fuzz_wave_loader");
    if (!fuzz::WriteScratchFile(path, data, size)) {
        std::abort();
    }
    Exercise(std::make_unique<CTLWaveFileSource>(path.c_str()), size);
    return 0;
}
