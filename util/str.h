#pragma once
// String helpers of the engine's utility library.

#include <string>

// printf-style formatting into `out`. Texts are limited to the 64 KiB work buffer: a longer text is
// cut at 65535 characters. Answers the length of the text stored in `out`.
int FormatString(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Convert every character in place, as the C library's toupper and tolower do.
void ToUpper(std::string& text);
void ToLower(std::string& text);
