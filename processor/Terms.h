#pragma once

// The consent record: a per-user settings file that remembers the accepted terms of use.
namespace Terms
{
// True exactly when the settings file holds "termsVersion" equal to "1.0".
// Opens the file afresh on every call; reading creates no file and no folder.
bool isAccepted();
} // namespace Terms
