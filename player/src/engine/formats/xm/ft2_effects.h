// FastTracker 2's effect column: the effects it plays otherwise than the greeting's rules, and
// the greeting's for the rest.
#ifndef YOLKA_PLAYER_FT2_EFFECTS_H
#define YOLKA_PLAYER_FT2_EFFECTS_H

#include "effects.h"

namespace yolka {

void ft2_effect_first_tick(EffectContext& effect);
void ft2_effect_later_tick(EffectContext& effect);

}  // namespace yolka

#endif
