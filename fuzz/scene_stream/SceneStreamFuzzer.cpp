// The scene kit's readers of outside input: clump, world, texture dictionary and spline
// streams, and the PNG and BMP image readers. The first byte picks the reader; the rest is the
// input. What a stream reader accepts is also used, as the game would use it: collision tests
// against a world, the clump's name.

#include "game/ClumpName.h"
#include "platform/scene/Collision.h"
#include "platform/scene/Spline.h"
#include "platform/scene/Stream.h"
#include "platform/scene/Texture.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = RegisterClumpNamePlugin() > 0;
    (void)registered;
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
