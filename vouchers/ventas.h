// The sales voucher procedures, registered by name (procedimientos_comprobantes.cpp): the form of
// one voucher. Their declarations on the frames live in their own files.
#pragma once

namespace merix::vouchers {

// The form of one sales voucher, on its caller's thread with the request in SolicitudGlobal.
void FormularioVentas();

}  // namespace merix::vouchers
