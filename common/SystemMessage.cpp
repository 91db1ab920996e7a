/*
 * Gives the system's text for a Windows error, trimmed of its trailing white space.
 */
#include "SystemMessage.h"

#include "platform/Windows.h"

#include <cwctype>

std::wstring SystemMessage(DWORD error)
{
    wchar_t text[512] = {};
    // FormatMessageW returns zero on failure, so an error the system has no text for gives an
    // empty string.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        text, sizeof text / sizeof text[0], nullptr);
    std::wstring message(text, length);
    while (!message.empty() && std::iswspace(message.back()))
        message.pop_back();
    return message;
}
