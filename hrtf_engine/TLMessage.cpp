#include "hrtf_engine/TLMessage.h"

#include <atomic>
#include <cstdio>

namespace {

void WriteToStderr(const char* text, const char* caption) {
    std::fprintf(stderr, "%s: %s\n", caption != nullptr ? caption : "",
                 text != nullptr ? text : "");
}

std::atomic<TLMessageHandler> gHandler{&WriteToStderr};

} // namespace

void TLShowMessage(const char* text, const char* caption) {
    gHandler.load(std::memory_order_acquire)(text, caption);
}

TLMessageHandler TLSetMessageHandler(TLMessageHandler handler) {
    return gHandler.exchange(handler != nullptr ? handler : &WriteToStderr,
                             std::memory_order_acq_rel);
}
