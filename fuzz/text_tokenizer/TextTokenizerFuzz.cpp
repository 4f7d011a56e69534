// Feeds arbitrary files to the text tokenizer by line, by word and by word with comments, with
// small and large buffers; the first byte picks the reading mode and the buffer size.

#include "game/TextTokenizer.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const std::string& FilePath() {
    static const std::string path = [] {
        char name[] = "/tmp/fuzz_text_tokenizer_XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) {
            std::abort();
        }
        close(fd);
        return std::string(name);
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t mode = data[0];
    std::FILE* file = std::fopen(FilePath().c_str(), "wb");
    if (file == nullptr) {
        return 0;
    }
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);

    TextTokenizer tokenizer;
    if (!tokenizer.Open(FilePath().c_str())) {
        return 0;
    }
    if (mode & 0x80) {
        TextTokenizerOptions options;
        options.keepCase = 0;
        options.separator = '\t';
        tokenizer.SetOptions(options);
    }
    const std::size_t bufferSize = 1 + (mode & 0x0F) * 37;
    char* buffer = new char[bufferSize];
    // Every read moves forward or reaches the end, so size + 2 reads always finish the file.
    for (std::size_t read = 0; read < size + 2; ++read) {
        int result = 0;
        switch ((mode >> 4) & 0x3) {
        case 0:
            result = tokenizer.ReadLine(buffer, bufferSize);
            break;
        case 1:
            result = tokenizer.ReadWord(buffer, bufferSize);
            break;
        default:
            result = tokenizer.ReadWordSkipComments(buffer, bufferSize);
            break;
        }
        if (std::strlen(buffer) >= bufferSize) {
            std::abort();
        }
        if (result < 0) {
            break;
        }
    }
    delete[] buffer;
    tokenizer.Close();
    tokenizer.Close();
    return 0;
}
