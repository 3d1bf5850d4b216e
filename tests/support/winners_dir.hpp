#pragma once
// A temporary folder per test with a winners file of ten known names.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

#include "winners/winners_file.hpp"

namespace ruk::test {

inline const Winners kKnownTen = {"Aino", "Eero", "Helmi", "Ilmari", "Kaarina",
                                  "Lauri", "Maija", "Onni", "Pirjo", "V\x84in\x94"};

class WinnersDir {
 public:
  WinnersDir() {
    // A name nobody else has, made here first (create_directory is false for one that exists).
    std::random_device random;
    for (int tries = 0; tries < 100 && dir_.empty(); ++tries) {
      const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("ruk-records-" + std::to_string(random()));
      if (std::filesystem::create_directory(dir)) dir_ = dir;
    }
    if (dir_.empty()) throw std::runtime_error("cannot make a temporary folder");
  }
  ~WinnersDir() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  WinnersDir(const WinnersDir&) = delete;
  WinnersDir& operator=(const WinnersDir&) = delete;

  std::string path() const { return (dir_ / "ruk.vek").string(); }
  void write(const Winners& names) const {
    std::string bytes;
    for (const auto& name : names) bytes += name + "\r\n";
    writeBytes(bytes);
  }
  void writeBytes(const std::string& bytes) const { std::ofstream(path(), std::ios::binary) << bytes; }
  std::string read() const {
    std::ifstream in(path(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace ruk::test
