#include "platform/scene/FileName.h"
#include "platform/scene/Texture.h"

#include <SDL.h>
#include <png.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

namespace platform::scene {
namespace {

// Images larger than this are refused: no picture of the game comes near it, and a malformed
// header must not make the kit allocate gigabytes.
constexpr std::uint64_t kMaxImagePixels = 4096u * 4096u;

std::set<std::string>& Formats() {
    static std::set<std::string> formats;
    return formats;
}

std::string& ImagePath() {
    static std::string path;
    return path;
}

std::string LowerExtension(const std::string& name) {
    std::size_t slash = name.find_last_of("/\\");
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return ext;
}

bool ReadWholeFile(const std::string& name, std::vector<std::uint8_t>* bytes) {
    std::ifstream in(ResolveFileName(name), std::ios::binary);
    if (!in) {
        return false;
    }
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool DecodeByExtension(const std::string& ext, const std::vector<std::uint8_t>& bytes,
                       Image* image) {
    if (ext == "png") {
        return DecodePng(bytes.data(), bytes.size(), image);
    }
    if (ext == "bmp") {
        return DecodeBmp(bytes.data(), bytes.size(), image);
    }
    return false;
}

// The image path's folders in order, then the name as it stands.
std::vector<std::string> Candidates(const std::string& file) {
    std::vector<std::string> out;
    const std::string& path = ImagePath();
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find(';', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (end > start) {
            out.push_back(path.substr(start, end - start) + file);
        }
        start = end + 1;
    }
    out.push_back(file);
    return out;
}

} // namespace

bool RegisterImageFormat(const std::string& extension) {
    if (extension != "png" && extension != "bmp") {
        return false;
    }
    Formats().insert(extension);
    return true;
}

void UnregisterImageFormats() {
    Formats().clear();
}

void SetImagePath(const std::string& path) {
    ImagePath() = path;
}
const std::string& GetImagePath() {
    return ImagePath();
}

bool DecodePng(const std::uint8_t* data, std::size_t sizeBytes, Image* out) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&png, data, sizeBytes) == 0) {
        return false;
    }
    if (static_cast<std::uint64_t>(png.width) * png.height > kMaxImagePixels) {
        png_image_free(&png);
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr) == 0) {
        png_image_free(&png);
        return false;
    }
    out->width = static_cast<int>(png.width);
    out->height = static_cast<int>(png.height);
    out->pixels = std::move(pixels);
    return true;
}

bool DecodeBmp(const std::uint8_t* data, std::size_t sizeBytes, Image* out) {
    if (sizeBytes > static_cast<std::size_t>(INT32_MAX)) {
        return false;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(sizeBytes));
    if (rw == nullptr) {
        return false;
    }
    SDL_Surface* loaded = SDL_LoadBMP_RW(rw, 1);
    if (loaded == nullptr) {
        return false;
    }
    if (static_cast<std::uint64_t>(loaded->w) * static_cast<std::uint64_t>(loaded->h) >
        kMaxImagePixels) {
        SDL_FreeSurface(loaded);
        return false;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (rgba == nullptr) {
        return false;
    }
    out->width = rgba->w;
    out->height = rgba->h;
    std::size_t rowBytes = static_cast<std::size_t>(rgba->w) * 4;
    out->pixels.resize(rowBytes * static_cast<std::size_t>(rgba->h));
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        std::memcpy(out->pixels.data() + rowBytes * static_cast<std::size_t>(y),
                    static_cast<const std::uint8_t*>(rgba->pixels) +
                        static_cast<std::size_t>(rgba->pitch) * static_cast<std::size_t>(y),
                    rowBytes);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return true;
}

Image* ReadImage(const std::string& name) {
    std::vector<std::pair<std::string, std::string>> files; // file name, extension
    std::string ext = LowerExtension(name);
    if (!ext.empty()) {
        if (Formats().count(ext) == 0) {
            return nullptr;
        }
        files.emplace_back(name, ext);
    } else {
        for (const std::string& format : Formats()) {
            files.emplace_back(name + "." + format, format);
        }
    }
    std::vector<std::uint8_t> bytes;
    for (const auto& [file, format] : files) {
        for (const std::string& candidate : Candidates(file)) {
            if (!ReadWholeFile(candidate, &bytes)) {
                continue;
            }
            auto image = std::make_unique<Image>();
            if (DecodeByExtension(format, bytes, image.get())) {
                return image.release();
            }
        }
    }
    return nullptr;
}

} // namespace platform::scene
