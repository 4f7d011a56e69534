/*
 * Creates and frees rasters, counts the holds on textures, and finds textures by name. ReadTexture
 * asks the current dictionary first and otherwise reads an image, copies its pixels into a raster
 * and wraps that in a texture whose single count goes to the caller. DestroyTexture gives counts
 * back, and the last one takes the raster along.
 */
#include "platform/scene/Texture.h"

#include "platform/scene/EngineState.h"

#include <GL/gl.h>

#include <algorithm>
#include <memory>

namespace platform::scene {
namespace {

TexDictionary* gCurrentDictionary = nullptr;

} // namespace

Raster* Raster::Create(int width, int height, RasterType type) {
    if (width < 0 || height < 0) {
        return nullptr;
    }
    return new Raster(width, height, type);
}

Raster* Raster::FromImage(const Image& image) {
    Raster* raster = new Raster(image.width, image.height, RasterType::Texture);
    raster->pixels_ = image.pixels;
    return raster;
}

Raster::~Raster() {
    // A texture number has meaning only in the context that made it; in a later context the same
    // number could belong to another texture, so it is deleted only when the context numbers
    // match.
    if (glTexture_ != 0 && detail::EngineCanDraw() &&
        glContextNumber_ == detail::EngineContextNumber()) {
        glDeleteTextures(1, &glTexture_);
    }
}

bool Raster::SubRaster(Raster* parent, const Rect& rect) {
    if (parent == nullptr || parent == this || rect.x < 0 || rect.y < 0 || rect.w < 0 ||
        rect.h < 0 || rect.x + rect.w > parent->width_ || rect.y + rect.h > parent->height_) {
        return false;
    }
    // Nothing is written before the checks pass, so a refused rect leaves the raster as it was.
    // The parent is borrowed: the destructor does not delete it.
    parent_ = parent;
    offsetX_ = rect.x;
    offsetY_ = rect.y;
    width_ = rect.w;
    height_ = rect.h;
    return true;
}

Texture* Texture::Create(Raster* raster) {
    if (raster == nullptr) {
        return nullptr;
    }
    return new Texture(raster);
}

Texture::~Texture() {
    delete raster_;
}

void DestroyTexture(Texture* texture) {
    if (texture == nullptr) {
        return;
    }
    if (--texture->refCount_ == 0) {
        delete texture;
    }
}

Texture* ReadTexture(const std::string& name, const std::string& maskName) {
    if (gCurrentDictionary != nullptr) {
        if (Texture* found = gCurrentDictionary->Find(name)) {
            found->AddRef();
            return found;
        }
    }
    std::unique_ptr<Image> image(ReadNamedImage(name));
    if (!image) {
        return nullptr;
    }
    if (!maskName.empty()) {
        std::unique_ptr<Image> mask(ReadNamedImage(maskName));
        if (mask && mask->width == image->width && mask->height == image->height) {
            // A pixel takes four bytes, so mask byte 8 (red) goes to image byte 11, the third
            // pixel's alpha. A mask that is unreadable or of another size leaves the image's own
            // alpha.
            for (std::size_t i = 0; i + 3 < image->pixels.size(); i += 4) {
                image->pixels[i + 3] = mask->pixels[i];
            }
        }
    }
    Texture* texture = Texture::Create(Raster::FromImage(*image));
    texture->SetName(name);
    texture->SetMaskName(maskName);
    return texture;
}

TexDictionary::~TexDictionary() {
    if (gCurrentDictionary == this) {
        gCurrentDictionary = nullptr;
    }
    for (Texture* texture : textures_) {
        DestroyTexture(texture);
    }
}

void TexDictionary::Add(Texture* texture) {
    if (texture == nullptr) {
        return;
    }
    // Adding a texture twice stores it twice with two counts; Remove undoes one of them.
    texture->AddRef();
    textures_.push_back(texture);
}

bool TexDictionary::Remove(Texture* texture) {
    auto it = std::find(textures_.begin(), textures_.end(), texture);
    if (it == textures_.end()) {
        return false;
    }
    textures_.erase(it);
    DestroyTexture(texture);
    return true;
}

Texture* TexDictionary::Find(const std::string& name) const {
    for (Texture* texture : textures_) {
        if (texture->GetName() == name) {
            // No count is added for the caller; among equal names the one added first wins.
            return texture;
        }
    }
    return nullptr;
}

void SetCurrentTexDictionary(TexDictionary* dictionary) {
    gCurrentDictionary = dictionary;
}
TexDictionary* GetCurrentTexDictionary() {
    return gCurrentDictionary;
}

} // namespace platform::scene
