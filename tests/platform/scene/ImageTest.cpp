/*
 * Tests how pictures become images and textures, and how sub-rasters are cut. The fixture writes
 * small PNG and BMP files to a temporary folder, then registers the readers and sets the image
 * path, both of which are global and are reset after each case. Some cases read files directly or
 * hand bytes to the decoders; others send a texture name through a written and re-read world, as a
 * scene file would. The derived fixture adds entries that must not be read as pictures, and the
 * last test covers rasters alone.
 */
#include "platform/scene/Stream.h"
#include "platform/scene/Texture.h"
#include "platform/scene/World.h"
#include "tests/support/Files.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sys/stat.h>

namespace ps = platform::scene;
namespace fs = std::filesystem;

namespace {

// A folder of pictures: "Grass.png" (2 x 2, one colour per pixel), "stone.bmp" (3 x 1),
// "mask.png" (2 x 2 grey levels) and "broken.png" (not a PNG).
class ImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder / "Pictures");
        WritePng("Grass.png", {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 8, 7, 128}, 2, 2);
        WritePng("mask.png", {10, 10, 10, 255, 20, 20, 20, 255, 30, 30, 30, 255, 40, 40, 40, 255},
                 2, 2);
        // With a single row of nine bytes, any padding at the end of the row does not matter, so
        // the pixels can be copied in one go.
        SDL_Surface* bmp = SDL_CreateRGBSurfaceWithFormat(0, 3, 1, 24, SDL_PIXELFORMAT_RGB24);
        auto* p = static_cast<std::uint8_t*>(bmp->pixels);
        const std::uint8_t rgb[9] = {1, 2, 3, 4, 5, 6, 200, 100, 50};
        std::memcpy(p, rgb, sizeof rgb);
        ASSERT_EQ(SDL_SaveBMP(bmp, (folder / "Pictures" / "stone.bmp").c_str()), 0);
        SDL_FreeSurface(bmp);
        // Begins like the PNG signature but does not complete it, so the reader gets past the
        // extension and has to refuse the content.
        std::ofstream(folder / "Pictures" / "broken.png") << "\x89PNG but not really";
        ps::RegisterImageFormat("png");
        ps::RegisterImageFormat("bmp");
        // Two folders separated by a semicolon. The first does not exist and must be skipped; the
        // second uses backslashes and a lower-case name for the folder created as "Pictures", so
        // the lookup has to accept both.
        ps::SetImagePath(folder.string() + "/nowhere/;" + folder.string() + "\\pictures\\");
    }
    void TearDown() override {
        ps::UnregisterImageFormats();
        ps::SetImagePath("");
    }
    // Expects w * h * 4 bytes in rgba, with rows tightly packed.
    void WritePng(const char* name, std::vector<std::uint8_t> rgba, int w, int h) {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(w);
        image.height = static_cast<png_uint_32>(h);
        image.format = PNG_FORMAT_RGBA;
        ASSERT_NE(png_image_write_to_file(&image, (folder / "Pictures" / name).c_str(), 0,
                                          rgba.data(), 0, nullptr),
                  0);
    }
    testsupport::TempFolder temp{"scene-images"};
    const fs::path folder = temp.Path();
};

TEST_F(ImageTest, PngAndBmpAreFoundThroughTheImagePath) {
    // The file is "Grass.png", so this also shows that case is ignored in the name and the
    // extension.
    std::unique_ptr<ps::Image> png(ps::ReadImage("grass.PNG"));
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->width, 2);
    EXPECT_EQ(png->height, 2);
    EXPECT_EQ(png->pixels, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255,
                                                      255, 9, 8, 7, 128}));
    std::unique_ptr<ps::Image> bmp(ps::ReadImage("stone.bmp"));
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(bmp->width, 3);
    EXPECT_EQ(bmp->height, 1);
    // The BMP has no alpha, so each pixel comes out with 255.
    EXPECT_EQ(bmp->pixels,
              (std::vector<std::uint8_t>{1, 2, 3, 255, 4, 5, 6, 255, 200, 100, 50, 255}));
    // Without an extension each registered reader's extension is tried.
    EXPECT_NE(std::unique_ptr<ps::Image>(ps::ReadImage("stone")), nullptr);
    EXPECT_NE(std::unique_ptr<ps::Image>(ps::ReadImage("Grass")), nullptr);
}

TEST_F(ImageTest, UnknownMissingAndMalformedImagesAreRefused) {
    EXPECT_EQ(ps::ReadImage("broken.png"), nullptr);
    EXPECT_EQ(ps::ReadImage("absent.png"), nullptr);
    EXPECT_EQ(ps::ReadImage("grass.tga"), nullptr);
    EXPECT_FALSE(ps::RegisterImageFormat("tga"));
    // TearDown makes this call again, so it has to work with no reader registered.
    ps::UnregisterImageFormats();
    EXPECT_EQ(ps::ReadImage("grass.png"), nullptr) << "no reader registered";
    ps::Image image;
    // Starts with the BMP signature and then claims a file size of 0x7FFFFFFF, though only eight
    // bytes are there.
    const std::uint8_t junk[] = {'B', 'M', 0xFF, 0xFF, 0xFF, 0x7F, 0, 0};
    EXPECT_FALSE(ps::DecodeBmp(junk, sizeof junk, &image));
    EXPECT_FALSE(ps::DecodePng(junk, sizeof junk, &image));
    // A header that announces a picture far larger than its file is refused before anything
    // is allocated for it.
    std::ifstream in(folder / "Pictures" / "stone.bmp", std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<std::uint8_t> bmp((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    // Shows that the untouched file decodes, so the refusal below can only come from the changed
    // width.
    ASSERT_TRUE(ps::DecodeBmp(bmp.data(), bmp.size(), &image));
    // The width is stored little-endian from byte 18, so 0x00 and 0x10 make 0x1000 = 4096. At 24
    // bits a pixel, such a row needs 12288 bytes, while the file holds a row of three pixels.
    bmp[18] = 0x00;
    bmp[19] = 0x10; // width 4096 (with height 1: rows the file does not hold)
    EXPECT_FALSE(ps::DecodeBmp(bmp.data(), bmp.size(), &image));
}

TEST_F(ImageTest, TextureTakesItsAlphaFromTheMask) {
    ps::Texture* texture = ps::ReadTexture("grass", "mask");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetName(), "grass");
    const auto& pixels = texture->GetRaster()->GetPixels();
    // Bytes 3 and 15 are the alphas of the first and the last pixel. They take the mask's grey
    // levels 10 and 40, replacing the picture's own 255 and 128.
    EXPECT_EQ(pixels[3], 10);
    EXPECT_EQ(pixels[15], 40);
    EXPECT_EQ(texture->GetRaster()->GetType(), ps::RasterType::Texture);
    ps::DestroyTexture(texture);
    EXPECT_EQ(ps::ReadTexture("absent", ""), nullptr);
}

// The texture a world's material finds when the world is read back from a stream: the name
// travels as a file holds it, NUL bytes included.
ps::Texture* TextureFoundFor(const std::string& textureName) {
    ps::World world;
    world.materials.resize(1);
    world.materials[0].textureName = textureName;
    std::vector<std::uint8_t> bytes;
    ps::Stream* out = ps::Stream::OpenMemoryWrite(&bytes);
    EXPECT_TRUE(ps::WriteWorld(world, out));
    ps::Stream::Close(out);
    ps::Stream* in = ps::Stream::OpenMemory(bytes.data(), bytes.size());
    std::unique_ptr<ps::World> back(ps::ReadWorldFromStream(in));
    ps::Stream::Close(in);
    // Keeps a refused world apart from a texture that was not found, as both give null.
    // ADD_FAILURE is used because the fatal assertions cannot stand in a function that returns a
    // value.
    if (!back) {
        ADD_FAILURE() << "the world itself was refused";
        return nullptr;
    }
    return back->materials[0].texture.get();
}

// Pictures outside the image path, and files in it that are no pictures to read: a folder, a
// pipe without writer, a file beyond the size limit.
class HostileImageTest : public ImageTest {
protected:
    void SetUp() override {
        ImageTest::SetUp();
        // Lies one level above the image path, just where "../outside.png" would lead.
        fs::copy_file(folder / "Pictures" / "Grass.png", folder / "outside.png");
        fs::create_directories(folder / "Pictures" / "dir.png");
        // Opening a pipe for reading normally blocks until a writer appears, so a reader that
        // simply opened this one would hang the test.
        ASSERT_EQ(mkfifo((folder / "Pictures" / "pipe.png").c_str(), 0600), 0);
        std::ofstream(folder / "Pictures" / "huge.bmp") << "BM";
        // Extends the two-byte file to 40 MiB of zeros, which most file systems store without
        // using that space.
        fs::resize_file(folder / "Pictures" / "huge.bmp", 40u << 20);
    }
};

TEST_F(HostileImageTest, TextureNamesAreNamesInsideTheImagePath) {
    const std::string outside = (folder / "outside.png").string();
    // Names with a NUL are built with an explicit length, since a plain literal would end at it.
    // As a C string, "/dev/zero\0.png" would name the device although its last characters are a
    // picture's extension.
    struct {
        std::string name;
        bool found;
    } cases[] = {
        {"grass.png", true},
        {"stone", true},
        {std::string("/\0.png", 6), false},
        {std::string("/dev/zero\0.png", 14), false},
        {std::string("grass.png\0.bmp", 15), false},
        {"../outside.png", false},
        {"..\\outside.png", false},
        {outside, false},
        {"dir.png", false},
        {"pipe.png", false},
        {"huge.bmp", false},
        {"..", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextureFoundFor(c.name) != nullptr, c.found) << c.name;
    }
    // With no image path a name is looked up nowhere.
    ps::SetImagePath("");
    // The file does exist in the temporary folder, but an empty path must not make the lookup fall
    // back to some other place.
    EXPECT_EQ(TextureFoundFor("outside.png"), nullptr);
}

TEST_F(HostileImageTest, ImageFilesAreRegularFilesWithinTheSizeLimit) {
    // Unlike a texture name read from a world, a path given to ReadImage directly may be absolute
    // and lie outside the image path.
    EXPECT_NE(std::unique_ptr<ps::Image>(ps::ReadImage((folder / "outside.png").string())), nullptr)
        << "a path of the caller's own is read";
    for (const char* name : {"dir.png", "pipe.png", "huge.bmp"}) {
        EXPECT_EQ(ps::ReadImage((folder / "Pictures" / name).string()), nullptr) << name;
    }
    EXPECT_EQ(ps::ReadImage(std::string("/\0.png", 6)), nullptr);
}

TEST(RasterTest, SubRastersLieInsideTheirParent) {
    std::unique_ptr<ps::Raster> parent(ps::Raster::Create(640, 480, ps::RasterType::Camera));
    std::unique_ptr<ps::Raster> sub(ps::Raster::Create(0, 0, ps::RasterType::Camera));
    EXPECT_EQ(sub->GetParent(), sub.get()) << "a raster on its own is its own parent";
    // The rectangle is x, y, width, height, and the cut takes its size from it.
    ASSERT_TRUE(sub->SubRaster(parent.get(), {10, 20, 320, 240}));
    EXPECT_EQ(sub->GetParent(), parent.get());
    EXPECT_EQ(sub->GetWidth(), 320);
    EXPECT_EQ(sub->GetOffsetY(), 20);
    // 400 + 320 = 720 goes past the parent's width of 640.
    EXPECT_FALSE(sub->SubRaster(parent.get(), {400, 0, 320, 240}));
    // A raster cannot be cut from itself, even when the rectangle would fit.
    EXPECT_FALSE(sub->SubRaster(sub.get(), {0, 0, 1, 1}));
    EXPECT_EQ(sub->GetWidth(), 320) << "a refused cut keeps the old one";
}

} // namespace
