// A drop combo of a browse fed from a data file, with the check box that switches it off: the
// combo lists one file in one key's order, showing one field and carrying another; choosing a row
// copies the carried value into a local bound by name, which a named filter of the browse's view
// compares ("LOC:Cod_Cliente = VEN:Cod_Cliente"). While its "all" box is ticked the combo is
// disabled and its filter is lifted. Its entry starts empty, so until a row is chosen the local
// is 0 (or blank) and the filter lets through only the rows that carry none.
//
//   DropComboDecl clientes{"?CLI:NOMBRE_CLIENTE", &ClientesDecl(), "CLI:CLI02",
//                          "CLI:Nombre_Cliente", "CLI:Cod_Cliente", "LOC:Cod_Cliente", ...};
//   DropCombo combo(window, clientes);   // adds the box and the combo to the window
//   combo.Open();                        // at Init: binds the local
//   ...                                  // the list is read when the combo is first enabled
//   view.SetFilter(combo.Decl().id, combo.FilterText());
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/data/declaration.h"
#include "runtime/ui/procedure_window.h"

namespace merix::services {

struct DropComboDecl {
  std::string control;  // "?CLI:NOMBRE_CLIENTE"
  const rt::FileDecl* file = nullptr;
  std::string key;      // the order of the list, "CLI:CLI02"
  std::string shown;    // the field each row shows, "CLI:Nombre_Cliente"
  std::string carried;  // the field copied into the local on choice, "CLI:Cod_Cliente"
  std::string local;    // the name the local is bound under, "LOC:Cod_Cliente"
  std::string picture;  // the entry's picture, "@s20"
  std::string format;   // the dropped list's format, "160L|M~Nombre~L(2)@s40@"
  std::string tip;
  // The box that disables the combo and lifts its filter while ticked.
  std::string all_control;  // "?TODOSLOSCLIENTES"
  std::string all_text;     // "Todos Los Clientes?"
  std::string all_tip;
  bool all_ticked_at_open = true;
  // The named filter in force while the box is not ticked.
  std::string id;         // "Filtro_2"
  std::string condition;  // "LOC:Cod_Cliente = VEN:Cod_Cliente"
};

class DropCombo : public rt::WindowComponent {
 public:
  DropCombo(rt::Window& window, const DropComboDecl& decl);
  ~DropCombo() override;
  DropCombo(const DropCombo&) = delete;
  DropCombo& operator=(const DropCombo&) = delete;

  const DropComboDecl& Decl() const { return decl_; }
  int Box() const { return box_; }
  int Combo() const { return combo_; }
  bool Feeds(int control) const { return control == box_ || control == combo_; }

  // Opens the file and binds the local under its name; the entry starts empty. The rows are
  // listed in the key's order once the combo is first enabled (or a value is taken), so that a
  // browse opening with its box ticked reads none of them. False when the file cannot be opened
  // (its access says why).
  [[nodiscard]] bool Open();
  // Unbinds the local and closes the file.
  void Close();

  // The filter's text as the box stands: the condition while it is not ticked, else "".
  std::string FilterText() const;
  // The carried value of the row chosen, 0 or "" while none is.
  const rt::Value& Chosen() const { return chosen_; }

  // Enabled while the box is not ticked.
  void Reset() override;

 private:
  bool Take(std::string_view value, std::string& error);
  void Fill();

  rt::Window& window_;
  const DropComboDecl& decl_;
  int box_ = 0, combo_ = 0;
  const rt::FieldDecl* shown_ = nullptr;
  const rt::FieldDecl* carried_ = nullptr;
  rt::Value chosen_;
  std::int64_t number_ = 0;  // the local, bound by name, for a numeric carried field
  std::string text_;         // the same for a text one
  bool picked_ = false;
  bool opened_ = false;
  bool filled_ = false;  // the rows are listed
};

}  // namespace merix::services
