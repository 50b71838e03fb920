// The named system sounds, played on the UI server thread: each runtime sound maps through one
// table to the desktop's event sound of the same meaning, played by the desktop's sound player
// when there is one, and to the terminal bell otherwise.
#pragma once

#include <string>

#include "runtime/ui/backend.h"

namespace merix::rt::qt {

// The desktop event sound for a runtime sound: Sound::Hand -> "dialog-error".
std::string SoundName(Sound sound);
void PlayNamedSound(Sound sound);

}  // namespace merix::rt::qt
