// Feeds arbitrary files to the text tokenizer by line, by word and by word with comments, with
// small and large buffers; the first byte picks the reading mode and the buffer size.

#include "game/TextTokenizer.h"

#include "fuzz/FuzzFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t mode = data[0];
    const std::string& path = fuzz::ScratchFilePath("fuzz_text_tokenizer");
    if (!fuzz::WriteScratchFile(path, data + 1, size - 1)) {
        return 0;
    }

    TextTokenizer tokenizer;
    if (!tokenizer.Open(path.c_str())) {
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
