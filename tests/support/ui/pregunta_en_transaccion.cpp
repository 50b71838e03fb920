// Linked into every test program that can show a message box: a question asked while the
// asking thread runs a transaction fails the test that runs, whichever thread asked it. Messages
// with "Aceptar" alone wait for the transaction's end by themselves (runtime/ui/message.h); a
// question would keep every other station's write waiting on the user.
#include <gtest/gtest.h>

#include "runtime/ui/message.h"

namespace {

[[maybe_unused]] const bool kInstalada = [] {
  merix::rt::SetQuestionInTransactionHook([](const merix::rt::MessageArgs& args) {
    ADD_FAILURE() << "Pregunta dentro de una transacción: \"" << args.caption.value_or("")
                  << "\": " << args.text;
  });
  return true;
}();

}  // namespace
