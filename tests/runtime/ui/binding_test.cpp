// Record members bound to a form's controls as they are declared (a DECIMAL member with its places,
// a BYTE flag, a USHORT code), driven through the headless back end: what the user types reaches
// the member, the control shows the member back, and a refused text leaves the member as it was.
#include "runtime/ui/binding.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "runtime/core/picture.h"
#include "runtime/core/stored_decimal.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/procedure_window.h"

namespace merix::rt {
namespace {

using namespace std::chrono_literals;

// The members of a record as a form edits them.
struct Cliente {
  core::StoredDecimal<7, 2> Saldo;
  core::StoredDecimal<3, 2> Alicuota;
  std::uint8_t Inactivo = 0;
  std::uint16_t Codigo = 0;
};

constexpr const char* kPicture = "@n10.2";

core::Decimal Num(const char* text) {
  return *core::Decimal::Parse(text);
}

class RecordBindings : public ::testing::Test {
 protected:
  // Opens the customer form on a procedure thread of its own, with the record's values shown.
  int OpenForm() {
    RegisterProcedure("FormularioBindings", [this](const ProcedureArgs&) {
      ProcedureWindow form(WindowKind::Dialog, "Cliente", "");
      Window& w = form.GetWindow();
      w.Bind(w.Add(ControlType::Entry, "?Saldo"), BindDecimal(cliente_.Saldo));
      w.Bind(w.Add(ControlType::Entry, "?Alicuota"), cliente_.Alicuota, kPicture);
      w.Bind(w.Add(ControlType::Check, "?Inactivo", "Inactivo"), BindCheck(cliente_.Inactivo));
      w.Bind(w.Add(ControlType::Entry, "?Codigo"), BindNumber(cliente_.Codigo));
      form.Run();
      return std::string();
    });
    StartProcedure("FormularioBindings");
    return ui_.WaitWindow("Cliente");
  }
  // Types a text the member must refuse: the reason is shown, the member keeps its value.
  void Refused(int w, const char* control, const char* text, const char* reason) {
    SCOPED_TRACE(std::string(control) + " <- \"" + text + "\"");
    ui_.Type(w, control, text);
    int box = ui_.WaitWindow("Dato no válido");
    ASSERT_NE(box, 0);
    EXPECT_NE(ui_.Text(box, "?Texto").find(reason), std::string::npos) << ui_.Text(box, "?Texto");
    ui_.Press(box, "?Boton1");
    ASSERT_TRUE(ui_.WaitClosed(box));
    ASSERT_TRUE(ui_.Settle(w));
  }
  void TearDown() override { ASSERT_TRUE(WaitForProcedureThreads(5s)); }

  HeadlessDriver ui_;
  Cliente cliente_;  // outlives the form's thread, which the test waits for
};

TEST_F(RecordBindings, MembersTakeWhatIsTypedAndShowItWithTheirPlaces) {
  cliente_.Saldo = Num("-1234.5");
  cliente_.Inactivo = 1;
  int w = OpenForm();
  ASSERT_NE(w, 0);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Value(w, "?Saldo"), "-1234.50");
  EXPECT_TRUE(ui_.Control(w, "?Inactivo").checked);

  ui_.Type(w, "?Saldo", " 99999999999.99 ");
  ui_.Type(w, "?Alicuota", "10.5");
  ui_.Press(w, "?Inactivo");
  ui_.Type(w, "?Codigo", "65535");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(cliente_.Saldo.Value(), Num("99999999999.99"));
  EXPECT_EQ(cliente_.Alicuota.Value(), Num("10.5"));
  EXPECT_EQ(cliente_.Inactivo, 0);
  EXPECT_EQ(cliente_.Codigo, 65535);
  EXPECT_EQ(ui_.Value(w, "?Alicuota"), core::FormatPicture(Num("10.50"), kPicture));

  ui_.Press(w, "?Inactivo");
  ui_.Type(w, "?Saldo", "");  // an emptied amount is zero
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(cliente_.Inactivo, 1);
  EXPECT_TRUE(cliente_.Saldo.Value().IsZero());
  EXPECT_EQ(ui_.Value(w, "?Saldo"), "0.00");
  ui_.CloseBox(w);
}

TEST_F(RecordBindings, ARefusedTextLeavesTheMemberAsItWas) {
  cliente_.Saldo = Num("12.30");
  cliente_.Alicuota = Num("21");
  cliente_.Codigo = 7;
  int w = OpenForm();
  ASSERT_NE(w, 0);
  Refused(w, "?Saldo", "12.345", "admite 2 decimales");  // never rounded away
  Refused(w, "?Saldo", "100000000000", "no cabe en el campo");
  Refused(w, "?Saldo", "doce", "no es un número válido");
  Refused(w, "?Alicuota", "1000", "no cabe en el campo");  // the picture would hold it
  Refused(w, "?Codigo", "65536", "no cabe en el campo");
  Refused(w, "?Codigo", "-1", "no cabe en el campo");
  EXPECT_EQ(cliente_.Saldo.Value(), Num("12.30"));
  EXPECT_EQ(cliente_.Alicuota.Value(), Num("21"));
  EXPECT_EQ(cliente_.Codigo, 7);
  ui_.CloseBox(w);
}

}  // namespace
}  // namespace merix::rt
