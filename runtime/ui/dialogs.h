// The font and colour dialogs as a procedure thread asks for them through the back end: the Qt
// back end shows its dialogs, the headless one gives the answer a test queued
// (HeadlessDriver::AnswerDialog) or "cancelled". The calling thread waits for the answer; the UI
// server does not.
//
//   std::optional<Color> c = ChooseColor(window, "Seleccione Color", 16443110);
//   if (c) ...   // nullopt: the user cancelled
#pragma once

#include <optional>
#include <string_view>

#include "runtime/ui/control.h"

namespace merix::rt {

// The dialogs of a StandardDialog request, in the request's `width`.
inline constexpr int kDialogFont = 3;
inline constexpr int kDialogColor = 4;

// The font dialog, opened with `start`; the name and size chosen (the rest as `start` had it).
std::optional<Font> ChooseFont(int window, std::string_view title, const Font& start);
// The colour dialog, opened with `start` (0x00BBGGRR).
std::optional<Color> ChooseColor(int window, std::string_view title, Color start);

}  // namespace merix::rt
