// The registration of the vouchers' procedures.
#include "vouchers/procedimientos_comprobantes.h"

#include "runtime/threads/procedures.h"
#include "vouchers/compras.h"
#include "vouchers/exportacion_afip.h"
#include "vouchers/libro_iva.h"
#include "vouchers/ventas.h"

namespace merix::vouchers {

// Ties each voucher procedure to the text name it is registered under, the function being fixed at
// compile time as a template argument. The text is not checked against the function, so renaming
// one leaves the other unchanged.
void RegistrarProcedimientosComprobantes() {
  rt::RegisterPlainProcedure<ExaminarVentas>("ExaminarVentas");
  rt::RegisterPlainProcedure<FormularioVentas>("FormularioVentas");
  rt::RegisterPlainProcedure<CargarCpteAnulado>("CargarCpteAnulado");
  rt::RegisterPlainProcedure<ExaminarCompras>("ExaminarCompras");
  rt::RegisterPlainProcedure<FormularioCompras>("FormularioCompras");
  rt::RegisterPlainProcedure<ProcesoExportacionAFIPComprasVentas>(
      "ProcesoExportacionAFIPComprasVentas");
  // This entry takes no arguments and builds a fresh declaration, with its own state, at each
  // call.
  rt::RegisterPlainProcedure<LibroIVAVentas>("LibroIVAVentas");
  rt::RegisterPlainProcedure<LibroIVACompras>("LibroIVACompras");
}

}  // namespace merix::vouchers
