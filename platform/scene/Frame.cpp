#include "platform/scene/Frame.h"

#include <algorithm>

namespace platform::scene {

Frame::~Frame() {
    if (parent_ != nullptr) {
        parent_->RemoveChild(this);
    }
    for (Frame* child : children_) {
        child->parent_ = nullptr;
    }
}

void Frame::DestroyHierarchy(Frame* root) {
    if (root == nullptr) {
        return;
    }
    std::vector<Frame*> children = root->children_;
    for (Frame* child : children) {
        DestroyHierarchy(child);
    }
    delete root;
}

Matrix Frame::GetWorldMatrix() const {
    Matrix world = matrix_;
    for (const Frame* p = parent_; p != nullptr; p = p->parent_) {
        world = Multiply(world, p->matrix_);
    }
    return world;
}

void Frame::AddChild(Frame* child) {
    if (child == nullptr || child == this) {
        return;
    }
    if (child->parent_ != nullptr) {
        child->parent_->RemoveChild(child);
    }
    child->parent_ = this;
    children_.push_back(child);
}

void Frame::RemoveChild(Frame* child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) {
        return;
    }
    children_.erase(it);
    child->parent_ = nullptr;
}

} // namespace platform::scene
