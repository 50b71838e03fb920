// The tax authority's four import files of one month: purchase vouchers, purchase VAT rates,
// sales vouchers and sales VAT rates, fixed-width lines in Windows-1252 with CR LF. Plain code:
// the builders turn one voucher (and its customer or supplier) into its lines, `LeerPeriodo`
// reads a month of the data files into the four contents, `EscribirArchivosAfip` writes them into
// "ComprasVentas" of the data folder and `GuardarCorreccionesDocumento` stores the document codes
// the run corrected. The export window (exportacion_afip.cpp) runs them in that order.
//
//   NombreArchivoAfip("ACME SA", 3, 2024, kSufijoComprasCpte)  // "ACMESA-03-2024-ComprasCpte.txt"
//
// Every voucher line keeps the import's rule that its total is the sum of its parts: what the
// voucher's amounts leave over, up to the rounding of its conversions and rate records, goes to
// the concepts outside the taxed net; a voucher that would break the rule otherwise, or whose
// type, letter or rate has no code, is left out with its rate records and named in `avisos`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_ventas_compras.h"
#include "runtime/core/decimal.h"
#include "runtime/core/outcome.h"
#include "runtime/settings/file_set.h"

namespace merix::vouchers {

inline constexpr const char* kSufijoComprasCpte = "-ComprasCpte.txt";
inline constexpr const char* kSufijoComprasAlic = "-ComprasAlic.txt";
inline constexpr const char* kSufijoVentasCpte = "-VentasCpte.txt";
inline constexpr const char* kSufijoVentasAlic = "-VentasAlic.txt";
inline constexpr const char* kCarpetaAfip = ".\\ComprasVentas";

// The published record lengths (without the CR LF that ends each line).
inline constexpr std::size_t kLargoVentaCpte = 266, kLargoVentaAlic = 62;
inline constexpr std::size_t kLargoCompraCpte = 325, kLargoCompraAlic = 84;

// The voucher type code ("001") of a sales voucher by type, letter and the SME credit invoice
// mark; nullopt when the table gives none.
std::optional<std::string> CodigoTipoVenta(std::string_view tipo, std::string_view letra,
                                           bool mipymes);
std::optional<std::string> CodigoTipoCompra(std::string_view tipo, std::string_view letra);
// The rate code of a VAT rate in percent (21.00 gives 5); nullopt for a rate without one.
std::optional<int> CodigoAlicuota(const core::Decimal& alicuota);

// The company name as the file names and the mail subject take it: every blank left out, and the
// characters that cannot stand in a file name ("/", "\") or would split the attachment list (",").
std::string EmpresaSinBlancos(std::string_view empresa);
// "ACMESA-03-2024-ComprasCpte.txt" for `empresa` "ACME SA".
std::string NombreArchivoAfip(std::string_view empresa, int mes, int ano, std::string_view sufijo);

// One voucher's lines (CR LF included), or why it is left out.
struct LineasComprobante {
  std::string comprobante;
  std::vector<std::string> alicuotas;
  std::string identidad;  // type code, point of sale and number (with the seller for purchases)
  std::string omitido;    // non-empty: the voucher is left out, and this names it and says why
  // Non-empty: a text of the voucher's line holds a line end, a NUL or another control
  // character, so the line cannot be written whole; this names the voucher and the field, and
  // the month's files are not written.
  std::string error;
  bool corrige_documento = false;  // its customer's or supplier's document code was 0
};

// A sales voucher with its customer (nullptr when not found).
LineasComprobante ArmarVenta(const dictionary::VentasRecord& v,
                             const dictionary::ClientesRecord* cliente);
// A purchase voucher with its supplier (nullptr when not found).
LineasComprobante ArmarCompra(const dictionary::ComprasRecord& c,
                              const dictionary::ProveedoresRecord* proveedor);

// A month's four contents, what was left out or deserves a look, and the document codes to store.
struct ContenidoAfip {
  std::string compras_cpte, compras_alic, ventas_cpte, ventas_alic;
  std::vector<std::string> avisos;
  std::vector<std::uint16_t> clientes_a_corregir, proveedores_a_corregir;
};

// Reads the purchases (by accounting date) and the sales (by date) of the month on the calling
// thread and builds the four contents. A read that fails before the month's end, or a voucher
// whose line cannot be written whole (LineasComprobante::error), is reported and nothing is
// built.
core::Outcome LeerPeriodo(int mes, int ano, ContenidoAfip& out);

// One file of the run: its name and full path, and the reason it was not written ("" written).
struct ArchivoAfip {
  std::string nombre;
  std::filesystem::path ruta;
  std::string error;
};

// Writes the four files into "ComprasVentas" of the data folder (made when missing) as one set
// (runtime/settings/file_set.h): all four are written beside the month's old ones before the first
// is replaced, and a run cut short leaves the old set or the new one, never a mix. `punto` hears
// the set's steps (for the tests that cut a run between them).
std::vector<ArchivoAfip> EscribirArchivosAfip(
    const ContenidoAfip& contenido, std::string_view empresa, int mes, int ano,
    const std::function<void(rt::FileSetStep, int)>& punto = {});

// Completes the sets of "ComprasVentas" that a run cut short after all four were written (see
// EscribirArchivosAfip); what the program and the export window do as they start, before any of
// the files is read or mailed. How many sets were completed.
int CompletarArchivosAfip();

// Stores 99 for the customers and 80 for the suppliers whose document code is still 0, all in one
// transaction: all or none.
core::Outcome GuardarCorreccionesDocumento(const ContenidoAfip& contenido);

}  // namespace merix::vouchers
