/*
 * Turns a file into lines and words through one character source, GetChar, which alone normalizes
 * line ends, folds case and counts lines. The line and word readers build on it and rely on two
 * flags it maintains: whether the last character ended a line and whether the file has run out.
 * Because the end of the file also reads as an end of line, their loops stop there without a test
 * of their own.
 */
#include "game/TextTokenizer.h"

#include "platform/system/InputFile.h"
#include "platform/system/Paths.h"

TextTokenizer::~TextTokenizer() {
    Close();
}

bool TextTokenizer::Open(const char* path, std::uint64_t maxBytes) {
    if (file_ != nullptr || path == nullptr) {
        return false;
    }
    // Binary mode: the carriage returns of CR LF files are dropped by GetChar on every platform.
    // Design files are named with "\" separators, in whatever case the game writes them.
    std::FILE* file =
        platform::system::OpenInputFile(platform::system::ResolveFileName(path), maxBytes);
    if (file == nullptr) {
        return false;
    }
    file_ = file;
    atEndOfFile_ = false;
    // Without this the first ReadLine would call FinishLine and lose the file's first line.
    atLineStart_ = true;
    return true;
}

void TextTokenizer::Close() {
    if (file_ == nullptr) {
        return;
    }
    std::fclose(file_);
    // Forgetting the handle makes a second close harmless; reads after a close are reads past
    // the end.
    file_ = nullptr;
    atEndOfFile_ = true;
}

void TextTokenizer::CloseFile() {
    Close();
}

void TextTokenizer::SetOptions(const TextTokenizerOptions& options) {
    options_ = options;
}

char TextTokenizer::GetChar() {
    if (atEndOfFile_ || file_ == nullptr) {
        return options_.endOfLine;
    }
    int c = std::fgetc(file_);
    if (c == EOF) {
        // Neither line_ nor atLineStart_ changes here, which lets ReadWord number a last word that
        // has no line feed.
        atEndOfFile_ = true;
        return options_.endOfLine;
    }
    if (c == '\r') {
        const int next = std::fgetc(file_);
        if (next == options_.endOfLine) {
            c = next;
        } else if (next != EOF) {
            std::ungetc(next, file_);
        }
    }
    if (options_.keepCase != 1 && c >= 'a' && c <= 'z') {
        // Clearing bit 0x20 turns 'a' (0x61) into 'A' (0x41).
        c &= ~0x20;
    }
    if (c == options_.endOfLine) {
        // The counter moves as the line end is consumed, so afterwards line_ names the following
        // line and readers subtract 1.
        ++line_;
        atLineStart_ = true;
        const int next = std::fgetc(file_);
        if (next != '\r' && next != EOF) {
            std::ungetc(next, file_);
        }
        return options_.endOfLine;
    }
    atLineStart_ = false;
    return static_cast<char>(c);
}

void TextTokenizer::FinishLine() {
    if (atLineStart_) {
        return;
    }
    while (GetChar() != options_.endOfLine) {
    }
}

void TextTokenizer::Put(char* buffer, std::size_t bufferSize, std::size_t& length, char c) {
    // With a size of 4, indexes 0 to 2 take characters and 3 is left for the terminator. Length
    // keeps counting beyond that, so callers can tell that the text was cut; a size of 0 stores
    // nothing.
    if (length + 1 < bufferSize) {
        buffer[length] = c;
    }
    ++length;
}

int TextTokenizer::ReadLine(char* buffer, std::size_t bufferSize) {
    FinishLine();
    std::size_t length = 0;
    for (char c = GetChar(); c != options_.endOfLine; c = GetChar()) {
        Put(buffer, bufferSize, length, c);
    }
    if (bufferSize > 0) {
        buffer[length < bufferSize ? length : bufferSize - 1] = '\0';
    }
    // The first line of a file answers 1, since its line feed has already moved line_ from 1 to 2.
    return atEndOfFile_ ? -1 : line_ - 1;
}

int TextTokenizer::ReadWord(char* buffer, std::size_t bufferSize) {
    char c = GetChar();
    while (c == options_.separator) {
        c = GetChar();
    }
    std::size_t length = 0;
    if (c != options_.endOfLine) {
        for (; c != options_.separator && c != options_.endOfLine; c = GetChar()) {
            Put(buffer, bufferSize, length, c);
        }
    }
    if (bufferSize > 0) {
        buffer[length < bufferSize ? length : bufferSize - 1] = '\0';
    }
    if (length == 0) {
        return atEndOfFile_ ? -1 : line_ - 1;
    }
    // A word ended by the line feed has already advanced line_, one ended by a separator or the
    // end of the file has not.
    return atLineStart_ ? line_ - 1 : line_;
}

int TextTokenizer::ReadWordSkipComments(char* buffer, std::size_t bufferSize) {
    if (bufferSize > 0) {
        buffer[0] = '\0';
    }
    int result = ReadWord(buffer, bufferSize);
    while (result >= 0 && bufferSize > 0 && (buffer[0] == '\0' || buffer[0] == options_.comment)) {
        // A comment word drops the rest of its line, even when it follows other words. If the word
        // ended at the line feed, this does nothing and the next line is kept.
        FinishLine();
        result = ReadWord(buffer, bufferSize);
    }
    if (result < 0 && bufferSize > 0) {
        buffer[0] = '\0';
    }
    return result;
}
