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
    if (root->parent_ != nullptr) {
        root->parent_->RemoveChild(root);
    }
    // Every frame below goes too, so nobody needs to be taken out of its parent's list one by
    // one (which costs the length of that list each time).
    std::vector<const Frame*> frames = HierarchyOrder(root);
    for (const Frame* f : frames) {
        auto* frame = const_cast<Frame*>(f);
        frame->parent_ = nullptr;
        frame->children_.clear();
    }
    for (const Frame* f : frames) {
        delete f;
    }
}

std::vector<const Frame*> Frame::HierarchyOrder(const Frame* root) {
    std::vector<const Frame*> order;
    if (root == nullptr) {
        return order;
    }
    std::vector<const Frame*> pending{root};
    while (!pending.empty()) {
        const Frame* frame = pending.back();
        pending.pop_back();
        order.push_back(frame);
        // Last child first onto the stack, so that the first child comes out next.
        pending.insert(pending.end(), frame->children_.rbegin(), frame->children_.rend());
    }
    return order;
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
