#pragma once
// Images, rasters, textures and texture dictionaries.
//
// Sections: images and their readers; rasters; textures; texture dictionaries.
//
// Ownership: ReadImage and Raster::Create hand the object to the caller (delete it). Textures are
// counted: ReadTexture, Texture::Create and AddRef each hold one count, DestroyTexture gives one
// back and deletes the texture (and its raster) with the last. A dictionary holds one count of
// every texture in it. Thread safety: the game core's thread only.

#include "platform/scene/Math.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform::scene {

// ---- Images ---------------------------------------------------------------------------------

// 32-bit pixels, row 0 at the top, bytes red, green, blue, alpha.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// Enables the reader for files with this extension ("png" through libpng, "bmp" through SDL2);
// false for an extension the kit cannot read. Registering again is harmless.
bool RegisterImageFormat(const std::string& extension);
// Forgets every registered reader (the engine's terminate does this too).
void UnregisterImageFormats();
// The folders searched for images, separated by ";", each ending in a separator; names are
// resolved as file names are (platform/system/Paths.h).
void SetImagePath(const std::string& path);
const std::string& GetImagePath();
// Reads the image file at a path of the caller's own (the tools' descriptions): each folder of
// the image path followed by the path, then the path as given. A name without an extension
// gets each registered extension in turn. Only regular files of at most 32 MiB are read. Null
// when nothing readable is found; a malformed file is refused, never half read.
Image* ReadImage(const std::string& name);
// True when the name is an image name and not a path: not empty, and no NUL, no "/" or "\"
// and no ".." in it. Names read from scene files (texture names) must be image names.
bool IsImageName(const std::string& name);
// Reads the image of that name from the folders of the image path only, as ReadImage reads its
// files; null for a name that is not an image name, and for an empty image path.
Image* ReadNamedImage(const std::string& name);
// Decoders, used by ReadImage and exposed for the fuzzers: false on any malformed input.
bool DecodePng(const std::uint8_t* data, std::size_t sizeBytes, Image* out);
bool DecodeBmp(const std::uint8_t* data, std::size_t sizeBytes, Image* out);

// ---- Rasters --------------------------------------------------------------------------------

enum class RasterType { Camera, ZBuffer, Texture };

struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

class Raster {
public:
    static Raster* Create(int width, int height, RasterType type);
    // A texture raster holding the image's pixels.
    static Raster* FromImage(const Image& image);
    ~Raster();
    Raster(const Raster&) = delete;
    Raster& operator=(const Raster&) = delete;

    // Makes this raster show the part rect of parent; false when rect does not lie inside it.
    bool SubRaster(Raster* parent, const Rect& rect);
    // The raster this one is cut from, or the raster itself when it is not a sub-raster.
    Raster* GetParent() { return parent_ != nullptr ? parent_ : this; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    int GetOffsetX() const { return offsetX_; }
    int GetOffsetY() const { return offsetY_; }
    RasterType GetType() const { return type_; }
    const std::vector<std::uint8_t>& GetPixels() const { return pixels_; }

    // The OpenGL texture made from the pixels at the first draw, with the number of the context
    // it belongs to (drawing code only).
    unsigned& GlTexture() { return glTexture_; }
    unsigned& GlContextNumber() { return glContextNumber_; }

private:
    Raster(int width, int height, RasterType type) : width_(width), height_(height), type_(type) {}
    int width_;
    int height_;
    RasterType type_;
    int offsetX_ = 0;
    int offsetY_ = 0;
    Raster* parent_ = nullptr;
    std::vector<std::uint8_t> pixels_;
    unsigned glTexture_ = 0;
    unsigned glContextNumber_ = 0;
};

// ---- Textures -------------------------------------------------------------------------------

class Texture {
public:
    // A texture over the raster, which it then owns; one count held by the caller.
    static Texture* Create(Raster* raster);
    void AddRef() { ++refCount_; }
    Raster* GetRaster() const { return raster_; }
    const std::string& GetName() const { return name_; }
    const std::string& GetMaskName() const { return maskName_; }
    void SetName(const std::string& name) { name_ = name; }
    void SetMaskName(const std::string& name) { maskName_ = name; }
    int RefCount() const { return refCount_; }

private:
    friend void DestroyTexture(Texture* texture);
    explicit Texture(Raster* raster) : raster_(raster) {}
    ~Texture();
    Raster* raster_;
    std::string name_;
    std::string maskName_;
    int refCount_ = 1;
};

// Gives back one count; a null texture is ignored.
void DestroyTexture(Texture* texture);

// A counted hold on a texture, for objects that keep one (materials, dictionaries).
class TextureRef {
public:
    TextureRef() = default;
    // Adopts one count the caller already holds.
    static TextureRef Adopt(Texture* t) {
        TextureRef r;
        r.texture_ = t;
        return r;
    }
    TextureRef(const TextureRef& other) : texture_(other.texture_) {
        if (texture_ != nullptr) {
            texture_->AddRef();
        }
    }
    TextureRef& operator=(const TextureRef& other) {
        TextureRef copy(other);
        std::swap(texture_, copy.texture_);
        return *this;
    }
    ~TextureRef() { DestroyTexture(texture_); }
    Texture* get() const { return texture_; }

private:
    Texture* texture_ = nullptr;
};

// Reads a texture by name: the current dictionary first, then an image file through
// ReadNamedImage, so that a name read from a file reaches nothing outside the image path (the
// mask, when named, becomes the alpha channel: its red channel). Null when not found.
Texture* ReadTexture(const std::string& name, const std::string& maskName);

// ---- Texture dictionaries -------------------------------------------------------------------

class TexDictionary {
public:
    TexDictionary() = default;
    ~TexDictionary();
    TexDictionary(const TexDictionary&) = delete;
    TexDictionary& operator=(const TexDictionary&) = delete;

    // Takes one count of the texture (the caller keeps its own).
    void Add(Texture* texture);
    // Gives back the dictionary's count; false when the texture is not in it.
    bool Remove(Texture* texture);
    Texture* Find(const std::string& name) const;
    const std::vector<Texture*>& GetTextures() const { return textures_; }

private:
    std::vector<Texture*> textures_;
};

// The dictionary that ReadTexture searches first; null for none. Not owned by the kit.
void SetCurrentTexDictionary(TexDictionary* dictionary);
TexDictionary* GetCurrentTexDictionary();

} // namespace platform::scene
