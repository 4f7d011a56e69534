#pragma once
// The real display: an SDL2 window drawn with SDL's software renderer, labels set in DejaVu Sans
// (bold or regular, from Debian's fonts-dejavu-core) with SDL2_ttf, error boxes through SDL.
//
// Thread safety: the program's one thread.

#include "platform/form/Display.h"

#include <map>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace platform::form {

// Where the fonts are; the regular face serves labels that are not bold.
inline constexpr char kBoldFontFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline constexpr char kRegularFontFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class SdlDisplay final : public Display {
public:
    SdlDisplay() = default;
    ~SdlDisplay() override;
    SdlDisplay(const SdlDisplay&) = delete;
    SdlDisplay& operator=(const SdlDisplay&) = delete;

    bool Open(const Form& form) override;
    void Present(const Form& form) override;
    bool TakeEvents(bool* needsDrawing) override;
    void Close() override;
    void ShowErrorBox(const std::string& caption, const std::string& text) override;

private:
    // The font for a label, opened on first use; null when the font file cannot be read (the
    // label's text is then left out, once reported).
    TTF_Font* FontFor(int heightPx, bool bold);
    void DrawPicture(const Picture& picture, const Rect& area);
    void DrawLabel(const Label& label);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* pictureTexture_ = nullptr;
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    const Picture* uploadedPicture_ = nullptr;
    std::uint64_t uploadedSerial_ = 0;
    bool ttfStarted_ = false;
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
};

} // namespace platform::form
