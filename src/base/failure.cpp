/*
 * Hands the message to std::runtime_error and keeps the location beside it.
 */
#include "base/failure.hpp"

namespace ruk {

Failure::Failure(const std::string& message, std::uint32_t location)
    : std::runtime_error(message), location_(location) {}

}  // namespace ruk
