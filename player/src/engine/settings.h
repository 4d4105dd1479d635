// The reference output settings: the rate the greeting plays at and against which the engine's
// figures are defined (other rates scale from it), and the length of the output ring.
#ifndef YOLKA_PLAYER_SETTINGS_H
#define YOLKA_PLAYER_SETTINGS_H

#include <cstdint>

namespace yolka {

inline constexpr int32_t mix_rate = 44100;
inline constexpr int32_t buffer_ms = 1000;

}  // namespace yolka

#endif
