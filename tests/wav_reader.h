// Reading back what the wav sink wrote: the samples, and the tones and silences in them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "host/sound_sinks.h"

namespace corridor::testing {

inline std::uint32_t le(const std::string& b, size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

struct Wav {
  std::vector<std::int16_t> samples;
  std::string problem;  // empty when the header is valid and agrees with the file's length
};

inline Wav readWav(const std::string& path) {
  const std::string b = readFileBytes(path);
  Wav w;
  if (b.size() < 44) return {{}, "shorter than a header"};
  if (b.compare(0, 4, "RIFF") || b.compare(8, 4, "WAVE") || b.compare(12, 4, "fmt ") || b.compare(36, 4, "data"))
    return {{}, "chunk tags"};
  if (le(b, 16, 4) != 16 || le(b, 20, 2) != 1 || le(b, 22, 2) != 1 || le(b, 24, 4) != kWavSampleRate ||
      le(b, 28, 4) != kWavSampleRate * 2 || le(b, 32, 2) != 2 || le(b, 34, 2) != 16)
    return {{}, "format chunk"};
  std::uint32_t data = le(b, 40, 4);
  if (le(b, 4, 4) != 36 + data) return {{}, "RIFF size"};
  if (44 + data != b.size()) return {{}, "data size " + std::to_string(data) + " for " + std::to_string(b.size())};
  for (size_t i = 44; i + 1 < b.size(); i += 2) w.samples.push_back(static_cast<std::int16_t>(le(b, i, 2)));
  return w;
}

// A run of samples that sound (non-zero) or are silent. The frequency of a tone comes from its
// upward zero crossings: whole periods between the first and the last, over the samples they span.
struct Stretch {
  bool sounding;
  size_t samples = 0;
  int upCrossings = 0;
  size_t firstUp = 0, lastUp = 0;
  double frequency(double rate = kWavSampleRate) const {
    return upCrossings < 2 ? 0 : (upCrossings - 1) * rate / static_cast<double>(lastUp - firstUp);
  }
};

inline std::vector<Stretch> stretches(const std::vector<std::int16_t>& s) {
  std::vector<Stretch> out;
  for (size_t i = 0; i < s.size(); ++i) {
    bool sounding = s[i] != 0;
    if (out.empty() || out.back().sounding != sounding) out.push_back({sounding});
    Stretch& cur = out.back();
    if (sounding && cur.samples > 0 && s[i] > 0 && s[i - 1] < 0) {
      if (cur.upCrossings++ == 0) cur.firstUp = i;
      cur.lastUp = i;
    }
    ++cur.samples;
  }
  return out;
}

}  // namespace corridor::testing
