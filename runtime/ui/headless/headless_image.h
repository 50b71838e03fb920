// The image the headless back end writes for a window's picture (dialogs.h, SaveWindowImage):
// there is no screen to grab, so a small grey square of its own, as a real JPEG or PNG file.
#pragma once

#include <string>

namespace merix::rt {

// Writes the image to `path` (a path of this system) as a PNG file when `png`, else as a JPEG
// file. False, with nothing left behind, when the file cannot be written.
bool WriteHeadlessImage(const std::string& path, bool png);

}  // namespace merix::rt
