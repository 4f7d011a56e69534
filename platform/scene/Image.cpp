#include "platform/scene/Texture.h"

#include "platform/system/InputFile.h"
#include "platform/system/Paths.h"

#include <SDL.h>
#include <png.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <set>

namespace platform::scene {
namespace {

// Images larger than this are refused: no picture of the game comes near it, and a malformed
// header must not make the kit allocate gigabytes.
constexpr std::uint64_t kMaxImagePixels = 2048u * 2048u;
// Image files larger than this are not read: the largest picture allowed, as an uncompressed
// 32-bit BMP, takes 16 MiB and a little header.
constexpr std::size_t kMaxImageFileBytes = 32u << 20;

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

// Reads a regular file of at most kMaxImageFileBytes whole. Devices, pipes and folders are
// refused before anything is read from them, and nothing here throws.
bool ReadWholeFile(const std::string& name, std::vector<std::uint8_t>* bytes) {
    return platform::system::ReadInputFile(platform::system::ResolveFileName(name),
                                           kMaxImageFileBytes, bytes);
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

// The image path's folders in order.
std::vector<std::string> ImageFolders() {
    std::vector<std::string> out;
    const std::string& path = ImagePath();
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find(';', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (end > start) {
            out.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return out;
}

// The file names that may hold the image: the name itself when its extension has a reader,
// otherwise the name with each registered extension; each with the extension's reader.
std::vector<std::pair<std::string, std::string>> ImageFiles(const std::string& name) {
    std::vector<std::pair<std::string, std::string>> files;
    std::string ext = LowerExtension(name);
    if (!ext.empty()) {
        if (Formats().count(ext) != 0) {
            files.emplace_back(name, ext);
        }
        return files;
    }
    for (const std::string& format : Formats()) {
        files.emplace_back(name + "." + format, format);
    }
    return files;
}

// The first of the candidate files (folder + file) that reads and decodes.
Image* ReadFirstImage(const std::vector<std::string>& folders, const std::string& name) {
    std::vector<std::uint8_t> bytes;
    for (const auto& [file, format] : ImageFiles(name)) {
        for (const std::string& folder : folders) {
            if (!ReadWholeFile(folder + file, &bytes)) {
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

// Checks the size a BMP header announces before SDL allocates for it: within the pixel limit
// and, for uncompressed pixels, no more rows than the file holds.
bool BmpSizeIsPlausible(const std::uint8_t* data, std::size_t sizeBytes) {
    auto u16 = [data](std::size_t at) {
        return static_cast<std::uint32_t>(data[at] | (data[at + 1] << 8));
    };
    auto u32 = [&u16](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
    constexpr std::size_t kFileHeaderBytes = 14;
    if (sizeBytes < kFileHeaderBytes + 12 || data[0] != 'B' || data[1] != 'M') {
        return false;
    }
    std::uint32_t infoBytes = u32(kFileHeaderBytes);
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
    if (infoBytes == 12) {
        width = u16(kFileHeaderBytes + 4);
        height = u16(kFileHeaderBytes + 6);
        bitsPerPixel = u16(kFileHeaderBytes + 10);
    } else {
        if (sizeBytes < kFileHeaderBytes + 20) {
            return false;
        }
        width = static_cast<std::int32_t>(u32(kFileHeaderBytes + 4));
        height = static_cast<std::int32_t>(u32(kFileHeaderBytes + 8));
        bitsPerPixel = u16(kFileHeaderBytes + 14);
        compression = u32(kFileHeaderBytes + 16);
    }
    width = width < 0 ? -width : width;
    height = height < 0 ? -height : height;
    if (width == 0 || height == 0 ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxImagePixels) {
        return false;
    }
    // Compression 0 is plain rows and 3 plain rows with bit masks; the run-length forms may be
    // shorter than their picture.
    if (compression == 0 || compression == 3) {
        std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bitsPerPixel + 31) / 32 * 4;
        return rowBytes * static_cast<std::uint64_t>(height) <= sizeBytes;
    }
    return true;
}

bool DecodeBmp(const std::uint8_t* data, std::size_t sizeBytes, Image* out) {
    if (sizeBytes > static_cast<std::size_t>(INT32_MAX) || !BmpSizeIsPlausible(data, sizeBytes)) {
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
    if (name.empty() || name.find('\0') != std::string::npos) {
        return nullptr;
    }
    std::vector<std::string> folders = ImageFolders();
    folders.emplace_back();
    return ReadFirstImage(folders, name);
}

bool IsImageName(const std::string& name) {
    return !name.empty() && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
           name.find("..") == std::string::npos;
}

Image* ReadNamedImage(const std::string& name) {
    if (!IsImageName(name)) {
        return nullptr;
    }
    return ReadFirstImage(ImageFolders(), name);
}

} // namespace platform::scene
