// The scene kit's readers of outside input: clump, world, texture dictionary and spline
// streams, and the PNG and BMP image readers. The first byte picks the reader; the rest is the
// input. What a stream reader accepts is also used, as the game would use it: collision tests
// against a world, the clump's name, a clone of the clump and its stream written again. The
// image readers are registered as the game registers them, and the image path names a folder
// of the fuzzer's own, so that texture names in the streams are looked up as in the game.
// Inputs may be large enough to hold frame hierarchies deeper than the reader takes.

#include "game/ClumpName.h"
#include "game/skeleton.h"
#include "platform/scene/Collision.h"
#include "platform/scene/Spline.h"
#include "platform/scene/Stream.h"
#include "platform/scene/Texture.h"

#include <png.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace ps = platform::scene;

namespace {

ps::CollisionTriangle* Keep(ps::Intersection*, ps::WorldSector* sector,
                            ps::CollisionTriangle* triangle, float, void* data) {
    *static_cast<int*>(data) += sector->GetPolygonMaterial(triangle->index);
    return triangle;
}

void UseWorld(ps::World* world) {
    int sum = 0;
    ps::Intersection sphere;
    sphere.type = ps::IntersectionType::Sphere;
    sphere.sphere = {{0, 0, 0}, 5.0f};
    ps::CollisionWorldForAllIntersections(world, &sphere, Keep, &sum);
    ps::Intersection line;
    line.type = ps::IntersectionType::Line;
    line.line = {{-10, 10, -10}, {10, -10, 10}};
    ps::CollisionWorldForAllIntersections(world, &line, Keep, &sum);
}

// The longest input tried unless the command line says otherwise: room for a chain of about
// 10,000 frames (52 bytes each).
constexpr const char* kMaxLenArgument = "-max_len=524288";

// The image folder holds one picture, "t.png", that texture names may find.
std::string& ImageFolder() {
    static std::string folder;
    return folder;
}

void RemoveImageFolder() {
    std::remove((ImageFolder() + "t.png").c_str());
    rmdir(ImageFolder().c_str());
}

bool SetUpAsTheGame() {
    RegisterClumpNamePlugin();
    RegisterImageReaders();
    char folder[] = "/tmp/fuzz_scene_images_XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        std::abort();
    }
    ImageFolder() = std::string(folder) + "/";
    std::atexit(RemoveImageFolder);
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = 1;
    png.height = 1;
    png.format = PNG_FORMAT_RGBA;
    const std::uint8_t pixel[4] = {10, 20, 30, 255};
    png_image_write_to_file(&png, (ImageFolder() + "t.png").c_str(), 0, pixel, 0, nullptr);
    ps::SetImagePath(ImageFolder());
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<char*> arguments;
    bool hasMaxLen = false;
    for (int i = 0; i < *argc; ++i) {
        hasMaxLen = hasMaxLen || std::strncmp((*argv)[i], "-max_len=", 9) == 0;
        arguments.push_back((*argv)[i]);
    }
    if (!hasMaxLen) {
        arguments.push_back(const_cast<char*>(kMaxLenArgument));
        arguments.push_back(nullptr);
        *argc = static_cast<int>(arguments.size()) - 1;
        *argv = arguments.data();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = SetUpAsTheGame();
    (void)ready;
    if (size < 1) {
        return 0;
    }
    const std::uint8_t* input = data + 1;
    std::size_t length = size - 1;
    ps::Stream* stream = ps::Stream::OpenMemory(input, length);
    switch (data[0] % 6) {
    case 0: {
        std::unique_ptr<ps::Clump> clump(ps::ReadClumpFromStream(stream));
        if (clump) {
            const char* name = GetClumpName(clump.get());
            if (name != nullptr && std::strlen(name) > length) {
                __builtin_trap();
            }
            std::unique_ptr<ps::Clump> clone(clump->Clone());
            std::vector<std::uint8_t> written;
            ps::Stream* out = ps::Stream::OpenMemoryWrite(&written);
            ps::WriteClump(*clone, out);
            ps::Stream::Close(out);
        }
        break;
    }
    case 1: {
        std::unique_ptr<ps::World> world(ps::ReadWorldFromStream(stream));
        if (world) {
            UseWorld(world.get());
        }
        break;
    }
    case 2:
        delete ps::ReadTexDictionaryFromStream(stream);
        break;
    case 3: {
        std::unique_ptr<ps::Spline> spline(ps::ReadSpline(stream));
        if (spline) {
            ps::Matrix m;
            spline->FindMatrix(ps::kSplinePathSmooth, 0.37f, {0, 1, 0}, &m);
            spline->FindMatrix(ps::kSplinePathSmooth, 2.5f, {0, 1, 0}, &m);
        }
        break;
    }
    case 4: {
        ps::Image image;
        ps::DecodePng(input, length, &image);
        break;
    }
    case 5: {
        ps::Image image;
        ps::DecodeBmp(input, length, &image);
        break;
    }
    }
    ps::Stream::Close(stream);
    return 0;
}
