/*
 * Builds and frees the scene camera, fits it to the window, poses it at the player and keeps a
 * list of stored views. PlaceCameraAtPlayer overwrites the camera frame's matrix from the player's
 * at each call, so moves made by the own-axis functions or SelectPresetView last only until it
 * runs again. WorldBox is shared state, filled by the first clamp that finds a walk world. The
 * preset views go round through the text file: AppendPresetView writes a line, LoadPresetViews
 * rebuilds the whole list from the file, and SelectPresetView turns one entry back into a frame
 * matrix and clip planes. CurrentPresetView is an index into that list, so a reload resets it.
 */
#include "game/Camera.h"

#include "game/Player.h"
#include "game/records.h"
#include "game/skeleton.h"
#include "platform/scene/Engine.h"
#include "platform/scene/World.h"
#include "platform/system/InputFile.h"
#include "platform/system/Paths.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

using platform::scene::Camera;
using platform::scene::CombineOp;
using platform::scene::Matrix;
using platform::scene::Raster;
using platform::scene::RasterType;
using platform::scene::Vector3;

float WorldBox[6] = {};
int WorldBoxPending = 1;
PresetViewListHead PresetViewList;
int CurrentPresetView = -1;
float MouseDelta[2] = {0.0f, 0.0f};

namespace {

// A size x size raster cut from a new parent raster of the same size.
Raster* MakeSubRaster(int width, int height, RasterType type) {
    // The child starts with size 0 x 0 and gets its area from the parent through SubRaster. The
    // caller receives the child alone and reaches the parent through GetParent, which is how
    // DestroyRaster frees both.
    Raster* raster = Raster::Create(0, 0, type);
    Raster* parent = Raster::Create(width, height, type);
    if (raster == nullptr || parent == nullptr ||
        !raster->SubRaster(parent, {0, 0, width, height})) {
        delete raster;
        delete parent;
        return nullptr;
    }
    return raster;
}

// A raster that answers itself as its parent counts as having none. Only a raster with a separate
// parent can be cut again by ResizeCamera.
bool HasParent(Raster* raster) {
    return raster != nullptr && raster->GetParent() != raster;
}

// The parent is fetched before the child is deleted, because afterwards there is nothing left to
// ask. The comparison with the raster itself prevents a second delete of the same object.
void DestroyRaster(Raster* raster) {
    if (raster == nullptr) {
        return;
    }
    Raster* parent = raster->GetParent();
    delete raster;
    if (parent != nullptr && parent != raster) {
        delete parent;
    }
}

void RotateAboutOwnAxis(Camera* camera, const Vector3* point, float degrees,
                        Vector3 Matrix::*axis) {
    if (camera == nullptr || camera->GetFrame() == nullptr) {
        return;
    }
    // The point is moved to the origin, the rotation is applied there, and the point is moved
    // back, so it stays fixed while the camera swings round it. Without a point the camera's own
    // position is used and only its direction changes. The position is copied into p first because
    // the first Translate changes the matrix it comes from.
    platform::scene::Frame* frame = camera->GetFrame();
    const Vector3 p = point != nullptr ? *point : frame->GetMatrix().pos;
    frame->Translate(-p, CombineOp::Postcombine);
    frame->Rotate(frame->GetMatrix().*axis, degrees, CombineOp::Postcombine);
    frame->Translate(p, CombineOp::Postcombine);
}

// The view of index (file order), or null.
PresetView* PresetViewAt(int index) {
    PresetView* view = PresetViewList.head;
    // The list runs from the last line of the file to the first, so the steps are counted from the
    // other end: with 5 views, index 4 takes 0 steps and gives the head, index 0 takes 4 steps and
    // gives the tail. The caller checks the range, since an index of count or more also ends at
    // the head.
    for (int i = PresetViewList.count - 1 - index; view != nullptr && i > 0; --i) {
        view = view->next;
    }
    return view;
}

// A number as "%0.6f" writes it, in the C locale.
void AppendFixed(std::string* out, float value) {
    // The longest finite float needs 47 characters here: a sign, 39 digits, the point and 6
    // decimals.
    char text[64];
    auto [end, error] =
        std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, 6);
    if (error != std::errc()) {
        out->append("0.000000");
        return;
    }
    out->append(text, end);
}

// The caller owns the copy and frees it with delete[]; null means that memory ran out.
char* CopyName(const char* name) {
    const std::size_t length = std::strlen(name);
    char* copy = new (std::nothrow) char[length + 1];
    if (copy != nullptr) {
        std::memcpy(copy, name, length + 1);
    }
    return copy;
}

// The largest preset-view file read: a thousand views on lines of the longest length kept.
constexpr std::uint64_t kMaxPresetViewFileBytes = 1 << 20;
// The longest line kept, in characters; the rest of a longer line is dropped.
constexpr std::size_t kPresetViewLineChars = 1023;

// The preset-view file, for reading or (append) for adding a line; null when it cannot be opened
// or is no regular file (a FIFO or a device is never waited on or read).
std::FILE* OpenPresetViewFile(bool append) {
    char* path = MakeAppPath(kPresetViewFile);
    if (path == nullptr) {
        return nullptr;
    }
    // The resolved name is a separate string, so the path can be freed before the file is opened.
    const std::string name = platform::system::ResolveFileName(path);
    FreeAppPath(path);
    return append ? platform::system::OpenAppendFile(name)
                  : platform::system::OpenInputFile(name, kMaxPresetViewFileBytes);
}

// The next line without its line feed, cut to kPresetViewLineChars characters with the rest of
// it read and dropped, as the other readers cut theirs; false at the end of the file. NUL bytes,
// unprintable like every control character the parser drops, are left out here.
bool ReadPresetViewLine(std::FILE* file, std::string* line) {
    line->clear();
    int c = std::fgetc(file);
    if (c == EOF) {
        return false;
    }
    // An empty line still answers true with empty text, and so does a last line without a line
    // feed. Dropped NUL bytes count towards the limit too. Of a line of 1500 characters the first
    // 1023 are kept and the other 477 are read past, so that the next call starts on a new line.
    for (std::size_t read = 0; c != EOF && c != '\n'; c = std::fgetc(file), ++read) {
        if (read < kPresetViewLineChars && c != '\0') {
            line->push_back(static_cast<char>(c));
        }
    }
    return true;
}

} // namespace

// --- Life and size ------------------------------------------------------------------------------

Camera* CreateCamera(int width, int height, bool withDepth) {
    auto* camera = new (std::nothrow) Camera;
    if (camera == nullptr) {
        return nullptr;
    }
    camera->SetFrame(new (std::nothrow) platform::scene::Frame);
    camera->SetRaster(MakeSubRaster(width, height, RasterType::Camera));
    if (withDepth) {
        camera->SetZRaster(MakeSubRaster(width, height, RasterType::ZBuffer));
    }
    // The parts are checked together once all have been tried. DestroyCamera accepts a camera with
    // parts missing, so one call cleans up after any of these failures.
    if (camera->GetFrame() == nullptr || !HasParent(camera->GetRaster()) ||
        (withDepth && !HasParent(camera->GetZRaster()))) {
        DestroyCamera(camera);
        return nullptr;
    }
    return camera;
}

void DestroyCamera(Camera* camera) {
    if (camera == nullptr) {
        return;
    }
    // Each pointer in the camera is cleared once its object is gone, so the camera holds no
    // dangling pointer when it is deleted itself.
    delete camera->GetFrame();
    camera->SetFrame(nullptr);
    DestroyRaster(camera->GetRaster());
    camera->SetRaster(nullptr);
    DestroyRaster(camera->GetZRaster());
    camera->SetZRaster(nullptr);
    delete camera;
}

void ResizeCamera(Camera* camera, const AppRect* rect, float viewSize, float aspect) {
    if (camera == nullptr) {
        return;
    }
    platform::scene::VideoModeInfo mode;
    const bool fullScreen =
        platform::scene::GetVideoModeInfo(platform::scene::GetCurrentVideoMode(), &mode) &&
        (mode.flags & platform::scene::kVideoModeFullScreen) != 0;
    AppRect r;
    if (rect != nullptr) {
        r = *rect;
    } else if (fullScreen) {
        r = {0, 0, mode.width, mode.height};
    } else if (camera->GetRaster() != nullptr) {
        r = {0, 0, camera->GetRaster()->GetWidth(), camera->GetRaster()->GetHeight()};
    }
    // An empty window (minimised) keeps the view window it had rather than one of NaN.
    if (fullScreen) {
        // In full screen the aspect decides the shape, even when a rectangle is given, so aspect
        // must not be 0. In a window aspect is ignored: the longer side gets viewSize and the
        // other its share. With viewSize 1, 800 x 600 gives (1, 0.75) and 600 x 800 gives (0.75,
        // 1).
        camera->SetViewWindow({viewSize, viewSize / aspect});
    } else if (r.width > r.height) {
        camera->SetViewWindow(
            {viewSize, static_cast<float>(r.height) * viewSize / static_cast<float>(r.width)});
    } else if (r.height > 0) {
        camera->SetViewWindow(
            {static_cast<float>(r.width) * viewSize / static_cast<float>(r.height), viewSize});
    }
    const platform::scene::Rect cut{r.x, r.y, r.width, r.height};
    // Only the cut changes; the parents keep the size they were created with. The colour and depth
    // rasters get the same rectangle so that they go on matching, and a missing depth raster is
    // passed over.
    for (Raster* raster : {camera->GetRaster(), camera->GetZRaster()}) {
        if (HasParent(raster)) {
            raster->SubRaster(raster->GetParent(), cut);
        }
    }
}

// --- Following the player -----------------------------------------------------------------------

void PlaceCameraAtPlayer(float /*frameTime*/) {
    if (MainCamera == nullptr || MainCamera->GetFrame() == nullptr || Player == nullptr ||
        Player->frame == nullptr) {
        return;
    }
    platform::scene::Frame* frame = MainCamera->GetFrame();
    Matrix& m = frame->GetMatrix();
    m = Player->frame->GetMatrix();
    // Precombining applies the eye offset in the player's own axes, so it turns with the player.
    frame->Translate(Player->eyeOffset, CombineOp::Precombine);
    // Flattening the right vector takes out the roll. The at vector is left as it was, and up and
    // then right are rebuilt from it by cross products, so the three are perpendicular again and
    // the view direction is unchanged.
    m.right.y = 0.0f;
    platform::scene::Normalize(&m.right);
    m.up = platform::scene::Cross(m.at, m.right);
    platform::scene::Normalize(&m.up);
    m.right = platform::scene::Cross(m.up, m.at);
    ClampToWorldBounds(&m);
    // The matrix was changed directly through the reference, so the frame has to be told before
    // its objects are updated.
    frame->MarkChanged();
    frame->UpdateObjects();
}

Vector3* ClampToWorldBounds(Matrix* matrix) {
    if (matrix == nullptr) {
        return nullptr;
    }
    // The box is taken once and later changes of WalkWorld are not followed unless WorldBoxPending
    // is set again. While there is no world the position is answered unclamped and the flag stays
    // set, so a later call tries again.
    if (WorldBoxPending != 0) {
        if (WalkWorld == nullptr) {
            return &matrix->pos;
        }
        const platform::scene::BBox& box = WalkWorld->GetBBox();
        const float values[6] = {box.sup.x, box.sup.y, box.sup.z, box.inf.x, box.inf.y, box.inf.z};
        std::copy(values, values + 6, WorldBox);
        WorldBoxPending = 0;
    }
    Vector3& p = matrix->pos;
    p.x = std::min(std::max(p.x, WorldBox[3]), WorldBox[0]);
    p.y = std::min(std::max(p.y, WorldBox[4]), WorldBox[1]);
    p.z = std::min(std::max(p.z, WorldBox[5]), WorldBox[2]);
    return &p;
}

void MouseLook(AppEvent /*event*/, const MouseEventData* mouse) {
    if (mouse == nullptr) {
        return;
    }
    MouseDelta[0] = mouse->deltaX;
    MouseDelta[1] = mouse->deltaY;
    // Both signs are reversed: a move of 10 pixels to the right passes -15 to TurnOnce.
    TurnOnce(Player, -1.5f * mouse->deltaX);
    TiltOnce(Player, -1.5f * mouse->deltaY);
    SetAppMousePosition(static_cast<float>(App.windowWidth) * 0.5f,
                        static_cast<float>(App.windowHeight) * 0.5f);
}

// --- Own-axis moves -----------------------------------------------------------------------------

void MoveCameraLocal(Camera* camera, Vector3 v) {
    if (camera == nullptr || camera->GetFrame() == nullptr) {
        return;
    }
    const Matrix& m = camera->GetFrame()->GetMatrix();
    // The offset is already expressed along the frame's axes, so it is added after the existing
    // matrix; precombining would apply the rotation a second time.
    camera->GetFrame()->Translate(v.x * m.right + v.y * m.up + v.z * m.at, CombineOp::Postcombine);
}

void RotateCameraAboutUp(Camera* camera, const Vector3* point, float degrees) {
    RotateAboutOwnAxis(camera, point, degrees, &Matrix::up);
}

void RotateCameraAboutRight(Camera* camera, const Vector3* point, float degrees) {
    RotateAboutOwnAxis(camera, point, degrees, &Matrix::right);
}

void RotateCameraAboutAt(Camera* camera, const Vector3* point, float degrees) {
    RotateAboutOwnAxis(camera, point, degrees, &Matrix::at);
}

// Any of the output pointers may be null. Without a camera or frame the outputs are left
// untouched, so callers set their own defaults first.
void GetCameraViewAngles(Camera* camera, float* tilt, float* turn, Vector3* position) {
    if (camera == nullptr || camera->GetFrame() == nullptr) {
        return;
    }
    const Matrix m = camera->GetFrame()->GetWorldMatrix();
    if (position != nullptr) {
        *position = m.pos;
    }
    float t = 0.0f;
    float h = 0.0f;
    ViewAnglesOf(m.at, &t, &h);
    if (tilt != nullptr) {
        *tilt = t;
    }
    if (turn != nullptr) {
        *turn = h;
    }
}

// --- Preset views -------------------------------------------------------------------------------

bool ParsePresetViewLine(const char* line, PresetView* view) {
    // Only printable characters and blanks count.
    std::string text;
    // Carriage returns are dropped here as well, so a file with CR LF line ends gives clean names.
    // The cast to unsigned char is needed because isprint is undefined for negative values other
    // than EOF.
    for (const char* c = line; *c != '\0'; ++c) {
        const auto u = static_cast<unsigned char>(*c);
        if (std::isprint(u) != 0 || u == '\t') {
            text.push_back(*c);
        }
    }
    const char* p = text.c_str();
    const char* end = p + text.size();
    auto skipBlanks = [&] {
        while (p < end && (*p == ' ' || *p == '\t')) {
            ++p;
        }
    };
    float values[7] = {};
    for (float& value : values) {
        skipBlanks();
        // from_chars accepts neither leading blanks nor a plus sign, so both are passed over
        // first. It ignores the locale, which matches how AppendFixed writes. A number too large
        // for a float is an error and refuses the whole line.
        if (p < end && *p == '+') {
            ++p;
        }
        auto [next, error] = std::from_chars(p, end, value);
        if (error != std::errc()) {
            return false;
        }
        p = next;
    }
    *view = PresetView{};
    // The view is written only after all seven numbers have been read, so a refused line leaves it
    // alone. Its old name is overwritten without being freed, so the caller passes a view that
    // owns none.
    view->x = values[0];
    view->y = values[1];
    view->z = values[2];
    view->tilt = values[3];
    view->turn = values[4];
    view->nearClip = values[5];
    view->farClip = values[6];
    skipBlanks();
    // Everything left on the line is the name, blanks inside it included.
    if (p < end) {
        view->name = CopyName(p);
    }
    return true;
}

int LoadPresetViews() {
    FreePresetViews();
    CurrentPresetView = -1;
    std::FILE* file = OpenPresetViewFile(false);
    if (file == nullptr) {
        return 0;
    }
    std::string line;
    while (ReadPresetViewLine(file, &line)) {
        PresetView parsed;
        // A refused line takes no index, so indexes count the accepted views and not the lines of
        // the file.
        if (!ParsePresetViewLine(line.c_str(), &parsed)) {
            continue;
        }
        if (parsed.name == nullptr) {
            const std::string name = "View" + std::to_string(PresetViewList.count);
            parsed.name = CopyName(name.c_str());
        }
        // The node takes over the name pointer from parsed, which must not free it afterwards. In
        // the failure branch below the name is therefore deleted once, through parsed, and views
        // already linked stay in the list although the answer is 0.
        auto* node = new (std::nothrow) PresetView(parsed);
        if (node == nullptr || node->name == nullptr) {
            ShowAppError("Out of memory - not all preset views loaded");
            delete[] parsed.name;
            delete node;
            std::fclose(file);
            return 0;
        }
        node->next = PresetViewList.head;
        PresetViewList.head = node;
        ++PresetViewList.count;
    }
    std::fclose(file);
    return PresetViewList.count > 0 ? 1 : 0;
}

int AppendPresetView(Camera* camera) {
    if (camera == nullptr) {
        return 0;
    }
    std::FILE* file = OpenPresetViewFile(true);
    if (file == nullptr) {
        ShowAppError("Cannot open preset view file");
        return 0;
    }
    float tilt = 0.0f;
    float turn = 0.0f;
    Vector3 position;
    GetCameraViewAngles(camera, &tilt, &turn, &position);
    std::string text;
    const float numbers[7] = {position.x,
                              position.y,
                              position.z,
                              tilt,
                              turn,
                              camera->GetNearClipPlane(),
                              camera->GetFarClipPlane()};
    // "%0.6f %0.6f %0.6f  %0.6f %0.6f  %0.6f %0.6f %s%d\n"
    const char* separators[7] = {" ", " ", "  ", " ", "  ", " ", " "};
    for (int i = 0; i < 7; ++i) {
        AppendFixed(&text, numbers[i]);
        text += separators[i];
    }
    text += "View" + std::to_string(PresetViewList.count) + "\n";
    const bool written = std::fwrite(text.data(), text.size(), 1, file) == 1;
    // The line must be on disk before the file is read again.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        ShowAppError("Cannot write to preset view file");
        return 0;
    }
    const int result = LoadPresetViews();
    if (result == 1) {
        // The appended line is the last in the file, so after the reload its view has the highest
        // index.
        SelectPresetView(camera, PresetViewList.count - 1);
    }
    return result;
}

int SelectPresetView(Camera* camera, int index) {
    if (camera == nullptr || camera->GetFrame() == nullptr || PresetViewList.count <= 0 ||
        index < 0 || index >= PresetViewList.count) {
        return 0;
    }
    PresetView* view = PresetViewAt(index);
    if (view == nullptr) {
        return 0;
    }
    CurrentPresetView = index;
    platform::scene::Frame* frame = camera->GetFrame();
    frame->GetMatrix() = Matrix{};
    // The order matters: tilt about x, then turn about y, then the move. Translating last keeps
    // the stored position from being rotated.
    frame->Rotate({1.0f, 0.0f, 0.0f}, -view->tilt, CombineOp::Replace);
    frame->Rotate({0.0f, 1.0f, 0.0f}, view->turn, CombineOp::Postcombine);
    frame->Translate({view->x, view->y, view->z}, CombineOp::Postcombine);
    frame->UpdateObjects();
    camera->SetNearClipPlane(view->nearClip);
    camera->SetFarClipPlane(view->farClip);
    return 1;
}

int NextPresetView(Camera* camera) {
    if (camera == nullptr || PresetViewList.count <= 0) {
        return 0;
    }
    // With no view selected the index is -1, so the first call selects view 0. After the last view
    // it starts again at 0.
    int index = CurrentPresetView + 1;
    if (index >= PresetViewList.count) {
        index = 0;
    }
    return SelectPresetView(camera, index);
}

int PreviousPresetView(Camera* camera) {
    if (camera == nullptr || PresetViewList.count <= 0) {
        return 0;
    }
    // Both -1 (none selected) and 0 lead below zero and so to the last view: with 3 views, either
    // selects index 2.
    int index = CurrentPresetView - 1;
    if (index < 0) {
        index = PresetViewList.count - 1;
    }
    return SelectPresetView(camera, index);
}

int FreePresetViews() {
    PresetView* view = PresetViewList.head;
    while (view != nullptr) {
        // The link is read before its node is deleted. CurrentPresetView is not reset here;
        // GetPresetViewName and the selecting functions test the count first, so an emptied list
        // is never searched.
        PresetView* next = view->next;
        delete[] view->name;
        delete view;
        view = next;
    }
    PresetViewList = {};
    return 1;
}

// The list keeps ownership of the text, so the pointer holds only until the views are next loaded
// or freed.
const char* GetPresetViewName() {
    if (PresetViewList.count <= 0 || CurrentPresetView < 0) {
        return nullptr;
    }
    const PresetView* view = PresetViewAt(CurrentPresetView);
    return view != nullptr ? view->name : nullptr;
}
