/*
 * Hands out renderers by slot index and shares one database among those that ask for the same
 * folder. GetRenderer first finds or makes the database, then builds a renderer on it, and only
 * then takes the lock to store it in a slot. Renderers hold plain pointers into the databases, so
 * a database must outlive each renderer made on it.
 */
#include "orv_util/OrvRender.h"

#include "orv_util/OrvRenderException.h"
#include "orv_util/sOrvRender.h"
#include "orv_util/shrtfdbase.h"
#include "orv_util/wOrvRender.h"
#include "orv_util/whrtfdbase.h"
#include "orv_util/wzil22050hrtfdbase.h"

#include <cstring>
#include <exception>
#include <new>

COrvRenderPool::COrvRenderPool(int poolKind) : kind(poolKind) {}

COrvRenderPool::~COrvRenderPool() {
    ReleaseAllRenderers();
    renderers.clear();
    // Renderers are gone before the databases they filter with, which go in the order made.
    for (auto& database : databases) {
        database.reset();
    }
    databases.clear();
}

int COrvRenderPool::GetRenderer(int /*sampleRateHz*/, const char* folder) {
    // An empty text and null must lead to the same database, so only null goes on from here.
    if (folder != nullptr && folder[0] == '\0') {
        folder = nullptr;
    }
    CHrtfdBase* database = FindOrMakeDatabase(folder);
    std::unique_ptr<COrvRender> renderer = MakeRenderer(database);
    if (!renderer) {
        return -1;
    }
    const std::lock_guard<std::mutex> guard(slotLock);
    // The first free slot is used again before the list grows: with slots 0 and 2 taken, the new
    // renderer gets 1.
    for (size_t i = 0; i < renderers.size(); ++i) {
        if (!renderers[i]) {
            renderers[i] = std::move(renderer);
            return static_cast<int>(i);
        }
    }
    try {
        renderers.push_back(std::move(renderer));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return static_cast<int>(renderers.size() - 1);
}

CHrtfdBase* COrvRenderPool::FindOrMakeDatabase(const char* folder) {
    // The last match counts, as the list has always been scanned to its end.
    CHrtfdBase* found = nullptr;
    for (const auto& database : databases) {
        const char* own = database->GetFolder();
        // Null matches only a database without a folder, and strcmp runs only when both texts
        // exist.
        const bool matches =
            folder == nullptr ? own == nullptr : own != nullptr && std::strcmp(own, folder) == 0;
        if (matches) {
            found = database.get();
        }
    }
    if (found != nullptr) {
        return found;
    }
    try {
        // Room is made first, so the push_back below cannot fail once the database is built.
        databases.reserve(databases.size() + 1);
        std::unique_ptr<CHrtfdBase> made;
        if (kind == 0) {
            made = std::make_unique<CsHrtfdBase>(folder);
        } else if (folder != nullptr) {
            made = std::make_unique<CwHrtfdBase>(folder);
        } else {
            made = std::make_unique<CwZil22050HrtfdBase>();
        }
        databases.push_back(std::move(made));
    } catch (const COrvRenderException&) {
        // A database's own error keeps its message and code; other failures become code 0 below.
        throw;
    } catch (const std::bad_alloc&) {
        throw COrvRenderException("Error allocating HrtfdBase", 0);
    } catch (...) {
        throw COrvRenderException("Undefined error", 0);
    }
    return databases.back().get();
}

std::unique_ptr<COrvRender> COrvRenderPool::MakeRenderer(CHrtfdBase* database) const {
    // A renderer that cannot be made is no failure of the pool: the caller gets no renderer and
    // the database stays for the next request.
    try {
        try {
            if (kind == 0) {
                return std::make_unique<CsOrvRender>(database);
            }
            return std::make_unique<CwOrvRender>(database);
        } catch (const std::bad_alloc&) {
            // Turned into the library's exception so that the outer catch answers null for both
            // kinds of failure.
            throw COrvRenderException("Error allocating ORV Render", 0);
        }
    } catch (const COrvRenderException&) {
        return nullptr;
    }
}

bool COrvRenderPool::ReleaseRenderer(int index) {
    std::unique_ptr<COrvRender> released;
    {
        const std::lock_guard<std::mutex> guard(slotLock);
        if (index < 0 || static_cast<size_t>(index) >= renderers.size()) {
            return false;
        }
        // The move leaves null in the slot, so the other renderers keep their indices and a second
        // release also answers true.
        released = std::move(renderers[static_cast<size_t>(index)]);
    }
    // Destroyed outside the lock; the slot is already free.
    return true;
}

bool COrvRenderPool::ReleaseAllRenderers() {
    // Both calls take slotLock themselves, and it is not recursive, so this loop must run without
    // holding it.
    for (int i = 0; i < GetSlotCount(); ++i) {
        if (!ReleaseRenderer(i)) {
            return false;
        }
    }
    return true;
}

COrvRender* COrvRenderPool::GetRendererAt(int index) const {
    const std::lock_guard<std::mutex> guard(slotLock);
    if (index < 0 || static_cast<size_t>(index) >= renderers.size()) {
        return nullptr;
    }
    // The lock covers the lookup only; the caller must keep the slot from being released while it
    // uses the pointer.
    return renderers[static_cast<size_t>(index)].get();
}

int COrvRenderPool::GetSlotCount() const {
    const std::lock_guard<std::mutex> guard(slotLock);
    return static_cast<int>(renderers.size());
}
