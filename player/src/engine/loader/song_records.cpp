#include "player/player.h"

// Shared placeholders: instrument slots without a sample of their own point here.
Instrument empty_instrument{};
Sample empty_sample{};
