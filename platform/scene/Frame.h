#pragma once
// Frames: a hierarchy of coordinate spaces. Each frame holds its modelling matrix (relative to
// its parent) and answers its world matrix, the product of the matrices up to the root.
//
// Ownership: a frame owns nothing but its matrix; children are linked, not owned. Deleting a
// frame detaches its children and itself; DestroyHierarchy deletes a frame with all below it.
// Walks over a hierarchy never recurse, so the depth of a hierarchy is bounded by memory only
// (the stream reader refuses deep ones, see kMaxFrameDepth in Stream.h).
// Thread safety: the game core's thread only.

#include "platform/scene/Math.h"

#include <cstdint>
#include <vector>

namespace platform::scene {

class Frame {
public:
    Frame() = default;
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    // Deletes the frame and every frame below it, in time linear in their number.
    static void DestroyHierarchy(Frame* root);
    // The frame and every frame below it, each parent before its children and the children of
    // a frame in their order (depth first). When parents is given, it receives for each frame
    // the place of its parent in that order (-1 for the root).
    static std::vector<const Frame*> HierarchyOrder(const Frame* root,
                                                    std::vector<std::int32_t>* parents = nullptr);

    Matrix& GetMatrix() { return matrix_; }
    const Matrix& GetMatrix() const { return matrix_; }
    // The frame's matrix combined with every parent's: local to world.
    Matrix GetWorldMatrix() const;

    void Translate(Vector3 offset, CombineOp op) { TranslateMatrix(&matrix_, offset, op); }
    void Rotate(Vector3 axis, float degrees, CombineOp op) {
        RotateMatrix(&matrix_, axis, degrees, op);
    }
    void Transform(const Matrix& m, CombineOp op) { TransformMatrix(&matrix_, m, op); }

    // Tells the frame that its matrix was written directly. World matrices are computed when
    // asked, so this and UpdateObjects only count the changes (tests watch them).
    void MarkChanged() { ++changeCount_; }
    void UpdateObjects() { ++changeCount_; }
    int ChangeCount() const { return changeCount_; }

    // Links child below this frame, detaching it from its former parent first.
    void AddChild(Frame* child);
    void RemoveChild(Frame* child);
    Frame* GetParent() const { return parent_; }
    const std::vector<Frame*>& GetChildren() const { return children_; }

private:
    Matrix matrix_;
    Frame* parent_ = nullptr;
    std::vector<Frame*> children_;
    int changeCount_ = 0;
};

} // namespace platform::scene
