// The sales voucher procedures, registered by name (procedimientos_comprobantes.cpp): the browse,
// the form of one voucher and the recording of a cancelled one. Their declarations on the frames
// live in their own files.
#pragma once

#include "shell/services/browse.h"

namespace merix::vouchers {

// The browse of the sales vouchers, started by the main frame on a thread of its own.
const services::BrowseDecl& DeclExaminarVentas();
void ExaminarVentas();

// The form of one sales voucher, on its caller's thread with the request in SolicitudGlobal.
void FormularioVentas();

// Records a cancelled sales voucher; started on a thread of its own.
void CargarCpteAnulado();
inline constexpr const char* kTituloCpteAnulado = "Carga de Comprobantes anulados";

}  // namespace merix::vouchers
