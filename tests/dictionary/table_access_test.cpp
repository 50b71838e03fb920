// The per-thread file objects on real files in a fresh data folder: priming with initial values
// and numbers, validation with its messages, duplicates, changes inside transactions, deletes,
// opening with its fallbacks, and each thread's own buffers.
#include "dictionary/table_access.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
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
#include "dictionary/error_reporter.h"
#include "dictionary/table_relations.h"
#include "runtime/core/clock.h"
#include "runtime/data/storage.h"
#include "runtime/data/transaction.h"
#include "runtime/threads/context.h"
#include "tests/dictionary/carpeta_datos.h"

namespace merix::dictionary {
namespace {

// The date that the fixture's clock gives, and so the value expected in every date primed with
// today.
constexpr long kToday = 82090;

// One message box as the hook received it; an absent caption is kept as an empty text.
struct Shown {
  std::string caption;
  std::string text;
};

// Replaces the two ways in which the error reporter reaches the user. Message boxes are recorded
// in `shown_` and answered from `answers_`, and fatal errors are recorded in `fatal_`, so that a
// test can go on and look at the result. Other threads stand in for other stations, since each
// thread has its own file objects, buffers and connection.
class TableAccessTest : public testing::CarpetaDatosEnMotor {
 protected:
  void SetUp() override {
    CarpetaDatosEnMotor::SetUp();
    // A fatal assertion or a skip in the base class returns from its own SetUp only, so it has to
    // be asked for here before the rest is set up.
    if (HasFatalFailure() || IsSkipped()) return;
    ErroresGlobales().SetMessageHook([this](const rt::MessageArgs& args) {
      shown_.push_back({args.caption.value_or(""), args.text});
      // Answers are used up from the front, one for each box. Once they have run out, a box is
      // answered with Ok, so a test that expects no question can leave the list empty.
      unsigned answer = answers_.empty() ? rt::button::Ok : answers_.front();
      if (!answers_.empty()) answers_.erase(answers_.begin());
      return answer;
    });
    ErroresGlobales().SetFatalHandler([this](MessageId id) { fatal_.push_back(id); });
  }

  // Waits for the thread to end, which is what allows the work to capture the caller's variables
  // by reference. The connection belongs to the thread and is therefore closed on it, after the
  // work. An ASSERT inside the work leaves the work alone; the connection is still closed.
  static void OnOtherThread(const std::function<void()>& work) {
    std::thread([&] {
      work();
      rt::CloseThreadConnection();
    }).join();
  }
  static std::int64_t RecordsSeenElsewhere(const rt::FileDecl& decl) {
    // Returned when the file cannot be opened, so that a failed open is not taken for an empty
    // file.
    std::int64_t n = -1;
    OnOtherThread([&] {
      TableAccess& t = Access(decl);
      if (t.Open()) n = t.File().Records();
      t.Close();
    });
    return n;
  }

  core::ManualTimeSource clock_{kToday, 1};
  // Declared after `clock_` because it refers to it: members are built in this order and destroyed
  // in reverse, so the clock outlives its use.
  core::ScopedTimeSource scoped_clock_{clock_};
  std::vector<Shown> shown_;
  // A test sets these before the call that asks; the hook removes each one as it is given.
  std::vector<unsigned> answers_;
  std::vector<MessageId> fatal_;
};
MERIX_ON_BOTH_BACKENDS(TableAccessTest);

// A damaged SQLite database file.
class SqliteTableAccessTest : public TableAccessTest {};
MERIX_ON_SQLITE_ONLY(SqliteTableAccessTest);

// Follows a record through its insertion: PrepareInsert numbers it and writes it to the file at
// once, Insert completes that same record, and CancelInsert takes it out again.
TEST_P(TableAccessTest, PrimingAnEmptyClientesNumbersOneAndAddsTheRecordAtOnce) {
  TableAccess& cli = Access(ClientesDecl());
  ASSERT_TRUE(cli.Open());
  auto& rec = cli.Buffer<ClientesRecord>();
  // Text left over from earlier work. Priming has to clear it, or it would end up in the new
  // record.
  rec.Nombre_Cliente = "resto de otra carga";
  ASSERT_TRUE(cli.PrepareInsert());
  EXPECT_EQ(rec.Cod_Cliente, 1);
  EXPECT_EQ(rec.CATEGORIA_CLIENTE, 10);
  EXPECT_EQ(rec.Nombre_Cliente, "");
  EXPECT_TRUE(cli.Held());
  EXPECT_EQ(RecordsSeenElsewhere(ClientesDecl()), 1);  // before any form has opened

  rec.Nombre_Cliente = "Pérez";
  // Completes the held record instead of adding another. The count further down shows it: after
  // the next priming there are 2 records, where a second add here would have made 3.
  ASSERT_TRUE(Relations(cli.Decl()).Insert());
  EXPECT_FALSE(cli.Held());
  ASSERT_TRUE(cli.PrepareInsert());
  EXPECT_EQ(rec.Cod_Cliente, 2);
  EXPECT_EQ(cli.File().Records(), 2);
  // Removes the record that priming had added, which brings the count from 2 back to 1.
  ASSERT_TRUE(cli.CancelInsert());
  EXPECT_EQ(cli.File().Records(), 1);

  // FetchByKey takes the key's value from the buffer, so the code is set first.
  rec.Cod_Cliente = 1;
  ASSERT_TRUE(cli.FetchByKey("CLI:CLI01"));
  EXPECT_EQ(rec.Nombre_Cliente, "Pérez");
  EXPECT_TRUE(shown_.empty());
}

// The number sought here is the second part of a key: ITEM counts anew within each ID, and the ID
// comes from the caller.
TEST_P(TableAccessTest, SaveDetNumbersItemWithinItsId) {
  TableAccess& det = Access(ExpSaveDetDecl());
  ASSERT_TRUE(det.Open());
  auto& rec = det.Buffer<ExpSaveDetRecord>();
  for (auto [id, item] : {std::pair{7, 1}, {7, 2}, {9, 5}}) {
    det.File().Clear();
    rec.ID = id;
    rec.ITEM = static_cast<std::int16_t>(item);
    // Added straight through the file, so that the items keep the numbers chosen here and no
    // numbering takes place.
    ASSERT_TRUE(det.File().Add());
  }
  struct Case {
    std::int32_t id;
    std::int16_t item;
  };
  // The next item is the highest one of the ID plus one: ID 7 has 1 and 2 and gets 3, while ID 9
  // has just 5 and gets 6. IDs 8 and 10 have no items and start at 1; 8 lies between two used IDs
  // and 10 after the last, so neither may borrow a neighbour's number.
  for (Case c : {Case{7, 3}, Case{8, 1}, Case{9, 6}, Case{10, 1}}) {
    det.File().Clear();
    rec.ID = c.id;
    // With true, the ID set just before survives the priming. The plain call in the Clientes test
    // wipes what the buffer held.
    ASSERT_TRUE(det.PrepareInsert(true)) << c.id;
    EXPECT_EQ(rec.ID, c.id);
    EXPECT_EQ(rec.ITEM, c.item) << c.id;
  }
}

// Today comes from the fixture's manual clock, not from the machine, so the dates can be compared
// exactly.
TEST_P(TableAccessTest, ComprasPrimesItsTypeAndTodayInBothDates) {
  TableAccess& cmp = Access(ComprasDecl());
  ASSERT_TRUE(cmp.Open());
  ASSERT_TRUE(cmp.PrepareInsert());
  const auto& rec = cmp.Buffer<ComprasRecord>();
  EXPECT_EQ(rec.Cod_Compra, 1u);
  EXPECT_EQ(rec.TipoComprobante, "FC");
  EXPECT_EQ(rec.Fecha, kToday);
  EXPECT_EQ(rec.Fecha_Pago, kToday);
}

// CopiaVentas is a second file object over the sales file, with a buffer and a held state of its
// own. Numbering and initial values have to come from Ventas without disturbing the Ventas buffer.
TEST_P(TableAccessTest, CopiaVentasPrimesThroughVentasAndHoldsTheRecordItself) {
  TableAccess& ven = Access(VentasDecl());
  TableAccess& copia = Access(CopiaVentasDecl());
  EXPECT_EQ(copia.Copied(), &ven);
  ASSERT_TRUE(ven.Open());
  ASSERT_TRUE(copia.Open());
  auto& v = ven.Buffer<VentasRecord>();
  v.Cod_CpteVenta = 4;
  v.TipoComprobante = "NC";
  // Stores sale 4, so that the number primed through the copy must be 5.
  ASSERT_TRUE(ven.File().Add());

  ASSERT_TRUE(copia.PrepareInsert());
  const auto& c = copia.Buffer<VentasRecord>();
  EXPECT_EQ(c.Cod_CpteVenta, 5u);
  EXPECT_EQ(c.TipoComprobante, "FC");
  EXPECT_EQ(v.Cod_CpteVenta, 4u);  // the sales buffer is as it was
  EXPECT_EQ(v.TipoComprobante, "NC");
  EXPECT_TRUE(copia.Held());
  EXPECT_FALSE(ven.Held());
  // Counted through Ventas although the copy did the adding: both objects work on the same
  // records. Cancelling through the copy brings this count down again.
  EXPECT_EQ(ven.File().Records(), 2);
  ASSERT_TRUE(copia.CancelInsert());
  EXPECT_EQ(ven.File().Records(), 1);
}

// Each case fills a cleared record and inserts it. A failing one must show exactly one message and
// leave the file's count unchanged; a passing one must add one record and show nothing.
TEST_P(TableAccessTest, FailedRulesShowTheirMessagesAndRefuseTheRecord) {
  {
    TableAccess& pro = Access(ProveedoresDecl());
    ASSERT_TRUE(pro.Open());
    pro.Buffer<ProveedoresRecord>().Cod_Proveedor = 3;
    ASSERT_TRUE(pro.File().Add());
    // The suppliers start the cases closed while the provinces stay open, so the parent lookups
    // meet a file in either state.
    pro.Close();
    TableAccess& prv = Access(ProvinciasDecl());
    ASSERT_TRUE(prv.Open());
    prv.Buffer<ProvinciasRecord>().Cod_Provincia = 1;
    ASSERT_TRUE(prv.File().Add());
    // A lookup leaves the parent file's buffer as it was.
    prv.Buffer<ProvinciasRecord>().Provincia = "a medio cargar";
  }
  const std::string list_type =
      "El valor del campo Tipo de Comprobante del Proveedor debe estar en esta lista : "
      "'FC','NC','ND','TK','TF','ID','IC','RC','OT','OC','PC'.";
  const std::string list_letter =
      "El valor del campo Letra que le corresponde al tipo de comprobante debe estar en esta "
      "lista : 'A','B','C','M','E','R','X'.";
  const std::string missing =
      "The value of Código de Proveedor (Uso interno) must be found in the Proveedores file.";
  const std::string level = "El valor de Nivel de Acceso al Sistema debe ser entre 0 .. 9.";
  const std::string priority = "El valor de Prioridad de la tarea debe ser entre 1 .. 6.";
  // Gives back a function that fills the record later, when its case runs. The inner capture is by
  // value because these parameters are gone by then.
  auto compra = [](const char* type, const char* letter, std::uint16_t supplier) {
    return [=](TableAccess& t) {
      auto& r = t.Buffer<ComprasRecord>();
      r.TipoComprobante = type;
      r.LetraComprobante = letter;
      r.Cod_Proveedor = supplier;
    };
  };
  auto usuario = [](std::uint8_t n) {
    return [=](TableAccess& t) { t.Buffer<UsuariosRecord>().NIVELACCESO = n; };
  };
  auto tarea = [](std::uint8_t n) {
    return [=](TableAccess& t) { t.Buffer<AgendaRecordatoriaRecord>().Prioridad = n; };
  };
  auto localidad = [](std::uint32_t postcode, const char* province) {
    return [=](TableAccess& t) {
      t.Buffer<LocalidadesRecord>().Cod_Postal = postcode;
      t.Buffer<LocalidadesRecord>().COD_PROVINCIA = province;
    };
  };
  const std::string no_province =
      "The value of Código de Provincia must be found in the Provincias file.";
  struct Case {
    const char* what;
    const rt::FileDecl& decl;
    std::function<void(TableAccess&)> fill;
    std::string caption;  // "" when the record passes
    std::string text;
  };
  // Limits are tried from both sides: levels 9 and 10, priorities 0 and 1, 6 and 7. Supplier 0 and
  // a blank province mean that no parent is named and pass, while "1 " with its trailing blank
  // still finds province 1.
  const Case cases[] = {
      {"type in lower case", ComprasDecl(), compra("fc", "A", 0), "Error en Valor", list_type},
      {"letter Z", ComprasDecl(), compra("FC", "Z", 0), "Error en Valor", list_letter},
      {"empty letter", ComprasDecl(), compra("FC", "", 0), "Error en Valor", list_letter},
      {"supplier 99 missing", ComprasDecl(), compra("FC", "A", 99), "Field contents error",
       missing},
      {"supplier 0", ComprasDecl(), compra("FC", "A", 0), "", ""},
      {"supplier 3 exists", ComprasDecl(), compra("NC", "B", 3), "", ""},
      {"level 10", UsuariosDecl(), usuario(10), "Error de Rango", level},
      {"level 9", UsuariosDecl(), usuario(9), "", ""},
      {"level 0", UsuariosDecl(), usuario(0), "", ""},
      {"priority 0", AgendaRecordatoriaDecl(), tarea(0), "Error de Rango", priority},
      {"priority 7", AgendaRecordatoriaDecl(), tarea(7), "Error de Rango", priority},
      {"priority 1", AgendaRecordatoriaDecl(), tarea(1), "", ""},
      {"priority 6", AgendaRecordatoriaDecl(), tarea(6), "", ""},
      {"province text 1 and a blank", LocalidadesDecl(), localidad(5000, "1 "), "", ""},
      {"province 2 missing", LocalidadesDecl(), localidad(5001, "2"), "Field contents error",
       no_province},
      {"blank province", LocalidadesDecl(), localidad(5002, ""), "", ""},
      {"a copy checks by its file's rules", CopiaComprasDecl(), compra("fc", "A", 0),
       "Error en Valor", list_type},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shown_.clear();
    TableAccess& t = Access(c.decl);
    ASSERT_TRUE(t.Open());
    // Taken anew for each case, because several cases insert into the same file and the passing
    // ones leave their record there.
    std::int64_t before = t.File().Records();
    // Without this, the values of the previous case on the same file would still be in the buffer
    // and could fail a rule that this case is not about.
    t.File().Clear();
    c.fill(t);
    bool inserted = Relations(t.Decl()).Insert();
    // An empty caption marks a case that passes, so the expected result follows from it.
    EXPECT_EQ(inserted, c.caption.empty());
    EXPECT_EQ(t.File().Records(), before + (inserted ? 1 : 0));
    if (c.caption.empty()) {
      EXPECT_TRUE(shown_.empty());
    } else {
      ASSERT_EQ(shown_.size(), 1u);
      EXPECT_EQ(shown_[0].caption, c.caption);
      EXPECT_EQ(shown_[0].text, c.text);
      // A form checking the field quietly gets the same answer without a message.
      EXPECT_FALSE(t.ValidateRecord(false));
      EXPECT_EQ(shown_.size(), 1u);
    }
    t.Close();
  }
  // The province cases looked up codes 1 and 2 in this file while its buffer was half filled; the
  // text shows that the lookups gave the buffer back.
  EXPECT_EQ(Access(ProvinciasDecl()).Buffer<ProvinciasRecord>().Provincia, "a medio cargar");
}

// Goes through the ways of meeting a key already in use: completing a primed record, priming
// itself, a plain insert, and a change. The message carries the key's description and not its
// label.
TEST_P(TableAccessTest, ADuplicateKeyNamesTheKeysDescription) {
  TableAccess& tex = Access(NotasDecl());
  ASSERT_TRUE(tex.Open());
  auto& rec = tex.Buffer<NotasRecord>();
  ASSERT_TRUE(tex.PrepareInsert());
  rec.DESCRIPCION = "Nota";
  ASSERT_TRUE(Relations(tex.Decl()).Insert());
  ASSERT_TRUE(tex.PrepareInsert());
  rec.DESCRIPCION = "NOTA";  // titles differing only in case are the same title
  EXPECT_FALSE(Relations(tex.Decl()).Insert());
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].caption, "Error Clave Duplicada");
  EXPECT_EQ(shown_[0].text,
            "Agregar este registro crea una clave duplicada para la clave: Descripcion");
  EXPECT_TRUE(tex.Held());  // the form may change the title and accept again
  rec.DESCRIPCION = "Otra nota";
  EXPECT_TRUE(Relations(tex.Decl()).Insert());
  // The refused title added nothing: "Nota" and "Otra nota" are the two records.
  EXPECT_EQ(tex.File().Records(), 2);

  // Priming a second untitled note meets the first on the title, which no new number can
  // cure: the duplicate is named at once instead of numbering again and asking to retry.
  ASSERT_TRUE(tex.PrepareInsert());
  // The first untitled note is already in the file from the priming before, so this one has the
  // same empty title.
  EXPECT_FALSE(tex.PrepareInsert());
  EXPECT_FALSE(tex.Held());
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[1].caption, "Error Clave Duplicada");
  // "Nota", "Otra nota" and the first untitled note. The refused priming left no record behind.
  EXPECT_EQ(tex.File().Records(), 3);

  // A file without numbering adds the record itself.
  TableAccess& loc = Access(LocalidadesDecl());
  ASSERT_TRUE(loc.Open());
  loc.Buffer<LocalidadesRecord>().Cod_Postal = 5000;
  ASSERT_TRUE(Relations(loc.Decl()).Insert());
  // The buffer still holds postcode 5000, so the same insert now meets the record it has just
  // written.
  EXPECT_FALSE(Relations(loc.Decl()).Insert());
  ASSERT_EQ(shown_.size(), 3u);
  EXPECT_EQ(shown_[2].text,
            "Agregar este registro crea una clave duplicada para la clave: Codigo postal");

  // A change onto another record's key says so in the same words, and changes nothing.
  loc.Buffer<LocalidadesRecord>().Cod_Postal = 5001;
  ASSERT_TRUE(Relations(loc.Decl()).Insert());
  // The record for 5001 was the last one written and is the one to be changed; giving it the code
  // 5000 makes it collide with the first locality.
  loc.Buffer<LocalidadesRecord>().Cod_Postal = 5000;
  EXPECT_FALSE(Relations(loc.Decl()).Update());
  ASSERT_EQ(shown_.size(), 4u);
  EXPECT_EQ(shown_[3].caption, "Error Clave Duplicada");
  EXPECT_EQ(shown_[3].text,
            "Agregar este registro crea una clave duplicada para la clave: Codigo postal");
  EXPECT_EQ(loc.File().Records(), 2);
}

// Numbering takes the highest code plus one, here 32768, which a signed 16-bit field cannot hold.
// It has to stop with a message before a record is added, or the number would wrap round to a
// negative code.
TEST_P(TableAccessTest, ANumberThatWouldOverflowItsFieldIsRefused) {
  TableAccess& prv = Access(ProvinciasDecl());
  ASSERT_TRUE(prv.Open());
  prv.Buffer<ProvinciasRecord>().Cod_Provincia = 32767;
  ASSERT_TRUE(prv.File().Add());
  EXPECT_FALSE(prv.PrepareInsert());
  EXPECT_FALSE(prv.Held());
  // The record added by hand is still the only one, so no primed record was written with a wrong
  // number.
  EXPECT_EQ(prv.File().Records(), 1);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].caption, "Error en Agregar");
  EXPECT_EQ(shown_[0].text,
            "Un error fue experimentado durante la creación del registro. Error: el número "
            "siguiente no cabe en el campo PRV:Cod_Provincia (máximo 32767).");
}

// A file opened for reading makes each add fail, whatever the number. After a round of failed
// tries the user is asked whether to go on: Yes starts another round and No gives up, so two
// answers lead to two boxes.
TEST_P(TableAccessTest, NumberingTriesThreeTimesThenAsksWhetherToGoOn) {
  TableAccess& prv = Access(ProvinciasDecl());
  // The mode is read when the file is opened, so it has to be changed before Open.
  prv.open_mode = rt::kReadOnly | rt::kDenyNone;  // every add fails
  ASSERT_TRUE(prv.Open());
  answers_ = {rt::button::Yes, rt::button::No};
  EXPECT_FALSE(prv.PrepareInsert());
  EXPECT_FALSE(prv.Held());
  EXPECT_EQ(prv.File().Records(), 0);
  ASSERT_EQ(shown_.size(), 2u);
  for (const Shown& s : shown_) {
    EXPECT_EQ(s.caption, "Error AutoNumeración");
    // Position 0 means that the text starts with these words. The error text that follows comes
    // from the failure itself and is not compared.
    EXPECT_EQ(s.text.rfind("Los intentos para numerar automaticamente han fallado. Error: ", 0),
              0u);
  }
}

// Update opens a transaction when the caller has none and joins the caller's when there is one.
// The three parts show a change that is kept, one that is undone with its caller, and one refused
// by the rules.
TEST_P(TableAccessTest, AChangeIsWrittenInsideATransaction) {
  TableAccess& usu = Access(UsuariosDecl());
  ASSERT_TRUE(usu.Open());
  auto& rec = usu.Buffer<UsuariosRecord>();
  ASSERT_TRUE(usu.PrepareInsert());
  ASSERT_TRUE(Relations(usu.Decl()).Insert());
  EXPECT_EQ(rec.NIVELACCESO, 5);

  // Without a transaction of the caller's, the change runs in one of its own and is committed.
  rec.NIVELACCESO = 7;
  ASSERT_TRUE(Relations(usu.Decl()).Update());
  EXPECT_FALSE(rt::InTransaction());

  // Inside the caller's transaction, the change is the caller's to keep or to undo.
  {
    // Never committed, so the end of this block rolls back the change to level 2 although Update
    // itself succeeded.
    rt::Transaction caller;
    ASSERT_TRUE(caller.Started());
    rec.NIVELACCESO = 2;
    ASSERT_TRUE(Relations(usu.Decl()).Update());
    EXPECT_TRUE(rt::InTransaction());
  }
  // Overwrites the buffer, so that the 7 expected below can come from nowhere but the file.
  rec.NIVELACCESO = 0;
  ASSERT_TRUE(usu.FetchByKey("USU:USU01"));
  EXPECT_EQ(rec.NIVELACCESO, 7);

  // A record that fails its rules is not written.
  rec.NIVELACCESO = 12;
  EXPECT_FALSE(Relations(usu.Decl()).Update());
  // Reads the record again, because the buffer still holds the refused 12.
  ASSERT_TRUE(usu.FetchByKey("USU:USU01"));
  EXPECT_EQ(rec.NIVELACCESO, 7);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].caption, "Error de Rango");
}

// Another thread holds the write lock while this one tries to change a record. Update must then
// give up with a message and leave the stored record alone.
TEST_P(TableAccessTest, AChangeThatCannotStartItsTransactionIsNotWritten) {
  TableAccess& usu = Access(UsuariosDecl());
  ASSERT_TRUE(usu.Open());
  ASSERT_TRUE(usu.PrepareInsert());
  ASSERT_TRUE(Relations(usu.Decl()).Insert());
  ASSERT_TRUE(Relations(usu.Decl()).OpenAll());  // the related files exist before the lock

  // The first promise tells this thread that the lock is held, the second tells the other thread
  // to let go. Together they fix the order without any timed waits.
  std::promise<void> writing, finish;
  std::thread other([&] {
    TableAccess& mine = Access(UsuariosDecl());
    EXPECT_TRUE(mine.Open());
    {
      rt::Transaction t;
      // EXPECT and not ASSERT inside this thread: leaving early would skip `writing.set_value()`,
      // and the main thread would wait for ever.
      EXPECT_TRUE(t.Started());
      // Put writes the current record, so the first one is read before it.
      mine.File().Set(0);
      EXPECT_TRUE(mine.File().Next());
      EXPECT_TRUE(mine.File().Put());  // holds the write lock until it rolls back
      writing.set_value();
      finish.get_future().wait();
    }
    mine.Close();
    rt::CloseThreadConnection();
  });
  writing.get_future().wait();
  usu.Buffer<UsuariosRecord>().NIVELACCESO = 8;
  EXPECT_FALSE(Relations(usu.Decl()).Update());
  // Releases the other thread before the first ASSERT below. Returning from the test with the
  // thread still running and not joined would end the whole program.
  finish.set_value();
  other.join();
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].caption, "Transacción Cancelada");
  ASSERT_TRUE(usu.FetchByKey("USU:USU01"));
  EXPECT_EQ(usu.Buffer<UsuariosRecord>().NIVELACCESO, 5);
  // Undoes the OpenAll made before the thread started.
  Relations(usu.Decl()).CloseAll();
}

// Reads a record, lets another thread change it, and then tries to save over it. Each of the two
// modes must refuse the save and load the other's values into the buffer; they differ in the
// message shown.
TEST_P(TableAccessTest, AChangeMadeElsewhereSinceTheReadIsShownNotOverwritten) {
  TableAccess& usu = Access(UsuariosDecl());
  ASSERT_TRUE(usu.Open());
  auto& rec = usu.Buffer<UsuariosRecord>();
  ASSERT_TRUE(usu.PrepareInsert());
  ASSERT_TRUE(Relations(usu.Decl()).Insert());
  for (auto mode : {ChangedElsewhere::kNotice, ChangedElsewhere::kShowChanges}) {
    // Comes before the read that it is to cover, and is asked for again in each round.
    usu.File().Watch();
    ASSERT_TRUE(usu.FetchByKey("USU:USU01"));
    // Picks a level that differs from the stored one, so that the other thread makes a real change
    // in each round: 5 becomes 3 in the first, and 3 becomes 4 in the second.
    std::uint8_t theirs = rec.NIVELACCESO == 3 ? 4 : 3;
    OnOtherThread([&] {
      TableAccess& mine = Access(UsuariosDecl());
      ASSERT_TRUE(mine.Open());
      // The other thread's buffer starts empty, so the key has to be carried over. Reading `rec`
      // from there is possible because this thread is waiting for it to finish.
      mine.Buffer<UsuariosRecord>().Cod_Usuario = rec.Cod_Usuario;
      ASSERT_TRUE(mine.FetchByKey("USU:USU01"));
      mine.Buffer<UsuariosRecord>().NIVELACCESO = theirs;
      EXPECT_TRUE(Relations(mine.Decl()).Update());
      mine.Close();
    });
    // Differs from both 3 and 4, so the comparison below can tell a reloaded buffer from one that
    // kept the user's value.
    rec.NIVELACCESO = 6;
    EXPECT_FALSE(Relations(usu.Decl()).Update(mode));
    EXPECT_EQ(rec.NIVELACCESO, theirs);  // the buffer now shows the other station's record
  }
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[0].caption, "Registro no fue Actualizado");
  EXPECT_EQ(shown_[0].text, "El registro puede haber sido fue modificado por otra estación.");
  EXPECT_EQ(shown_[1].caption, "Registro no Actualizado");
}

// Delete(true) asks first and Delete(false) goes straight on. The four boxes counted at the end
// are the question answered No, the question answered Yes, the failure, and the offer to try
// again.
TEST_P(TableAccessTest, DeletingAsksWhenToldAndShowsAFailure) {
  TableAccess& rag = Access(RubrosAgendaDecl());
  ASSERT_TRUE(rag.Open());
  ASSERT_TRUE(rag.PrepareInsert());
  ASSERT_TRUE(Relations(rag.Decl()).Insert());

  answers_ = {rt::button::No};
  EXPECT_FALSE(Relations(rag.Decl()).Delete(true));
  EXPECT_EQ(rag.File().Records(), 1);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].caption, "Confirmar Borrado");

  answers_ = {rt::button::Yes};
  EXPECT_TRUE(Relations(rag.Decl()).Delete(true));
  EXPECT_EQ(rag.File().Records(), 0);

  // Nothing is current any more: the failure is shown, then the offer to try again.
  answers_ = {rt::button::Ok, rt::button::No};
  EXPECT_FALSE(Relations(rag.Decl()).Delete(false));
  // Once the offer to try again is declined, no error may stay behind for the next operation to
  // report.
  EXPECT_FALSE(ErroresGlobales().Pending());
  ASSERT_EQ(shown_.size(), 4u);
  EXPECT_EQ(shown_[2].caption, "Registro no fue Borrado");
}

// Each Open adds a use and each Close takes one away; the file itself is closed when the count
// reaches 0, so procedures that share a file do not close it for one another.
TEST_P(TableAccessTest, OpensAreCountedAndTheLastCloseClosesTheFile) {
  TableAccess& prv = Access(ProvinciasDecl());
  ASSERT_TRUE(prv.Open());
  ASSERT_TRUE(prv.Open());
  EXPECT_EQ(prv.UseCount(), 2);
  prv.Close();
  EXPECT_TRUE(prv.File().IsOpen());
  prv.Close();
  EXPECT_FALSE(prv.File().IsOpen());
  prv.Close();  // one close too many does no harm
  EXPECT_EQ(prv.UseCount(), 0);
}

// The other thread opens the file in a mode that denies writing to everyone else. This thread then
// has to fall back to reading, with a warning and without reaching the fatal handler.
TEST_P(TableAccessTest, AnOpenDeniedWriteAccessWarnsAndGoesOnReadOnly) {
  std::promise<void> opened, finish;
  std::thread other([&] {
    TableAccess& mine = Access(ProvinciasDecl());
    // Set on the other thread's own object, so the mode of the object used further down is not
    // affected.
    mine.open_mode = rt::kReadOnly | rt::kDenyWrite;
    EXPECT_TRUE(mine.Open());
    opened.set_value();
    finish.get_future().wait();
    mine.Close();
    rt::CloseThreadConnection();
  });
  opened.get_future().wait();
  TableAccess& prv = Access(ProvinciasDecl());
  // Kept in a variable and checked after the join: an ASSERT here could leave the test while the
  // other thread is still waiting.
  bool ok = prv.Open();
  finish.set_value();
  other.join();
  ASSERT_TRUE(ok);
  // The mode actually obtained, which differs from the one first asked for.
  EXPECT_EQ(prv.OpenedMode(), rt::kReadOnly | rt::kDenyNone);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].caption, "Acceso Denegado");
  EXPECT_EQ(shown_[0].text, "No pudo obtener acceso de escritura en Tabla Provincias");
  EXPECT_TRUE(fatal_.empty());
}

TEST_P(SqliteTableAccessTest, AFileThatCannotBeOpenedEndsTheProgramWithItsMessage) {
  {
    // Fills the database file with bytes that are no SQLite header. The block around it closes the
    // stream, so the bytes are on disk before the file is opened.
    std::ofstream broken(path_ + "/prueba.db", std::ios::binary);
    broken << std::string(4096, 'x');
  }
  TableAccess& prv = Access(ProvinciasDecl());
  EXPECT_FALSE(prv.Open());
  // A failed open must not count as a use, or a later Close would be matched against it.
  EXPECT_EQ(prv.UseCount(), 0);
  EXPECT_EQ(fatal_, std::vector<MessageId>{MessageId::kOpenFailed});
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].caption, "Error de Acceso");
  EXPECT_EQ(shown_[0].text.rfind("Archivo (Provincias) no pudo ser abierto.  Error: ", 0), 0u);
}

// Each thread gets its own object for the same declaration: different address, empty buffer, own
// record position. What they share is the file, so the saved name is visible to the other thread
// and the unsaved one is not.
TEST_P(TableAccessTest, ASecondThreadSeesItsOwnBuffers) {
  TableAccess& cli = Access(ClientesDecl());
  ASSERT_TRUE(cli.Open());
  ASSERT_TRUE(cli.PrepareInsert());
  cli.Buffer<ClientesRecord>().Nombre_Cliente = "García";
  ASSERT_TRUE(Relations(cli.Decl()).Insert());
  // Changed after the save and never written; the other thread must not see it, and its fetch must
  // not overwrite it.
  cli.Buffer<ClientesRecord>().Nombre_Cliente = "sin guardar";

  const TableAccess* theirs = nullptr;
  // Starts at a value other than the expected 0, so the check below fails if the thread never sets
  // it.
  std::uint16_t fresh_code = 99;
  std::string read_name;
  OnOtherThread([&] {
    TableAccess& mine = Access(ClientesDecl());
    theirs = &mine;
    fresh_code = mine.Buffer<ClientesRecord>().Cod_Cliente;
    ASSERT_TRUE(mine.Open());
    mine.Buffer<ClientesRecord>().Cod_Cliente = 1;
    if (mine.FetchByKey("CLI:CLI01"))
      read_name = mine.Buffer<ClientesRecord>().Nombre_Cliente.Text();
    mine.Close();
  });
  // The pointer is compared and never followed, since the thread it belonged to has ended.
  EXPECT_NE(theirs, &cli);
  EXPECT_EQ(fresh_code, 0);
  EXPECT_EQ(read_name, "García");
  EXPECT_EQ(cli.Buffer<ClientesRecord>().Nombre_Cliente, "sin guardar");
}

}  // namespace
}  // namespace merix::dictionary
