// The pictures MERIX's windows name: the browse buttons and the navigation toolbar, the export
// window's buttons, the frame's tools and the windows' backgrounds. Handed to the runtime with
// the program's identity; the runtime keeps its own message icons and dialog buttons.
#pragma once

#include "runtime/settings/identity.h"

namespace merix::dictionary {

rt::PictureTable IconosPrograma();

}  // namespace merix::dictionary
