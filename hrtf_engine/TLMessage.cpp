/*
 * Passes messages to a handler held in one atomic pointer, which is never null: a null replacement
 * becomes the logging default.
 */
#include "hrtf_engine/TLMessage.h"

#include "platform/system/Log.h"

#include <atomic>

namespace {

std::atomic<TLMessageHandler> gHandler{&TLLogMessage};

} // namespace

void TLLogMessage(const char* text, const char* caption) {
    // Null becomes an empty string, since passing null for %s is undefined behaviour.
    platform::system::Log(platform::system::LogLevel::kError,
                          platform::system::LogCategory::kMessageBox, "%s: %s",
                          caption != nullptr ? caption : "", text != nullptr ? text : "");
}

void TLShowMessage(const char* text, const char* caption) {
    // A concurrent swap does not wait for calls still running in the old handler.
    gHandler.load(std::memory_order_acquire)(text, caption);
}

TLMessageHandler TLSetMessageHandler(TLMessageHandler handler) {
    return gHandler.exchange(handler != nullptr ? handler : &TLLogMessage,
                             std::memory_order_acq_rel);
}
