// The system's text for a Windows error, as logs and boxes show it.
#pragma once

#include "platform/win/Types.h"

#include <string>

// The message of the error without the line end Windows gives it; empty where the system has none.
std::wstring SystemMessage(DWORD error);
