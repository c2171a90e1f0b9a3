// Sound effect synthesiser: writes the game's sixteen effects, 16-bit mono 44.1 kHz, as Ogg
// Vorbis files (what the game ships) or, with --wav, as the WAVs they are encoded from.
//
//   synth [--wav] OUTDIR
//
// Everything is computed from fixed parameters and a seeded noise generator, and the encoder
// (libvorbisenc, quality kQuality, a stream serial made from the effect's name) has no
// randomness of its own, so the same build writes byte-identical files. Each effect is a few
// voices (plain or FM sines, plucked strings, filtered noise) summed, normalised to its own peak
// level and faded at the end to avoid clicks.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

using Buffer = std::vector<double>;

Buffer Make(double seconds) { return Buffer(static_cast<size_t>(seconds * kRate), 0.0); }
double T(size_t i) { return static_cast<double>(i) / kRate; }

// Deterministic white noise in [-1, 1].
struct Noise {
  uint32_t s;
  explicit Noise(uint32_t seed) : s(seed ? seed : 1) {}
  double Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return static_cast<double>(s) / 2147483647.5 - 1.0;
  }
};

double Note(double semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// Attack then exponential decay with time constant `decay`.
double Env(double t, double attack, double decay) {
  if (t < 0) return 0;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / decay);
}

// A sine voice starting at `start`, its frequency gliding exponentially from f0 to f1 over
// `glide` seconds, with `harmonics` amplitudes for partials 1, 2, 3, ...
void AddTone(Buffer& b, double start, double f0, double f1, double glide, double amp, double attack, double decay,
             std::vector<double> harmonics = {1.0}) {
  double phase = 0;
  for (size_t i = static_cast<size_t>(start * kRate); i < b.size(); ++i) {
    const double t = T(i) - start;
    const double k = glide > 0 ? std::min(1.0, t / glide) : 1.0;
    const double f = f0 * std::pow(f1 / f0, k);
    phase += 2 * kPi * f / kRate;
    double v = 0;
    for (size_t h = 0; h < harmonics.size(); ++h) v += harmonics[h] * std::sin(phase * static_cast<double>(h + 1));
    b[i] += amp * Env(t, attack, decay) * v;
  }
}

// A bell: frequency modulation with an inharmonic ratio whose index decays faster than the tone.
void AddBell(Buffer& b, double start, double f, double amp, double decay, double ratio = 3.5, double index = 2.0) {
  for (size_t i = static_cast<size_t>(start * kRate); i < b.size(); ++i) {
    const double t = T(i) - start;
    const double e = Env(t, 0.002, decay);
    const double mod = index * std::exp(-t / (decay * 0.4)) * std::sin(2 * kPi * f * ratio * t);
    b[i] += amp * e * std::sin(2 * kPi * f * t + mod);
  }
}

// A plucked string (Karplus-Strong) from a seeded noise burst.
void AddPluck(Buffer& b, double start, double f, double amp, double damping, uint32_t seed) {
  Noise n(seed);
  const size_t period = static_cast<size_t>(kRate / f);
  std::vector<double> ring(period);
  for (auto& x : ring) x = n.Next();
  size_t pos = 0;
  for (size_t i = static_cast<size_t>(start * kRate); i < b.size(); ++i) {
    const size_t next = (pos + 1) % period;
    const double out = ring[pos];
    ring[pos] = damping * 0.5 * (ring[pos] + ring[next]);
    pos = next;
    b[i] += amp * out;
  }
}

// Noise through a state-variable band-pass whose centre follows `centre(t)`.
void AddNoiseBand(Buffer& b, double start, double length, double amp, uint32_t seed,
                  const std::function<double(double)>& centre, double q,
                  const std::function<double(double)>& envelope) {
  Noise n(seed);
  double low = 0, band = 0;
  const size_t end = std::min(b.size(), static_cast<size_t>((start + length) * kRate));
  for (size_t i = static_cast<size_t>(start * kRate); i < end; ++i) {
    const double t = T(i) - start;
    const double f = 2 * std::sin(kPi * std::min(centre(t), kRate / 6.0) / kRate);
    const double high = n.Next() - low - q * band;
    band += f * high;
    low += f * band;
    b[i] += amp * envelope(t) * band;
  }
}

// Noise through a one-pole low-pass.
void AddNoiseLow(Buffer& b, double start, double amp, double cutoff, double attack, double decay, uint32_t seed) {
  Noise n(seed);
  const double a = 1 - std::exp(-2 * kPi * cutoff / kRate);
  double y = 0;
  for (size_t i = static_cast<size_t>(start * kRate); i < b.size(); ++i) {
    const double t = T(i) - start;
    y += a * (n.Next() - y);
    b[i] += amp * Env(t, attack, decay) * y;
  }
}

// A feedback echo.
void Echo(Buffer& b, double delay, double feedback) {
  const size_t d = static_cast<size_t>(delay * kRate);
  for (size_t i = d; i < b.size(); ++i) b[i] += feedback * b[i - d];
}

// Normalises to `peak`, fades the last 8 ms and quantises.
std::vector<int16_t> Finish(Buffer b, double peak) {
  double m = 0;
  for (double v : b) m = std::max(m, std::fabs(v));
  const double g = m > 0 ? peak / m : 0;
  const size_t fade = std::min(b.size(), static_cast<size_t>(0.008 * kRate));
  std::vector<int16_t> out(b.size());
  for (size_t i = 0; i < b.size(); ++i) {
    double v = b[i] * g;
    const size_t left = b.size() - i;
    if (left < fade) v *= static_cast<double>(left) / static_cast<double>(fade);
    out[i] = static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
  }
  return out;
}

void Put16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Vorbis quality from -0.1 to 1: 0.6 is about 110 kbit/s for mono, well past where these short
// effects sound any different from their 16-bit source.
constexpr float kQuality = 0.6f;

bool WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// The samples as one Ogg Vorbis stream (the encoder loop of libvorbis's own example).
bool WriteOgg(const std::string& path, const std::string& name, const std::vector<int16_t>& samples) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 1, kRate, kQuality) != 0) return false;
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "TITLE", name.c_str());
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  // A fixed serial per effect (FNV-1a of its name) instead of a random one.
  uint32_t serial = 2166136261u;
  for (char c : name) serial = (serial ^ static_cast<uint8_t>(c)) * 16777619u;
  ogg_stream_state os;
  ogg_stream_init(&os, static_cast<int>(serial & 0x7FFFFFFF));

  std::string out;
  ogg_page og;
  auto writePages = [&](bool flush) {
    while (flush ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) {
      out.append(reinterpret_cast<const char*>(og.header), static_cast<size_t>(og.header_len));
      out.append(reinterpret_cast<const char*>(og.body), static_cast<size_t>(og.body_len));
    }
  };
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  writePages(true);  // the audio starts on a page of its own

  constexpr size_t kChunk = 1024;
  for (size_t at = 0;; at += kChunk) {
    const size_t n = at < samples.size() ? std::min(kChunk, samples.size() - at) : 0;
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i) buffer[0][i] = static_cast<float>(samples[at + i]) / 32768.0f;
    }
    vorbis_analysis_wrote(&vd, static_cast<int>(n));  // 0: the end of the stream
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        writePages(false);
      }
    }
    if (n == 0) break;
  }
  writePages(true);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return WriteFile(path, out);
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples) {
  std::string s;
  const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
  s += "RIFF";
  Put32(s, 36 + data);
  s += "WAVEfmt ";
  Put32(s, 16);
  Put16(s, 1);  // PCM
  Put16(s, 1);  // mono
  Put32(s, kRate);
  Put32(s, kRate * 2);
  Put16(s, 2);
  Put16(s, 16);
  s += "data";
  Put32(s, data);
  for (int16_t v : samples) Put16(s, static_cast<uint16_t>(v));
  return WriteFile(path, s);
}

// --- The effects ------------------------------------------------------------------------------

// Two bright blips a fourth apart: the classic pick-up.
Buffer CoinGet() {
  Buffer b = Make(0.30);
  const std::vector<double> bright{1.0, 0.0, 0.30, 0.0, 0.12};
  AddTone(b, 0.0, Note(14), Note(14), 0, 0.6, 0.002, 0.03, bright);   // B5
  AddTone(b, 0.065, Note(19), Note(19), 0, 0.7, 0.002, 0.09, bright);  // E6
  return b;
}

// A quick rising bell arpeggio over a sparkling hiss: the coin reward opens.
Buffer CoinRewardOpen() {
  Buffer b = Make(0.75);
  const double notes[] = {15, 19, 22, 27};  // C6 E6 G6 C7
  for (int i = 0; i < 4; ++i) AddBell(b, 0.05 * i, Note(notes[i]), 0.45, 0.25, 2.0, 1.2);
  AddNoiseBand(b, 0.0, 0.75, 0.25, 11, [](double) { return 7000.0; }, 0.5,
               [](double t) { return Env(t, 0.05, 0.18); });
  return b;
}

// Two strikes of a small metallic key ring.
Buffer KeyGet() {
  Buffer b = Make(0.5);
  AddBell(b, 0.0, 1760, 0.5, 0.12, 3.51, 2.5);
  AddBell(b, 0.0, 2637, 0.25, 0.08, 2.76, 2.0);
  AddBell(b, 0.09, 2093, 0.5, 0.15, 3.51, 2.5);
  AddBell(b, 0.09, 3136, 0.22, 0.1, 2.76, 2.0);
  return b;
}

// A soft two-note chime: a car reached its spot.
Buffer CarGoal() {
  Buffer b = Make(0.45);
  AddTone(b, 0.0, Note(10), Note(10), 0, 0.5, 0.004, 0.12, {1.0, 0.25, 0.08});   // G5
  AddTone(b, 0.08, Note(17), Note(17), 0, 0.55, 0.004, 0.16, {1.0, 0.25, 0.08});  // D6
  return b;
}

// A short brass fanfare ending on a held, slightly vibrating major chord.
Buffer LevelComplete() {
  Buffer b = Make(1.5);
  const std::vector<double> brass{1.0, 0.5, 0.33, 0.22, 0.15, 0.1};
  const double lead[] = {3, 7, 10};  // C5 E5 G5
  for (int i = 0; i < 3; ++i) AddTone(b, 0.12 * i, Note(lead[i]), Note(lead[i]), 0, 0.35, 0.01, 0.1, brass);
  const double chord[] = {3, 7, 10, 15};  // C5 E5 G5 C6
  for (double n : chord) {
    double phase = 0;
    const double start = 0.36;
    for (size_t i = static_cast<size_t>(start * kRate); i < b.size(); ++i) {
      const double t = T(i) - start;
      const double f = Note(n) * (1 + 0.004 * std::sin(2 * kPi * 5.5 * t) * std::min(1.0, t / 0.3));
      phase += 2 * kPi * f / kRate;
      double v = 0;
      for (size_t h = 0; h < brass.size(); ++h) v += brass[h] * std::sin(phase * static_cast<double>(h + 1));
      b[i] += 0.22 * Env(t, 0.02, 0.45) * v;
    }
  }
  AddBell(b, 0.36, Note(27), 0.2, 0.5, 2.0, 1.0);
  return b;
}

// A pop and a whistle sliding up into sparkles: a box bursts open.
Buffer SurpriseBoxOpen() {
  Buffer b = Make(0.8);
  AddNoiseLow(b, 0.0, 0.9, 1800, 0.001, 0.025, 21);
  AddTone(b, 0.0, 180, 60, 0.08, 0.8, 0.001, 0.06);
  AddTone(b, 0.05, 500, 1600, 0.35, 0.35, 0.03, 0.25, {1.0, 0.2});
  AddBell(b, 0.38, Note(24), 0.3, 0.2, 2.0, 1.0);
  AddBell(b, 0.45, Note(31), 0.25, 0.2, 2.0, 1.0);
  return b;
}

// A bright major arpeggio that rings on: a new car is yours.
Buffer CarRewardGet() {
  Buffer b = Make(1.1);
  const double notes[] = {10, 14, 17, 22, 26};  // G5 B5 D6 G6 B6
  for (int i = 0; i < 5; ++i) AddBell(b, 0.06 * i, Note(notes[i]), 0.35, 0.4, 2.0, 1.1);
  for (int i = 0; i < 3; ++i)
    AddTone(b, 0.3, Note(notes[i] - 12), Note(notes[i] - 12), 0, 0.12, 0.05, 0.5, {1.0, 0.3});
  AddNoiseBand(b, 0.25, 0.85, 0.12, 31, [](double) { return 8000.0; }, 0.4,
               [](double t) { return Env(t, 0.1, 0.25); });
  return b;
}

// One tick of the unlock roulette: a click with a short pitched blip.
Buffer SkinUnlockSelect() {
  Buffer b = Make(0.07);
  AddNoiseLow(b, 0.0, 0.5, 5000, 0.0005, 0.003, 41);
  AddTone(b, 0.0, 1500, 1500, 0, 0.6, 0.001, 0.018, {1.0, 0.2});
  return b;
}

// A plucked string: a car is chosen.
Buffer CarSelect() {
  Buffer b = Make(0.28);
  AddPluck(b, 0.0, Note(12), 0.6, 0.993, 51);   // A5
  AddPluck(b, 0.03, Note(19), 0.3, 0.99, 52);   // E6
  return b;
}

// One gauge tick: a small rising chirp.
Buffer PointGauge() {
  Buffer b = Make(0.09);
  AddTone(b, 0.0, 1100, 1450, 0.04, 0.6, 0.002, 0.025, {1.0, 0.15});
  return b;
}

// The gauge fills: a fast climb in A major capped by a bell.
Buffer PointGaugeComplete() {
  Buffer b = Make(0.9);
  const double notes[] = {7, 12, 16, 19, 24};  // E5 A5 C#6 E6 A6
  for (int i = 0; i < 5; ++i)
    AddTone(b, 0.055 * i, Note(notes[i]), Note(notes[i]), 0, 0.35, 0.003, 0.09, {1.0, 0.0, 0.25, 0.0, 0.1});
  AddBell(b, 0.28, Note(24), 0.45, 0.35, 2.0, 1.2);
  AddBell(b, 0.28, Note(31), 0.2, 0.3, 2.0, 1.0);
  return b;
}

// A soft triad of chimes with an echo: a new parking look.
Buffer ParkingGet() {
  Buffer b = Make(1.0);
  const double notes[] = {15, 19, 22};  // C6 E6 G6
  for (int i = 0; i < 3; ++i) AddBell(b, 0.04 * i, Note(notes[i]), 0.35, 0.3, 1.0, 0.8);
  Echo(b, 0.15, 0.35);
  return b;
}

// A crash: a thump, a burst of filtered noise and a metallic clank.
Buffer CarContact() {
  Buffer b = Make(0.5);
  AddTone(b, 0.0, 110, 40, 0.12, 0.9, 0.001, 0.09);
  AddNoiseLow(b, 0.0, 1.0, 2500, 0.001, 0.07, 61);
  AddNoiseBand(b, 0.0, 0.5, 0.5, 62, [](double t) { return 3000.0 - 4000.0 * t; }, 0.6,
               [](double t) { return Env(t, 0.001, 0.1); });
  const double partials[] = {523, 1187, 1763, 2441};
  for (int i = 0; i < 4; ++i) AddTone(b, 0.005, partials[i], partials[i] * 0.98, 0.2, 0.18, 0.001, 0.06 - 0.01 * i);
  return b;
}

// A UI tap: very short and dry.
Buffer CommonClick() {
  Buffer b = Make(0.045);
  AddTone(b, 0.0, 2200, 1700, 0.01, 0.7, 0.0005, 0.008);
  AddNoiseLow(b, 0.0, 0.25, 6000, 0.0003, 0.002, 71);
  return b;
}

// A whoosh: noise through a band-pass that sweeps up and back down.
Buffer PageSlide() {
  Buffer b = Make(0.3);
  AddNoiseBand(b, 0.0, 0.3, 1.0, 81, [](double t) { return 500.0 + 2600.0 * std::sin(kPi * t / 0.3); }, 0.7,
               [](double t) { return std::sin(kPi * t / 0.3) * std::sin(kPi * t / 0.3); });
  return b;
}

// A star: high bells gliding up, with a twinkle.
Buffer StarGet() {
  Buffer b = Make(0.55);
  AddTone(b, 0.0, Note(27), Note(31), 0.08, 0.4, 0.003, 0.15, {1.0, 0.3});
  AddBell(b, 0.07, Note(34), 0.35, 0.2, 2.0, 1.0);
  AddBell(b, 0.14, Note(39), 0.25, 0.15, 2.0, 0.8);
  AddNoiseBand(b, 0.05, 0.5, 0.1, 91, [](double) { return 9000.0; }, 0.3,
               [](double t) { return Env(t, 0.02, 0.12); });
  return b;
}

struct Effect {
  const char* file;
  Buffer (*make)();
  double peak;  // loudness relative to the others
};

const Effect kEffects[] = {
    {"coin_get", CoinGet, 0.70},
    {"coin_reward_open", CoinRewardOpen, 0.80},
    {"key_get", KeyGet, 0.75},
    {"car_goal", CarGoal, 0.75},
    {"level_complete", LevelComplete, 0.85},
    {"surprise_box_open", SurpriseBoxOpen, 0.85},
    {"car_reward_get", CarRewardGet, 0.85},
    {"skin_unlock_select", SkinUnlockSelect, 0.60},
    {"car_select", CarSelect, 0.70},
    {"point_gauge", PointGauge, 0.55},
    {"point_gauge_complete", PointGaugeComplete, 0.80},
    {"parking_get", ParkingGet, 0.80},
    {"car_contact", CarContact, 0.90},
    {"common_click", CommonClick, 0.55},
    {"page_slide", PageSlide, 0.60},
    {"star_get", StarGet, 0.75},
};

}  // namespace

int main(int argc, char** argv) {
  const bool wav = argc == 3 && std::string(argv[1]) == "--wav";
  if (argc != 2 && !wav) {
    std::fprintf(stderr, "usage: %s [--wav] OUTDIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[argc - 1];
  for (const Effect& e : kEffects) {
    const std::string path = dir + "/" + e.file + (wav ? ".wav" : ".ogg");
    const std::vector<int16_t> samples = Finish(e.make(), e.peak);
    if (!(wav ? WriteWav(path, samples) : WriteOgg(path, e.file, samples))) {
      std::fprintf(stderr, "synth: can't write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
