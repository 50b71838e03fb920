// The one result type of the program's own functions that may fail: a success, or a message in
// Spanish for the user with the code of the failure. Surfaces whose codes callers read keep
// their own form (the record files' per-thread status, the networking classes' long codes, the
// string library's stored last error, the field checks' RuleFailure); see the README's layout.
//
//   core::Outcome o = ini.Update("Datos", "Servidor", texto);
//   if (!o) Mensaje(o.error);                         // o.error in Spanish, o.code when numbered
//   return core::Outcome::Fail("No hay páginas para imprimir en el rango elegido.");
#pragma once

#include <string>
#include <utility>

namespace merix::core {

struct Outcome {
  std::string error;  // empty on success
  int code = 0;       // the failure's number where it has one (a runtime error code), else 0

  explicit operator bool() const { return error.empty(); }

  static Outcome Ok() { return {}; }
  // A failure always reads as one: a message left empty by mistake becomes a generic text.
  static Outcome Fail(std::string message, int code = 0) {
    if (message.empty()) message = kUnexplained;
    return Outcome{std::move(message), code};
  }

  static constexpr const char* kUnexplained = "La operación no se pudo completar.";
};

}  // namespace merix::core
