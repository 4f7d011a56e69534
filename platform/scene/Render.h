#pragma once
// Drawing: worlds and clumps with their textures, render states (fog, vertex alpha, depth test,
// texture raster), immediate 2D triangle strips of screen vertices and immediate 3D line lists.
// Drawing goes to the current camera between its BeginUpdate and EndUpdate. Opened without a
// window the kit draws nothing, and every operation still answers as if it had drawn.
//
// A draw recorder, when set, is told of every draw call, with or without a window: tests of the
// game watch what it draws through it.
// Thread safety: the game core's thread only.

#include "platform/scene/Clump.h"
#include "platform/scene/Math.h"
#include "platform/scene/World.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace platform::scene {

enum class RenderState : int {
    TextureRaster = 1,      // value: Raster*, or 0 for none
    ZTestEnable = 6,        // value: 0 or 1
    VertexAlphaEnable = 12, // value: 0 or 1 (blend by vertex and texture alpha)
    FogEnable = 14,         // value: 0 or 1
    FogColour = 15,         // value: ARGB colour
    FogType = 16,           // value: kFogLinear, kFogExponential or kFogExponential2
    FogDensity = 17,        // value: address of a float
};
constexpr std::uintptr_t kFogLinear = 1;
constexpr std::uintptr_t kFogExponential = 2;
constexpr std::uintptr_t kFogExponential2 = 3;

// False for a value the state cannot take (the state keeps its old value).
bool SetRenderState(RenderState state, std::uintptr_t value);
std::uintptr_t GetRenderState(RenderState state);

// A screen vertex: pixel position, screen depth (0 near, 1 far), reciprocal camera depth,
// colour as ARGB, texture coordinates, and the camera depth that the vertex's fog follows.
struct Im2DVertex {
    float x = 0.0f;
    float y = 0.0f;
    float screenZ = 0.0f;
    float recipCameraZ = 1.0f;
    std::uint32_t argb = 0xFFFFFFFF;
    float u = 0.0f;
    float v = 0.0f;
    float cameraZ = 1.0f;
};
// The screen depth of the near clip plane.
float Im2DGetNearScreenZ();
// Draws a triangle strip of screen vertices (the game draws quads as strips of four).
bool Im2DRenderTriangleStrip(const Im2DVertex* vertices, int count);

struct Im3DVertex {
    Vector3 pos;
    std::uint32_t argb = 0xFFFFFFFF;
};
// Takes vertices (model space) through the matrix (null: identity) for the next line list.
bool Im3DTransform(const Im3DVertex* vertices, int count, const Matrix* modelToWorld);
// Draws the transformed vertices as lines, each pair of indices one line; then forgets them.
bool Im3DRenderIndexedLineList(const std::uint16_t* indices, int count);

// Draws the world's sectors and then its clumps' atomics that carry kAtomicRender.
bool RenderWorld(World* world);
bool RenderClump(Clump* clump);

// ---- Recording
struct DrawCall {
    enum class Kind { RenderState, Im2DStrip, Im3DLines, World, Clump, Clear, Show };
    Kind kind = Kind::RenderState;
    RenderState state = RenderState::TextureRaster;
    std::uintptr_t value = 0;
    std::vector<Im2DVertex> vertices2D;
    std::vector<Im3DVertex> vertices3D;
    std::vector<std::uint16_t> indices;
    const void* object = nullptr; // the world, clump or camera drawn
};
void SetDrawRecorder(std::function<void(const DrawCall&)> recorder);

namespace detail {
void RecordDraw(const DrawCall& call);
bool Recording();
// Sets up the fixed-function state for 3D drawing into the camera (Camera.cpp).
void ApplyRenderStates();
} // namespace detail

} // namespace platform::scene
