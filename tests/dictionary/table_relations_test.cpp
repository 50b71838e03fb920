// The relations objects on real files in a fresh data folder: opening along the relations,
// deletions refused while related records exist, the postcode cascade in one transaction, and
// linking values that a related field cannot hold.
#include "dictionary/table_relations.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "dictionary/archivos_agenda.h"
#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_sistema.h"
#include "dictionary/archivos_ventas_compras.h"
#include "dictionary/campos.h"
#include "dictionary/error_reporter.h"
#include "runtime/data/storage.h"
#include "runtime/data/transaction.h"
#include "runtime/threads/context.h"
#include "tests/dictionary/carpeta_datos.h"

namespace merix::dictionary {
namespace {

// One message box, together with whether this thread was inside a transaction at the moment the
// box appeared.
struct RelationShown {
  std::string caption;
  std::string text;
  bool in_transaction = false;
};

// Records message boxes and answers them from a list, in order, with Ok once the list is empty.
// Add and Read prepare the files: Add goes past the rules and closes the file again, while Read
// leaves it open, which matters to the tests that count uses.
class TableRelationsTest : public testing::CarpetaDatosEnMotor {
 protected:
  void SetUp() override {
    CarpetaDatosEnMotor::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    ErroresGlobales().SetMessageHook([this](const rt::MessageArgs& args) {
      shown_.push_back({args.caption.value_or(""), args.text, rt::InTransaction()});
      unsigned answer = answers_.empty() ? rt::button::Ok : answers_.front();
      if (!answers_.empty()) answers_.erase(answers_.begin());
      return answer;
    });
    // No test here expects a fatal error, so one that arrives is reported as a failure with its
    // number.
    ErroresGlobales().SetFatalHandler([](MessageId id) { FAIL() << "fatal " << NumberOf(id); });
  }

  // Adds a record to a file straight through the driver, without rules.
  template <class Rec>
  static void Add(const rt::FileDecl& decl, const std::function<void(Rec&)>& fill) {
    TableAccess& t = Access(decl);
    ASSERT_TRUE(t.Open());
    // Clears what an earlier Add left in the buffer; fields not filled by the caller are then
    // stored empty or 0.
    t.File().Clear();
    fill(t.Buffer<Rec>());
    ASSERT_TRUE(t.File().Add()) << decl.label << " " << rt::ErrorCode();
    // Gives the use back, so that adding records does not change the use counts that the tests
    // compare.
    t.Close();
  }
  // Reads the record with this primary code into the file's buffer, the file left open.
  template <class Rec>
  static Rec& Read(const rt::FileDecl& decl, const std::function<void(Rec&)>& key) {
    // This use is not given back. Each Read adds one to the file's count, and the reference
    // returned points into the thread's buffer, which the next Read of the same file overwrites.
    TableAccess& t = Access(decl);
    EXPECT_TRUE(t.Open());
    t.File().Clear();
    key(t.Buffer<Rec>());
    EXPECT_TRUE(t.FetchByKey(0)) << decl.label;
    return t.Buffer<Rec>();
  }
  // Reads on a thread of its own, which leaves the caller's buffers and record position alone and
  // shows what another station would find in the file. Values come in the order in which Set(0)
  // and Next deliver the records.
  static std::vector<std::uint32_t> Postcodes(const rt::FileDecl& decl, int field) {
    std::vector<std::uint32_t> out;
    std::thread([&] {
      TableAccess& t = Access(decl);
      EXPECT_TRUE(t.Open());
      t.File().Set(0);
      while (t.File().Next())
        out.push_back(static_cast<std::uint32_t>(ReadInteger(decl, field, t.Record())));
      t.Close();
      rt::CloseThreadConnection();
    }).join();
    return out;
  }

  std::vector<RelationShown> shown_;
  std::vector<unsigned> answers_;
};
MERIX_ON_BOTH_BACKENDS(TableRelationsTest);

// OpenAll follows the relations from file to file, and each file reached gets one use however many
// relations lead to it: the localities belong to customers as well as to suppliers.
TEST_P(TableRelationsTest, OpeningVentasOpensTheFilesItsRelationsLeadTo) {
  TableRelations& ven = Relations(VentasDecl());
  ASSERT_TRUE(Access(ClientesDecl()).Open());  // a use the procedure made itself
  ASSERT_TRUE(ven.OpenAll());
  for (const rt::FileDecl* decl : std::initializer_list<const rt::FileDecl*>{
           &VentasDecl(), &CopiaVentasDecl(), &ProveedoresDecl(), &CategIVADecl(),
           &CondicionesPagoDecl(), &UsuariosDecl(), &LocalidadesDecl(), &ProvinciasDecl(),
           &MediosFinancierosDecl(), &TiposDocumentoDecl(), &RubrosComercialesDecl(),
           &ClasificadorClienteDecl()})
    EXPECT_EQ(Access(*decl).UseCount(), 1) << decl->label;
  // One use from the procedure's own Open and one from OpenAll.
  EXPECT_EQ(Access(ClientesDecl()).UseCount(), 2);
  EXPECT_EQ(Access(ComprasDecl()).UseCount(), 1);  // through the suppliers' purchases
  EXPECT_EQ(Access(TemasDecl()).UseCount(), 0);    // no relation leads to the topics
  ven.CloseAll();
  EXPECT_EQ(Access(VentasDecl()).UseCount(), 0);
  EXPECT_EQ(Access(ProvinciasDecl()).UseCount(), 0);
  // CloseAll gives back what OpenAll took and leaves the procedure's own use in place.
  EXPECT_EQ(Access(ClientesDecl()).UseCount(), 1);

  // A browse forces its file open, then opens it with its related files, and closes them all.
  ASSERT_TRUE(ven.ForceOpen());
  ASSERT_TRUE(ven.OpenAll());
  // The use made by ForceOpen is not counted on top of the one from OpenAll. With 2 here, the
  // single CloseAll below would leave the file open.
  EXPECT_EQ(Access(VentasDecl()).UseCount(), 1);
  EXPECT_EQ(Access(CopiaVentasDecl()).UseCount(), 1);
  ven.CloseAll();
  EXPECT_EQ(Access(VentasDecl()).UseCount(), 0);
  EXPECT_EQ(Access(CopiaVentasDecl()).UseCount(), 0);
}

// Deletes the same category while a customer refers to it and again after the customer has moved.
// The related record is looked for inside the transaction, and the refusal is shown after it has
// ended.
TEST_P(TableRelationsTest, DeletingACategoryInUseIsRefusedInsideTheTransaction) {
  Add<CategIVARecord>(CategIVADecl(), [](auto& r) { r.Cod_Iva = 1; });
  Add<CategIVARecord>(CategIVADecl(), [](auto& r) { r.Cod_Iva = 2; });
  Add<ClientesRecord>(ClientesDecl(), [](auto& r) {
    r.Cod_Cliente = 7;
    r.COD_IVA = 1;
  });
  TableRelations& iva = Relations(CategIVADecl());
  Read<CategIVARecord>(CategIVADecl(), [](auto& r) { r.Cod_Iva = 1; });

  answers_ = {rt::button::No};  // "¿ Está seguro ...?" answered no
  // The user declines, so the question is the single box: the related files are not yet reported
  // on.
  EXPECT_FALSE(iva.Delete(true));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].caption, "Confirmar Borrado");

  shown_.clear();
  EXPECT_FALSE(iva.Delete(false));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].caption, "Error de Integridad Referencial (Borrado)");
  EXPECT_EQ(shown_[0].text,
            "Este registro esta siendo referenciado desde la tabla Clientes. Este registro no "
            "puede ser eliminado mientras exista esta referencia.");
  // Refused inside the transaction; its message waits until the transaction has ended, so that
  // no other station waits on the files while the box is open.
  EXPECT_FALSE(shown_[0].in_transaction);
  // Both categories are still there after the declined and the refused deletion.
  EXPECT_EQ(Access(CategIVADecl()).File().Records(), 2);

  // With the customer moved to another category, the deletion goes through.
  auto& cli = Read<ClientesRecord>(ClientesDecl(), [](auto& r) { r.Cod_Cliente = 7; });
  cli.COD_IVA = 2;
  // Put writes straight to the file, without the rules or relations of Update.
  ASSERT_TRUE(Access(ClientesDecl()).File().Put());
  shown_.clear();
  Read<CategIVARecord>(CategIVADecl(), [](auto& r) { r.Cod_Iva = 1; });
  EXPECT_TRUE(iva.Delete(false));
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(Access(CategIVADecl()).File().Records(), 1);
  EXPECT_EQ(Access(CategIVADecl()).UseCount(), 2);  // the two Reads' uses: Delete closed its own
}

// Postcode 5000 is used by both a contact and a supplier, and the refusal names the contact's
// file. For sales, the related file is the copy of the sales file, through the credit note field.
TEST_P(TableRelationsTest, DeletionsNameTheFirstRelatedFileFound) {
  Add<LocalidadesRecord>(LocalidadesDecl(), [](auto& r) { r.Cod_Postal = 5000; });
  Add<LocalidadesRecord>(LocalidadesDecl(), [](auto& r) { r.Cod_Postal = 5001; });
  Add<ProveedoresRecord>(ProveedoresDecl(), [](auto& r) {
    r.Cod_Proveedor = 1;
    r.COD_POSTAL = 5000;
  });
  Add<AgendaRecord>(AgendaDecl(), [](auto& r) {
    r.COD_AGENDA = 1;
    r.COD_POSTAL = 5000;
  });
  Add<VentasRecord>(VentasDecl(), [](auto& r) { r.Cod_CpteVenta = 1; });
  Add<VentasRecord>(VentasDecl(), [](auto& r) {
    r.Cod_CpteVenta = 2;
    // Sale 2 names sale 1. In the cases below sale 2 is the one refused, while sale 1 is deleted.
    r.Cod_CpteVenta_NC = 1;  // a credit note on sale 1
  });
  Add<VentasRecord>(VentasDecl(), [](auto& r) { r.Cod_CpteVenta = 3; });
  auto referenced = [](const char* file) {
    return "Este registro esta siendo referenciado desde la tabla " + std::string(file) +
           ". Este registro no puede ser eliminado mientras exista esta referencia.";
  };
  struct Case {
    const char* what;
    const rt::FileDecl& decl;
    // Takes an untyped pointer because the cases cover different record types; each function must
    // cast to the record of its own declaration. The copy shares VentasRecord with the sales.
    std::function<void(void*)> key;
    std::string refusal;  // "" when the deletion goes through
  };
  // The cases share one set of records and run in this order. Both refusals for sale 2 rely on
  // sale 1, so the case that deletes sale 1 has to stay last.
  const Case cases[] = {
      {"locality with a contact and a supplier", LocalidadesDecl(),
       [](void* r) { static_cast<LocalidadesRecord*>(r)->Cod_Postal = 5000; },
       referenced("Agenda")},
      {"locality nobody uses", LocalidadesDecl(),
       [](void* r) { static_cast<LocalidadesRecord*>(r)->Cod_Postal = 5001; }, ""},
      {"credit note naming an existing sale", VentasDecl(),
       [](void* r) { static_cast<VentasRecord*>(r)->Cod_CpteVenta = 2; },
       referenced("Copia_Ventas")},
      {"the credit note through the copy, under the sales rules", CopiaVentasDecl(),
       [](void* r) { static_cast<VentasRecord*>(r)->Cod_CpteVenta = 2; },
       referenced("Copia_Ventas")},
      {"a sale through the copy", CopiaVentasDecl(),
       [](void* r) { static_cast<VentasRecord*>(r)->Cod_CpteVenta = 3; }, ""},
      {"sale without a related voucher", VentasDecl(),
       [](void* r) { static_cast<VentasRecord*>(r)->Cod_CpteVenta = 1; }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shown_.clear();
    TableAccess& t = Access(c.decl);
    ASSERT_TRUE(t.Open());
    std::int64_t before = t.File().Records();
    t.File().Clear();
    c.key(t.Record());
    // Makes the record current, since Delete works on the record last read.
    ASSERT_TRUE(t.FetchByKey(0));
    bool deleted = Relations(c.decl).Delete(false);
    EXPECT_EQ(deleted, c.refusal.empty());
    EXPECT_EQ(t.File().Records(), before - (deleted ? 1 : 0));
    // Asks for the key again from an empty buffer. A count that is right would not show that a
    // neighbouring record had been deleted instead.
    t.File().Clear();
    c.key(t.Record());
    EXPECT_EQ(t.FetchByKey(0), !deleted);  // the record asked for, and no other
    if (c.refusal.empty()) {
      EXPECT_TRUE(shown_.empty());
    } else {
      ASSERT_EQ(shown_.size(), 1u);
      EXPECT_EQ(shown_[0].text, c.refusal);
    }
    t.Close();
  }
}

// The province code is a number and the locality's field is a short text. Code 100 would be cut to
// "10" and match the locality of another province, so a value that does not fit has to stop the
// deletion with its own message.
TEST_P(TableRelationsTest, AProvinceCodeTheLocalitiesCannotHoldIsNotCut) {
  for (std::int16_t code : {10, 100})
    Add<ProvinciasRecord>(ProvinciasDecl(), [code](auto& r) { r.Cod_Provincia = code; });
  Add<LocalidadesRecord>(LocalidadesDecl(), [](auto& r) {
    r.Cod_Postal = 5000;
    r.COD_PROVINCIA = "10";
  });
  TableRelations& prv = Relations(ProvinciasDecl());
  // Province 100 would be looked up as "10", a province the locality does name.
  Read<ProvinciasRecord>(ProvinciasDecl(), [](auto& r) { r.Cod_Provincia = 100; });
  EXPECT_FALSE(prv.Delete(false));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].caption, "Error de Integridad Referencial");
  EXPECT_EQ(shown_[0].text,
            "El valor 100 no cabe en el campo LOC:COD_PROVINCIA de la tabla Localidades. La "
            "operación no se realizó.");
  Read<ProvinciasRecord>(ProvinciasDecl(), [](auto& r) { r.Cod_Provincia = 10; });
  // Code 10 fits the field and is found in the locality, which gives the ordinary refusal for a
  // record in use.
  EXPECT_FALSE(prv.Delete(false));
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[1].caption, "Error de Integridad Referencial (Borrado)");
  // Neither province was deleted: 100 because its code does not fit, and 10 because it is in use.
  EXPECT_EQ(Access(ProvinciasDecl()).File().Records(), 2);
}

// One locality with postcode 5000 and the records that refer to it: one contact, two suppliers and
// two customers. A change of the postcode has to reach all of them or none.
class PostcodeCascade : public TableRelationsTest {
 protected:
  void SetUp() override {
    TableRelationsTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    Add<LocalidadesRecord>(LocalidadesDecl(), [](auto& r) { r.Cod_Postal = 5000; });
    Add<AgendaRecord>(AgendaDecl(), [](auto& r) {
      r.COD_AGENDA = 1;
      r.COD_POSTAL = 5000;
    });
    for (std::uint16_t code : {1, 2})
      Add<ProveedoresRecord>(ProveedoresDecl(), [code](auto& r) {
        r.Cod_Proveedor = code;
        r.COD_POSTAL = 5000;
      });
    // Has no postcode and must keep its 0 through the cascade, which shows that the change goes to
    // matching records and not to the whole file.
    Add<ProveedoresRecord>(ProveedoresDecl(), [](auto& r) { r.Cod_Proveedor = 3; });
    for (std::uint16_t code : {1, 2})
      Add<ClientesRecord>(ClientesDecl(), [code](auto& r) {
        r.Cod_Cliente = code;
        r.COD_POSTAL = 5000;
      });
  }
  // Reads the locality first, so that it is the current record, and then changes its primary key
  // in the buffer. Update has to find the related records by the old code, 5000, although the
  // buffer already holds the new one.
  bool ChangePostcode(std::uint32_t to) {
    auto& loc = Read<LocalidadesRecord>(LocalidadesDecl(), [](auto& r) { r.Cod_Postal = 5000; });
    loc.Cod_Postal = to;
    return Relations(LocalidadesDecl()).Update();
  }
  // Positions of the postcode fields, looked up once for each test and handed to Postcodes.
  const int agenda_ = AgendaDecl().FieldIndex("AGE:COD_POSTAL");
  const int proveedor_ = ProveedoresDecl().FieldIndex("PRO:COD_POSTAL");
  const int cliente_ = ClientesDecl().FieldIndex("CLI:COD_POSTAL");
  const int localidad_ = LocalidadesDecl().FieldIndex("LOC:Cod_Postal");
};
// The backends are chosen for each fixture class by name, so this derived class needs its own
// line.
MERIX_ON_BOTH_BACKENDS(PostcodeCascade);

TEST_P(PostcodeCascade, ANewPostcodeReachesContactsSuppliersAndCustomers) {
  ASSERT_TRUE(ChangePostcode(5010));
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(Postcodes(LocalidadesDecl(), localidad_), (std::vector<std::uint32_t>{5010}));
  EXPECT_EQ(Postcodes(AgendaDecl(), agenda_), (std::vector<std::uint32_t>{5010}));
  // Suppliers 1 and 2 take the new code; supplier 3 keeps its 0.
  EXPECT_EQ(Postcodes(ProveedoresDecl(), proveedor_), (std::vector<std::uint32_t>{5010, 5010, 0}));
  EXPECT_EQ(Postcodes(ClientesDecl(), cliente_), (std::vector<std::uint32_t>{5010, 5010}));
  // The buffer is left with the new code, so a form that goes on with this record shows what was
  // saved.
  EXPECT_EQ(Access(LocalidadesDecl()).Buffer<LocalidadesRecord>().Cod_Postal, 5010u);
}

TEST_P(PostcodeCascade, AFailedLastWriteLeavesEveryFileAsItWas) {
  // Another thread holds the last customer, so the last write of the cascade fails.
  std::promise<void> holding, done;
  std::thread other([&] {
    TableAccess& cli = Access(ClientesDecl());
    EXPECT_TRUE(cli.Open());
    cli.Buffer<ClientesRecord>().Cod_Cliente = 2;
    // Asked for before the read, so that the fetch below takes hold of customer 2 as it reads it.
    cli.File().Hold();
    EXPECT_TRUE(cli.FetchByKey(0));
    holding.set_value();
    done.get_future().wait();
    cli.File().Release();
    cli.Close();
    rt::CloseThreadConnection();
  });
  holding.get_future().wait();
  EXPECT_FALSE(ChangePostcode(5010));
  // Lets the other thread go and joins it before the first ASSERT, which could otherwise leave the
  // test with the thread still waiting.
  done.set_value();
  other.join();
  // One message for the whole cascade, under the caption of the locality's failed change.
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].caption, "Registro no fue Actualizado");
  // The locality, the contact, both suppliers and the first customer come before the held one in
  // the cascade; their old codes show that a late failure takes back the writes made earlier.
  EXPECT_EQ(Postcodes(LocalidadesDecl(), localidad_), (std::vector<std::uint32_t>{5000}));
  EXPECT_EQ(Postcodes(AgendaDecl(), agenda_), (std::vector<std::uint32_t>{5000}));
  EXPECT_EQ(Postcodes(ProveedoresDecl(), proveedor_), (std::vector<std::uint32_t>{5000, 5000, 0}));
  EXPECT_EQ(Postcodes(ClientesDecl(), cliente_), (std::vector<std::uint32_t>{5000, 5000}));
}

}  // namespace
}  // namespace merix::dictionary
