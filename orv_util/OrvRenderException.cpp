/*
 * Swaps a null message for "" first, since std::string cannot take null.
 */
#include "orv_util/OrvRenderException.h"

COrvRenderException::COrvRenderException(const char* messageText, int errorCode)
    : message(messageText != nullptr ? messageText : ""), code(errorCode) {}
