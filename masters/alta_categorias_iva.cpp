// The default VAT categories.
#include "masters/alta_categorias_iva.h"

#include "dictionary/error_reporter.h"
#include "dictionary/table_access.h"
#include "dictionary/table_relations.h"
#include "dictionary/traced_lock.h"
#include "runtime/data/errors.h"
#include "runtime/data/transaction.h"

namespace merix::masters {

using dictionary::CategIVARecord;

namespace {

// Rates are written as decimal texts ("10.5").
CategIVARecord Categoria(std::int16_t codigo, std::string_view descripcion,
                         std::string_view alicuota1, std::string_view alicuota2,
                         std::uint8_t discrimina, std::string_view letra, std::uint8_t monotributo,
                         std::uint8_t inscripto, std::uint8_t articulos, std::uint8_t exento) {
  CategIVARecord r;
  r.Cod_Iva = codigo;
  r.Descripcion = descripcion;
  // Both rates are unwrapped without a check, so each text passed in must be a well-formed
  // decimal; "0" stands for no rate, not an empty text.
  r.Alicuota1 = core::Decimal::Parse(alicuota1).value();
  r.ALICUOTA2 = core::Decimal::Parse(alicuota2).value();
  r.DiscriminaIVA = discrimina;
  r.LETRACOMPROBANTE = letra;
  r.MONOTRIBUTO = monotributo;
  r.RESPONSABLEINSCRIPTO = inscripto;
  r.SoloArticulos = articulos;
  r.IVAEXENTO = exento;
  return r;
}

// Adds the eight records, with their codes, on the thread's open transaction; false (already
// shown) at the first failure.
bool AgregaCategorias(dictionary::TableRelations& iva) {
  // Stops at the first record refused and leaves those already added on the open transaction, so
  // the caller must not commit after a false.
  for (const CategIVARecord& categoria : CategoriasIVAPorDefecto()) {
    iva.Access().File().Clear();
    iva.Access().Buffer<CategIVARecord>() = categoria;
    // The codes come from the list, 1 to 8, and are not assigned on insertion.
    if (!iva.Insert(dictionary::Codes::kAsGiven)) return false;
  }
  return true;
}

}  // namespace

const std::vector<CategIVARecord>& CategoriasIVAPorDefecto() {
  // Built once, on the first call, and shared from then on. Row 3 reads: code 3, rates 21 and
  // 10.5, VAT itemised, letter A, not Monotributo, registered, not for articles, not exempt. Rows
  // 6 to 8 set the articles flag and carry no letter; the browse's modes tell the two groups apart
  // by that flag.
  static const std::vector<CategIVARecord> categorias = {
      Categoria(1, "Consumidor Final", "21", "0", 0, "C", 0, 0, 0, 0),
      Categoria(2, "Responsable Inscripto", "21", "0", 1, "A", 0, 1, 0, 0),
      Categoria(3, "Responsable No Inscripto", "21", "10.5", 1, "A", 0, 1, 0, 0),
      Categoria(4, "Responsable Monotributo", "21", "0", 0, "B", 1, 0, 0, 0),
      Categoria(5, "Responsable Exento", "0", "0", 0, "B", 0, 0, 0, 1),
      Categoria(6, "21%", "21", "0", 0, "", 0, 0, 1, 0),
      Categoria(7, "10.5%", "10.5", "0", 0, "", 0, 0, 1, 0),
      Categoria(8, "27%", "27", "0", 0, "", 0, 0, 1, 0),
  };
  return categorias;
}

void AltaCategoriasIVA() {
  dictionary::ProcedureScope scope("AltaCategoriasIVA");
  dictionary::ErrorReporter& errores = dictionary::ErroresGlobales();
  // The relations and the access below belong to the same file: records are added through the
  // first, while opening and closing go through the second.
  dictionary::TableRelations& relaciones = dictionary::Relations(dictionary::CategIVADecl());
  dictionary::TableAccess& iva = relaciones.Access();

  // The file is created inside the transaction too, so that a failure leaves it missing and the
  // next start fills it again.
  rt::Transaction transaccion;
  if (!transaccion.Started()) {
    errores.Show(dictionary::MessageId::kTransactionFailed,
                 dictionary::MessageContext::ForFile(iva.Label()));
    return;
  }
  if (!iva.Open()) {  // already shown
    return;
  }
  // After a failed insert the commit is skipped, and the transaction is still uncommitted when
  // `transaccion` goes out of scope, after the file is closed.
  bool hecho = AgregaCategorias(relaciones);
  if (hecho && !transaccion.Commit()) {
    // The context is taken before the rollback, so that what it holds describes the failed commit
    // and not the state the rollback leaves.
    dictionary::MessageContext falla = dictionary::MessageContext::ForFile(iva.Label());
    transaccion.Rollback();
    errores.Show(dictionary::MessageId::kAddFailed, falla);
  }
  iva.Close();
}

}  // namespace merix::masters
