/*
 * Looks up the display name of a window message number by taking off the event base and searching
 * a fixed table.
 */
#include "runtime/threads/event_names.h"

#include <array>
#include <utility>

#include "runtime/threads/events.h"

namespace merix::rt {

std::string NameMessage(long message) {
  // Events without an entry, such as ev::Typed, get "". The last pair is only filler for the
  // array's fixed size.
  static constexpr std::array<std::pair<int, const char*>, 28> kNames = {{
      {ev::Accepted, "EVENT:Accepted"},   {ev::NewSelection, "EVENT:NewSelection"},
      {ev::ScrollUp, "EVENT:ScrollUp"},   {ev::ScrollDown, "EVENT:ScrollDown"},
      {ev::PageUp, "EVENT:PageUp"},       {ev::PageDown, "EVENT:PageDown"},
      {ev::ScrollTop, "EVENT:ScrollTop"}, {ev::ScrollBottom, "EVENT:ScrollBottom"},
      {ev::Locate, "EVENT:Locate"},       {ev::MouseDown, "EVENT:MouseDown"},
      {ev::MouseUp, "EVENT:MouseUp"},     {ev::MouseIn, "EVENT:MouseIn"},
      {ev::MouseOut, "EVENT:MouseOut"},   {ev::MouseMove, "EVENT:MouseMove"},
      {ev::AlertKey, "EVENT:AlertKey"},   {ev::TabChanging, "EVENT:TabChanging"},
      {ev::Selected, "EVENT:Selected"},   {ev::CloseWindow, "EVENT:CloseWindow"},
      {ev::CloseDown, "EVENT:CloseDown"}, {ev::OpenWindow, "EVENT:OpenWindow"},
      {ev::LoseFocus, "EVENT:LoseFocus"}, {ev::GainFocus, "EVENT:GainFocus"},
      {ev::Timer, "EVENT:Timer"},         {ev::Moved, "EVENT:Moved"},
      {ev::Sized, "EVENT:Sized"},         {ev::Completed, "EVENT:Completed"},
      {ev::User, "EVENT:User"},           {0, ""},
  }};
  // 40961 - 40960 = 1 finds "EVENT:Accepted". A message below the base gives a negative number,
  // which matches nothing.
  long event = message - kEventMessageBase;
  for (const auto& [number, name] : kNames)
    if (number != 0 && number == event) return name;
  return {};
}

}  // namespace merix::rt
