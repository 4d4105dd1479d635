// Fixed output settings; nothing changes them at run time.
#ifndef YOLKA_PLAYER_SETTINGS_H
#define YOLKA_PLAYER_SETTINGS_H

#include <cstdint>

namespace yolka {

inline constexpr int32_t mix_rate = 44100;
inline constexpr int32_t buffer_ms = 1000;

}  // namespace yolka

#endif
