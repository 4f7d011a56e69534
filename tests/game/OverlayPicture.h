#pragma once
// A picture for the title overlay's tests, written where the overlay looks for its pictures.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace overlaytest {

// A 20 x 20 grey picture in PNG form.
inline void WritePicture(const std::filesystem::path& file) {
    std::vector<std::uint8_t> rgba(20 * 20 * 4, 200);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 20;
    image.height = 20;
    image.format = PNG_FORMAT_RGBA;
    ASSERT_NE(png_image_write_to_file(&image, file.c_str(), 0, rgba.data(), 0, nullptr), 0);
}

} // namespace overlaytest
