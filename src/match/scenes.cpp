#include "match/scenes.hpp"

namespace ruk {

// Placeholder scenes until the match lands.
std::string asciiUpper(std::string_view name) { return std::string(name); }
bool isMatchOver(const MatchState&) { return false; }
Scene startMatch(Game&) { return {SceneId::Menu}; }
Scene showTurn(Game&) { return {SceneId::Menu}; }
Scene takeFromRow(Game&, int) { return {SceneId::Menu}; }
Scene switchTurn(Game&) { return {SceneId::Menu}; }

}  // namespace ruk
