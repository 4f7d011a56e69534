#pragma once
// The reader of the sound-design text files and the editor's file listings: reads a file
// character by character and hands out whole lines or blank-separated words, counting lines.
//
// Lines end in a line feed; a carriage return before it is not part of the line, and one right
// after it is swallowed. Reads copy at most the caller's buffer size less one character and
// always terminate: the rest of a longer line or word is read and dropped. Past the end of the
// file every read gives empty text and -1.
//
// Thread safety: one tokenizer belongs to one thread. It owns its open file.

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The options that SetOptions copies in whole.
struct TextTokenizerOptions {
    char endOfLine = '\n';
    char comment = '#';
    char separator = ' ';
    int firstBufferSize = 256;  // kept with the options; nothing reads it
    int secondBufferSize = 256; // kept with the options; nothing reads it
    int keepCase = 1;           // 1 keeps letters; any other value turns a..z into A..Z
};

class TextTokenizer {
public:
    TextTokenizer() = default;
    ~TextTokenizer();
    TextTokenizer(const TextTokenizer&) = delete;
    TextTokenizer& operator=(const TextTokenizer&) = delete;

    // Opens the file when none is open; false (and no change) when one is, or when it cannot be
    // opened, is no regular file (a FIFO or a device is never waited on) or is larger than
    // maxBytes. The line counter keeps its value.
    bool Open(const char* path, std::uint64_t maxBytes = UINT64_MAX);
    // Closes the file when one is open; a second close does nothing. Reads after it answer an
    // empty text and -1, as at the end of the file.
    void Close();
    // The same as Close.
    void CloseFile();
    void SetOptions(const TextTokenizerOptions& options);

    // The next character: the end-of-line character at each line end and at the end of the file.
    char GetChar();
    // Unless at the start of a line, reads up to and including the next end of line.
    void FinishLine();
    // Finishes the current line, then copies the next one. Answers the number of the line read,
    // or -1 once the end of the file has been reached (a last line without a line feed is still
    // copied).
    int ReadLine(char* buffer, std::size_t bufferSize);
    // Skips separators and copies one word. Answers -1 at the end of the file; otherwise the
    // number of the line the word stands on.
    int ReadWord(char* buffer, std::size_t bufferSize);
    // Reads words, skipping empty ones and lines whose first word starts with the comment
    // character. Answers the last ReadWord result; the buffer is empty when it is negative.
    int ReadWordSkipComments(char* buffer, std::size_t bufferSize);

    template <std::size_t N> int ReadLine(char (&buffer)[N]) { return ReadLine(buffer, N); }
    template <std::size_t N> int ReadWord(char (&buffer)[N]) { return ReadWord(buffer, N); }
    template <std::size_t N> int ReadWordSkipComments(char (&buffer)[N]) {
        return ReadWordSkipComments(buffer, N);
    }

    int Line() const { return line_; }
    bool AtEndOfFile() const { return atEndOfFile_; }
    const TextTokenizerOptions& Options() const { return options_; }

private:
    // Stores c while there is room for it and the terminator; counts it either way.
    static void Put(char* buffer, std::size_t bufferSize, std::size_t& length, char c);

    std::FILE* file_ = nullptr;
    int line_ = 1;
    TextTokenizerOptions options_;
    bool atEndOfFile_ = true;
    bool atLineStart_ = false;
};
