// `ErrorReporter`: the program's numbered messages about its data files and the calling thread's
// stack of procedure names, as one process-wide object `ErroresGlobales()`. A message is found by
// number in the message table, its %-macros are replaced from a MessageContext, and it is shown
// through the reporter's message hook: by default the runtime's message box (runtime/ui), which
// hands it to the program's message window once that window is installed. Tests replace the hook.
//
//   MessageContext c = MessageContext::ForFile("Clientes");  // takes the thread's error status
//   ErroresGlobales().Show(MessageId::kOpenFailed, c);
//   // "Error de Acceso": "Archivo (Clientes) no pudo ser abierto.  Error: ... (5)."
//   //   with "  Press OK to end this application" appended; the program then ends
//
// Notices show "Aceptar"; questions "&Si" and "&No", yes being the default; a fatal message ends
// the program once the user closes it, through the fatal handler (replaceable too). A message
// raised inside the thread's transaction is shown once that transaction has ended (a question is
// then answered No at once), so that other stations never wait on the files for a message box.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/ui/message.h"

namespace merix::dictionary {

enum class MessageKind { kNotice, kQuestion, kFatal };

// The numbered messages, by what they report; the value is the message's number, which the trace
// shows. Each has its entry in MessageTable().
enum class MessageId : int {
  kReadFailed = 1,             // "Error de Retribución"
  kWriteDenied = 2,            // "Acceso Denegado": opened read-only
  kAddFailed = 4,              // "Error en Agregar"
  kChangedElsewhere = 7,       // "Registro no fue Actualizado": may have been changed
  kChangedElsewhereShown = 8,  // "Registro no Actualizado": the other station's record shown
  kConfirmDelete = 11,         // question
  kCreateFailed = 12,          // fatal
  kDeleteFailed = 13,          // "Registro no fue Borrado"
  kDuplicateKey = 15,          // "Error Clave Duplicada"
  kNotInFile = 18,             // a field's code must exist in another file
  kNotInList = 19,             // a field's value must be one of a list
  kOutOfRange = 20,            // a field's value must lie in a range
  kTransactionFailed = 27,     // "Transacción Cancelada"
  kOpenFailed = 29,            // fatal
  kUpdateFailed = 31,          // "Registro no fue Actualizado"
  kKeyNotRebuilt = 32,         // fatal
  kInvalidKey = 33,            // "Clave Inválida"
  kReferencedOnDelete = 36,    // a restricting relation refuses the delete
  kReferencedOnUpdate = 37,    // a restricting relation refuses the change of a linking field
  kAutoNumberFailed = 38,      // question: try again?
  kDeleteRetry = 39,           // question: try again?
  // The program's own messages, numbered past the framework's.
  kLinkDoesNotFit = 101,    // a linking code does not fit the field of a related file that holds it
  kControlCharacter = 102,  // a single-line text holds a line break or another control character
};

// The number of a message, as its texts and the trace show it.
constexpr int NumberOf(MessageId id) {
  return static_cast<int>(id);
}

struct MessageEntry {
  MessageId id = MessageId::kReadFailed;
  MessageKind kind = MessageKind::kNotice;
  std::string_view title;
  std::string_view text;
};

// The numbered messages, in number order.
const std::vector<MessageEntry>& MessageTable();
const MessageEntry* FindMessage(MessageId id);

// What the %-macros of one message stand for.
//   %File          the file's label          %Field   the field's description
//   %Message       the message's own detail  %Procedure the thread's current procedure
//   %ErrorCode     the runtime's error code  %Error   its Spanish text
//   %FileErrorCode, %FileError  the storage engine's own code and text
//   %ErrorText     the error text with its code, and the engine's when it has one
struct MessageContext {
  std::string file;
  std::string field;
  std::string message;
  int error_code = 0;
  std::string error;
  int file_error_code = 0;
  std::string file_error;
  // Replaces what %ErrorText says (a refusal of the program's own rather than the driver's).
  std::optional<std::string> error_text;

  // A context naming the file, with the calling thread's last file error status.
  static MessageContext ForFile(std::string_view file);
};

// The text %ErrorText stands for: "Acceso denegado (5)"; with the engine's own error,
// "Acceso denegado (5) - database is locked (5)".
std::string ErrorTextOf(const MessageContext& context);

// What the user answered.
enum class Answer { kOk, kYes, kNo };

class ErrorReporter {
 public:
  using MessageHook = std::function<unsigned(const rt::MessageArgs&)>;
  using FatalHandler = std::function<void(MessageId id)>;

  ErrorReporter();
  ErrorReporter(const ErrorReporter&) = delete;
  ErrorReporter& operator=(const ErrorReporter&) = delete;

  // Shows message `id`. A question gives kYes or kNo, anything else kOk. A number the table lacks
  // shows a notice that says so, with the context's detail.
  Answer Show(MessageId id, const MessageContext& context);
  // The title and text of message `id` with its macros replaced; "" for a number the table lacks.
  std::string Title(MessageId id, const MessageContext& context) const;
  std::string Text(MessageId id, const MessageContext& context) const;
  // Replaces every %-macro of `text` from the context and the calling thread's procedure.
  std::string Expand(std::string_view text, const MessageContext& context) const;

  // A message that an operation leaves for its caller to show (the failed delete's 13): the
  // calling thread's pending message, replaced by the next one set.
  void SetPending(MessageId id, const MessageContext& context);
  std::optional<MessageId> Pending() const;
  // Shows the pending message and clears it; kOk when nothing was pending.
  Answer ShowPending();
  void ClearPending();

  // The calling thread's procedure names, pushed and removed by each procedure's ProcedureScope
  // (traced_lock.h). The innermost procedure of the calling thread; "" when none.
  std::string CurrentProcedure() const;
  std::vector<std::string> Procedures() const;

  // A null hook puts the runtime's message box back; a null handler the default, which ends the
  // process.
  void SetMessageHook(MessageHook hook);
  void SetFatalHandler(FatalHandler handler);

 private:
  friend class ProcedureScope;
  void EnterProcedure(std::string_view name);
  void LeaveProcedure();

  Answer ShowEntry(const MessageEntry& entry, const MessageContext& context);
  unsigned Present(const rt::MessageArgs& args);
  // Holds a message raised inside the thread's transaction until it ends; false when none runs.
  bool HeldUntilTransactionEnds(rt::MessageArgs& args);

  mutable std::mutex mutex_;  // guards the hook and the handler
  MessageHook hook_;
  FatalHandler fatal_;
};

// The program's one error service.
ErrorReporter& ErroresGlobales();

}  // namespace merix::dictionary
