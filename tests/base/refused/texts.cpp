// Texts that must fail the build, one for each macro; without one, a text that builds. The test
// "cp437_refused" compiles this file and reads why the compiler stopped.
#include "base/cp437.hpp"

#if defined(RUK_REFUSE_UNMAPPABLE)
constexpr ruk::Cp437Text kText = "5 €";
#elif defined(RUK_REFUSE_TOO_LONG)
constexpr ruk::Cp437Text kText = "äääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääää";
#elif defined(RUK_REFUSE_NOT_UTF8)
constexpr ruk::Cp437Text kText = "hyv\xE4";
#else
constexpr ruk::Cp437Text kText = "Se on hyvä nimi!";
#endif
