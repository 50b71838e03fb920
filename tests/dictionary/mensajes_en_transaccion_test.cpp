// Messages of the file objects raised inside a caller's transaction wait for its end: while a box
// waits on the user no other station may be kept from writing, and the message still comes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_sistema.h"
#include "dictionary/error_reporter.h"
#include "dictionary/table_access.h"
#include "dictionary/table_relations.h"
#include "runtime/data/storage.h"
#include "runtime/data/transaction.h"
#include "runtime/ui/message.h"
#include "tests/dictionary/carpeta_datos.h"

namespace merix::dictionary {
namespace {

struct Shown {
  std::string caption;
  bool in_transaction = false;
  bool other_station_wrote = false;
};

class HeldMessagesTest : public testing::CarpetaDatos {
 protected:
  void SetUp() override {
    CarpetaDatos::SetUp();
    ErroresGlobales().SetMessageHook([this](const rt::MessageArgs& args) {
      shown_.push_back({args.caption.value_or(""), rt::InTransaction(), OtherStationWrites()});
      return rt::button::No;
    });
  }

  // Another thread, with a connection of its own, adds a locality.
  bool OtherStationWrites() {
    bool wrote = false;
    const auto codigo = 9000 + static_cast<std::uint32_t>(++writes_);
    std::thread([&] {
      {
        rt::File<LocalidadesRecord> loc(LocalidadesDecl());
        loc.rec.Cod_Postal = codigo;
        wrote = loc.Open() && loc.Add();
      }
      rt::CloseThreadConnection();
    }).join();
    return wrote;
  }

  std::vector<Shown> shown_;
  int writes_ = 0;
};

TEST_F(HeldMessagesTest, AMessageInsideATransactionIsShownWhenItEndsWhileOthersWrite) {
  {
    TableAccess& loc = Access(LocalidadesDecl());
    ASSERT_TRUE(loc.Open());
    loc.Buffer<LocalidadesRecord>().Cod_Postal = 5000;
    ASSERT_TRUE(loc.File().Add());
    TableAccess& usu = Access(UsuariosDecl());
    ASSERT_TRUE(usu.Open());
    ASSERT_TRUE(usu.PrepareInsert());
    ASSERT_TRUE(Relations(usu.Decl()).Insert());
  }
  struct Case {
    const char* name;
    std::function<void()> before;  // outside the transaction
    std::function<bool()> inside;  // false: refused, with a message
    const char* caption;
    bool commit;
  };
  const std::vector<Case> cases = {
      {"duplicate key", [] {},
       [] {
         TableAccess& loc = Access(LocalidadesDecl());
         loc.File().Clear();
         loc.Buffer<LocalidadesRecord>().Cod_Postal = 5000;
         return Relations(loc.Decl()).Insert();
       },
       "Error Clave Duplicada", false},
      {"field rule", [] {},
       [] {
         TableAccess& usu = Access(UsuariosDecl());
         if (!usu.PrepareInsert()) return true;
         usu.Buffer<UsuariosRecord>().NIVELACCESO = 12;
         return Relations(usu.Decl()).Insert();
       },
       "Error de Rango", true},
      {"changed by another station",
       [] {
         TableAccess& usu = Access(UsuariosDecl());
         usu.Buffer<UsuariosRecord>().Cod_Usuario = 1;
         usu.File().Watch();
         ASSERT_TRUE(usu.FetchByKey("USU:USU01"));
         std::thread([] {
           TableAccess& mine = Access(UsuariosDecl());
           ASSERT_TRUE(mine.Open());
           mine.Buffer<UsuariosRecord>().Cod_Usuario = 1;
           ASSERT_TRUE(mine.FetchByKey("USU:USU01"));
           mine.Buffer<UsuariosRecord>().NIVELACCESO = 4;
           EXPECT_TRUE(Relations(mine.Decl()).Update());
           ReleaseThreadAccess();
           rt::CloseThreadConnection();
         }).join();
       },
       [] {
         Access(UsuariosDecl()).Buffer<UsuariosRecord>().NIVELACCESO = 6;
         return Relations(UsuariosDecl()).Update();
       },
       "Registro no fue Actualizado", true},
      {"numbering question",
       [] {
         TableAccess& prv = Access(ProvinciasDecl());
         prv.open_mode = rt::kReadOnly | rt::kDenyNone;  // every add fails
         ASSERT_TRUE(prv.Open());
       },
       [] { return Access(ProvinciasDecl()).PrepareInsert(); }, "Error AutoNumeración", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shown_.clear();
    c.before();
    {
      rt::Transaction t;
      ASSERT_TRUE(t.Started());
      EXPECT_FALSE(c.inside());
      EXPECT_TRUE(shown_.empty()) << shown_.front().caption;  // not while the files are held
      if (c.commit) {
        EXPECT_TRUE(t.Commit());
      } else {
        t.Rollback();
      }
    }
    ASSERT_EQ(shown_.size(), 1u);  // asked once: the question is not answered by the user
    EXPECT_EQ(shown_[0].caption, c.caption);
    EXPECT_FALSE(shown_[0].in_transaction);
    EXPECT_TRUE(shown_[0].other_station_wrote);
  }
}

// Without a transaction of the caller's the message comes at once, as before.
TEST_F(HeldMessagesTest, OutsideATransactionTheMessageComesAtOnce) {
  TableAccess& loc = Access(LocalidadesDecl());
  ASSERT_TRUE(loc.Open());
  loc.Buffer<LocalidadesRecord>().Cod_Postal = 5000;
  ASSERT_TRUE(Relations(loc.Decl()).Insert());
  EXPECT_FALSE(Relations(loc.Decl()).Insert());
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].caption, "Error Clave Duplicada");
  EXPECT_TRUE(shown_[0].other_station_wrote);
}

// Every message box of the program keeps the rule: one with "Aceptar" alone waits for the end
// of the transaction (answered at once), and a question asked inside one is its caller's fault,
// said to the in-transaction hook (which fails every other test).
TEST_F(HeldMessagesTest, AProgramMessageInsideATransactionWaitsForItsEnd) {
  std::vector<Shown> boxes;
  rt::SetMessageHook([&](const rt::MessageArgs& args) {
    boxes.push_back({args.caption.value_or(""), rt::InTransaction(), OtherStationWrites()});
    return rt::button::Yes;
  });
  std::vector<std::string> faults;
  rt::QuestionInTransactionHook before = rt::SetQuestionInTransactionHook(
      [&](const rt::MessageArgs& args) { faults.push_back(args.caption.value_or("")); });
  {
    rt::Transaction t;
    ASSERT_TRUE(t.Started());
    EXPECT_EQ(rt::Message("Hecho", "Aviso"), rt::button::Ok);
    rt::MessageArgs list;
    list.text = "Hecho";
    list.caption = "Lista";
    list.buttons = "Continuar";
    EXPECT_EQ(rt::Message(list), 1u);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(faults.empty());
    EXPECT_EQ(
        rt::Message("¿Sigue?", "Pregunta", rt::kIconQuestion, rt::button::Yes | rt::button::No),
        rt::button::Yes);
    EXPECT_TRUE(t.Commit());
  }
  rt::SetQuestionInTransactionHook(before);
  rt::SetMessageHook(nullptr);
  EXPECT_EQ(faults, std::vector<std::string>{"Pregunta"});
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].caption, "Pregunta");  // asked all the same, the files held meanwhile
  EXPECT_TRUE(boxes[0].in_transaction);
  EXPECT_FALSE(boxes[0].other_station_wrote);
  for (std::size_t i : {1u, 2u}) {
    EXPECT_EQ(boxes[i].caption, i == 1 ? "Aviso" : "Lista");
    EXPECT_FALSE(boxes[i].in_transaction);
    EXPECT_TRUE(boxes[i].other_station_wrote);
  }
}

}  // namespace
}  // namespace merix::dictionary
