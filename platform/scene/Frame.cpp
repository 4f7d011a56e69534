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

std::vector<const Frame*> Frame::HierarchyOrder(const Frame* root,
                                                std::vector<std::int32_t>* parents) {
    std::vector<const Frame*> order;
    if (parents != nullptr) {
        parents->clear();
    }
    if (root == nullptr) {
        return order;
    }
    // Each waiting frame with the place of its parent in the order.
    std::vector<std::pair<const Frame*, std::int32_t>> pending{{root, -1}};
    while (!pending.empty()) {
        const auto [frame, parent] = pending.back();
        pending.pop_back();
        const auto place = static_cast<std::int32_t>(order.size());
        order.push_back(frame);
        if (parents != nullptr) {
            parents->push_back(parent);
        }
        // Last child first onto the stack, so that the first child comes out next.
        for (auto child = frame->children_.rbegin(); child != frame->children_.rend(); ++child) {
            pending.emplace_back(*child, place);
        }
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
