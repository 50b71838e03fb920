// The error service: numbered messages with their titles, texts, icons and buttons, the
// %-macros, the pending message and the per-thread procedure names.
#include "dictionary/error_reporter.h"
#include "dictionary/traced_lock.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace merix::dictionary {
namespace {

// Catches both outcomes of a message, the box shown and the call that would end the program, in
// the order they happen. The hook reads answer_ at the moment of each call, so a test may change
// the reply between two messages.
class ErrorReporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ErroresGlobales().SetMessageHook([this](const rt::MessageArgs& args) {
      shown_.push_back(args);
      return answer_;
    });
    // Records the number instead of ending the program, which would take the test run with it.
    ErroresGlobales().SetFatalHandler([this](MessageId id) { fatal_.push_back(id); });
  }
  // The reporter is shared by the whole program and both hooks hold this fixture's address, so
  // they must go before the fixture is destroyed. A message left pending is dropped too, or the
  // next test could show it.
  void TearDown() override {
    ErroresGlobales().SetMessageHook(nullptr);
    ErroresGlobales().SetFatalHandler(nullptr);
    ErroresGlobales().ClearPending();
  }
  std::vector<rt::MessageArgs> shown_;
  std::vector<MessageId> fatal_;
  unsigned answer_ = rt::button::Ok;
};

TEST_F(ErrorReporterTest, NumberedMessagesShowTheirTitleAndTextWithTheMacrosReplaced) {
  struct Case {
    MessageId id;
    MessageContext context;
    const char* title;
    const char* text;
  };
  MessageContext ventas;
  ventas.file = "Ventas";
  // Only the first error pair is filled in, so the text shows "Acceso denegado (5)" and no second
  // part for the file error.
  MessageContext denied = ventas;
  denied.error_code = 5;
  denied.error = "Acceso denegado";
  MessageContext range;
  range.field = "Prioridad de la tarea";
  range.message = "1 .. 6";
  MessageContext missing;
  missing.field = "Código de Proveedor (Uso interno)";
  missing.message = "Proveedores";
  MessageContext dup;
  dup.message = "Descripcion";
  // Each message takes only the values that its text names: the file, the field, the free message
  // or the error. The layout of the texts, such as the space before the last full stop in the
  // delete message, is part of what is compared.
  const Case cases[] = {
      {MessageId::kWriteDenied, ventas, "Acceso Denegado",
       "No pudo obtener acceso de escritura en Tabla Ventas"},
      {MessageId::kDeleteFailed, denied, "Registro no fue Borrado",
       "Un error (Acceso denegado (5)) fue experimentado al borrar del Archivo Ventas ."},
      {MessageId::kDuplicateKey, dup, "Error Clave Duplicada",
       "Agregar este registro crea una clave duplicada para la clave: Descripcion"},
      {MessageId::kNotInFile, missing, "Field contents error",
       "The value of Código de Proveedor (Uso interno) must be found in the Proveedores file."},
      {MessageId::kOutOfRange, range, "Error de Rango",
       "El valor de Prioridad de la tarea debe ser entre 1 .. 6."},
      {MessageId::kInvalidKey, ventas, "Clave Inválida",
       "Ventas : Clave inválida. Clave debe ser reconstruida."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(NumberOf(c.id));
    shown_.clear();
    EXPECT_EQ(ErroresGlobales().Show(c.id, c.context), Answer::kOk);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].caption, c.title);
    EXPECT_EQ(shown_[0].text, c.text);
    EXPECT_EQ(shown_[0].icon, rt::kIconExclamation);
    EXPECT_EQ(shown_[0].buttons, "1");
  }
  // None of these messages is fatal, so the handler must not have been called for any of them.
  EXPECT_TRUE(fatal_.empty());
}

TEST_F(ErrorReporterTest, TheTableHoldsEveryNamedMessageInNumberOrder) {
  using M = MessageId;
  for (M id : {M::kReadFailed,
               M::kWriteDenied,
               M::kAddFailed,
               M::kChangedElsewhere,
               M::kChangedElsewhereShown,
               M::kConfirmDelete,
               M::kCreateFailed,
               M::kDeleteFailed,
               M::kDuplicateKey,
               M::kNotInFile,
               M::kNotInList,
               M::kOutOfRange,
               M::kTransactionFailed,
               M::kOpenFailed,
               M::kUpdateFailed,
               M::kKeyNotRebuilt,
               M::kInvalidKey,
               M::kReferencedOnDelete,
               M::kReferencedOnUpdate,
               M::kAutoNumberFailed,
               M::kDeleteRetry,
               M::kLinkDoesNotFit,
               M::kControlCharacter})
    EXPECT_NE(FindMessage(id), nullptr) << NumberOf(id);
  // Number 3 has no entry in the table, and the search answers null instead of a neighbouring
  // message.
  EXPECT_EQ(FindMessage(static_cast<M>(3)), nullptr);
  const auto& table = MessageTable();
  // Starting at 1 gives every entry a predecessor to compare with. The strict comparison also
  // rejects two entries with the same number.
  for (std::size_t i = 1; i < table.size(); ++i)
    EXPECT_LT(NumberOf(table[i - 1].id), NumberOf(table[i].id));
}

TEST_F(ErrorReporterTest, AQuestionOffersYesAndNoWithYesTheDefault) {
  // The box returns a button and Show turns it into an Answer, so both replies are tried, each on
  // a different question.
  answer_ = rt::button::No;
  EXPECT_EQ(ErroresGlobales().Show(MessageId::kConfirmDelete, {}), Answer::kNo);
  answer_ = rt::button::Yes;
  EXPECT_EQ(ErroresGlobales().Show(MessageId::kAutoNumberFailed, {}), Answer::kYes);
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[0].caption, "Confirmar Borrado");
  EXPECT_EQ(shown_[0].text, "¿ Está seguro que desea eliminar el registro seleccionado?");
  EXPECT_EQ(shown_[0].buttons, "6");
  EXPECT_EQ(shown_[0].default_button, rt::button::Yes);
  EXPECT_EQ(shown_[0].icon, rt::kIconQuestion);
}

TEST_F(ErrorReporterTest, AFatalMessageSaysTheProgramEndsAndThenEndsIt) {
  MessageContext c;
  c.file = "Clientes";
  c.error_code = 2;
  c.error = "Archivo no encontrado";
  // With both pairs filled in, the text joins them with a dash, each with its code in brackets:
  // "Archivo no encontrado (2) - unable to open database file (14)".
  c.file_error_code = 14;
  c.file_error = "unable to open database file";
  ErroresGlobales().Show(MessageId::kOpenFailed, c);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].caption, "Error de Acceso");
  EXPECT_EQ(shown_[0].text,
            "Archivo (Clientes) no pudo ser abierto.  Error: Archivo no encontrado (2) - unable "
            "to open database file (14).  Press OK to end this application");
  EXPECT_EQ(shown_[0].icon, rt::kIconHand);
  // One entry means the handler was called exactly once, with the number of the message just
  // shown.
  EXPECT_EQ(fatal_, std::vector<MessageId>{MessageId::kOpenFailed});
}

TEST_F(ErrorReporterTest, MacrosAreReadLongestFirstAndOnlyOnce) {
  MessageContext c;
  c.file = "Notas";
  c.file_error = "disco lleno";
  c.file_error_code = 13;
  c.message = "%File";  // a value is not read again for macros
  {
    // %Procedure takes its value from the scope open on this thread, so Expand has to run before
    // the scope ends.
    ProcedureScope scope("Notas");
    // %FileErrorCode begins with both %File and %FileError. Reading the shortest name first would
    // turn it into "NotasErrorCode" instead of 13. %Message becomes "%File" and stays so, and an
    // unknown %x is left as written.
    EXPECT_EQ(ErroresGlobales().Expand("%File/%FileError/%FileErrorCode/%Message/%Procedure/%x", c),
              "Notas/disco lleno/13/%File/Notas/%x");
  }
  // An error text given in the context wins over the file error, which is still set to "disco
  // lleno" here.
  c.error_text = "el número no cabe";
  EXPECT_EQ(ErrorTextOf(c), "el número no cabe");
}

TEST_F(ErrorReporterTest, WithoutAHookMessagesGoToTheRuntimesMessageBox) {
  // With the fixture's hook gone the reporter falls back to the runtime's message box, which has a
  // hook of its own.
  ErroresGlobales().SetMessageHook(nullptr);
  std::vector<std::string> captions;
  rt::SetMessageHook([&](const rt::MessageArgs& args) {
    // The caption is optional in the arguments, so a missing one is recorded as an empty text.
    captions.push_back(args.caption.value_or(""));
    return rt::button::Ok;
  });
  ErroresGlobales().Show(MessageId::kWriteDenied, {});
  // The hook refers to the local list of captions and must be removed before the list goes out of
  // scope.
  rt::SetMessageHook(nullptr);
  EXPECT_EQ(captions, std::vector<std::string>{"Acceso Denegado"});
}

TEST_F(ErrorReporterTest, AnUnknownNumberIsStillShown) {
  MessageContext c = MessageContext{};
  c.file = "Ventas";
  // The number is cast because no named message has it. The text must still carry both the number
  // and the file, so that the failure can be traced to its source.
  ErroresGlobales().Show(static_cast<MessageId>(47), c);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_NE(shown_[0].text.find("47"), std::string::npos);
  EXPECT_NE(shown_[0].text.find("Ventas"), std::string::npos);
}

TEST_F(ErrorReporterTest, APendingMessageWaitsForTheCallerAndIsShownOnce) {
  MessageContext c;
  c.file = "Clientes";
  ErroresGlobales().SetPending(MessageId::kDeleteFailed, c);
  EXPECT_EQ(ErroresGlobales().Pending(), MessageId::kDeleteFailed);
  EXPECT_TRUE(shown_.empty());
  // The first call shows the message and clears it, so the second finds nothing pending and shows
  // no box.
  ErroresGlobales().ShowPending();
  ErroresGlobales().ShowPending();
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].caption, "Registro no fue Borrado");
  EXPECT_FALSE(ErroresGlobales().Pending());
}

TEST_F(ErrorReporterTest, EachProcedureScopeNamesItsProcedureOnItsOwnThreadUntilItEnds) {
  ErrorReporter& e = ErroresGlobales();
  std::vector<std::string> other;
  {
    ProcedureScope principal("Principal");
    try {
      ProcedureScope examinar("ExaminarClientes");
      // The new thread starts with no procedures of its own, so its list holds only the one opened
      // there, though two are open on the main thread. The join comes at once, so the list is
      // complete before it is read.
      std::thread([&] {
        ProcedureScope libro("LibroIVAVentas");
        other = e.Procedures();
      }).join();
      EXPECT_EQ(e.CurrentProcedure(), "ExaminarClientes");
      // Leaving by an exception still runs the destructor of the inner scope, which takes its name
      // off the list and leaves "Principal" as the current one.
      throw std::runtime_error("salida por excepción");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(other, std::vector<std::string>{"LibroIVAVentas"});
    EXPECT_EQ(e.Procedures(), std::vector<std::string>{"Principal"});
  }
  // With every scope closed the name is empty, not the last one used.
  EXPECT_EQ(e.CurrentProcedure(), "");
}

}  // namespace
}  // namespace merix::dictionary
