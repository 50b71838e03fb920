/*
 * Looks a sound up in a small table and hands its name to a detached player process, so the UI
 * thread doesn't wait for the sound to end.
 */
#include "runtime/ui/qt/sounds.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <array>

namespace merix::rt::qt {
namespace {

struct SoundEntry {
  Sound sound;
  const char* name;
};

constexpr std::array kSounds = {
    SoundEntry{Sound::Default, "bell"},
    SoundEntry{Sound::Hand, "dialog-error"},
    SoundEntry{Sound::Exclamation, "dialog-warning"},
    SoundEntry{Sound::Asterisk, "dialog-information"},
    SoundEntry{Sound::Question, "dialog-question"},
};

}  // namespace

std::string SoundName(Sound sound) {
  for (const auto& s : kSounds)
    if (s.sound == sound) return s.name;
  // A sound with no row in the table gets the same name as Sound::Default.
  return "bell";
}

void PlayNamedSound(Sound sound) {
  // Searched for once, at the first sound; later calls reuse the result, even an empty one.
  static const QString player = QStandardPaths::findExecutable(QStringLiteral("canberra-gtk-play"));
  if (!player.isEmpty() &&
      QProcess::startDetached(player,
                              {QStringLiteral("-i"), QString::fromStdString(SoundName(sound))}))
    return;
  QApplication::beep();
}

}  // namespace merix::rt::qt
