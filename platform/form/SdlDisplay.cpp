/*
 * Draws a form into an SDL window and turns SDL's events into the loop's two answers: close, and
 * draw again. Open makes the window and renderer that Present needs; Present repaints everything
 * from the form, keeping only fonts and the last uploaded picture between calls. Close releases
 * all of these and may be called repeatedly, so a failed Open, the loop's end and the destructor
 * can share it.
 */
#include "platform/form/SdlDisplay.h"

#include "platform/system/Log.h"
#include "platform/window/VideoDriver.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <string>

namespace platform::form {

// Also cleans up after an Open that started SDL_ttf but got no window.
SdlDisplay::~SdlDisplay() {
    Close();
}

bool SdlDisplay::Open(const Form& form) {
    // The window's pixels go straight to the X server, with no OpenGL underneath (see below).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    std::string reason;
    if (!window::StartShownVideo(&reason)) {
        system::Log(system::LogLevel::kError, system::LogCategory::kForm, "%s", reason.c_str());
        return false;
    }
    // A failure here does not fail Open: the form still appears, with its label boxes but without
    // their text.
    if (!ttfStarted_ && TTF_Init() == 0) {
        ttfStarted_ = true;
    }
    window_ = SDL_CreateWindow(form.caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               form.clientWidth, form.clientHeight,
                               SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
    if (window_ == nullptr) {
        system::Log(system::LogLevel::kError, system::LogCategory::kForm, "no window: %s",
                    SDL_GetError());
        return false;
    }
    // A small form with a label and a video picture needs no OpenGL: SDL's software renderer
    // draws it on any X server and keeps the GL driver's threads out of the launcher.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr) {
        // Falls back to whichever renderer SDL offers first when the software one cannot be made.
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
    }
    if (renderer_ == nullptr) {
        system::Log(system::LogLevel::kError, system::LogCategory::kForm, "no renderer: %s",
                    SDL_GetError());
        // The window already exists at this point, so it has to be taken down with the rest.
        Close();
        return false;
    }
    return true;
}

// An opened font has one fixed size and face, so the cache is keyed by both.
TTF_Font* SdlDisplay::FontFor(int heightPx, bool bold) {
    const auto key = std::make_pair(heightPx, bold);
    auto found = fonts_.find(key);
    if (found != fonts_.end()) {
        return found->second;
    }
    // SDL_ttf sizes in points at 72 dots per inch, which is the em height in pixels.
    const char* file = bold ? kBoldFontFile : kRegularFontFile;
    TTF_Font* font = ttfStarted_ ? TTF_OpenFont(file, heightPx) : nullptr;
    if (font == nullptr) {
        system::Log(system::LogLevel::kWarning, system::LogCategory::kForm,
                    "font %s not opened: %s", file, TTF_GetError());
    }
    // A null is stored as well: a font that failed is neither tried nor logged again until Close
    // empties the cache.
    fonts_[key] = font;
    return font;
}

void SdlDisplay::DrawPicture(const Picture& picture, const Rect& area) {
    // The upload below reads width * height * 3 bytes, so a shorter buffer is not drawn. A 320 x
    // 240 picture needs 230400 bytes. The cast comes first so that the product is computed in
    // size_t rather than int.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() < static_cast<std::size_t>(picture.width) * picture.height * 3) {
        return;
    }
    if (pictureTexture_ == nullptr || textureWidth_ != picture.width ||
        textureHeight_ != picture.height) {
        if (pictureTexture_ != nullptr) {
            SDL_DestroyTexture(pictureTexture_);
        }
        pictureTexture_ =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                              picture.width, picture.height);
        textureWidth_ = picture.width;
        textureHeight_ = picture.height;
        // The new texture has no contents yet; forgetting the last upload forces one below, even
        // if picture and serial are unchanged.
        uploadedPicture_ = nullptr;
    }
    if (pictureTexture_ == nullptr) {
        return;
    }
    // A redraw for a label or an uncovered window reuses the texture; only another picture or a
    // new serial costs an upload.
    if (uploadedPicture_ != &picture || uploadedSerial_ != picture.serial) {
        SDL_UpdateTexture(pictureTexture_, nullptr, picture.rgb.data(), picture.width * 3);
        uploadedPicture_ = &picture;
        uploadedSerial_ = picture.serial;
    }
    const SDL_Rect target{area.left, area.top, area.width, area.height};
    SDL_RenderCopy(renderer_, pictureTexture_, nullptr, &target);
}

void SdlDisplay::DrawLabel(const Label& label) {
    SDL_SetRenderDrawColor(renderer_, label.color.red, label.color.green, label.color.blue, 255);
    const SDL_Rect box{label.bounds.left, label.bounds.top, label.bounds.width,
                       label.bounds.height};
    // The box is filled before the font and caption are checked, so a label without text still
    // shows its rectangle.
    SDL_RenderFillRect(renderer_, &box);
    TTF_Font* font = FontFor(label.fontHeightPx, label.bold);
    if (font == nullptr || label.caption.empty()) {
        return;
    }
    const SDL_Color ink{label.fontColor.red, label.fontColor.green, label.fontColor.blue, 255};
    SDL_Surface* text = TTF_RenderUTF8_Blended(font, label.caption.c_str(), ink);
    if (text == nullptr) {
        return;
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, text);
    if (texture != nullptr) {
        // Uses the rendered text's own size, so text is not stretched to the label's bounds and
        // can extend past them.
        const SDL_Rect target{label.bounds.left, label.bounds.top, text->w, text->h};
        SDL_RenderCopy(renderer_, texture, nullptr, &target);
        SDL_DestroyTexture(texture);
    }
    SDL_FreeSurface(text);
}

// Paints back to front: form colour, picture, then labels in the order they were added, so labels
// lie over the picture. Does nothing without a renderer.
void SdlDisplay::Present(const Form& form) {
    if (renderer_ == nullptr) {
        return;
    }
    SDL_SetRenderDrawColor(renderer_, form.color.red, form.color.green, form.color.blue, 255);
    SDL_RenderClear(renderer_);
    if (form.ShownPicture() != nullptr) {
        DrawPicture(*form.ShownPicture(), form.PictureArea());
    }
    for (const Label* label : form.Labels()) {
        if (label->visible) {
            DrawLabel(*label);
        }
    }
    SDL_RenderPresent(renderer_);
}

// Empties the whole queue even after a close request. needsDrawing is only ever set to true here,
// so the caller must start it at false.
bool SdlDisplay::TakeEvents(bool* needsDrawing) {
    bool closeAsked = false;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_QUIT) {
            closeAsked = true;
        }
        if (event.type != SDL_WINDOWEVENT) {
            continue;
        }
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            closeAsked = true;
        }
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            *needsDrawing = true;
        }
    }
    return closeAsked;
}

void SdlDisplay::Close() {
    // Fonts must be closed while SDL_ttf is still running, so this comes before TTF_Quit.
    for (auto& [key, font] : fonts_) {
        if (font != nullptr) {
            TTF_CloseFont(font);
        }
    }
    fonts_.clear();
    if (ttfStarted_) {
        TTF_Quit();
        ttfStarted_ = false;
    }
    // Texture, renderer, window: each belongs to the next, and destroying a renderer frees its
    // textures, so the reverse order would leave stale pointers to destroy.
    if (pictureTexture_ != nullptr) {
        SDL_DestroyTexture(pictureTexture_);
        pictureTexture_ = nullptr;
    }
    uploadedPicture_ = nullptr;
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
}

// The form's window is the box's parent; with no window open, window_ is null and SDL shows the
// box without a parent.
void SdlDisplay::ShowErrorBox(const std::string& caption, const std::string& text) {
    // Without a display the box cannot be shown; the text is already on the error stream.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), window_);
}

} // namespace platform::form
