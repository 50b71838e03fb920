// The export of the tax authority's import files: the window that asks for the month, writes
// the four files (archivos_afip.h) and mails them to the accountant. Registered by name
// (procedimientos_comprobantes.cpp); the main frame starts it on a thread of its own.
#pragma once

namespace merix::vouchers {

void ProcesoExportacionAFIPComprasVentas();

inline constexpr const char* kTituloExportacionAfip =
    "Generación de archivo para S.I.Ap. Compras y Ventas";
inline constexpr const char* kSeccionExportacionAfip = "ExportaciónCITI";

}  // namespace merix::vouchers
