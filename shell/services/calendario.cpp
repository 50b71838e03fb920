// The calendar window: its controls, the filling of the grid for the shown month and year, and
// its events. The shown month and year are the grid's own: a year the spin box refused never
// reaches a picked date.
#include "shell/services/calendario.h"

#include <array>
#include <string>

#include "dictionary/traced_lock.h"
#include "runtime/core/clock.h"
#include "runtime/core/date.h"
#include "runtime/core/text.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/message.h"

namespace merix::services {
namespace {

// The drop list's choices are built from these names and a chosen month is found by comparing with
// them, so January must stay first: index 0 is month 1.
constexpr std::array<const char*, 12> kMeses = {"Enero",      "Febrero", "Marzo",     "Abril",
                                                "Mayo",       "Junio",   "Julio",     "Agosto",
                                                "Septiembre", "Octubre", "Noviembre", "Diciembre"};
constexpr std::array<const char*, 7> kDias = {"Dom", "Lun", "Mar", "Mié", "Jue", "Vie", "Sab"};
// Six rows of seven. A 31-day month that starts on a Saturday ends on button 7 + 31 - 1 = 37, in
// the sixth row, so five rows would not hold it.
constexpr int kBotones = 42;

// Layout in dialog units: the window is 119 by 113.
constexpr int kAnchoCalendario = 131, kAltoCalendario = 113, kBotonAncho = 16, kBotonAlto = 12,
              kGrillaY = 32;
// The grid of days stands in the middle of the window, under the month, year and "Hoy" row.
constexpr int kGrillaX = (kAnchoCalendario - 7 * kBotonAncho) / 2;

// month_ and year_ are what the grid shows; month_name_ and year_var_ are what the list and the
// spin box edit, and FillGrid writes them back from the first pair. reference_ is the marked date,
// and picked_ stays 0 until a day is pressed.
class Calendar : public rt::ProcedureWindow {
 public:
  Calendar(long fecha, std::string_view titulo, bool sin_posicion, int y, int x)
      : rt::ProcedureWindow(rt::WindowKind::Dialog, "Calendario", "Calendario") {
    reference_ = fecha ? fecha : core::Today();
    month_ = core::Month(reference_);
    year_ = core::Year(reference_);
    Build();
    rt::WindowState& s = GetWindow().State();
    std::string t(core::ClipBlanks(titulo));
    if (!t.empty()) s.title = t;
    if (!sin_posicion) {
      KeepPlace(false);
      s.width = kAnchoCalendario;
      s.height = kAltoCalendario;
      // Only 0 for both leaves the default place: x 0 with y 50 is taken as a position.
      if (x != 0 || y != 0) {
        s.x = x;
        s.y = y;
        s.default_position = false;
      }
    }
  }

  long Picked() const { return picked_; }

  int Init() override {
    Open();
    FillGrid();
    // FillGrid has to run first, as it sets first_button_, which ButtonOf reads. ButtonOf counts
    // from 1 and the array from 0, hence the - 1.
    GetWindow().Select(buttons_[ButtonOf(reference_) - 1]);
    return rt::kLevelBenign;
  }

  int OnAccepted(int control) override {
    // Moves both the shown month and the mark to today. It picks nothing, so the window stays open
    // until a day is pressed.
    if (control == hoy_) {
      reference_ = core::Today();
      month_ = core::Month(reference_);
      year_ = core::Year(reference_);
      FillGrid();
      return rt::kLevelBenign;
    }
    if (control == month_list_ || control == year_spin_) return TakeMonthOrYear(control);
    for (int i = 0; i < kBotones; ++i) {
      if (buttons_[i] != control) continue;
      // The reverse of ButtonOf. In a month that starts on a Wednesday first_button_ is 4, so
      // index 12 gives day 12 + 2 - 4 = 10.
      int day = i + 2 - first_button_;
      picked_ = core::Date(month_, day, year_);
      Post(rt::ev::CloseWindow);
      return rt::kLevelNotify;
    }
    return rt::kLevelBenign;
  }
  int OnNewSelection(int control) override {
    if (control == month_list_ || control == year_spin_) return TakeMonthOrYear(control);
    return rt::kLevelBenign;
  }

 private:
  void Build() {
    rt::Window& w = GetWindow();
    month_list_ = w.Add(rt::ControlType::DropList, "?LOC:MESMONTH");
    std::string choices;
    for (const char* m : kMeses) choices += std::string(choices.empty() ? "" : "|") + m;
    w.SetChoices(month_list_, choices);
    Place(month_list_, 2, 2, 58, 12);
    w.Bind(month_list_, rt::BindText(month_name_));
    year_spin_ = w.Add(rt::ControlType::Spin, "?LOC:YEAR");
    Place(year_spin_, 62, 2, 36, 12);
    // Wide enough to take a year the calendar refuses, so that it can say so.
    w.Control(year_spin_).range_low = 1;
    w.Control(year_spin_).range_high = 9999;
    w.Bind(year_spin_, rt::BindNumber(year_var_));
    hoy_ = w.Add(rt::ControlType::Button, "?BUTTONHOY", "Hoy");
    w.Control(hoy_).icon = "datepop.ico";
    Place(hoy_, 100, 2, 29, 12);
    for (int d = 0; d < 7; ++d) {
      int h = w.Add(rt::ControlType::Prompt, "?Dia" + std::to_string(d + 1), kDias[d]);
      Place(h, kGrillaX + d * kBotonAncho, 20, kBotonAncho, 10);
    }
    for (int i = 0; i < kBotones; ++i) {
      buttons_[i] = w.Add(rt::ControlType::Button, "?BUTTON" + std::to_string(i + 1));
      // Index 12 falls in column 5 of row 1: x is 9 + 5 * 16 = 89 and y is 32 + 1 * 13 = 45, the
      // 13 being the button's height and a gap of 1.
      Place(buttons_[i], kGrillaX + (i % 7) * kBotonAncho, kGrillaY + (i / 7) * (kBotonAlto + 1),
            kBotonAncho, kBotonAlto);
      w.Control(buttons_[i]).font = {"Times New Roman", 12};
    }
    w.State().width = kAnchoCalendario;
    w.State().height = kAltoCalendario;
  }

  void Place(int control, int x, int y, int width, int height) {
    rt::ControlState& c = GetWindow().Control(control);
    c.x = x, c.y = y, c.width = width, c.height = height;
  }

  // The button that shows `date` when its month is the one shown.
  int ButtonOf(long date) const {
    // A date outside the shown month has no button of its own and gets that of day 1, so the
    // result can always be selected.
    if (core::Month(date) != month_ || core::Year(date) != year_) return first_button_;
    return first_button_ + core::Day(date) - 1;
  }

  int TakeMonthOrYear(int control) {
    if (control == month_list_) {
      // A text that matches no month leaves month_ as it was, and FillGrid then puts the shown
      // month's name back.
      for (int m = 0; m < 12; ++m)
        if (month_name_ == kMeses[m]) month_ = m + 1;
      FillGrid();
      return rt::kLevelBenign;
    }
    // A refused year leaves year_ and the grid alone and sends the focus back to the spin box. The
    // refused number stays in year_var_ until it is corrected or the next FillGrid overwrites it.
    if (year_var_ < kPrimerAnio || year_var_ > kUltimoAnio) {
      rt::Message("El año debe ser entre " + std::to_string(kPrimerAnio) + " y " +
                      std::to_string(kUltimoAnio),
                  "Mesage de Error", rt::kIconExclamation);
      GetWindow().Select(year_spin_);
      return rt::kLevelNotify;
    }
    year_ = static_cast<int>(year_var_);
    FillGrid();
    return rt::kLevelBenign;
  }

  void FillGrid() {
    rt::Window& w = GetWindow();
    month_name_ = kMeses[month_ - 1];
    year_var_ = year_;
    long first = core::Date(month_, 1, year_);
    // Weekday counts from 0 for Sunday. 1 March 2025 is a Saturday, so 6 + 1 puts day 1 on button
    // 7, and index 6 gives day 6 + 2 - 7 = 1 below.
    first_button_ = core::Weekday(first) + 1;
    int days = core::DaysInMonth(year_, month_);
    long today = core::Today();
    for (int i = 0; i < kBotones; ++i) {
      rt::ControlState& c = w.Control(buttons_[i]);
      int day = i + 2 - first_button_;
      bool in_month = day >= 1 && day <= days;
      // The same buttons serve every month, so each property is set afresh; otherwise the colour
      // or tip of the month shown before would remain.
      c.text = in_month ? std::to_string(day) : "";
      c.fg = colores_calendario::Dia;
      c.tip.clear();
      c.enabled = true;
      c.hidden = !in_month;
      if (!in_month) continue;
      long date = first + day - 1;
      // The last colour set wins: the reference date over today, and today over Sunday. When today
      // is also the reference date it takes the reference colour but keeps its tip.
      if (core::Weekday(date) == 0) c.fg = colores_calendario::Domingo;
      if (date == today) {
        c.fg = colores_calendario::Hoy;
        c.tip = kTipHoy;
      }
      if (date == reference_) c.fg = colores_calendario::Referencia;
    }
  }

  long reference_ = 0;
  long picked_ = 0;
  int month_ = 1, year_ = 2000;
  int first_button_ = 1;
  std::string month_name_;  // LOC:MESMONTH
  long year_var_ = 0;       // LOC:YEAR
  std::array<int, kBotones> buttons_{};
  int month_list_ = 0, year_spin_ = 0, hoy_ = 0;
};

}  // namespace

long Calendario(long fecha, std::string_view titulo, bool sin_posicion, bool, int y, int x) {
  dictionary::ProcedureScope scope("Calendario");
  Calendar calendar(fecha, titulo, sin_posicion, y, x);
  calendar.Run();
  return calendar.Picked();
}

void ElegirFecha(rt::ProcedureWindow& ventana, int entry, std::string_view titulo,
                 const std::function<long()>& leer, const std::function<void(long)>& guardar) {
  long elegida = Calendario(leer(), titulo);
  if (elegida != 0) guardar(elegida);  // closed without a pick: the entry keeps its date
  rt::Window& w = ventana.GetWindow();
  w.Display();
  // Posted whether or not a date was picked, and after guardar, so that the entry's checks see the
  // new date.
  w.Post(rt::ev::Accepted, entry);
  w.Select(entry);
}

void RegistrarCalendario() {
  rt::RegisterProcedure("Calendario", [](const rt::ProcedureArgs& args) {
    // An argument that is missing or empty takes the given default; text that is not a number
    // reads as 0, as atol has it.
    auto number = [&](std::size_t i, long otherwise) {
      return i < args.size() && !args[i].empty() ? std::atol(args[i].c_str()) : otherwise;
    };
    std::string titulo = args.size() > 1 ? args[1] : "";
    long fecha = Calendario(number(0, 0), titulo, number(2, 1) != 0, number(3, 1) != 0,
                            static_cast<int>(number(4, 0)), static_cast<int>(number(5, 0)));
    return std::to_string(fecha);
  });
}

}  // namespace merix::services
