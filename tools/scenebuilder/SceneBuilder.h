#pragma once
// The scene builder: turns a text description into a world, a clump, a spline or a texture
// dictionary in the scene kit's stream format. The demo data set and the tests make their
// scenes with it.
//
// Description format: one command per line; "#" starts a comment; numbers in the C locale;
// names without blanks. The first command says what the description makes:
//
//   world | clump | spline open|closed | textures
//
// World and clump commands (coordinates in world units, +y up; "mat" is a material index,
// 0..65535, the floor material or sector number the game reads back from a triangle):
//   origin x y z                        the world's origin vector (worlds only)
//   material mat texture|- [r g b a]    texture name (looked up through the image path when
//                                       the result is read) and colour 0..255 of a material;
//                                       materials not named are white and untextured
//   texscale units                      world units per texture repeat (default 1)
//   floor x0 z0 x1 z1 y mat             horizontal rectangle facing up
//   ceiling x0 z0 x1 z1 y mat           horizontal rectangle facing down
//   wall x0 z0 x1 z1 y0 y1 mat          vertical rectangle from (x0, z0) to (x1, z1), facing
//                                       (z1 - z0, 0, x0 - x1)
//   box x0 y0 z0 x1 y1 z1 mat           six faces facing out
//   room x0 y0 z0 x1 y1 z1 mat          six faces facing in
//   sector x0 y0 z0 x1 y1 z1 number     a sector volume: a box whose material is the number
//   ramp dir x0 z0 x1 z1 y0 y1 mat      a slope over the rectangle rising from y0 to y1 in
//                                       direction dir (+x, -x, +z or -z), facing up
//   stairs dir x0 z0 x1 z1 y0 y1 n mat  n steps over the rectangle rising from y0 to y1 in
//                                       direction dir: each a tread facing up and a riser
//   triangle x0 y0 z0 x1 y1 z1 x2 y2 z2 mat   one triangle, counter-clockwise from its front
// Spline commands:
//   point x y z                         the next control point
// Texture dictionary commands:
//   texture name file                   reads the image file (png or bmp) into the dictionary

#include "platform/scene/Clump.h"
#include "platform/scene/Math.h"
#include "platform/scene/Spline.h"
#include "platform/scene/Texture.h"
#include "platform/scene/World.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace scenebuilder {

namespace ps = platform::scene;

enum class OutputKind { None, World, Clump, Spline, Textures };

class SceneBuilder {
public:
    // Parses a whole description; false with a message naming the line on the first error.
    bool Parse(const std::string& text, std::string* error);
    OutputKind Kind() const { return kind_; }

    // The primitives, also callable directly (the benchmarks build large worlds with them).
    void SetOrigin(ps::Vector3 origin) { origin_ = origin; }
    void SetMaterial(int index, const std::string& texture, ps::Rgba colour);
    void AddTriangle(ps::Vector3 a, ps::Vector3 b, ps::Vector3 c, int material);
    void AddFloor(float x0, float z0, float x1, float z1, float y, int material, bool facingUp);
    void AddWall(float x0, float z0, float x1, float z1, float y0, float y1, int material);
    void AddBox(ps::Vector3 lo, ps::Vector3 hi, int material, bool facingOut);
    void AddRamp(char axis, int sign, float x0, float z0, float x1, float z1, float y0, float y1,
                 int material);
    void AddStairs(char axis, int sign, float x0, float z0, float x1, float z1, float y0, float y1,
                   int steps, int material);
    std::size_t NumTriangles() const { return triangles_.size(); }

    // The results; each null when the description made something else.
    ps::World* MakeWorld() const;
    ps::Clump* MakeClump() const;
    ps::Spline* MakeSpline() const;
    ps::TexDictionary* MakeTextures() const;
    // Writes the result as a kit stream file.
    bool Write(const std::string& path, std::string* error) const;

private:
    struct Face {
        ps::Vector3 corner[3];
        ps::Vector2 uv[3];
        int material;
    };
    // Adds the quad p0 p1 p2 p3 (in order round its edge) so that it faces normal.
    void AddQuad(ps::Vector3 p0, ps::Vector3 p1, ps::Vector3 p2, ps::Vector3 p3, ps::Vector3 normal,
                 int material);
    ps::Vector2 TexCoord(ps::Vector3 p, ps::Vector3 normal) const;
    std::vector<ps::Material> Materials() const;
    bool ParseLine(const std::vector<std::string>& words, std::string* error);

    OutputKind kind_ = OutputKind::None;
    int splineType_ = ps::kSplineOpenLoop;
    ps::Vector3 origin_;
    float texScale_ = 1.0f;
    std::vector<Face> triangles_;
    struct NamedMaterial {
        int index;
        std::string texture;
        ps::Rgba colour;
    };
    std::vector<NamedMaterial> materials_;
    std::vector<ps::Vector3> points_;
    std::vector<std::pair<std::string, std::string>> textures_;
};

} // namespace scenebuilder
