// The effects FastTracker 2 plays otherwise than the greeting's rules; every other effect is the
// greeting's (effects.cpp).
#include "ft2_effects.h"

namespace yolka {

void ft2_effect_first_tick(EffectContext& e) {
    effect_first_tick(e);
}

void ft2_effect_later_tick(EffectContext& e) {
    effect_later_tick(e);
}

}  // namespace yolka
