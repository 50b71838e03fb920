// WhatsNew: the change-history window "Historial de Modificaciones". It reads "Historial.txt"
// from the data folder and shows every line as one or more coloured rows, by the line's first
// character: "!" in the first column is a bold title, never wrapped; "!" after blanks, "+", "*",
// "-" and "%" are items in their own colours whose continuation rows are indented by 4; "=" keeps
// the colour and indents by 6; any other line keeps the colour and indent of the line before.
// Lines longer than 80 characters are wrapped at a blank.
#pragma once

#include <string>
#include <vector>

#include "runtime/ui/control.h"

namespace merix::shell {

struct FilaHistorial {
  std::string texto;  // at most 255 characters
  int estilo = 0;     // 0 plain; 1 title; 2 to 6 the item kinds
  bool operator==(const FilaHistorial&) const = default;
};

// The rows of the history's lines, in order.
std::vector<FilaHistorial> ArmarFilasHistorial(const std::vector<std::string>& lineas);

// The text colour of a style (kNoColor for the plain style).
rt::Color ColorEstiloHistorial(int estilo);

void WhatsNew();

}  // namespace merix::shell
