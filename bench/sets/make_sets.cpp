// Writes the synthetic data sets of the whole-run benchmark into a folder:
// Tucson ring-width files of 150, 1000 and 3000 series (100 to 600 years
// each, within 2000 years) and a 1000-series set for regional curves with
// its pith offset file (one offset per line, columns 1-4). A fixed seed and
// an own random generator make the files the same on every machine.
//
//   bench_make_sets OUTDIR
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// splitmix64: small, fast and fully specified.
struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }  // [0, 1)
  int between(int lo, int hi) {
    return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  double normal() {  // Box-Muller
    const double u1 = 1.0 - uniform(), u2 = uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
  }
};

constexpr int first_year = 20, last_year = 2019;  // 2000 years
constexpr int min_length = 100, max_length = 600;
constexpr int overlap = 50;                       // years shared by consecutive backbone series

struct Series {
  std::string id;
  int first = 0;
  int pith_offset = 0;
  std::vector<int> widths;  // hundredths of a millimetre
};

// A common climate signal (AR(1), one value a year) shared by every series.
std::vector<double> climate(Random& g) {
  std::vector<double> z(static_cast<size_t>(last_year - first_year + 1));
  double prev = 0.0;
  for (double& v : z) {
    prev = 0.5 * prev + std::sqrt(1.0 - 0.25) * g.normal();
    v = prev;
  }
  return z;
}

// Series start at random years, except a backbone that tiles the whole span
// with overlaps, so every year of it has at least one series.
std::vector<Series> make_set(int count, std::uint64_t seed, bool with_pith) {
  Random g{seed};
  const std::vector<double> z = climate(g);
  std::vector<Series> set(static_cast<size_t>(count));
  int backbone_start = first_year;
  for (int s = 0; s < count; ++s) {
    Series& sr = set[static_cast<size_t>(s)];
    char id[16];
    std::snprintf(id, sizeof id, "BW%05d", s + 1);
    sr.id = id;
    int length = g.between(min_length, max_length);
    if (backbone_start <= last_year) {
      sr.first = backbone_start;
      if (sr.first + length - 1 >= last_year) length = last_year - sr.first + 1;
      if (length < min_length) {  // the last backbone piece ends at the span's end
        sr.first = last_year - min_length + 1;
        length = min_length;
      }
      backbone_start = sr.first + length - overlap;
      if (sr.first + length - 1 == last_year) backbone_start = last_year + 1;
    } else {
      sr.first = g.between(first_year, last_year - length + 1);
    }
    sr.pith_offset = with_pith ? g.between(0, 60) : 0;
    // Growth curve of the biological age times the climate times the tree's
    // own noise (AR(1)).
    const double level = 0.6 + 0.8 * g.uniform();
    double e = 0.0;
    sr.widths.resize(static_cast<size_t>(length));
    for (int k = 0; k < length; ++k) {
      const int age = sr.pith_offset + k + 1;
      e = 0.3 * e + std::sqrt(1.0 - 0.09) * g.normal();
      const double curve = level * (0.35 + 2.2 * std::exp(-static_cast<double>(age) / 70.0));
      const double w = curve * std::exp(0.25 * z[static_cast<size_t>(sr.first - first_year + k)] + 0.2 * e);
      int v = static_cast<int>(std::lround(100.0 * w));
      if (v < 1) v = 1;
      if (v > 998) v = 998;  // 999 is the end marker
      sr.widths[static_cast<size_t>(k)] = v;
    }
  }
  return set;
}

bool write_tucson(const std::filesystem::path& path, const std::vector<Series>& set) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  for (const Series& s : set) {
    const int n = static_cast<int>(s.widths.size());
    int k = 0, year = s.first;
    bool ended = false;
    while (!ended) {
      std::fprintf(f, "%-8s%4d", s.id.c_str(), year);
      const int fields = year == s.first ? 10 - year % 10 : 10;
      int used = 0;
      for (; used < fields && k < n; ++used) std::fprintf(f, "%6d", s.widths[static_cast<size_t>(k++)]);
      if (k == n && used < 10) {
        std::fprintf(f, "%6d", 999);
        ended = true;
      }
      std::fprintf(f, "\n");
      year = (year / 10 + 1) * 10;
    }
  }
  return std::fclose(f) == 0;
}

bool write_pith(const std::filesystem::path& path, const std::vector<Series>& set) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  for (const Series& s : set) std::fprintf(f, "%4d\n", s.pith_offset);
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  bool ok = true;
  ok = ok && write_tucson(dir / "syn150.rwl", make_set(150, 150150, false));
  ok = ok && write_tucson(dir / "syn1000.rwl", make_set(1000, 10001000, false));
  ok = ok && write_tucson(dir / "syn3000.rwl", make_set(3000, 30003000, false));
  const std::vector<Series> rcs = make_set(1000, 16001000, true);
  ok = ok && write_tucson(dir / "rcs1000.rwl", rcs) && write_pith(dir / "rcs1000_pith.txt", rcs);
  if (!ok) {
    std::fprintf(stderr, "bench_make_sets: cannot write the sets into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
