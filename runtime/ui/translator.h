// The program's translator of window texts: every window, as it opens, shows its title and its
// controls' captions through it. The runtime holds no table of its own; the program installs the
// function that looks a text up. Without one, or for a text it does not know, the text stands.
//
//   SetWindowTranslator([](std::string_view t) { return t == "&Salir" ? "&Quit" : std::string(t);
//   }); Window w(WindowKind::Dialog, "Salir"); w.Add(ControlType::Button, "?Salir", "&Salir");
//   w.Open();   // the button reads "&Quit"; the title "Salir" stands
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace merix::rt {

using TextTranslation = std::function<std::string(std::string_view)>;

// Installs the translator of every window opened from now on; null for none.
void SetWindowTranslator(TextTranslation translate);
// `text` as the installed translator gives it; `text` itself without one.
std::string TranslateWindowText(std::string_view text);

}  // namespace merix::rt
