// What a window's flush hands the back end: only the controls that differ from what it last
// received, each whole, so that a back end that applies every update it gets shows the model.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/ui/backend.h"
#include "runtime/ui/binding.h"
#include "runtime/ui/window.h"

namespace merix::rt {
namespace {

// Applies every update it receives to a copy of the controls, as a back end does.
class Recorder : public Backend {
 public:
  void OpenWindow(const WindowUpdate& u) override { Take(u); }
  void UpdateWindow(const WindowUpdate& u) override { Take(u); }
  void CloseWindow(int) override {}
  UiReply Ask(const UiRequest&) override { return {}; }
  void PlaySound(Sound) override {}

  std::map<int, ControlState> shown;
  std::vector<std::string> last;  // the names of the controls the last update carried

 private:
  void Take(const WindowUpdate& u) {
    last.clear();
    for (const ControlState& c : u.controls) {
      shown[c.id] = c;
      last.push_back(c.name);
    }
  }
};

class WindowFlush : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = CurrentBackend();
    SetBackend(recorder_);
  }
  void TearDown() override { SetBackend(previous_); }

  std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
  std::shared_ptr<Backend> previous_;
};

// The variables the window's controls show.
struct Variables {
  std::string nombre = "Ana", color = "R";
  int edad = 30;
};

TEST_F(WindowFlush, SendsWhatChangedSinceTheLastFlushAndNothingElse) {
  struct Case {
    const char* what;
    std::function<void(Window&, Variables&)> change;
    std::vector<std::string> sent;
  };
  const std::vector<Case> cases = {
      {"nothing changed", [](Window&, Variables&) {}, {}},
      {"taken for change, left as it was",
       [](Window& w, Variables&) { EXPECT_EQ(w.Control("?Nombre").value, "Ana"); },
       {}},
      {"changed and changed back",
       [](Window& w, Variables&) {
         w.Control("?Nombre").value = "otro";
         w.Control("?Nombre").value = "Ana";
       },
       {}},
      {"a list set to the rows it had",
       [](Window& w, Variables&) {
         w.Control("?Lista").rows = {TextRow({"uno"}), TextRow({"dos"})};
       },
       {}},
      {"two properties of one control",
       [](Window& w, Variables&) {
         ControlState& c = w.Control("?Nombre");
         c.hidden = true;
         c.tip = "El nombre";
       },
       {"?Nombre"}},
      {"two controls, in the order of their numbers",
       [](Window& w, Variables&) {
         w.Control("?Lista").rows[1][0].text = "tres";
         w.Control("?Aceptar").enabled = false;
       },
       {"?Aceptar", "?Lista"}},
      {"a control added",
       [](Window& w, Variables&) { w.Add(ControlType::Prompt, "?Nuevo", "Nuevo:"); },
       {"?Nuevo"}},
      {"a control added and changed",
       [](Window& w, Variables&) {
         int id = w.Add(ControlType::Prompt, "?Nuevo", "Nuevo:");
         w.Control(id).hidden = true;
       },
       {"?Nuevo"}},
      {"a bound variable changed", [](Window&, Variables& v) { v.edad = 31; }, {"?Edad"}},
      {"a bound variable changed and changed back",
       [](Window& w, Variables& v) {
         v.nombre = "Beto";
         w.Display();
         v.nombre = "Ana";
       },
       {}},
      {"the option group's variable",
       [](Window&, Variables& v) { v.color = "A"; },
       {"?Color", "?Rojo", "?Azul"}},
      {"an alert cleared", [](Window& w, Variables&) { w.ClearAlerts(); }, {"?Lista"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Variables v;
    Window w(WindowKind::Dialog, "Cambios");
    w.Add(ControlType::Button, "?Aceptar", "Aceptar");
    w.Bind(w.Add(ControlType::Entry, "?Nombre"), BindText(v.nombre));
    w.Bind(w.Add(ControlType::Entry, "?Edad"), BindNumber(v.edad));
    int lista = w.Add(ControlType::List, "?Lista");
    w.Control(lista).rows = {TextRow({"uno"}), TextRow({"dos"})};
    w.Alert(lista, 0x71);
    int grupo = w.Add(ControlType::Option, "?Color");
    w.Control(w.Add(ControlType::Radio, "?Rojo", "Rojo", grupo)).radio_value = "R";
    w.Control(w.Add(ControlType::Radio, "?Azul", "Azul", grupo)).radio_value = "A";
    w.Bind(grupo, BindText(v.color));
    w.Open();
    EXPECT_EQ(recorder_->last.size(), static_cast<std::size_t>(w.ControlCount()));
    w.Flush();
    EXPECT_TRUE(recorder_->last.empty());

    k.change(w, v);
    w.Flush();
    EXPECT_EQ(recorder_->last, k.sent);
    // What the back end shows is the model, control by control.
    ASSERT_EQ(recorder_->shown.size(), static_cast<std::size_t>(w.ControlCount()));
    for (int id = 1; id <= w.ControlCount(); ++id)
      EXPECT_TRUE(recorder_->shown[id] == std::as_const(w).Control(id)) << id;
    // Sent once: the next flush has nothing more to send.
    w.Flush();
    EXPECT_TRUE(recorder_->last.empty());
    w.Close();
    recorder_->shown.clear();
  }
}

// The first row of a list in every update that carries the list.
class ListLog : public Recorder {
 public:
  explicit ListLog(int list) : list_(list) {}
  void UpdateWindow(const WindowUpdate& u) override {
    for (const ControlState& c : u.controls)
      if (c.id == list_ && !c.rows.empty()) pages.push_back(c.rows[0][0].text);
  }
  std::vector<std::string> pages;

 private:
  int list_;
};

// Keys typed ahead on a list: the pages in between are not sent, and any other event sends the
// page before it is taken.
TEST_F(WindowFlush, KeysTypedAheadOnAListShowOnlyTheirLastPage) {
  const int kAceptar = 1, kLista = 2;  // control numbers, in the order they are added
  struct Case {
    const char* what;
    std::vector<int> events;         // queued before the loop runs: keys on the list, presses
    std::vector<std::string> pages;  // the list's first row in each update that carries it
  };
  const std::vector<Case> cases = {
      {"three keys at once", {kLista, kLista, kLista}, {"3"}},
      {"one key", {kLista}, {"1"}},
      {"a press between the keys", {kLista, kLista, kAceptar, kLista}, {"2", "3"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    auto log = std::make_shared<ListLog>(kLista);
    SetBackend(log);
    Window w(WindowKind::Dialog, "Tecleo");
    ASSERT_EQ(w.Add(ControlType::Button, "?Aceptar", "Aceptar"), kAceptar);
    ASSERT_EQ(w.Add(ControlType::List, "?Lista"), kLista);
    w.Open();
    for (int control : k.events) w.Post(control == kLista ? ev::Typed : ev::Accepted, control);
    w.Post(ev::CloseWindow);
    int keys = 0;
    while (auto e = w.Accept()) {
      if (e->code == ev::Typed) w.Control(kLista).rows = {TextRow({std::to_string(++keys)})};
      if (e->code == ev::CloseWindow) w.Close();
    }
    EXPECT_EQ(log->pages, k.pages);
  }
}

}  // namespace
}  // namespace merix::rt
