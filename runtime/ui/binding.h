// What ties a control to its variable: Display gives the text the control shows, Take stores what
// the user left in the control (false, with a Spanish message, when the text does not fit the
// variable; the variable is then left as it was). Check boxes and option groups use the same seam
// with their values as texts.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/core/text.h"

namespace merix::rt {

class Binding {
 public:
  virtual ~Binding() = default;
  virtual std::string Display() const = 0;
  virtual bool Take(std::string_view text, std::string& error) = 0;
};

// A text variable of any width: the text is kept as typed.
std::unique_ptr<Binding> BindText(std::string& variable);

// A STRING(N): refuses a text longer than N characters or outside Windows-1252.
template <std::size_t N>
std::unique_ptr<Binding> BindText(core::FixedString<N>& variable);

// A whole number; "" counts as 0.
std::unique_ptr<Binding> BindNumber(long& variable);

// A check box's variable: `on` while ticked, `off` otherwise.
std::unique_ptr<Binding> BindCheck(long& variable, long on = 1, long off = 0);

// Any variable through two functions (the pictures of runtime/core build on this).
std::unique_ptr<Binding> BindWith(std::function<std::string()> display,
                                  std::function<bool(std::string_view, std::string&)> take);

// ---- details ------------------------------------------------------------------------------------

template <std::size_t N>
std::unique_ptr<Binding> BindText(core::FixedString<N>& variable) {
  return BindWith([&variable] { return variable.Text(); },
                  [&variable](std::string_view text, std::string& error) {
                    if (!core::TextFits(text, N)) {
                      error = "El texto no cabe en el campo: admite " + std::to_string(N) +
                              " caracteres del juego de caracteres Windows-1252.";
                      return false;
                    }
                    variable = text;
                    return true;
                  });
}

}  // namespace merix::rt
