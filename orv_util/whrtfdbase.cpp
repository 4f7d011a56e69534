#include "orv_util/whrtfdbase.h"

CwHrtfdBase::CwHrtfdBase(const char* folderText) : HrtfTapSet(RequireFolder(folderText)) {
    // The 16-bit path has no headroom: a folder's set is brought down by 12 dB, filter 0 included.
    for (float& value : samples) {
        value = value * 0.25f;
    }
    BuildRecords();
}

CwHrtfdBase::~CwHrtfdBase() = default;
