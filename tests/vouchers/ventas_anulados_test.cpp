// The recording of cancelled sales vouchers on the headless back end: OK only for complete and
// unused data, the record it stores, and a save that finds the number taken meanwhile.
#include <gtest/gtest.h>

#include "runtime/core/date.h"
#include "runtime/core/picture.h"
#include "runtime/threads/events.h"
#include "runtime/threads/procedures.h"
#include "tests/vouchers/ventas_fixture.h"
#include "vouchers/ventas.h"

namespace merix::vouchers {
namespace {

using dictionary::VentasRecord;

// Drives the "CargarCpteAnulado" window through the headless driver and checks both what the
// window shows and what reaches the sales table. Each test opens the window with Abrir, fills it
// with Llenar and then presses OK or Cancel. Stored rows are read back with Ventas() and the
// messages shown with Mostrados(). Vouchers that must exist beforehand, or appear while the window
// is open, are inserted directly with AgregarVenta, bypassing the window.
std::string FechaAnulado(long dia) {
  return core::FormatPicture(core::PictureValue(dia), "@d17");
}

class CpteAnuladoTest : public VentasTest {
 protected:
  // Callers must check the result against 0 before using it as a window.
  int Abrir() {
    rt::StartProcedure("CargarCpteAnulado");
    return Ventana(kTituloCpteAnulado);
  }
  // A zero date or an empty type or letter leaves that control untouched, which is how the
  // incomplete cases are made; the number is typed even when it is all zeros. It goes last, when
  // type and letter are already chosen. A failed ASSERT here returns from this helper only, not
  // from the calling test.
  void Llenar(int w, long fecha, const char* tipo, const char* letra, const char* numero) {
    if (fecha) ui_.Type(w, "?Fecha", FechaAnulado(fecha));
    if (*tipo) ui_.Choose(w, "?Tipo", tipo);
    if (*letra) ui_.Choose(w, "?Letra", letra);
    ui_.Type(w, "?Numero", numero);
    ASSERT_TRUE(ui_.Settle(w));
  }
};

TEST_F(CpteAnuladoTest, OkOnlyForCompleteData) {
  struct Caso {
    const char* nombre;
    long fecha;
    const char* tipo;
    const char* letra;
    const char* numero;
    bool ok;
  };
  // Each refused row breaks a single condition. The first and sixth rows bracket the date limit:
  // 31 December 1999 is refused, 1 January 2000 accepted. Date takes month, day, year, so Date(5,
  // 3, 2024) is 3 May.
  const Caso casos[] = {
      {"31/12/1999", core::Date(12, 31, 1999), "FC", "A", "0001-00000001", false},
      {"sin fecha", 0, "FC", "A", "0001-00000001", false},
      {"sin tipo", core::Date(1, 1, 2000), "", "A", "0001-00000001", false},
      {"sin letra", core::Date(1, 1, 2000), "NC", "", "0001-00000001", false},
      {"número 0", core::Date(1, 1, 2000), "NC", "B", "0000-00000000", false},
      {"1/1/2000", core::Date(1, 1, 2000), "ND", "C", "0001-00000001", true},
      {"PR y R", core::Date(5, 3, 2024), "PR", "R", "0001-00000001", true},
      {"OT, X y doce nueves", core::Date(5, 3, 2024), "OT", "X", "9999-99999999", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    int w = Abrir();
    ASSERT_NE(w, 0);
    EXPECT_FALSE(ui_.Control(w, "?OK").enabled);
    Llenar(w, c.fecha, c.tipo, c.letra, c.numero);
    EXPECT_EQ(ui_.Control(w, "?OK").enabled, c.ok);
    if (c.ok) {
      EXPECT_EQ(ui_.FocusName(w), "?OK");
    }
    ui_.Press(w, "?CANCELBUTTON");
    // The next case looks for a window with the same title, so this one must be gone first.
    ASSERT_TRUE(ui_.WaitClosed(w));
    EsperarFin();
  }
  EXPECT_TRUE(Ventas().empty());  // Cancel writes nothing
  EXPECT_TRUE(Mostrados().empty());
}

TEST_F(CpteAnuladoTest, OkStoresAClosedInactiveVoucherWithoutCustomer) {
  VentasRecord previa;
  // The new voucher must take the code after this one, 41.
  previa.Cod_CpteVenta = 40;
  AgregarVenta(previa);
  int w = Abrir();
  ASSERT_NE(w, 0);
  Llenar(w, core::Date(5, 3, 2024), "OT", "X", "9999-99999999");
  ui_.Type(w, "?Notas", "Anulado por error de impresión");
  ASSERT_TRUE(ui_.Settle(w));
  ui_.Press(w, "?OK");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
  std::vector<VentasRecord> ventas = Ventas();
  ASSERT_EQ(ventas.size(), 2u);
  const VentasRecord& v = ventas[1];
  EXPECT_EQ(v.Cod_CpteVenta, 41u);
  EXPECT_EQ(v.Fecha, core::Date(5, 3, 2024));
  EXPECT_EQ(v.TipoComprobante.Text(), "OT");
  EXPECT_EQ(v.LetraComprobante.Text(), "X");
  // The number is stored without its dash, the first group times 100,000,000 plus the second:
  // 9999-99999999 becomes 999999999999, which a double holds exactly.
  EXPECT_EQ(v.NroComprobante, 999999999999.0);
  EXPECT_EQ(v.Notas, "Anulado por error de impresión");
  EXPECT_EQ(v.Cod_Usuario, 7);
  EXPECT_EQ(v.Cod_Cliente, 0);
  EXPECT_EQ(v.ComprobanteCerrado, 1);
  EXPECT_EQ(v.Inactivo, 1);
  EXPECT_EQ(v.ClienteConfirmado, 1);
  EXPECT_EQ(v.ListoParaImprimir, 0);
  EXPECT_EQ(v.Hora, 0);
  EXPECT_TRUE(v.MontoTotal.Value().IsZero());
}

TEST_F(CpteAnuladoTest, ANumberStoredUnderAnyStateIsRefusedOnce) {
  VentasRecord cerrada;
  cerrada.TipoComprobante = "FC";
  cerrada.LetraComprobante = "B";
  // This is 0002-00000005 as stored. The voucher is closed and inactive, yet its number still
  // counts as taken.
  cerrada.NroComprobante = 200000005;
  cerrada.Inactivo = 1;
  cerrada.ComprobanteCerrado = 1;
  AgregarVenta(cerrada);
  int w = Abrir();
  ASSERT_NE(w, 0);
  Llenar(w, core::Date(5, 3, 2024), "FC", "B", "0002-00000005");
  ASSERT_EQ(Mostrados().size(), 1u);
  EXPECT_EQ(Mostrados()[0].caption, "Error");
  EXPECT_EQ(Mostrados()[0].text, "El comprobante ya está cargado");
  // The refusal resets the number to zeros, and a zero number keeps OK disabled.
  EXPECT_EQ(ui_.Value(w, "?Numero"), "0000-00000000");
  EXPECT_EQ(ui_.FocusName(w), "?Numero");
  EXPECT_FALSE(ui_.Control(w, "?OK").enabled);
  // Under another letter the number is free.
  ui_.Choose(w, "?Letra", "A");
  // Has to be typed again because the refusal cleared it.
  ui_.Type(w, "?Numero", "0002-00000005");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_TRUE(ui_.Control(w, "?OK").enabled);
  // Still the one message from before.
  EXPECT_EQ(Mostrados().size(), 1u);
  ui_.Press(w, "?CANCELBUTTON");
  ASSERT_TRUE(ui_.WaitClosed(w));
}

// Another station stores the number after the check let OK through: the press finds it taken,
// writes nothing (no voucher numbered 0 either) and leaves the window with its values.
TEST_F(CpteAnuladoTest, ANumberTakenBeforeTheSaveKeepsTheWindowAndWritesNothing) {
  int w = Abrir();
  ASSERT_NE(w, 0);
  Llenar(w, core::Date(5, 3, 2024), "NC", "A", "0003-00000009");
  ASSERT_TRUE(ui_.Control(w, "?OK").enabled);
  VentasRecord otra;
  otra.TipoComprobante = "NC";
  otra.LetraComprobante = "A";
  otra.NroComprobante = 300000009;
  // Inserted after OK was enabled, so only a check made at the press can find it.
  AgregarVenta(otra);
  ui_.Press(w, "?OK");
  ASSERT_TRUE(ui_.Settle(w));
  ASSERT_TRUE(ui_.IsOpen(w));
  ASSERT_EQ(Mostrados().size(), 1u);
  EXPECT_EQ(Mostrados()[0].text, "El comprobante ya está cargado");
  // The single row is the other station's.
  EXPECT_EQ(Ventas().size(), 1u);
  EXPECT_EQ(ui_.Value(w, "?Fecha"), FechaAnulado(core::Date(5, 3, 2024)));
  EXPECT_EQ(ui_.Value(w, "?Tipo"), "NC");
  // The checks run again: another number is saved.
  ui_.Type(w, "?Numero", "0003-00000010");
  ASSERT_TRUE(ui_.Settle(w));
  ASSERT_TRUE(ui_.Control(w, "?OK").enabled);
  ui_.Press(w, "?OK");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
  ASSERT_EQ(Ventas().size(), 2u);
  EXPECT_EQ(Ventas()[1].NroComprobante, 300000010.0);
}

// OK takes the focus once, when the data becomes complete: the user then goes to the notes, types
// them, blanks included, and they are stored with the voucher.
TEST_F(CpteAnuladoTest, TheNotesTypedAfterTheNumberKeepTheFocusAndAreStored) {
  int w = Abrir();
  ASSERT_NE(w, 0);
  Llenar(w, core::Date(5, 3, 2024), "FC", "A", "0004-00000012");
  ASSERT_EQ(ui_.FocusName(w), "?OK");
  ui_.Key(w, rt::key::Shift + rt::key::Tab);
  ASSERT_TRUE(ui_.Settle(w));
  ASSERT_EQ(ui_.FocusName(w), "?Notas");
  // The trailing blank matters: the window settles before the rest is typed, and the blank must
  // survive between the two words.
  ui_.Keys(w, "Anulado por rotura ");
  ASSERT_TRUE(ui_.Settle(w));
  // The data is still complete, but OK must not take the focus a second time.
  EXPECT_EQ(ui_.FocusName(w), "?Notas");
  ui_.Keys(w, "del papel");
  ui_.Key(w, rt::key::Tab);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_TRUE(ui_.IsOpen(w));
  // Tabbing out of the notes stores nothing; only the press does.
  EXPECT_TRUE(Ventas().empty());
  ui_.Press(w, "?OK");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
  ASSERT_EQ(Ventas().size(), 1u);
  EXPECT_EQ(Ventas()[0].Notas, "Anulado por rotura del papel");
}

}  // namespace
}  // namespace merix::vouchers
