// The character set read from the process's own locale, as the program does at start.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "posix/posix_terminal.hpp"

namespace ruk {
namespace {

// Sets LC_ALL for one test and puts back what was there.
class LocaleVariable {
 public:
  explicit LocaleVariable(const char* value) {
    if (const char* old = std::getenv("LC_ALL")) old_ = old;
    ::setenv("LC_ALL", value, 1);
  }
  ~LocaleVariable() {
    if (old_) {
      ::setenv("LC_ALL", old_->c_str(), 1);
    } else {
      ::unsetenv("LC_ALL");
    }
  }
  LocaleVariable(const LocaleVariable&) = delete;
  LocaleVariable& operator=(const LocaleVariable&) = delete;

 private:
  std::optional<std::string> old_;
};

TEST(LocaleCharset, TheProcessLocaleDecidesAndTheCLocaleComesBack) {
  struct Case {
    const char* lcAll;
    Charset want;
  };
  // C.UTF-8 is on every Debian system; the Latin-1 one here is not, so its name decides.
  const Case cases[] = {
      {"C.UTF-8", Charset::Utf8},
      {"C", Charset::Utf8},
      {"POSIX", Charset::Utf8},
      {"xx_XX.ISO-8859-1", Charset::Latin1},
      {"xx_XX.ISO-8859-15@euro", Charset::Latin9},
      {"xx_XX.KOI8-R", Charset::Ascii},
  };
  for (const Case& c : cases) {
    LocaleVariable lcAll(c.lcAll);
    EXPECT_EQ(PosixTerminal::localeCharset({{"LC_ALL", c.lcAll}}), c.want) << c.lcAll;
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C") << "names and paths stay bytes to the rest";
  }
}

}  // namespace
}  // namespace ruk
