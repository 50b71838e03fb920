// The duplicate-number check of the sales vouchers, over Copia_Ventas by C_VEN:VEN13.
#include "vouchers/ventas_comunes.h"

#include "dictionary/table_access.h"
#include "runtime/core/text.h"

namespace merix::vouchers {

// Walks the run of records that share the type, letter and number of `v`, and stops at the first
// one whose code is not `propio`.
bool NumeroDuplicado(const dictionary::VentasRecord& v, std::uint32_t propio) {
  if (core::TrimBlanks(v.TipoComprobante.Text()).empty() ||
      core::TrimBlanks(v.LetraComprobante.Text()).empty() || v.NroComprobante == 0)
    return false;
  dictionary::TableAccess& copia = dictionary::Access(dictionary::CopiaVentasDecl());
  if (!copia.Open()) return false;  // already shown
  auto& c = copia.Buffer<dictionary::VentasRecord>();
  c = {};
  c.TipoComprobante = v.TipoComprobante;
  c.LetraComprobante = v.LetraComprobante;
  c.NroComprobante = v.NroComprobante;
  rt::DataFile& archivo = copia.File();
  // The three key fields must be in the buffer by now, as the position is taken from them; Next()
  // then overwrites that buffer, so the loop compares with `v`.
  archivo.SetAt(dictionary::CopiaVentasDecl().KeyIndex("C_VEN:VEN13"));
  bool duplicado = false;
  while (archivo.Next()) {
    if (!core::SameCaseFree(c.TipoComprobante.Text(), v.TipoComprobante.Text()) ||
        !core::SameCaseFree(c.LetraComprobante.Text(), v.LetraComprobante.Text()) ||
        c.NroComprobante != v.NroComprobante)
      break;
    // The voucher's own record is passed over, not taken as the answer: with `propio` 7 and stored
    // codes 7 and 12, the second gives true.
    if (c.Cod_CpteVenta != propio) {
      duplicado = true;
      break;
    }
  }
  // Both ways out of the loop come through here, so the successful Open() above is paired with one
  // Close().
  copia.Close();
  return duplicado;
}

}  // namespace merix::vouchers
