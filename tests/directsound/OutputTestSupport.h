#pragma once
// A DirectSound output on a test device, with its worker held so that a test drives the list
// updates itself, and an output that counts what is registered and marked.

#include "directsound/DSTessaline.h"
#include "platform/sound/TestDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace output_testing {

// Counts the buffers that reach the engine's lists and those marked for deletion.
class CountingOutput : public CDSTessaline {
public:
    using CDSTessaline::CDSTessaline;
    // The most-derived output stops the worker before any destructor changes the object.
    ~CountingOutput() override { Stop(); }

    void AddBuffer(CTLBuffer* buffer) override {
        ++added;
        CDSTessaline::AddBuffer(buffer);
    }
    void DeleteBuffer(CTLBuffer* buffer) override {
        ++deleted;
        CDSTessaline::DeleteBuffer(buffer);
    }
    void UpdateLists() override {
        CDSTessaline::UpdateLists();
        ++listUpdates;
    }

    std::atomic<int> added{0};
    std::atomic<int> deleted{0};
    std::atomic<int> listUpdates{0};
};

// An output at 22050 Hz on a test device whose worker is never released: the test calls
// UpdateLists where the worker would.
class OutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto device = std::make_unique<platform::sound::TestDevice>();
        device_ = device.get();
        output_ = std::make_unique<CountingOutput>(nullptr, 22050, std::move(device));
    }

    // Marks the buffer and lets the list update delete it.
    void Free(CTLBuffer* buffer) {
        output_->DeleteBuffer(buffer);
        output_->UpdateLists();
    }

    // Commits and applies, as the caller's Commit and the worker's next list update do.
    void CommitAndApply() {
        output_->Commit();
        output_->UpdateLists();
    }

    platform::sound::TestDevice* device_ = nullptr; // owned by the output
    std::unique_ptr<CountingOutput> output_;
};

} // namespace output_testing
