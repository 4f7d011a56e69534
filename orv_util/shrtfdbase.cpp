/*
 * Reads a folder through the base, then builds the records.
 */
#include "orv_util/shrtfdbase.h"

CsHrtfdBase::CsHrtfdBase(const char* folderText) : HrtfTapSet(RequireFolder(folderText)) {
    BuildRecords();
}

CsHrtfdBase::~CsHrtfdBase() = default;
