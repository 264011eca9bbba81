// The sound sinks that stand in for the PC speaker, and the choice among them by the CORDO_AUDIO
// mode.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "console/sound.h"
#include "host/host_settings.h"

namespace corridor {

// A problem with the chosen mode is one line on err, and a sink that works is returned all the
// same: alsa falls back to the bell, an unwritable wav file to none. Auto is ALSA when the default
// device opens and otherwise the bell, without a word. ringBell must be safe to call from the
// sound thread; an empty one makes the bell sink silent.
std::unique_ptr<SoundSink> makeSoundSink(AudioMode mode, const std::string& wavFile, std::function<void()> ringBell,
                                         std::ostream& err);

// Square waves in real time through ALSA's "default" device; null when it does not open.
std::unique_ptr<SoundSink> openAlsaSink();
// What would be heard, written to a mono 16-bit WAV file as fast as it comes, with a valid header
// after every note; null when the file cannot be created.
std::unique_ptr<SoundSink> openWavSink(const std::string& file);
// One bell per sounding note, then the note's time in silence.
std::unique_ptr<SoundSink> makeBellSink(std::function<void()> ringBell);
// Nothing heard, but each note still takes its time, so that foreground music paces the program as
// it does with sound.
std::unique_ptr<SoundSink> makeSilentSink();

// The wav sink's sample rate, and the beep every sink with a tone of its own plays.
inline constexpr int kWavSampleRate = 22050;
inline constexpr double kBeepFrequency = 800;
inline constexpr double kBeepSeconds = 0.2;

}  // namespace corridor
